#pragma once
// What the account windows (login, sign-ups, password recovery and change) share: the dark title
// strip, the action buttons, the eye button of a password field, the keyboard moves between fields
// and the ordered checks of their fields.
#include "EditVyr.h"

#include <QColor>
#include <QString>
#include <initializer_list>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Contas {

// A white account window of fixed size with its title strip across the top.
void PrepararJanela(QDialog *janela, const QString &nome, const QString &titulo, int largura, int altura,
                    const QString &cabecalho, int alturaCabecalho = 50);
// The title strip: white bold letters on the dark blue of the account windows.
QWidget *Cabecalho(QWidget *parent, const QString &nome, const QString &texto, int largura, int altura = 50);
// The platform's logo on the left of a title strip (from Cabecalho); its title moves beside it.
QLabel *Logotipo(QWidget *cabecalho);
// A flat action button on the highlight colour.
QPushButton *BotaoAcao(QWidget *parent, const QString &nome, const QString &texto, int left, int top, int width,
                       int height);
// The eye button beside a password field: shows and hides the typed characters.
QPushButton *BotaoVerSenha(QWidget *parent, const QString &nome, QLineEdit *campo, int left, int top);
// A password field: "*" for each character, with its hint.
QLineEdit *CampoSenha(QWidget *parent, const QString &nome, const QString &dica, int left, int top, int width);

// A field that takes what is typed in capitals (or in small letters).
void CaixaDasLetras(QLineEdit *campo, bool maiusculas);
// A masked field whose own label is its caption, 20 pixels above it like the other captions; the
// label shows and hides with the field.
TEditVyr *CampoMascarado(QWidget *parent, const QString &nome, TTipoMascara tipo, const QString &rotulo, const QFont &fonte,
                         int left, int top, int width);
// A plain field of at most `tamanho` characters.
QLineEdit *Campo(QWidget *parent, const QString &nome, int tamanho, int left, int top, int width);

// Leaving a filled e-mail field: the address is checked with the validator's message and the
// distributor's own domain refused; a refused address takes the focus back.
void VerificarEmailAoSair(QLineEdit *campo);

// The field's background (an edit's base colour).
void PintarFundo(QWidget *campo, const QColor &cor);
// Enter and Down to the next control, Up and Escape to the previous one.
void NavegarComTeclado(std::initializer_list<QWidget *> campos);
// An Esc that no control of the window takes closes nothing: what was typed stays.
void EscNaoFecha(QDialog *janela);

// Enables the button again when it leaves the scope, also when a failure passes.
class TReabilita {
public:
    explicit TReabilita(QWidget *w) : FWidget(w) {}
    ~TReabilita();
    TReabilita(const TReabilita &) = delete;
    TReabilita &operator=(const TReabilita &) = delete;

private:
    QWidget *FWidget;
};

// One check of a window's field, in the window's order.
struct TVerificacao {
    bool Falhou;
    QString Mensagem;
    QWidget *Campo = nullptr;  // none: only the message
    bool Alerta = false;       // a box "Alerta" with the warning icon instead of a plain message
    bool Vermelho = true;      // the field red while its message shows
    bool FundoInfo = true;     // the info background afterwards (the field always takes the focus)
};
// The first failing check shows its message and stops; true when none failed.
bool Verificar(const std::vector<TVerificacao> &verificacoes);

// A new password and its confirmation: filled, five characters or more, equal.
std::vector<TVerificacao> VerificacoesSenha(QLineEdit *senha, QLineEdit *confirmacao);
// A user of a company: the company's CNPJ (its first two characters typed) and name, the user's
// name and e-mail, then the new password.
std::vector<TVerificacao> VerificacoesCadastro(const QString &cnpj, QWidget *campoCnpj, QLineEdit *razaoSocial, QLineEdit *nome,
                                               QLineEdit *email, QLineEdit *senha, QLineEdit *confirmacao);

}  // namespace Contas
