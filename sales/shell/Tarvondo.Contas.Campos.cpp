/*
 * Creates and wires the widgets of the account dialogs and runs the checks of their fields.
 * PrepararJanela sets up a window and its title strip through Cabecalho, and Logotipo later finds
 * the strip's title by its object name. Keyboard behaviour is added with event filters owned by
 * the widgets they watch, so they need no clean-up by the caller. For validation,
 * VerificacoesCadastro appends the list of VerificacoesSenha to its own, and Verificar walks such
 * a list up to the first failure.
 */
#include "Tarvondo.Contas.Campos.h"

#include "Rtl.Graphics.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Figuras.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace Contas {

void PrepararJanela(QDialog *janela, const QString &nome, const QString &titulo, int largura, int altura,
                    const QString &cabecalho, int alturaCabecalho)
{
    // The window and its strip get fixed sizes, so the pixel positions given to the other helpers
    // keep their place.
    janela->setObjectName(nome);
    janela->setWindowTitle(titulo);
    janela->setFixedSize(largura, altura);
    Ui::FillBackground(janela, Ui::Color(clWhite));
    Cabecalho(janela, QStringLiteral("painelTitulo"), cabecalho, largura, alturaCabecalho);
}

QWidget *Cabecalho(QWidget *parent, const QString &nome, const QString &texto, int largura, int altura)
{
    QWidget *painel = Ui::Place(Ui::Panel(parent, nome, Ui::Color(3615268)), 0, 0, largura, altura);
    QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 14);
    fonte.setBold(true);
    // Logotipo looks this label up as the panel's name plus "Titulo"; change the suffix in both
    // places.
    auto *titulo = Ui::Make<QLabel>(painel, nome + QStringLiteral("Titulo"), texto);
    titulo->setFont(fonte);
    Ui::SetTextColor(titulo, Ui::Color(clWhite));
    Ui::Place(titulo, 16, 0, largura - 32, altura);
    return painel;
}

QLabel *Logotipo(QWidget *cabecalho)
{
    // A picture of the program's icon theme that keeps its colours on the dark strip.
    const int lado = std::min(40, cabecalho->height() - 10);
    auto *logo = Ui::Make<QLabel>(cabecalho, cabecalho->objectName() + QStringLiteral("Logo"));
    logo->setPixmap(Ui::IconeDoTema(QStringLiteral("applications-office"), QSize(lado, lado)).pixmap(lado, lado));
    // In a strip 50 high the picture is 40 wide and high and sits 5 from the top. The strip must
    // have its final height, above 10, before this function is called.
    Ui::Place(logo, 16, (cabecalho->height() - lado) / 2, lado, lado);
    if (auto *titulo = cabecalho->findChild<QLabel *>(cabecalho->objectName() + QStringLiteral("Titulo"))) {
        // With a 40-pixel picture the title starts at 68; in a strip 400 wide it keeps 316 pixels,
        // leaving 16 on the right.
        const int left = 16 + lado + 12;
        titulo->setGeometry(left, 0, cabecalho->width() - left - 16, cabecalho->height());
    }
    return logo;
}

QPushButton *BotaoAcao(QWidget *parent, const QString &nome, const QString &texto, int left, int top, int width,
                       int height)
{
    QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 11);
    fonte.setBold(true);
    QPushButton *botao = Ui::FlatButton(parent, nome, texto, fonte, Ui::Color(clHighlightText));
    // A button fills its background with its Button colour, not the Window one.
    QPalette p = botao->palette();
    p.setColor(QPalette::Button, Ui::Color(clHighlight));
    p.setColor(QPalette::Window, Ui::Color(clHighlight));
    // Disabled, it keeps its panel and fades its caption.
    QColor apagado = Ui::Color(clHighlightText);
    apagado.setAlpha(110);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, apagado);
    botao->setPalette(p);
    // A flat button's background is left unpainted by most styles; without this the highlight
    // panel would not show.
    botao->setAutoFillBackground(true);
    return Ui::Place(botao, left, top, width, height);
}

namespace {
QIcon IconeOlho()
{
    QPixmap imagem(20, 14);
    // A new pixmap holds undefined pixels, so it is cleared before painting.
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor(64, 64, 64);
    p.setPen(QPen(cor, 1.5));
    QPainterPath contorno;
    contorno.moveTo(1, 7);
    // A quadratic curve reaches halfway to its control point: this one peaks at y = 2 and the
    // lower one at y = 12, so the outline fits the 14-pixel height.
    contorno.quadTo(10, -3, 19, 7);
    contorno.quadTo(10, 17, 1, 7);
    p.drawPath(contorno);
    p.setBrush(cor);
    p.drawEllipse(QPointF(10, 7), 3, 3);
    return QIcon(imagem);
}
}  // namespace

