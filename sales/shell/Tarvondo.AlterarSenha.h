#pragma once
// The password change of the logged-in user. The typed current password is compared with the one
// of the login before anything is sent; wrong answers make the user wait, longer each time, and
// the eighth ends the program. The count lasts for the run, not for one window.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TDadosSessao;

class TFAlterarSenha : public QDialog {
    Q_OBJECT
public:
    TFAlterarSenha(QWidget *aOwner, TDadosSessao &aSessao);

    // Once a second while a wait runs.
    void TimerProximaTentativaTimer();
    int Countdown() const { return FCountdown; }

    QLineEdit *EditSenhaAtual;
    QLineEdit *editSenhaNova;
    QLineEdit *EditConfirmarSenhaNova;
    QPushButton *BotaoVerSenhaAtual;
    QPushButton *BotaoVerSenhaNova;
    QPushButton *BotaoVerSenhaConfirmacaoNova;
    QLabel *LabelProximaTentativa;
    QLabel *LabelTempoProximaTentativa;
    QPushButton *botaoAlterarSenha;
    QTimer *TimerProximaTentativa;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    void CamposChange();
    void botaoAlterarSenhaClick();
    bool VerificarSenhaAtual();
    void ConfirmarAlteracao();
    void HabilitarCampos(bool habilitar);

    TDadosSessao &FSessao;
    int FCountdown = 0;
};
