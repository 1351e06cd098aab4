#pragma once
// Password recovery from the login window: the authentication service mails a one-time token to
// the account's address; the second page takes the token and a new password and has the session
// reset the password.
#include "Utils.PulseVisualComponents.h"

#include <QDialog>

class IRequest;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TDadosSessao;

class TFRecuperarSenha : public QDialog {
    Q_OBJECT
public:
    TFRecuperarSenha(QWidget *aOwner, TDadosSessao &aSessao);
    ~TFRecuperarSenha() override;

    QStackedWidget *PageControl;
    QWidget *TabSheetVerificaAcesso;
    QWidget *TabSheetRedefinir;
    QLineEdit *EditEmailUsuario;
    QPushButton *BotaoRecuperarSenha;
    QLabel *labelInfoDados;
    QLineEdit *editTokenOTP;
    QLabel *labelSenha;
    QLineEdit *editSenha;
    QPushButton *BotaoVerSenha;
    QLabel *labelConfirmarSenha;
    QLineEdit *EditConfirmarSenha;
    QPushButton *BotaoVerSenhaConfirmacao;
    QPushButton *botaoRedefinirSenha;
    // Makes labelInfoDados blink after the recovery message went out.
    IPulseControlPtr FPulseControl;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void EditEmailUsuarioChange();
    void EditEmailUsuarioExit();
    void BotaoRecuperarSenhaClick();
    void editTokenOTPChange();
    void SenhasChange();
    IRequest &RequisicaoAutenticacao();
    void SolicitarRecuperacao();
    void RedefinirSenha();
    void HabilitarSenhas(bool habilitar);

    TDadosSessao &FSessao;
    std::shared_ptr<IRequest> FRequest;
};
