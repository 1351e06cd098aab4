#pragma once
// The settings hub of a logged-in user: terms of use, company and user sign-up, password change,
// system requirements and parameters, and the remote-support programs shipped in "SUPORTEREMOTO"
// below the current folder.
#include <QDialog>
#include <QString>

class QPushButton;
class TDadosSessao;

class TFormConfiguracao : public QDialog {
    Q_OBJECT
public:
    TFormConfiguracao(QWidget *aOwner, TDadosSessao &aSessao);

    QPushButton *sbTermoDeUso;
    QPushButton *BotaoRegistro;
    QPushButton *BotaoRegistroUsuario;
    QPushButton *BotaoRequisitoSistema;
    QPushButton *BotaoParametrosSistema;
    QPushButton *BotaoSuporteAnyDesk;
    QPushButton *BotaoSuporteTeamViewer;
    QPushButton *BotaoRemotoRustDesk;
    QPushButton *BotaoAlterarSenha;
    QPushButton *Button1;

    // The folder the remote-support programs are looked for in, fixed when the window shows.
    const QString &PastaSuporteRemoto() const { return FPastaSuporteRemoto; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void sbTermoDeUsoClick();
    void BotaoRequisitoSistemaClick();
    template <class TJanela>
    void AbrirJanela();
    void IniciarSuporteRemoto(QPushButton *aBotao, const QString &aArquivo, const QString &aNome);

    TDadosSessao &FSessao;
    QString FPastaSuporteRemoto;
};
