#pragma once
// What the order, return, sheet and picture windows may use of the main window. The main window
// implements it; nothing else of it is visible down here, so these windows can be tested alone.
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;
class TDataSet;

// Why the customers page was opened.
enum class TOrigemChamadaCliente { PedidoVenda = 0, SolicitacaoDevolucao = 1 };
// What Enter on a product in the products page does.
enum class TOrigemChamadaProduto { PedidoVenda = 0, SolicitacaoDevolucao = 1 };

// The pages of the main window, in their order.
enum class TPaginaPrincipal {
    GuiaProdutos,
    GuiaPedidosRegistrados,
    GuiaClientes,
    TabSheetPROMOCAO,
    TabSheetLACAMENTOS,
    TabSheetFornecedores,
    TabSheetLivro,
    TabSheetDevolucao,
};

class ITelaPrincipal {
public:
    virtual ~ITelaPrincipal() = default;

    // The window itself: dialogs centre on it and take it as parent.
    virtual QWidget *Janela() = 0;

    // Makes the page the active one and recolours the header.
    virtual void AtivarTabSheeet(TPaginaPrincipal aPagina) = 0;
    virtual QWidget *Pagina(TPaginaPrincipal aPagina) = 0;
    virtual void SetOrigemChamadaCliente(TOrigemChamadaCliente aOrigem) = 0;
    virtual void SetOrigemChamadaProduto(TOrigemChamadaProduto aOrigem) = 0;

    // Controls the returns journey reads or sets.
    virtual QLabel *labelGuiaClientes() = 0;
    virtual QLineEdit *EditProLocaliza1() = 0;
    virtual QLineEdit *EditPesquisaAplicacao() = 0;

    // The product list (CODIGO, PRO_FAB, PRO_DES on its current row); may be null before the lists load.
    virtual TDataSet *PRO() = 0;
    // The application text of the current product.
    virtual QString EDITAPLICACAO() = 0;
    // The company name shown in the header.
    virtual QString vNomeEmpresa() = 0;

    // Working folders, each ending in the separator.
    virtual QString WPATHEXE() = 0;
    virtual QString WPATHFOTOS() = 0;
    virtual QString WPATHPROM() = 0;
    virtual QString WPATHRETORNOS() = 0;
    virtual QString WPATHENVIADOS() = 0;

    // How the credit sheet delivers its request.
    virtual bool WCONEXAOSERVICO() = 0;
    virtual bool WCONEXAOEMAIL() = 0;
};