QPushButton *BotaoVerSenha(QWidget *parent, const QString &nome, QLineEdit *campo, int left, int top)
{
    auto *botao = Ui::Place(Ui::Make<QPushButton>(parent, nome), left, top, 28, 24);
    botao->setFlat(true);
    // No font here has an eye: the picture is drawn.
    botao->setIcon(IconeOlho());
    botao->setIconSize(QSize(20, 14));
    // A click leaves the focus and the cursor in the password field, and Tab skips the button.
    botao->setFocusPolicy(Qt::NoFocus);
    // The field is the connection's context, so the connection ends with the field and the lambda
    // cannot use a deleted pointer. The next state comes from the current echo mode, with no flag
    // to keep in step.
    QObject::connect(botao, &QPushButton::clicked, campo, [campo] {
        campo->setEchoMode(campo->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    return botao;
}

QLineEdit *CampoSenha(QWidget *parent, const QString &nome, const QString &dica, int left, int top, int width)
{
    auto *campo = Ui::Place(Ui::Make<QLineEdit>(parent, nome), left, top, width, 24);
    campo->setEchoMode(QLineEdit::Password);
    campo->setPlaceholderText(dica);
    return campo;
}

void CaixaDasLetras(QLineEdit *campo, bool maiusculas)
{
    // textEdited is emitted for the user's edits and not for setText, so the rewrite below does
    // not call this again. Text set by the program keeps its letter case.
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo, maiusculas](const QString &texto) {
        // setText moves the cursor to the end. After "x" is typed inside "AB" the cursor is at 2
        // in "AXB"; without restoring it, the next letter would land after the "B".
        const int cursor = campo->cursorPosition();
        campo->setText(maiusculas ? texto.toUpper() : texto.toLower());
        campo->setCursorPosition(cursor);
    });
}

TEditVyr *CampoMascarado(QWidget *parent, const QString &nome, TTipoMascara tipo, const QString &rotulo, const QFont &fonte,
                         int left, int top, int width)
{
    auto *campo = Ui::Make<TEditVyr>(parent, nome);
    campo->SetTipoMascara(tipo);
    campo->setGeometry(left, top, width, 24);
    TBoundLabel *l = campo->EditLabel();
    l->setFont(fonte);
    l->SetCaption(rotulo);
    campo->SetLabelPosition(lpAbove);
    // The label's height is read after its font and caption are set, since both can affect it. A
    // label 15 high gets a spacing of 5, so its top is 20 above the field.
    campo->SetLabelSpacing(20 - l->height());
    return campo;
}

QLineEdit *Campo(QWidget *parent, const QString &nome, int tamanho, int left, int top, int width)
{
    auto *campo = Ui::Place(Ui::Make<QLineEdit>(parent, nome), left, top, width, 24);
    // The limit also cuts longer text set by the program.
    campo->setMaxLength(tamanho);
    return campo;
}

void VerificarEmailAoSair(QLineEdit *campo)
{
    const QString email = campo->text();
    // An empty field, or one with only spaces, may be left freely; VerificacoesCadastro is what
    // demands an e-mail.
    if (email.trimmed().isEmpty()) return;
    QString mensagem;
    if (!ValidaListaEmail(email, mensagem, true, true)) campo->setFocus();
}

void PintarFundo(QWidget *campo, const QColor &cor)
{
    // Changes a copy of the field's own palette, so its other colours stay. The former background
    // is not remembered; a caller that wants it back must paint it.
    QPalette p = campo->palette();
    p.setColor(QPalette::Base, cor);
    campo->setPalette(p);
}

namespace {
class TNavegacao : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true keeps these keys from the field and the dialog, so Enter does not press a
    // default button and Escape does not close the window. A control that needs Up and Down itself
    // loses them. The cast relies on the filter being installed on widgets alone.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(e)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Down || tecla == Qt::Key_Up ||
                tecla == Qt::Key_Escape) {
                NavegaTeclado(*static_cast<QWidget *>(o), tecla, false, false);
                return true;
            }
        }
        return false;
    }
};
}  // namespace

