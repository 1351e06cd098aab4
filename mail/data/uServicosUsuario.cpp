/*
 * Routes messages, the beep and the end of the program to one installed set of services, with a
 * headless set in place until another is given. Both box functions run the hook of
 * DefineAntesDeCaixa and only then fetch the services. EncerraAplicacao runs its one-time action,
 * asks the services to end the process, and throws if they return.
 */
#include "uServicosUsuario.h"

#include <QThread>
#include <QtGlobal>
#include <cstdlib>
#include <utility>

namespace {

// Being a static inside a function, the slot is built on first use, so it can be set from other
// static initialisers; the slots below work the same way.
std::function<void(int)> &Espera()
{
    static std::function<void(int)> e;
    return e;
}

class TServicosSemTela : public IServicosUsuario {
public:
    bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar,
                  int ATempo, TColor, bool) override
    {
        qWarning("%s: %s", qUtf8Printable(ATitulo), qUtf8Printable(AMensagem));
        // As long as a dialog keeps its buttons off: a retry question answered at once would
        // make a reconnect loop spin.
        if (ATempo > 0) {
            // A copy is called, so the wait may replace the installed function while it runs.
            const std::function<void(int)> espera = Espera();
            if (espera)
                espera(ATempo);
            else
                QThread::sleep(static_cast<unsigned long>(ATempo));
        }
        // The last focus entry wins. With bmSim, bmNao and bmFocoNao the answer is false; without
        // bmFocoNao it is true. A focus on "Não" counts only if bmNao is there too, and a list
        // without bmSim or bmOK gives false.
        bool sim = false, nao = false, ok = false, focoNao = false;
        for (TBotaoMensagem b : ABotoes) {
            sim = sim || b == TBotaoMensagem::bmSim;
            nao = nao || b == TBotaoMensagem::bmNao;
            ok = ok || b == TBotaoMensagem::bmOK;
            if (b == TBotaoMensagem::bmFocoNao) focoNao = true;
            if (b == TBotaoMensagem::bmFocoSim) focoNao = false;
        }
        if (focoNao && nao) return false;
        return sim || ok;
    }
    void CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema) override
    {
        qWarning("%s: %s", qUtf8Printable(titulo), qUtf8Printable(texto));
    }
    void BipeErro() override {}
    QString NomeFormularioAtivo() override { return {}; }
    QString TituloFormularioAtivo() override { return {}; }
    void EncerraProcesso(const QString &) override { std::exit(1); }
};

std::function<void()> &AntesDeEncerrar()
{
    static std::function<void()> a;
    return a;
}

std::function<void()> &AntesDeCaixa()
{
    static std::function<void()> a;
    return a;
}

// Held for the call: the work may clear or replace itself.
void AntesDeCaixaRoda()
{
    if (const std::function<void()> antes = AntesDeCaixa())
        antes();
}

std::shared_ptr<IServicosUsuario> &Instalados()
{
    static std::shared_ptr<IServicosUsuario> s = std::make_shared<TServicosSemTela>();
    return s;
}

}  // namespace

void DefineServicosUsuario(std::shared_ptr<IServicosUsuario> servicos)
{
    // A null pointer brings the headless set back, so Instalados() is not left empty.
    Instalados() = servicos ? std::move(servicos) : std::make_shared<TServicosSemTela>();
}

// The reference keeps nothing alive: it is valid only until the services are replaced.
IServicosUsuario &ServicosUsuario() { return *Instalados(); }

void DefineEsperaSemTela(std::function<void(int segundos)> espera) { Espera() = std::move(espera); }

bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo,
              int ATempo, TColor ACor, bool AEsmaecer)
{
    // The hook comes before the services are fetched, so a set it installs already shows this box.
    AntesDeCaixaRoda();
    // Held for the call: a dialog that swaps the services must not free the one running.
    const std::shared_ptr<IServicosUsuario> s = Instalados();
    return s->Mensagem(AMensagem, ATitulo, ABotoes, ATipo, ATempo, ACor, AEsmaecer);
}

void CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema icone)
{
    AntesDeCaixaRoda();
    const std::shared_ptr<IServicosUsuario> s = Instalados();
    s->CaixaMensagemSistema(texto, titulo, icone);
}

void BipeErro()
{
    const std::shared_ptr<IServicosUsuario> s = Instalados();
    s->BipeErro();
}

void DefineAntesDeEncerrar(std::function<void()> acao) { AntesDeEncerrar() = std::move(acao); }

void DefineAntesDeCaixa(std::function<void()> acao) { AntesDeCaixa() = std::move(acao); }

void EncerraAplicacao(const QString &motivo)
{
    // The slot is emptied before the action runs, so an action that itself calls EncerraAplicacao
    // is not started a second time.
    if (const std::function<void()> antes = std::exchange(AntesDeEncerrar(), {})) {
        try {
            antes();
        } catch (...) {
            // the process ends all the same
        }
    }
    const std::shared_ptr<IServicosUsuario> s = Instalados();
    s->EncerraProcesso(motivo);
    throw EAplicacaoEncerrada(motivo);
}
