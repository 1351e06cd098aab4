#pragma once
// The sign-up wizard of a customer company and its first user with the registration service:
// welcome, company (known to the service: read-only; unknown: prefilled from the public CNPJ
// look-up), user (a CPF the service knows for the company ends the wizard as a login).
#include <QDialog>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class IRequest;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TDadosSessao;
class TEditVyr;

class TFREGISTRO : public QDialog {
    Q_OBJECT
public:
    // The public CNPJ look-up: the company record for the CNPJ's digits, or nothing; raises on a
    // failure.
    using TConsultaReceita = std::function<std::optional<nlohmann::json>(const QString &aCnpj)>;
    // Without a look-up the one the program put in place (SetConsultaReceitaPadrao).
    TFREGISTRO(QWidget *aOwner, TDadosSessao &aSessao, TConsultaReceita aConsultaReceita = {});
    ~TFREGISTRO() override;
    static void SetConsultaReceitaPadrao(TConsultaReceita aConsulta);

    // The wizard's state: 1 when the service knows the company (BotaoAvancarCadEmp) or the CPF
    // for it (botaoConcluirCadastro).
    static int Tag(const QPushButton *aBotao);

    QStackedWidget *PageControl;
    QWidget *TabSheetBemVindo;
    QWidget *TabSheetCadastroEmpresa;
    QWidget *TabSheetCadastroUsuario;
    QPushButton *BotaoBemVindoAnvancar;

    QRadioButton *RadioButtonSouCliente;
    QRadioButton *RadioButtonSouRepresentante;
    TEditVyr *EditCNPJ;
    QPushButton *botaoCNPJ;
    QLabel *labelResultadoConsultaCNPJ;
    QLineEdit *EditRAZAOSOCIAL;
    QLineEdit *EditIE;
    QLineEdit *EditCIDADE;
    QLineEdit *EditUF;
    TEditVyr *EditDDDTelefone;
    TEditVyr *EditTelefone;
    TEditVyr *EditDDDCelular;
    TEditVyr *EditCelular;
    QLineEdit *EditEMAIL;
    QLabel *labelInfoAlteracaoDados;
    QPushButton *BotaoVoltarCadEmp;
    QPushButton *BotaoAvancarCadEmp;

    TEditVyr *EditCPF;
    QPushButton *BotaoCPF;
    QLabel *labelResultadoConsultaCPF;
    QLineEdit *EditNome;
    QLineEdit *EditEmailUsuario;
    QLineEdit *editSenha;
    QLineEdit *EditConfirmarSenha;
    QPushButton *BotaoVerSenha;
    QPushButton *BotaoVerSenhaConfirmacao;
    QPushButton *BotaoVoltarCadUsu;
    QPushButton *BotaoCancelar;
    QPushButton *botaoConcluirCadastro;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void MostrarPagina(QWidget *aPagina);
    void TabSheetCadastroEmpresaShow();
    void HabilitarCnpj();
    void EditCNPJChange();
    void botaoCNPJClick();
    void BotaoAvancarCadEmpClick();
    void TabSheetCadastroUsuarioShow();
    void EditCPFChange();
    void BotaoCPFClick();
    void botaoConcluirCadastroClick();

    IRequest &RequisicaoRegistro();
    void ConsultarEmpresaPlataforma();
    void PreencherDadosEmpresa(const nlohmann::json &aDados);
    void ConsultarEmpresaReceita();
    void ConsultarUsuarioPlataforma();
    void PreencherDadosUsuario(const nlohmann::json &aDados);
    bool RegistrarEmpresa();

    std::vector<QWidget *> CamposEmpresa() const;
    std::vector<QWidget *> CamposUsuario() const;
    QString DigitosCnpj() const;

    TDadosSessao &FSessao;
    TConsultaReceita FConsultaReceita;
    std::shared_ptr<IRequest> FRequest;
    std::vector<QWidget *> FRotulosEmpresa;
    std::vector<QWidget *> FRotulosUsuario;
};
