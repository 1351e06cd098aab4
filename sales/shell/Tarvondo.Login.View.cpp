/*
 * Gathers an e-mail and a password and hands them to the session's AcessarApp when the button or
 * Enter asks for it. The constructor builds the controls, fills the combo from the session's saved
 * logins and connects the signals. Edits to either field lead to AtualizarAcesso, which shows or
 * hides the way in. A choice from the list, or a single saved login when the window opens, goes
 * through SelecionarUsuarioSalvo to fill in the rest. ComboBoxEmail and FUsuarios run in parallel,
 * and the item's index links them.
 */
#include "Tarvondo.Login.View.h"

#include "Tarvondo.Contas.Campos.h"
#include "Tarvondo.RecuperarSenha.h"
#include "Tarvondo.Sessao.h"
#include "UREGISTRO.h"
#include "Ui.Application.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

namespace {
// The rounded frame drawn behind the controls.
class TMoldura : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Ui::Color(clSilver), 1));
        // A pen one pixel wide is centred on its path, so half a pixel of inset keeps the stroke
        // inside the widget: at a width of 520 the path runs from 0.5 to 519.5 and the line covers
        // whole pixels at both edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};
}  // namespace

TFormLogin::TFormLogin(QWidget *aOwner, TDadosSessao &aSessao) : QDialog(aOwner), FSessao(aSessao)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("Tarvondo"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    Ui::FillBackground(this, Ui::Color(clWhite));
    setMinimumWidth(600);
    setMaximumWidth(600);
    setMinimumHeight(430);
    setMaximumHeight(530);
    resize(600, 530);

    Panel1 = Contas::Cabecalho(this, QStringLiteral("Panel1"), QStringLiteral("Acessar Tarvondo"), 600, 60);
    Contas::Logotipo(Panel1);
    // Siblings created later are stacked above earlier ones, so the frame has to be made before
    // the fields that lie on it.
    auto *moldura = Ui::Place(new TMoldura(this), 40, 80, 520, 330);
    moldura->setObjectName(QStringLiteral("Moldura"));

    const QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 11);
    LabelEmail = Ui::Caption(this, QStringLiteral("LabelEmail"), QStringLiteral("Informe seu e-mail"), 70, 100, fonte);
    ComboBoxEmail = Ui::Place(Ui::Make<QComboBox>(this, QStringLiteral("ComboBoxEmail")), 70, 126, 460, 30);
    ComboBoxEmail->setEditable(true);
    // Without NoInsert, Enter on a typed address would add an item that has no entry in FUsuarios.
    ComboBoxEmail->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxEmail->setFont(fonte);
    ComboBoxEmail->lineEdit()->setPlaceholderText(QStringLiteral("Informe seu e-mail"));

    LabelSenha = Ui::Caption(this, QStringLiteral("LabelSenha"), QStringLiteral("Informe sua senha"), 70, 170, fonte);
    editSenha = Contas::CampoSenha(this, QStringLiteral("editSenha"), QStringLiteral("Informe sua  senha"), 70, 196, 460);
    editSenha->setFont(fonte);
    editSenha->setFixedHeight(30);

    BotaoEsqueciMinhaSenha = Ui::Place(Ui::FlatButton(this, QStringLiteral("BotaoEsqueciMinhaSenha"),
                                                      QStringLiteral("Esqueci minha senha"), fonte, Ui::Color(clHotLight)),
                                       380, 232, 150, 26);

    painelSalvarAcesso = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("painelSalvarAcesso")), 70, 262, 220, 28);
    CheckBoxSalvarAcesso = Ui::Place(Ui::Make<QCheckBox>(painelSalvarAcesso, QStringLiteral("CheckBoxSalvarAcesso")), 0, 4, 20, 20);
    Ui::Caption(painelSalvarAcesso, QStringLiteral("labelSalvarAcesso"), QStringLiteral("Salvar meu acesso"), 24, 4, fonte);
    // Hidden explicitly, as a child otherwise appears together with its window; AtualizarAcesso
    // shows it once both fields are filled.
    painelSalvarAcesso->hide();

    botaoAcessar = Contas::BotaoAcao(this, QStringLiteral("botaoAcessar"), QStringLiteral("Acessar"), 70, 300, 460, 44);
    botaoAcessar->hide();

    labelRegistrar = Ui::Caption(this, QStringLiteral("labelRegistrar"), QStringLiteral("Não possui uma conta?"), 180, 440, fonte);
    botaoRegistrar = Ui::Place(Ui::FlatButton(this, QStringLiteral("botaoRegistrar"), QStringLiteral("Registrar-se"), fonte,
                                              Ui::Color(clHotLight)),
                               340, 436, 110, 28);

    // The saved logins stay the session's: the items only point to them.
    for (const TUsuarioSalvo &salvo : FSessao.ObterUsuariosSalvos()) {
        ComboBoxEmail->addItem(salvo.Email);
        // Pushed in the same pass as the item, so item i belongs to FUsuarios[i]. These are plain
        // pointers: the session must keep its saved logins alive while the window exists.
        FUsuarios.push_back(salvo.Usuario.get());
    }
    const bool semLoginSalvo = FUsuarios.empty();
    labelRegistrar->setVisible(semLoginSalvo);
    botaoRegistrar->setVisible(semLoginSalvo);
    // A minimum above the maximum lifts the maximum, as the form's constraints do.
    setMaximumHeight(600);
    // Raising the minimum to 600 also grows the window from 530. With a saved login the minimum
    // then drops back to 430, which leaves the height at 600 but lets it shrink; without one the
    // height is fixed.
    setMinimumHeight(600);
    if (!semLoginSalvo) setMinimumHeight(430);
    // The first item added to an empty combo becomes the current one; this undoes that, so the
    // window starts with no login chosen.
    ComboBoxEmail->setCurrentIndex(-1);

    Contas::NavegarComTeclado({ComboBoxEmail, editSenha});
    // Filters installed later see the keys first: Enter in a filled password logs in.
    editSenha->installEventFilter(this);
    // The links open their window by a click or Space, never by an Enter meant for logging in.
    for (QPushButton *link : {BotaoEsqueciMinhaSenha, botaoRegistrar}) link->installEventFilter(this);
    // From the password on to the way in, before the links to other windows.
    const std::vector<QWidget *> ordem{ComboBoxEmail, editSenha, CheckBoxSalvarAcesso, botaoAcessar, BotaoEsqueciMinhaSenha, botaoRegistrar};
    for (size_t i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    connect(ComboBoxEmail, &QComboBox::editTextChanged, this, [this] { Ui::Guarded([this] { AtualizarAcesso(); }); });
    // Sent only for a choice the user makes, not for setCurrentIndex, which is why FormShow calls
    // SelecionarUsuarioSalvo itself.
    connect(ComboBoxEmail, &QComboBox::activated, this, [this](int i) { Ui::Guarded([this, i] { ComboBoxEmailSelect(i); }); });
    connect(editSenha, &QLineEdit::textChanged, this, [this] { Ui::Guarded([this] { AtualizarAcesso(); }); });
    connect(botaoAcessar, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoAcessarClick(); }); });
    connect(BotaoEsqueciMinhaSenha, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { AbrirRecuperacaoSenha(); }); });
    connect(botaoRegistrar, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { AbrirRegistro(); }); });
}

void TFormLogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // filling the fields again then would overwrite what the user typed.
    if (!e->spontaneous()) Ui::Guarded([this] { FormShow(); });
}

bool TFormLogin::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        // The button is visible only while both fields are filled, so its visibility doubles as
        // the check that a login can be tried. Returning true ends the key here, before other
        // handlers can act on it.
        if (enter && o == editSenha && botaoAcessar->isVisible()) {
            Ui::Guarded([this] { botaoAcessarClick(); });
            return true;
        }
        if (enter && (o == BotaoEsqueciMinhaSenha || o == botaoRegistrar)) return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFormLogin::FormShow()
{
    // With several saved logins the user has to choose, and with none there is nothing to fill in.
    if (FUsuarios.size() != 1) return;
    ComboBoxEmail->setCurrentIndex(0);
    SelecionarUsuarioSalvo(0);
}

void TFormLogin::ComboBoxEmailSelect(int index) { SelecionarUsuarioSalvo(index); }

const TUsuario *TFormLogin::UsuarioDoItem(int index) const
{
    // An index of -1, meaning no item is chosen, gives null, which callers treat as a login that
    // is not a saved one.
    return index >= 0 && index < static_cast<int>(FUsuarios.size()) ? FUsuarios[static_cast<size_t>(index)] : nullptr;
}

