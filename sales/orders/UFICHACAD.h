#pragma once
// The customer registration sheet: a CNPJ is looked up at the backend (an existing customer is only
// shown) and, for a company the backend does not know, in the public CNPJ look-up to prefill name
// and address; the representative completes the sheet and records it, which posts it to the
// backend. Nothing is stored locally.
#include <QDialog>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TDadosSessao;
class TEditVyr;

class TFFICHACAD : public QDialog {
    Q_OBJECT
public:
    TFFICHACAD(QWidget *aOwner, TDadosSessao &aSessao);

    QWidget *PanelClienteCadastrado = nullptr;
    QLabel *LabelClienteCadastrado = nullptr;
    QWidget *Panel1 = nullptr;
    TEditVyr *editCNPJ = nullptr;
    QPushButton *botaoCNPJ = nullptr;
    TEditVyr *EditIE = nullptr, *EditRazaoSocial = nullptr, *EditNomeFantasia = nullptr, *EditEndereco = nullptr,
             *EditNumero = nullptr, *EditBairro = nullptr, *EditCep = nullptr, *EditCidade = nullptr, *EditUF = nullptr,
             *EditDDDTelefone = nullptr, *EditTelefone = nullptr, *EditDDDCelular = nullptr, *EditCelular = nullptr,
             *EditEmail = nullptr, *EditEmailNFe = nullptr;
    QPlainTextEdit *MemoObservacao = nullptr;
    QWidget *GroupBox2 = nullptr;
    // One trade reference: company, contact, phone and mobile with their area codes.
    struct TReferencia {
        TEditVyr *Empresa = nullptr, *Contato = nullptr, *DDDTelefone = nullptr, *Telefone = nullptr,
                 *DDDCelular = nullptr, *Celular = nullptr;
    };
    TReferencia Referencias[3];
    QWidget *PanelGravar = nullptr;
    QPushButton *BotaoGravar = nullptr;
    QPushButton *BotaoLimpar = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void FormShow();
    void botaoCNPJClick();
    void BotaoGravarClick();
    void BotaoLimparClick();

    void OcultarCampos();
    void ExibirCampos();
    void ExibirSecao(bool aVisivel);
    void LimparCampos();
    void EsvaziarCampos();
    void PreencherCampos(const nlohmann::json &aCliente);
    // False when the backend does not know the CNPJ (404); any other refusal raises.
    bool ConsultarCadastro(const QString &aCNPJ);
    void ConsultarReceita(const QString &aCNPJ);
    bool GravarCadastro();
    bool Checar(const std::vector<TEditVyr *> &aCampos, const QString &aMensagem);

    TDadosSessao &FSessao;
    // Every label, field and band the sheet hides until a search shows it.
    std::vector<QWidget *> FSecao;
    std::vector<TEditVyr *> FEdits;  // every edit but the CNPJ, in the order of the form
};
