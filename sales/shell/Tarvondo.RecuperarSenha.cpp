/*
 * Runs password recovery as a dialog of two pages. The first posts an e-mail address to the
 * authentication service, and a 200 answer opens the second, where the code and the new password
 * go to FSessao. Both steps read the address from the field on the first page, so it has to keep
 * its text after the switch. The textChanged handlers decide which controls are enabled, and each
 * request disables its own button while it runs. A show by the program resets the page and the
 * enabled states but not the texts.
 */
#include "Tarvondo.RecuperarSenha.h"

#include "Http.Request.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Contas.Campos.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedWidget>

TFRecuperarSenha::TFRecuperarSenha(QWidget *aOwner, TDadosSessao &aSessao) : QDialog(aOwner), FSessao(aSessao)
{
    Contas::PrepararJanela(this, QStringLiteral("FRecuperarSenha"), QStringLiteral("Tarvondo"), 720, 458, QStringLiteral("Tarvondo"));

    PageControl = Ui::Place(Ui::Make<QStackedWidget>(this, QStringLiteral("PageControl")), 0, 50, 720, 408);
    const QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 11);
    QFont fonteTitulo = Ui::WindowsFont(QStringLiteral("Segoe UI"), 16);
    fonteTitulo.setBold(true);

    TabSheetVerificaAcesso = Ui::Make<QWidget>(PageControl, QStringLiteral("TabSheetVerificaAcesso"));
    PageControl->addWidget(TabSheetVerificaAcesso);
    Ui::Caption(TabSheetVerificaAcesso, QStringLiteral("labelTituloRecuperar"), QStringLiteral("Recuperar senha"), 40, 24, fonteTitulo);
    Ui::Caption(TabSheetVerificaAcesso, QStringLiteral("labelEmail"),
                QStringLiteral("E-mail (Informe seu e-mail utilizado para se cadastrar na plataforma)"), 40, 110, fonte);
    EditEmailUsuario = Ui::Place(Ui::Make<QLineEdit>(TabSheetVerificaAcesso, QStringLiteral("EditEmailUsuario")), 40, 140, 640, 30);
    EditEmailUsuario->setMaxLength(100);
    EditEmailUsuario->setPlaceholderText(QStringLiteral("Informe um e-mail válido"));
    EditEmailUsuario->setFont(fonte);
    // The dialog filters this field's events because QLineEdit offers no signal that fires on each
    // loss of focus; eventFilter runs the address check from there.
    EditEmailUsuario->installEventFilter(this);
    BotaoRecuperarSenha = Contas::BotaoAcao(TabSheetVerificaAcesso, QStringLiteral("BotaoRecuperarSenha"),
                                            QStringLiteral("Recuperar senha"), 40, 200, 640, 44);

    TabSheetRedefinir = Ui::Make<QWidget>(PageControl, QStringLiteral("TabSheetRedefinir"));
    PageControl->addWidget(TabSheetRedefinir);
    Ui::Caption(TabSheetRedefinir, QStringLiteral("labelTituloRedefinir"), QStringLiteral("Redefinição de senha"), 40, 16, fonteTitulo);
    labelInfoDados = Ui::Place(Ui::Make<QLabel>(TabSheetRedefinir, QStringLiteral("labelInfoDados"),
                                                QStringLiteral("Link de recuperação da senha enviada para o e-mail informado")),
                               40, 58, 640, 24);
    labelInfoDados->setFont(fonte);
    Ui::SetTextColor(labelInfoDados, Ui::Color(clRed));
    Ui::Caption(TabSheetRedefinir, QStringLiteral("labelTokenOTP"), QStringLiteral("Token OTP"), 40, 96, fonte);
    editTokenOTP = Ui::Place(Ui::Make<QLineEdit>(TabSheetRedefinir, QStringLiteral("editTokenOTP")), 40, 120, 640, 80);
    editTokenOTP->setAlignment(Qt::AlignCenter);
    editTokenOTP->setMaxLength(6);
    // The pattern also matches an empty text, so the field can be cleared again. The field is the
    // validator's parent and deletes it.
    editTokenOTP->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editTokenOTP));
    editTokenOTP->setPlaceholderText(QStringLiteral("Token OTP"));
    editTokenOTP->setFont(Ui::WindowsFont(QStringLiteral("Segoe UI"), 24));
    editTokenOTP->installEventFilter(this);
    labelSenha = Ui::Caption(TabSheetRedefinir, QStringLiteral("labelSenha"), QStringLiteral("Senha"), 40, 212, fonte);
    editSenha = Contas::CampoSenha(TabSheetRedefinir, QStringLiteral("editSenha"), QStringLiteral("Informe sua  senha"), 40, 236, 280);
    BotaoVerSenha = Contas::BotaoVerSenha(TabSheetRedefinir, QStringLiteral("BotaoVerSenha"), editSenha, 322, 236);
    labelConfirmarSenha = Ui::Caption(TabSheetRedefinir, QStringLiteral("labelConfirmarSenha"), QStringLiteral("Confirmar Senha"), 370, 212, fonte);
    EditConfirmarSenha = Contas::CampoSenha(TabSheetRedefinir, QStringLiteral("EditConfirmarSenha"), QStringLiteral("Confirmar senha"),
                                            370, 236, 280);
    BotaoVerSenhaConfirmacao = Contas::BotaoVerSenha(TabSheetRedefinir, QStringLiteral("BotaoVerSenhaConfirmacao"), EditConfirmarSenha, 652, 236);
    botaoRedefinirSenha = Contas::BotaoAcao(TabSheetRedefinir, QStringLiteral("botaoRedefinirSenha"), QStringLiteral("Redefinir senha"),
                                            40, 300, 640, 44);

    Contas::NavegarComTeclado({EditEmailUsuario, editTokenOTP, editSenha, EditConfirmarSenha});
    // Handlers that validate an address or send a request run inside Ui::Guarded, because an
    // exception must not leave a Qt slot. Those that only switch controls on and off are connected
    // directly.
    connect(EditEmailUsuario, &QLineEdit::textChanged, this, [this] { Ui::Guarded([this] { EditEmailUsuarioChange(); }); });
    connect(BotaoRecuperarSenha, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoRecuperarSenhaClick(); }); });
    connect(editTokenOTP, &QLineEdit::textChanged, this, [this] { editTokenOTPChange(); });
    connect(editSenha, &QLineEdit::textChanged, this, [this] { SenhasChange(); });
    connect(EditConfirmarSenha, &QLineEdit::textChanged, this, [this] { SenhasChange(); });
    connect(botaoRedefinirSenha, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { RedefinirSenha(); }); });
}

