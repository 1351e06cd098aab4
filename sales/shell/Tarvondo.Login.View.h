#pragma once
// The login window, first at every start: e-mail and password of the account, the logins saved on
// this computer, password recovery and the sign-up of a new company. Shown modally by the main
// window's start-up with the session; it closes with OK only after the session logged the user in.
#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDadosSessao;
class TUsuario;

class TFormLogin : public QDialog {
    Q_OBJECT
public:
    TFormLogin(QWidget *aOwner, TDadosSessao &aSessao);

    QWidget *Panel1;
    QLabel *LabelEmail;
    QComboBox *ComboBoxEmail;
    QLabel *LabelSenha;
    QLineEdit *editSenha;
    QPushButton *BotaoEsqueciMinhaSenha;
    QPushButton *botaoAcessar;
    QWidget *painelSalvarAcesso;
    QCheckBox *CheckBoxSalvarAcesso;
    QLabel *labelRegistrar;
    QPushButton *botaoRegistrar;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void ComboBoxEmailSelect(int index);
    void botaoAcessarClick();
    void AtualizarAcesso();
    void SelecionarUsuarioSalvo(int index);
    void AbrirRecuperacaoSenha();
    void AbrirRegistro();
    const TUsuario *UsuarioDoItem(int index) const;

    TDadosSessao &FSessao;
    // The saved login of each item of ComboBoxEmail; the session owns them.
    std::vector<const TUsuario *> FUsuarios;
};
