/*
 * Lets the logged-in user change the password. A click on the button first runs
 * VerificarSenhaAtual; when that passes, ConfirmarAlteracao checks the new password, hands the
 * change to FSessao and closes the window on success. A wrong current password raises the counters
 * kept in the session and, from the third on, sets FCountdown. While that is above zero the timer
 * counts it down, the fields are off and the window refuses to close.
 */
#include "Tarvondo.AlterarSenha.h"

#include "Tarvondo.Contas.Campos.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Application.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

// aSessao is kept by reference, so the session must outlive the window.
TFAlterarSenha::TFAlterarSenha(QWidget *aOwner, TDadosSessao &aSessao) : QDialog(aOwner), FSessao(aSessao)
{
    Contas::PrepararJanela(this, QStringLiteral("FAlterarSenha"), QStringLiteral("Tarvondo"), 506, 473,
                           QStringLiteral("Tarvondo - Alteração Senha"));

    const QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 11);
    // Places one row: the label at top, the field and its button 24 pixels lower, so a top of 80
    // puts the field at 104. The button is handed back through botaoOlho.
    auto campo = [&](const QString &nome, const QString &rotulo, const QString &dica, const QString &olho, int top,
                     QPushButton *&botaoOlho) {
        Ui::Caption(this, QStringLiteral("label") + nome, rotulo, 48, top, fonte);
        QLineEdit *e = Contas::CampoSenha(this, nome, dica, 48, top + 24, 380);
        e->setFont(fonte);
        botaoOlho = Contas::BotaoVerSenha(this, olho, e, 432, top + 24);
        return e;
    };
    EditSenhaAtual = campo(QStringLiteral("EditSenhaAtual"), QStringLiteral("Senha atual"),
                           QStringLiteral("Informe sua senha atual"), QStringLiteral("BotaoVerSenhaAtual"), 80, BotaoVerSenhaAtual);
    editSenhaNova = campo(QStringLiteral("editSenhaNova"), QStringLiteral("Nova senha"), QStringLiteral("Informe sua senha nova"),
                          QStringLiteral("BotaoVerSenhaNova"), 150, BotaoVerSenhaNova);
    EditConfirmarSenhaNova = campo(QStringLiteral("EditConfirmarSenhaNova"), QStringLiteral("Confirmar nova senha"),
                                   QStringLiteral("Confirmar senha nova"), QStringLiteral("BotaoVerSenhaConfirmacaoNova"), 220,
                                   BotaoVerSenhaConfirmacaoNova);
    LabelProximaTentativa = Ui::Caption(this, QStringLiteral("LabelProximaTentativa"), QStringLiteral("Próxima tentativa: "), 48, 300, fonte);
    LabelTempoProximaTentativa = Ui::Caption(this, QStringLiteral("LabelTempoProximaTentativa"), QStringLiteral("..."), 200, 300, fonte);
    LabelTempoProximaTentativa->setMinimumWidth(80);
    LabelProximaTentativa->hide();
    LabelTempoProximaTentativa->hide();
    botaoAlterarSenha = Contas::BotaoAcao(this, QStringLiteral("botaoAlterarSenha"), QStringLiteral("Alterar senha"), 48, 360, 410, 44);

    TimerProximaTentativa = new QTimer(this);
    TimerProximaTentativa->setObjectName(QStringLiteral("TimerProximaTentativa"));
    TimerProximaTentativa->setInterval(1000);

    Contas::NavegarComTeclado({EditSenhaAtual, editSenhaNova, EditConfirmarSenhaNova});
    // textChanged also fires for changes made by code, so the clear() in VerificarSenhaAtual turns
    // the button off as well.
    for (QLineEdit *e : {EditSenhaAtual, editSenhaNova, EditConfirmarSenhaNova})
        connect(e, &QLineEdit::textChanged, this, [this] { CamposChange(); });
    connect(botaoAlterarSenha, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoAlterarSenhaClick(); }); });
    connect(TimerProximaTentativa, &QTimer::timeout, this, [this] { TimerProximaTentativaTimer(); });
}

void TFAlterarSenha::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, such as a restore after minimizing; skipping
    // them keeps a running wait from being reset.
    if (!e->spontaneous()) FormShow();
}

void TFAlterarSenha::FormShow()
{
    botaoAlterarSenha->setEnabled(false);
    LabelProximaTentativa->hide();
    LabelTempoProximaTentativa->hide();
    FCountdown = 0;
}

void TFAlterarSenha::closeEvent(QCloseEvent *e)
{
    if (FCountdown > 0) e->ignore();
    else QDialog::closeEvent(e);
}

// Esc reaches reject() without a closeEvent, so the wait has to be checked in both places.
void TFAlterarSenha::reject()
{
    if (FCountdown <= 0) QDialog::reject();
}

