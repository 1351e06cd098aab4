#pragma once
// The program's message form and the dialog routine behind Mensagem: a borderless, stay-on-top
// form on the base form with a title strip, the picture of the kind, the text and the buttons Sim, Não and OK, which
// stay disabled for a countdown and fade the form in. Main thread only.
#include "Rtl.Graphics.h"
#include "uTelaPadrao.h"
#include "uServicosUsuario.h"
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

enum class TModoFade { mfIn, mfOut, mfNone };

// Modal results as the forms of the program know them.
constexpr int mrOk = 1;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

class TF_MSG : public TFormTelaPadrao {
    Q_OBJECT
public:
    explicit TF_MSG(QWidget *parent = nullptr);
    ~TF_MSG() override;

    QLabel *labelTitulo;
    QWidget *painelContainerMsg;
    QLabel *ImageErro, *ImageQuestao, *ImageExcluir, *ImageInformacao, *ImageAlerta;
    QLabel *LabelMsg;
    QWidget *PainelBotoes;
    QPushButton *BotaoSim, *BotaoNao, *BotaoOK;
    QTimer *TimerContagem;
    QTimer *TimerFade;

    int WTime = 0;
    QString WFoco;
    TModoFade ModoFade = TModoFade::mfNone;
    int AlphaBlendValue = 255;

    void SetCor(TColor cor);
    TColor Cor() const { return FCor; }

    // One tick of the countdown; one step of the fade (the timers call them, tests may too).
    void TimerContagemTimer();
    void TimerFadeTimer();

    void done(int r) override;
    void reject() override {}  // only the buttons close the form

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TColor FCor = clBtnFace;
    bool FFechando = false;
    QPoint FArrasto;
    bool FArrastando = false;
};

// Builds, fills and shows the form modally; true for Sim or OK, false for Não.
bool MensagemDialogo(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo,
                     int ATempo, TColor ACor, bool AEsmaecer);

// With a script set, MensagemDialogo shows the form without a modal loop and hands it to the
// script, which answers by clicking a button (after driving the countdown ticks itself). A form
// the script leaves open is closed and raises, so that no dialog ever waits for a person.
using TRoteiroMensagem = std::function<void(TF_MSG &)>;
void DefineRoteiroMensagem(TRoteiroMensagem roteiro);

// The user services of the running program: the message form, the system message box, the beep,
// the active form and ending the process.
class TServicosUsuarioQt : public IServicosUsuario {
public:
    bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo,
                  int ATempo, TColor ACor, bool AEsmaecer) override;
    void CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema icone) override;
    void BipeErro() override;
    QString NomeFormularioAtivo() override;
    QString TituloFormularioAtivo() override;
    void EncerraProcesso(const QString &motivo) override;
};
