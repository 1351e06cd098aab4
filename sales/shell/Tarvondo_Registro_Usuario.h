/*
 * Declares a sign-up dialog whose input widgets are public members, while its event overrides are
 * protected and its handlers private, so outside code can reach the fields but can't call the
 * handlers directly. The company data, the person's data and the list of users each have their own
 * widgets here, and one session object serves them all.
 */
#pragma once
// A further user of the logged-in user's company: CPF, name, e-mail and password sent to the
// backend, which creates the account.
#include <QDialog>
#include <nlohmann/json.hpp>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TDadosSessao;
class TEditVyr;

class TFTarvondo_Registro_Usuario : public QDialog {
    Q_OBJECT
public:
    TFTarvondo_Registro_Usuario(QWidget *aOwner, TDadosSessao &aSessao);

    void LimparDados();
    bool _CadastrarUsuarioEmpresa();
    void _AtualizarClienteDadosEmpresa(const nlohmann::json &aDados);

    QTabWidget *PageControl;
    QWidget *TabSheetDados;
    QWidget *TabSheetUsuariosCadastrado;
    TEditVyr *EditCNPJ;
    QLineEdit *EditRazaoSocial;
    TEditVyr *EditCPF;
    QLineEdit *EditNome;
    QLineEdit *EditEmailUsuario;
    QLineEdit *editSenha;
    QLineEdit *EditConfirmarSenha;
    QPushButton *BOTAOLIMPAR;
    QPushButton *BotaoCancelar;
    QPushButton *BotaoCadastrar;
    QTableView *GridUsuarios;
    QPushButton *BotaoDesativarUsuario;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void EditEmailUsuarioExit();
    void BotaoCadastrarClick();

    // Held by reference, so the session must outlive the dialog.
    TDadosSessao &FSessao;
};
