#include "Tarvondo.Contas.Campos.h"

#include "Rtl.Graphics.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Contas {

QWidget *Cabecalho(QWidget *parent, const QString &nome, const QString &texto, int largura, int altura)
{
    QWidget *painel = Ui::Place(Ui::Panel(parent, nome, Ui::Color(3615268)), 0, 0, largura, altura);
    QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 14);
    fonte.setBold(true);
    auto *titulo = Ui::Make<QLabel>(painel, nome + QStringLiteral("Titulo"), texto);
    titulo->setFont(fonte);
    Ui::SetTextColor(titulo, Ui::Color(clWhite));
    Ui::Place(titulo, 16, 0, largura - 32, altura);
    return painel;
}

QPushButton *BotaoAcao(QWidget *parent, const QString &nome, const QString &texto, int left, int top, int width,
                       int height)
{
    QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 11);
    fonte.setBold(true);
    QPushButton *botao = Ui::FlatButton(parent, nome, texto, fonte, Ui::Color(clHighlightText));
    botao->setAutoFillBackground(true);
    Ui::FillBackground(botao, Ui::Color(clHighlight));
    return Ui::Place(botao, left, top, width, height);
}

QPushButton *BotaoVerSenha(QWidget *parent, const QString &nome, QLineEdit *campo, int left, int top)
{
    auto *botao = Ui::Place(Ui::Make<QPushButton>(parent, nome, QStringLiteral("👁")), left, top, 28, 24);
    botao->setFlat(true);
    botao->setFocusPolicy(Qt::NoFocus);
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
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo, maiusculas](const QString &texto) {
        const int cursor = campo->cursorPosition();
        campo->setText(maiusculas ? texto.toUpper() : texto.toLower());
        campo->setCursorPosition(cursor);
    });
}

QLineEdit *Campo(QWidget *parent, const QString &nome, int tamanho, int left, int top, int width)
{
    auto *campo = Ui::Place(Ui::Make<QLineEdit>(parent, nome), left, top, width, 24);
    campo->setMaxLength(tamanho);
    return campo;
}

void PintarFundo(QWidget *campo, const QColor &cor)
{
    QPalette p = campo->palette();
    p.setColor(QPalette::Base, cor);
    campo->setPalette(p);
}

namespace {
class TNavegacao : public QObject {
public:
    using QObject::QObject;

protected:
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
    for (QWidget *campo : campos) campo->installEventFilter(new TNavegacao(campo));
}

TReabilita::~TReabilita() { FWidget->setEnabled(true); }

bool Verificar(const std::vector<TVerificacao> &verificacoes)
{
    for (const TVerificacao &v : verificacoes) {
        if (!v.Falhou) continue;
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

}  // namespace Contas