void TFormLogin::SelecionarUsuarioSalvo(int index)
{
    if (const TUsuario *u = UsuarioDoItem(index)) {
        CheckBoxSalvarAcesso->setChecked(u->SalvarLogin());
        if (u->SalvarLogin()) editSenha->setText(u->Senha());
    }
    // Needed even though setText signals a change: a login without a stored password sets no text,
    // and setting the same text again sends no signal.
    AtualizarAcesso();
}

void TFormLogin::AtualizarAcesso()
{
    const bool semEmail = ComboBoxEmail->currentText().trimmed().isEmpty();
    if (semEmail && ComboBoxEmail->currentIndex() >= 0) {
        // Dropping the item also clears the edit text, so the text is put back: three typed spaces
        // stay three spaces, with index -1. The blocker keeps both changes from calling this
        // method again through editTextChanged.
        const QSignalBlocker bloqueio(ComboBoxEmail);
        const QString texto = ComboBoxEmail->currentText();
        ComboBoxEmail->setCurrentIndex(-1);
        ComboBoxEmail->setEditText(texto);
    }
    // Trimming serves only to tell whether a field is blank; the password itself reaches the
    // session exactly as typed.
    const bool pronto = !semEmail && !editSenha->text().trimmed().isEmpty();
    painelSalvarAcesso->setVisible(pronto);
    botaoAcessar->setVisible(pronto);
}

void TFormLogin::botaoAcessarClick()
{
    const TUsuario *salvo = UsuarioDoItem(ComboBoxEmail->currentIndex());
    // A saved login whose address was edited afterwards is a fresh login.
    if (salvo && ComboBoxEmail->currentText() != salvo->Email()) salvo = nullptr;
    bool acessou = false;
    {
        // The inner block ends the wait cursor before the window closes or the message below
        // appears.
        Ui::TCursorEspera espera;
        acessou = FSessao.AcessarApp(ComboBoxEmail->currentText().trimmed(), editSenha->text(),
                                     CheckBoxSalvarAcesso->isChecked(), salvo);
    }
    if (acessou) {
        done(Ui::mrOk);
        return;
    }
    Ui::MessageDlg(QStringLiteral("Usuário ou senha inválidos"), Ui::mtInformation, Ui::Btn(Ui::mbOK));
}

void TFormLogin::AbrirRecuperacaoSenha()
{
    TFRecuperarSenha recuperacao(this, FSessao);
    Ui::ShowModal(recuperacao);
}

void TFormLogin::AbrirRegistro()
{
    TFREGISTRO registro(this, FSessao);
    // After a successful sign-up the login window is still open and the user logs in there. Any
    // other result, including just closing the sign-up window, leads to the message and then the
    // end of the program.
    if (Ui::ShowModal(registro) == Ui::mrOk) return;
    Ui::Messages().Show({Ui::mtError, QStringLiteral("Tarvondo"), QStringLiteral("Registro da empresa não realizado."),
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
    Ui::Terminate();
}