TFRecuperarSenha::~TFRecuperarSenha() = default;

void TFRecuperarSenha::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Resetting on it would throw the user back to the first page halfway through the
    // recovery.
    if (!e->spontaneous()) FormShow();
}

// Sets the starting state without looking at the texts in the fields; from here on the textChanged
// handlers open the controls as the user types.
void TFRecuperarSenha::FormShow()
{
    PageControl->setCurrentWidget(TabSheetVerificaAcesso);
    HabilitarSenhas(false);
    BotaoRecuperarSenha->setEnabled(false);
    botaoRedefinirSenha->setEnabled(false);
}

bool TFRecuperarSenha::eventFilter(QObject *o, QEvent *e)
{
    // Guarded here as well, since an exception must not pass through Qt's event dispatch. The
    // event is not consumed: it goes on to the base class, so the field still completes its own
    // focus change.
    if (o == EditEmailUsuario && e->type() == QEvent::FocusOut) Ui::Guarded([this] { EditEmailUsuarioExit(); });
    if (o == editTokenOTP && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // The token grows while it is typed and shrinks back when left empty.
        QFont f = editTokenOTP->font();
        if (e->type() == QEvent::FocusIn) f.setPointSize(48);
        else if (editTokenOTP->text().trimmed().isEmpty()) f.setPointSize(24);
        editTokenOTP->setFont(f);
    }
    return QDialog::eventFilter(o, e);
}

// The labels change together with their fields so that each pair looks enabled or greyed out as
// one. The two buttons that reveal the passwords are not touched.
void TFRecuperarSenha::HabilitarSenhas(bool habilitar)
{
    for (QWidget *w : std::initializer_list<QWidget *>{labelSenha, editSenha, labelConfirmarSenha, EditConfirmarSenha})
        w->setEnabled(habilitar);
}

void TFRecuperarSenha::EditEmailUsuarioChange()
{
    const QString email = EditEmailUsuario->text();
    QString mensagem;
    // mensagem is passed along but not shown, because a half-typed address must not raise a
    // message at each key. The blank test comes first, so an empty field turns the button off
    // without asking the validation.
    BotaoRecuperarSenha->setEnabled(!email.trimmed().isEmpty() && ValidaListaEmail(email, mensagem, false, true));
}

void TFRecuperarSenha::EditEmailUsuarioExit() { Contas::VerificarEmailAoSair(EditEmailUsuario); }