// A field holding only blanks counts as empty.
void TFAlterarSenha::CamposChange()
{
    botaoAlterarSenha->setEnabled(!EditSenhaAtual->text().trimmed().isEmpty() && !editSenhaNova->text().trimmed().isEmpty() &&
                                  !EditConfirmarSenhaNova->text().trimmed().isEmpty());
}

void TFAlterarSenha::HabilitarCampos(bool habilitar)
{
    for (QLineEdit *e : {EditSenhaAtual, editSenhaNova, EditConfirmarSenhaNova}) e->setEnabled(habilitar);
}

void TFAlterarSenha::botaoAlterarSenhaClick()
{
    // After a wrong password the button stays off until an edit reaches CamposChange or the wait
    // ends.
    botaoAlterarSenha->setEnabled(false);
    if (!VerificarSenhaAtual()) return;
    Contas::TReabilita restaura(botaoAlterarSenha);
    Ui::TCursorEspera espera;
    ConfirmarAlteracao();
}

bool TFAlterarSenha::VerificarSenhaAtual()
{
    Ui::TCursorEspera espera;
    LabelProximaTentativa->hide();
    LabelTempoProximaTentativa->hide();
    if (EditSenhaAtual->text() == FSessao.Usuario().Senha()) return true;

    Ui::Messages().Show({Ui::mtCustom, QStringLiteral("Senha inválida"), QStringLiteral("Verifique sua senha atual."),
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
    TDadosSessao::TTentativasSenha &tentativas = FSessao.TentativasSenha();
    // Counting from zero, Tempo grows to 5, 15, 30, 50, 75 and 105 seconds; the seventh error
    // gives (105 + 35) * 15 = 2100. The first two errors add to Tempo but cause no wait, so the
    // first wait lasts 30 seconds.
    const int n = ++tentativas.Erros;
    tentativas.Tempo += 5 * n;
    if (n > 6) tentativas.Tempo *= 15;
    if (n > 2) {
        FCountdown = tentativas.Tempo;
        TimerProximaTentativa->start();
        LabelProximaTentativa->show();
        LabelTempoProximaTentativa->show();
        for (QLineEdit *e : {EditSenhaAtual, editSenhaNova, EditConfirmarSenhaNova}) e->clear();
        HabilitarCampos(false);
    }
    if (n > 7) {
        Ui::Messages().Show({Ui::mtCustom, QStringLiteral("Aviso"),
                             QStringLiteral("Número de tentativas excedidas. Tente novamente mais tarde."), Ui::Btn(Ui::mbOK), Ui::mbOK});
        Ui::Terminate();
    }
    return false;
}

void TFAlterarSenha::TimerProximaTentativaTimer()
{
    // Zero is shown for one tick before the fields come back: a wait of 30 shows 29 down to 0 and
    // unlocks on the 31st tick.
    if (FCountdown < 1) {
        TimerProximaTentativa->stop();
        LabelProximaTentativa->hide();
        LabelTempoProximaTentativa->hide();
        HabilitarCampos(true);
        botaoAlterarSenha->setEnabled(true);
        return;
    }
    --FCountdown;
    LabelTempoProximaTentativa->setText(QString::number(FCountdown));
}

void TFAlterarSenha::ConfirmarAlteracao()
{
    const QString atual = EditSenhaAtual->text();
    const QString nova = editSenhaNova->text();
    const QString confirmacao = EditConfirmarSenhaNova->text();
    // Each row pairs a condition that means an error with its message and field. Length is
    // measured without outer blanks, so "abcd " is refused though it has five characters; the
    // comparisons and the change itself use the text as typed.
    if (!Contas::Verificar({
            {atual.isEmpty(), QStringLiteral("O campo senha atual precisa ser preenchido!"), EditSenhaAtual},
            {nova.isEmpty(), QStringLiteral("O campo senha nova precisa ser preenchido!"), editSenhaNova},
            {nova.trimmed().length() < 5, QStringLiteral("O campo senha nova precisa ser maior 4 digito!"), editSenhaNova},
            {confirmacao.isEmpty(), QStringLiteral("O campo confirmar nova senha precisa ser preenchido!"), EditConfirmarSenhaNova},
            {confirmacao.trimmed().length() < 5, QStringLiteral("O campo confirmar nova senha nova precisa ser maior 4 digito!"),
             EditConfirmarSenhaNova},
            {nova != confirmacao, QStringLiteral("A nova senha de confirmação esta diferente da senha nova!"), EditConfirmarSenhaNova},
            {atual == nova, QStringLiteral("A nova senha não pode ser igual a senha atual!"), editSenhaNova},
        }))
        return;
    // A refused change leaves the window open with the fields as they are; accept() is reached
    // only after success.
    if (!FSessao.AlterarSenhaUsuario(FSessao.Usuario().Email(), atual, nova)) return;
    Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Senha alterada"), QStringLiteral("Sua senha foi alterada com sucesso."),
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
    accept();
}