void NavegarComTeclado(std::initializer_list<QWidget *> campos)
{
    // The field owns its filter, which is deleted with it. The pointers must not be null.
    for (QWidget *campo : campos) campo->installEventFilter(new TNavegacao(campo));
}

namespace {
// Sees the keys that reach the window itself, those its controls left unused among them.
class TEscNaoFecha : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        // Consuming a plain Esc here keeps it from QDialog, which would reject the window. Esc
        // with a modifier and other keys pass through.
        return k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier;
    }
};
}  // namespace

void EscNaoFecha(QDialog *janela) { janela->installEventFilter(new TEscNaoFecha(janela)); }

// The constructor just stores the pointer, so the caller disables the widget itself. It is enabled
// here whatever its earlier state, and must outlive this object.
TReabilita::~TReabilita() { FWidget->setEnabled(true); }

bool Verificar(const std::vector<TVerificacao> &verificacoes)
{
    // The conditions were evaluated when the list was built, so a new attempt needs a new list.
    for (const TVerificacao &v : verificacoes) {
        if (!v.Falhou) continue;
        // Painted before the message so that the red is visible behind it; the info colour
        // replaces it afterwards unless FundoInfo is false.
        if (v.Campo && v.Vermelho) PintarFundo(v.Campo, Ui::Color(clRed));
        if (v.Alerta)
            Ui::Messages().Show({Ui::mtWarning, QStringLiteral("Alerta"), v.Mensagem, Ui::Btn(Ui::mbOK), Ui::mbOK});
        else
            Ui::ShowMessage(v.Mensagem);
        if (v.Campo) {
            if (v.FundoInfo) PintarFundo(v.Campo, Ui::Color(clInfoBk));
            v.Campo->setFocus();
        }
        return false;
    }
    return true;
}

std::vector<TVerificacao> VerificacoesSenha(QLineEdit *senha, QLineEdit *confirmacao)
{
    const QString s = senha->text();
    const QString c = confirmacao->text();
    // Order matters: an empty password also fails the length check, and the first message is the
    // one shown. Length ignores outer spaces, but equality does not: "abcde " and "abcde" differ.
    return {
        {s.isEmpty(), QStringLiteral("O campo senha precisa ser preenchido!"), senha},
        {s.trimmed().length() < 5, QStringLiteral("O campo senha precisa ser maior 4 digito!"), senha},
        {c.isEmpty(), QStringLiteral("O campo confirmar senha precisa ser preenchido!"), confirmacao},
        {c.trimmed().length() < 5, QStringLiteral("O campo confirmar senha precisa ser maior 4 digito!"), confirmacao},
        {s != c, QStringLiteral("A senha de confirmação esta diferente da senha!"), confirmacao},
    };
}

std::vector<TVerificacao> VerificacoesCadastro(const QString &cnpj, QWidget *campoCnpj, QLineEdit *razaoSocial, QLineEdit *nome,
                                               QLineEdit *email, QLineEdit *senha, QLineEdit *confirmacao)
{
    const QString razao = razaoSocial->text();
    const QString n = nome->text();
    // The CNPJ must arrive with its mask, blanks standing for untyped characters, because an empty
    // string does not equal two spaces. The trailing true selects the "Alerta" box: a company name
    // of 4 characters gets it, while an empty one stops at the plain message before.
    std::vector<TVerificacao> v{
        {cnpj.left(2) == QStringLiteral("  "), QStringLiteral("O campo CNPJ precisa ser preenchido!"), campoCnpj},
        {razao.isEmpty(), QStringLiteral("O campo razão social precisa ser preenchido!"), razaoSocial},
        {razao.trimmed().length() < 10, QStringLiteral("O campo razão social deve ser preenchido por completo!"), razaoSocial, true},
        {n.isEmpty(), QStringLiteral("O campo nome precisa ser preenchido!"), nome},
        {n.trimmed().length() < 3, QStringLiteral("O campo nome deve ser preenchido correto!"), nome, true},
        {email->text().isEmpty(), QStringLiteral("O campo e-mail precisa ser preenchido!"), email},
    };
    // The password checks come last, so their messages wait until the company and user fields
    // pass. The temporary list lives until the loop ends, so its entries can be moved out.
    for (TVerificacao &s : VerificacoesSenha(senha, confirmacao)) v.push_back(std::move(s));
    return v;
}

}  // namespace Contas