void TFRecuperarSenha::BotaoRecuperarSenhaClick()
{
    // Each entry holds a condition that is true when the check fails, the message for it and the
    // field concerned. A false result stops here, before any request is made.
    if (!Contas::Verificar({{EditEmailUsuario->text().isEmpty(), QStringLiteral("O campo e-mail precisa ser preenchido!"),
                             EditEmailUsuario}}))
        return;
    SolicitarRecuperacao();
}

// Creates the request on first use and keeps it in FRequest, so another attempt after a refusal
// works on the same object. The caller sets the resource and the body before each Post.
IRequest &TFRecuperarSenha::RequisicaoAutenticacao()
{
    if (!FRequest) FRequest = FSessao.Servicos().RequisicaoAplicacao(FSessao.UrlAuthentication());
    return *FRequest;
}

void TFRecuperarSenha::SolicitarRecuperacao()
{
    // Declared before the button is disabled and alive until the method ends, so its clean-up
    // covers each way out: the early return, the normal end and an exception from Post.
    Contas::TReabilita restaura(BotaoRecuperarSenha);
    Ui::TCursorEspera espera;
    BotaoRecuperarSenha->setEnabled(false);
    const QString email = EditEmailUsuario->text();
    nlohmann::json corpo = nlohmann::json::object();
    corpo["email"] = email.toStdString();
    IRequest &request = RequisicaoAutenticacao();
    request.Resource(Caminhos::AutenticacaoRecoveryPassword).AddBody(corpo);
    IResponsePtr resposta = request.Post();
    if (resposta->StatusCode() != 200) {
        // The service's reason, so that the user knows why no message arrives.
        Ui::Messages().Show({Ui::mtError, QStringLiteral("Tarvondo"), QStringLiteral("Resposta da plataforma: %1").arg(MotivoRecusa(*resposta)),
                             Ui::Btn(Ui::mbOK), Ui::mbOK});
        return;
    }
    Ui::Messages().Show({Ui::mtCustom, QStringLiteral("E-mail enviado com sucesso"),
                         QStringLiteral("Um e-mail com um link de recuperação acaba de ser enviado para o e-mail: ") + email,
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
    // Reached only after a 200 answer; a refusal stays on the first page with the address still in
    // the field, ready for another try.
    PageControl->setCurrentWidget(TabSheetRedefinir);
    // Held in a member because the blinking has to go on after this method returns. A further
    // request replaces the object of the one before.
    FPulseControl = TPulseControl::New();
    FPulseControl->Pulsar(labelInfoDados, 10, 500, true);
}

// Five characters are enough to open the password fields: "1234" keeps them disabled, "12345"
// enables them, and deleting back to four disables them again. The field itself takes up to six.
void TFRecuperarSenha::editTokenOTPChange() { HabilitarSenhas(editTokenOTP->text().trimmed().length() >= 5); }

void TFRecuperarSenha::SenhasChange()
{
    // Only blankness counts here, so the button comes on as soon as both fields hold something.
    // The remaining password checks wait for the click, in RedefinirSenha.
    botaoRedefinirSenha->setEnabled(!editSenha->text().trimmed().isEmpty() && !EditConfirmarSenha->text().trimmed().isEmpty());
}

// Gathers the checks in the order e-mail first, then those of VerificacoesSenha, and calls the
// session only when Verificar accepts the whole list.
void TFRecuperarSenha::RedefinirSenha()
{
    const QString email = EditEmailUsuario->text();
    std::vector<Contas::TVerificacao> verificacoes{
        {email.isEmpty(), QStringLiteral("O campo e-mail precisa ser preenchido!"), EditEmailUsuario}};
    // The returned list is a temporary that lives until the loop ends, so its entries can be moved
    // out instead of copied.
    for (Contas::TVerificacao &v : Contas::VerificacoesSenha(editSenha, EditConfirmarSenha)) verificacoes.push_back(std::move(v));
    if (!Contas::Verificar(verificacoes))
        return;
    // Declared outside the block so that the result survives it: the wait cursor and restaura are
    // already gone when the success message appears and the dialog closes.
    bool redefinida = false;
    {
        Contas::TReabilita restaura(botaoRedefinirSenha);
        botaoRedefinirSenha->setEnabled(false);
        Ui::TCursorEspera espera;
        redefinida = FSessao.ResetarSenhaUsuario(email, editSenha->text(), editTokenOTP->text());
    }
    // On failure the dialog stays open with its texts, so the user can correct the code and press
    // the button again.
    if (!redefinida) return;
    Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Senha alterada"), QStringLiteral("Sua senha foi redefinida com sucesso."),
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
    accept();
}
