/*
 * Builds a dialog whose single button asks the backend to send the confirmation e-mail again. On a
 * 200 answer it clears the user's TOKEN in the local USUARIO table, tells the user and closes; on
 * another status it stays open for a new try. The session supplies the request, the address and
 * the local repository, and is held by reference, so it must outlive the dialog.
 */
#include "Tarvondo.ValidacaoEmailUsuario.View.h"

#include "Infra.QueryEngine.h"
#include "Rtl.Graphics.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QLabel>
#include <QPushButton>

TFormValidacaoEmailUsuario::TFormValidacaoEmailUsuario(QWidget *aOwner, TDadosSessao &aSessao)
    : QDialog(aOwner), FSessao(aSessao)
{
    setObjectName(QStringLiteral("FormValidacaoEmailUsuario"));
    setWindowTitle(QStringLiteral("Tarvondo - Validação e-mail"));
    resize(657, 356);

    QWidget *titulo = Ui::Place(Ui::Panel(this, QStringLiteral("painelTitulo"), Ui::Color(3615268)), 0, 0, 657, 50);
    QFont fonteTitulo = Ui::WindowsFont(QStringLiteral("Segoe UI"), 14);
    fonteTitulo.setBold(true);
    auto *textoTitulo = Ui::Make<QLabel>(titulo, QStringLiteral("labelTitulo"), QStringLiteral("Validar e-mail"));
    textoTitulo->setFont(fonteTitulo);
    Ui::SetTextColor(textoTitulo, Ui::Color(clWhite));
    Ui::Place(textoTitulo, 16, 0, 620, 50);

    auto *mensagem = Ui::Make<QLabel>(
        this, QStringLiteral("labelMensagem"),
        QStringLiteral("Para continuar é necessário validar o seu usuário através do link enviado para o seu e-mail.\r\n\r\n"
                       "Se necessário clique no botão abaixo para solicitar o reenvio e siga as instruções recebidas no seu e-mail."));
    QFont fonteMensagem = Ui::WindowsFont(QStringLiteral("Segoe UI"), 12);
    fonteMensagem.setBold(true);
    mensagem->setFont(fonteMensagem);
    mensagem->setWordWrap(true);
    mensagem->setAlignment(Qt::AlignCenter);
    Ui::SetTextColor(mensagem, Ui::Color(clRed));
    Ui::Place(mensagem, 24, 66, 609, 190);

    QWidget *painelBotao = Ui::Place(Ui::Panel(this, QStringLiteral("painelBotao"), Ui::Color(clHighlight)), 218, 282, 220, 44);
    QFont fonteBotao = Ui::WindowsFont(QStringLiteral("Segoe UI"), 11);
    fonteBotao.setBold(true);
    // The button is a child of the coloured panel and fills it completely, 220 by 44, so its
    // position is relative to the panel and not to the dialog.
    botaoReenciarEmail = Ui::FlatButton(painelBotao, QStringLiteral("botaoReenciarEmail"), QStringLiteral("Reenviar e-mail"),
                                        fonteBotao, Ui::Color(clHighlightText));
    Ui::Place(botaoReenciarEmail, 0, 0, 220, 44);
    connect(botaoReenciarEmail, &QPushButton::clicked, this, [this] { botaoReenciarEmailClick(); });
}

void TFormValidacaoEmailUsuario::botaoReenciarEmailClick()
{
    // A transport failure is shown as any failure of an event; the button stays disabled.
    Ui::Guarded([this] { ReenviarEmail(); });
}

void TFormValidacaoEmailUsuario::ReenviarEmail()
{
    Ui::TCursorEspera espera;
    // Disabled before the request so that a second click cannot ask for another e-mail while this
    // one is under way.
    botaoReenciarEmail->setEnabled(false);
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Resource(QStringLiteral("/reenviarEmailConfirmacao"));
    IResponsePtr resposta = requisicao->Get();
    if (resposta->StatusCode() != 200) {
        // A status other than 200 is the one outcome that gives the button back, and it does so
        // before the message is shown.
        botaoReenciarEmail->setEnabled(true);
        Ui::Messages().Show({Ui::mtWarning, QStringLiteral("Atenção"),
                             QStringLiteral("Não foi possível reenviar o e-mail. Tente novamente"), Ui::Btn(Ui::mbOK), Ui::mbOK});
        return;
    }
    const QString email = FSessao.Usuario().Email();
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    // Runs only after the backend has accepted the request, so a refusal or a transport failure
    // leaves the local row as it was. The address is bound as a parameter, so a quote in it cannot
    // break the statement.
    q->Reset().Add(QStringLiteral("UPDATE USUARIO SET")).Add(QStringLiteral("TOKEN = NULL")).Add(QStringLiteral("WHERE EMAIL = :email"));
    Tarvondo::DAO::P(*q, "email").SetAsString(email);
    q->Exec(false);
    Ui::Messages().Show({Ui::mtCustom, QStringLiteral("E-mail reenviado com sucesso"),
                         QStringLiteral("Agora acesse o seu e-mail: ") + email + QStringLiteral(" e siga as instruções para validação da conta."),
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
    // Ends the dialog with mrClose as its result; the code gets here only after a successful
    // resend.
    done(Ui::mrClose);
}
