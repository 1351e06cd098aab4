#pragma once
// What the database layer asks of the user interface: the message dialog, the system message box,
// the error beep, the active form (for the logs) and ending the process. The program installs the
// real services; tests install scripted ones. Main thread only.
#include "Rtl.Exception.h"
#include "Rtl.Graphics.h"
#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class TBotaoMensagem : uint8_t { bmSim, bmNao, bmOK, bmFocoSim, bmFocoNao };
using TBotoesMensagem = std::vector<TBotaoMensagem>;

enum class TIconeSistema { Informacao, Aviso, Erro };

// Raised when the process has been told to end and the installed service returned instead of
// ending it (tests): nothing after the ending point runs.
class EAplicacaoEncerrada : public Exception {
public:
    explicit EAplicacaoEncerrada(QString motivo) : Exception(std::move(motivo)) {}
};

class IServicosUsuario {
public:
    virtual ~IServicosUsuario() = default;
    // The modal message of the program: true for "Sim" or "OK", false for "Não". ATempo seconds
    // pass before the buttons work.
    virtual bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes,
                          QChar ATipo, int ATempo, TColor ACor, bool AEsmaecer) = 0;
    // The system's own message box (configuration faults at start-up).
    virtual void CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema icone) = 0;
    virtual void BipeErro() = 0;
    // Name and caption of the active form; empty when no form is active.
    virtual QString NomeFormularioAtivo() = 0;
    virtual QString TituloFormularioAtivo() = 0;
    // Ends the process at once. A test double may return; the caller then raises EAplicacaoEncerrada.
    virtual void EncerraProcesso(const QString &motivo) = 0;
};

// The installed services; without any, a headless set that writes messages to the Qt log, answers
// each question with its focused button after the dialog's waiting time, and ends the process with
// exit status 1.
void DefineServicosUsuario(std::shared_ptr<IServicosUsuario> servicos);
IServicosUsuario &ServicosUsuario();
// How the headless set waits out a dialog's seconds (empty: sleeps); tests hold it on their own latch.
void DefineEsperaSemTela(std::function<void(int segundos)> espera);

bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo,
              int ATempo = 0, TColor ACor = clBtnFace, bool AEsmaecer = true);
void CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema icone);
void BipeErro();
[[noreturn]] void EncerraAplicacao(const QString &motivo);
// Work that must still be done when the process ends through EncerraAplicacao, whose end does not
// unwind the stack: it runs once, before the services end the process; its failure is its own to
// report. An empty function clears it.
void DefineAntesDeEncerrar(std::function<void()> acao);
// Work that must be done before any box waits for a person (Mensagem, CaixaMensagemSistema): it runs
// before each, and must not raise. An empty function clears it.
void DefineAntesDeCaixa(std::function<void()> acao);
