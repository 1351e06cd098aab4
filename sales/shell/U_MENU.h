#pragma once
// The main window of the sales program: it owns the session, the list queries, the download thread
// with its progress window, and the pages (products, orders, customers, promotions, launches,
// suppliers, books, returns) reached through the header icons. The orders page lives here too
// (U_MENU.Pedidos.cpp); the catalogue, customer and returns pages are filled by their own units.
#include "Infra.QueryEngine.Contract.h"
#include "Rtl.DateTime.h"
#include "Rtl.Graphics.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Relogio.h"
#include "Tarvondo.TelaPrincipal.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QTextEdit;
class TDBGridVyr;
class TFrameDevolucao;
class TFrameGridProdutos;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TAtualizacaoBancoLocal;
class TCliente;
class TDBCtrlGrid;
class TDadosSessao;
class TEditVyr;
class TFormDatabaseUpdate;
class TProduto;
class TConfiguracoesApp;
class IPedidoDeVendaUseCases;
class IAbridorArquivo;
class QScrollArea;
class QUrl;

// Everything the window reaches beyond itself that is either a window of another unit (wired by the
// program's main block once that window exists) or a piece of the outside world (clock, network
// probe, update check) that tests replace. An unset window means that window is not available.
struct TDependenciasMenu {
    // The login window, modal, owned by nobody: true when the user logged in.
    std::function<bool(TDadosSessao &)> Login;
    // The payment condition window of a customer user: true on OK, with its discount and condition.
    std::function<bool(QWidget *aDono, TDadosSessao &, TCliente &, double &aPercentualDesconto,
                       QString &aCondicaoPagamento)>
        CondicaoPagamentoCliente;
    // The order maintenance window: true on OK.
    std::function<bool(QWidget *aDono, TDadosSessao &, TPedidoDeVenda &)> ManutencaoPedido;
    // The order finishing window over the copy to be sent: true on OK.
    std::function<bool(QWidget *aDono, TDadosSessao &, TPedidoDeVenda &)> FinalizacaoPedido;
    // The order item window for the product; aItem is the order's item to change, or null for a new
    // one: true on OK.
    std::function<bool(QWidget *aDono, TDadosSessao &, TPedidoDeVenda &, TProduto &, TItemPedido *aItem)> ItemPedido;
    // The reservation window, shown centred and modally (open reservations exist).
    std::function<void(QWidget *aDono, TDadosSessao &)> ReservasAbertas;
    // The settings window, modal.
    std::function<void(QWidget *aDono, TDadosSessao &)> Configuracao;
    // The returns frame, made once with the returns page as parent.
    std::function<QWidget *(QWidget *aPagina, TDadosSessao &, ITelaPrincipal &)> FrameDevolucao;

    // The world outside.
    TRelogio Relogio = RelogioDoSistema();
    // The connectivity probe: false when it could not measure; ms 9999 when the probe failed.
    std::function<bool(int &ms)> SondaInternet;
    // True when a newer program is published; runs on a worker thread.
    std::function<bool()> VerificarNovaVersao;
    std::function<void()> AplicarNovaVersao;
    // The settings store of the session; null: the program's own.
    std::shared_ptr<TConfiguracoesApp> Configuracoes;
    // The folder the working folders go below; empty: the current folder.
    QString PastaTrabalho;
    // The program's own command-line parameters (without the program itself).
    QStringList Parametros;
    // Terminates the application when a start-up step refuses; empty: QCoreApplication::quit.
    std::function<void()> Encerrar;
    // Hands a link picture's address to the desktop; null: the program's own.
    std::shared_ptr<IAbridorArquivo> Abridor;
};

// Decisions of the window that need no window, kept apart so that they can be checked as tables.
namespace Menu {
// The opening download is due when the last download is before today (0: never), the last one
// failed, or the session forces a full download.
bool DownloadNaAbertura(TDateTime aUltimaAtualizacao, const QString &aUltimaComErro, bool aForcarProdutos,
                        bool aForcarClientes, TDateTime aAgora);
// The connection light for a measured time (ms), or white when nothing was measured.
QColor CorConexao(bool aMedido, int aMs);
// The orders statement, line by line. Dates as SQL literals; the date condition only with both.
enum class TFiltroPedidos { Pendentes, Enviados, Todos };
QStringList SqlPedidos(const QString &aDataIni, const QString &aDataFin, TFiltroPedidos aFiltro, bool aCompleto);
// The list filter on the customer name: quotes doubled; empty text: no filter.
QString FiltroCliente(const QString &aTexto);
// Background and font of the order number for a row (no value: the colours stay as they are).
struct TCoresPedido {
    bool Muda = false;
    TColor Fundo = clWhite;
    TColor Fonte = clBlack;
};
TCoresPedido CoresPedido(TDateTime aDataEnvio, const QString &aStatus, int aProtocolo, int aMvsControle);
// Customers page: the sheet buttons' seller gate (the code padded to three digits and compared whole
// with the listed ones) and the list filter on the upper-cased name.
bool FichasLiberadas(int aCodigoVendedor);
QString FiltroNomeCliente(const QString &aTexto);
}  // namespace Menu

class TF_MENU : public QMainWindow, public ITelaPrincipal {
    Q_OBJECT
public:
    explicit TF_MENU(TDependenciasMenu aDependencias, QWidget *parent = nullptr);
    ~TF_MENU() override;

    // ITelaPrincipal
    QWidget *Janela() override { return this; }
    void AtivarTabSheeet(TPaginaPrincipal aPagina) override;
    QWidget *Pagina(TPaginaPrincipal aPagina) override;
    void SetOrigemChamadaCliente(TOrigemChamadaCliente aOrigem) override { FOrigemChamadaCliente = aOrigem; }
    void SetOrigemChamadaProduto(TOrigemChamadaProduto aOrigem) override { FOrigemChamadaProduto = aOrigem; }
    QLabel *labelGuiaClientes() override { return FlabelGuiaClientes; }
    QLineEdit *EditProLocaliza1() override { return FEditProLocaliza1; }
    QLineEdit *EditPesquisaAplicacao() override { return FEditPesquisaAplicacao; }
    TDataSet *PRO() override;
    QString EDITAPLICACAO() override;
    QString vNomeEmpresa() override;
    QString WPATHEXE() override { return FWPATHEXE; }
    QString WPATHFOTOS() override { return FWPATHFOTOS; }
    QString WPATHPROM() override { return FWPATHPROM; }
    QString WPATHRETORNOS() override { return FWPATHRETORNOS; }
    QString WPATHENVIADOS() override { return FWPATHENVIADOS; }
    bool WCONEXAOSERVICO() override { return true; }
    bool WCONEXAOEMAIL() override { return false; }

    TDadosSessao &Sessao() { return *FSessao; }
    TOrigemChamadaCliente OrigemChamadaCliente() const { return FOrigemChamadaCliente; }
    TOrigemChamadaProduto OrigemChamadaProduto() const { return FOrigemChamadaProduto; }
    TPaginaPrincipal PaginaAtiva() const;

    // Start-up: the steps of the first showing; false when the program was ended by one of them.
    bool FormShow();
    void CarregarListas();
    void PrepararListas();
    void CarregarParametros();
    void CarregarDadosEmpresa();
    void AtualizarBancoDeDados(bool aAtualizarManual);
    void ExibirDataUltimaAtualizacao(TDateTime aData);
    void VerificarConexaoInternet();
    void VerificarReservas();

    // Timers and the idle reload, callable by name.
    void TimerAtualizarNaAberturaTimer();
    void TimerVerificarReservasTimer();
    void AplicacaoOcioso();
    void AoTerminarAtualizacao();
    void ImagemAtualizarClick();
    void botaoAtualizarAplicacaoClick();
    void ImagemConfiguracaoClick();

    // The list job of the start-up has run.
    bool ListasCarregadas() const { return FListasCarregadas; }
    // A finished download waits for its reload.
    bool NecessarioRecarregarDados() const { return FNecessarioRecarregarDados; }
    // A modal window of the program is open over this one.
    static bool JanelaModalAberta();

    // Orders page.
    void CarregarPedidos(int aNumeroPedido, bool aCompleto = true);
    void CarregarItensPedido();
    void AtualizarTituloPedidos();
    void AtualizarStatusPedido(TPedidoDeVenda *aPedido);
    void AdicionarProdutoAoPedido(int aCodigoProduto);
    void SelecionarPedidoParaItens(int aNumeroPedido);
    void EditarPedido();
    void EnviarPedidoSelecionado();
    void ExcluirPedidoSelecionado();
    void ExcluirItemSelecionado();
    void BotaoAtualizarStatusPedidoClick();
    void BotaoNovoPedidoClick();
    void botaoPesquisarPedidosClick();
    void botaoImprimirPedidoClick();
    void ImageAtualizarPedidoClick();
    void PED_NUMDBTextClick();
    void EDITPESPRODUTOEnter();
    TPedidoDeVenda *PedidoSelecionado() const { return FPedidoSelecionado.get(); }
    bool SelecionandoPedido() const { return FSelecionandoPedido; }
    TDataSet *PED();
    TDataSet &ItensPedido() { return *FDataSetItensPedidos; }

    // Header, pages and footer.
    QTabWidget *PageControl1;
    QWidget *GuiaProdutos, *GuiaPedidosRegistrados, *GuiaClientes, *TabSheetPROMOCAO, *TabSheetLACAMENTOS,
        *TabSheetFornecedores, *TabSheetLivro, *TabSheetDevolucao;
    QFrame *ShapeProduto, *ShapePedido, *ShapeCliente, *ShapePromocao, *ShapeLancamentos, *ShapeFornecedores,
        *ShapeCatalogo, *ShapeDevolucao, *ShapeBaixarFotos, *ShapeConfiguracao, *ShapeFechar;
    QWidget *painelImagemCliente, *painelImagemDevolucao, *painelNovaVersao, *PanelStatusInternet,
        *painelSimilares, *painelConfigProdutos, *painelMensagemForaEstado;
    QToolButton *ImagemAtualizar;
    QPushButton *botaoAtualizarAplicacao, *botaoConfigPrecos;
    QLabel *vUser, *vNome, *FvNomeEmpresa, *labelDataUltimaAtualizacao;
    QCheckBox *OPCINATIVOS;
    QTimer *TimerAtualizarNaAbertura, *TimerVerificarReservas, *TimerVerificaOnline, *TimerExibirDadosProduto;

    // Orders page controls.
    QLabel *LabelPedidos, *labelPedidosNaoEncontrados;
    QPushButton *BotaoAtualizarStatusPedido, *botaoNovoPedido, *botaoPesquisarPedidos, *botaoImprimirPedido,
        *botaoAddItens;
    QRadioButton *rbPedidosPendentes, *rbPedidosEnviados, *rbTodosPedidos;
    TEditVyr *EditDataIni, *EditDataFin;
    QLineEdit *EDITPESCLIENTE, *EDITPESPRODUTO;
    QWidget *painelCorpoPedidos, *PanelLegendasItens;
    TDBCtrlGrid *DBCtrlGridPedidos, *DBCtrlGridItens;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void CriarCabecalho(QWidget *aCabecalho);
    void CriarPaginas();
    void CriarRodape(QWidget *aRodape);
    void CriarPaginaPedidos();
    void CriarConsultas();
    void CriarFrameDevolucao();
    void AtualizarIconesAbas();
    void AjustarVisibilidadePorTipoUsuario();
    void PrepararPastas();
    // Opens and checks the local file, showing what is checked; raises the first failure.
    void VerificarBancoLocal();
    void IniciarVerificacaoAtualizacao();
    void Encerrar();
    void ArmarRecarga(int aMs);
    void LiberarDownload();
    bool EhVendedor();
    bool EhCliente();
    void CarregarClientes(bool aCompleto);
    void CarregarProdutos(bool aCompleto);
    void CarregarProdutosPromocao(bool aCompleto);
    void CarregarCodigosOriginais(bool aCompleto);
    void CarregarSimilares(bool aCompleto);
    void CarregarCodigosPartida(bool aCompleto);
    void CarregarListasComo(bool aCompleto);
    void PedidosAfterScroll();
    void FiltroPedidosClick(Menu::TFiltroPedidos aFiltro);
    void DBCtrlGridPedidosPaintPanel(int aIndice, QWidget &aPainel);
    void DBCtrlGridItensPaintPanel(int aIndice, QWidget &aPainel);
    void EntrarModoSelecao();
    bool TeclaPedidos(QObject *o, QEvent *e);
    void AjustarPaginaPedidos(QObject *aRedimensionado);
    // "Acrescente itens ao pedido para poder <aPara>." when the order has no items.
    bool SemItens(const QString &aPara);
    void PosicionarPedido(int aNumero);
    std::shared_ptr<IPedidoDeVendaUseCases> UseCases();
    Menu::TFiltroPedidos FiltroPedidos() const;

    TDependenciasMenu FDep;
    std::unique_ptr<TDadosSessao> FSessao;
    std::unique_ptr<TAtualizacaoBancoLocal> FAtualizacaoBancoLocal;
    TFormDatabaseUpdate *FFormDatabaseUpdate = nullptr;
    IQueryEnginePtr FQueryClientes, FQueryParametros, FQueryProdutos, FQueryProdutosEmPromocao, FQueryCodigosOriginais,
        FQueryCodigosSimilares, FQueryCodigosPartida, FQueryPedidos, FQueryTvarIApl, FQueryPesquisarGrps,
        FQueryPesquisarRep;
    std::unique_ptr<TDataSet> FDataSetItensPedidos;
    std::unique_ptr<TPedidoDeVenda> FPedidoSelecionado;
    QWidget *FFrameDevolucao = nullptr;
    TOrigemChamadaCliente FOrigemChamadaCliente = TOrigemChamadaCliente::PedidoVenda;
    TOrigemChamadaProduto FOrigemChamadaProduto = TOrigemChamadaProduto::PedidoVenda;
    bool FSelecionandoPedido = false;
    bool FNecessarioRecarregarDados = false;
    bool FNotificarTerminoAoUsuario = false;
    QString FMensagemTermino;  // how the download to be told of ended
    bool FNovaAtualizacao = false;
    bool FIniciou = false;
    bool FListasCarregadas = false;
    bool FEncerrado = false;
    bool FPedidosPreparados = false;
    bool FConfiguracaoAberta = false;
    QTimer *FTimerRecarga;
    QString FWPATHEXE, FWPATHFOTOS, FWPATHPROM, FWPATHRETORNOS, FWPATHENVIADOS;
    QLabel *FlabelGuiaClientes;
    QLineEdit *FEditProLocaliza1, *FEditPesquisaAplicacao;

    // ---- Customers, returns, suppliers and book pages and the link pictures (U_MENU.Clientes.cpp) ----
public:
    QLineEdit *EDITCLILOCALIZA;
    QPushButton *BFICHACAST, *BFICHAFINANCEIRA;
    TDBCtrlGrid *DBCtrlGridClientes = nullptr;
    QScrollArea *ScrollBoxFornecedores;
    QWidget *FlowPanelFornecedores;
    QToolButton *ImageLIVRO, *ImagemSite, *ImagemFacebook, *ImagemInstagram, *ImagemTelefone, *ImagemEmail, *Image107;
    QLabel *LabelEmpresa;
    TDataSet *CLI();
    void GuiaClientesShow();
    void GuiaClientesExit();
    void EDITCLILOCALIZAChange(const QString &aTexto);
    void BFICHACASTClick();
    void BFICHAFINANCEIRAClick();
    // Enter on the current customer of the grid.
    void DBCtrlGridClientesEnter();
    void TabSheetDevolucaoShow();
    void painelImagemDevolucaoClick();
    // Hands a non-empty address to the desktop.
    void AbrirEndereco(const QUrl &aEndereco);
    // Rebuilds the suppliers page from the logo folder.
    void CarregarFornecedores();

private:
    void CriarPaginaClientes();
    void CriarLinks();
    void PaginaMudou(int aIndice);
    bool TeclaClientes(QObject *o, QEvent *e);
    void DBCtrlGridClientesPaintPanel(QWidget &aPainel);
    bool DevolucaoLiberada();
    QToolButton *Link(QWidget *aPai, const char *aNome, const char *aDica, std::function<QUrl()> aEndereco);
    int FPaginaAnterior = -1;

    // ---- catalogue pages: products, OEM and alternator codes, promotions, launches (U_MENU.Produtos.cpp)
public:
    void AdicionarOpcaoPesquisa();
    void CriarGradesProdutos(bool aRecarregar);
    void PesquisaPadraoProdutos(bool aCompleto);
    void AlterarOpcaoPesquisa();
    void GuiaProdutosShow();
    // The products page given the focus: where its showing put it (the search field), else the page.
    void FocarGuiaProdutos();
    void ExibirDadosProduto();
    void ExibirSaldoProduto();
    void ExibirAplicacaoProduto();
    void ExibirFotoProduto();
    void RealcarTexto(const QString &aTexto);
    void FiltrarSimilares();
    void AbrirSimilar();
    void TimerExibirDadosProdutoTimer();
    void imagemConfigProdutosClick();
    void botaoConfigPrecosClick();
    void OPCINATIVOSClick();
    void CheckBoxRedimensionarColunasClick();
    void botaoSalvarColunasClick();
    void botaoCancelarEdicaoColunasClick();
    void CategoryPanelSIMILARExpand();
    void CategoryPanelSIMILARCollapse();
    void TabSheetPROMOCAOShow();
    void TabSheetLACAMENTOSEnter();
    bool TeclaPressionada() const { return FTeclaPressionada; }
    bool PesquisarProdutosAoDigitar() const { return FPesquisarProdutosAoDigitar; }
    bool RefazerPesquisaPadraoProdutos() const { return FRefazerPesquisaPadraoProdutos; }
    TFrameGridProdutos *GridProdutos() const { return FGridProdutos; }
    TFrameGridProdutos *GridSimilares() const { return FGridSimilares; }
    QTextEdit *EditAplicacao() const { return FEDITAPLICACAO; }
    TDataSet *PROCS();
    TDataSet *PROCO();
    TDataSet *PROPART();
    TDataSet *ProdutosPromocao();
    TDataSet *Lancamentos();

    QWidget *painelTituloProdutos, *painelLancamentoSelecionadoGuiaProdutos, *TabSheetPesquisa,
        *TabSheetProdutosOriginais, *TabSheetPartida, *PanelGridProdutos, *painelFoto, *painelSaldo,
        *CategoryPanelGroup1, *CategoryPanelSIMILAR;
    QTabWidget *PageControlPesquisaProdutos;
    QComboBox *ComboBoxOpcPesq;
    QToolButton *imagemConfigProdutos, *CategoryPanelSIMILARCabecalho;
    QLabel *labelImagemConfigProdutos, *LabelTipo, *labelNumeroPedidoGuiaProdutos, *labelClienteGuiaProdutos,
        *LabelMensagemForaEstado, *Image2, *labelSaldo, *lblSaldo, *LabelProdutosCodigosOriginais,
        *LabelProdutosAlternadorPartidas;
    QCheckBox *CheckBoxRedimensionarColunas;
    QPushButton *botaoSalvarColunas, *botaoCancelarEdicaoColunas;
    TDBGridVyr *DBGRIDPROCO, *DBGridAlternador, *DBGridPRODUTOSPROMOCAO, *DBGridPRODUTOSLACAMENTOS;

private:
    void CriarPaginaProdutos();
    void CriarPaginasPromocaoLancamentos();
    void ProdutosAfterOpen();
    void ProdutosAfterScroll();
    void FormatarPrecos(TDataSet &ds);
    bool ProdutoEmPromocao(TDataSet &ds);
    bool TeclaCatalogo(QObject *o, QEvent *e);
    void EditProLocaliza1Change();
    void EditProLocaliza1Enter();
    void EditPesquisaAplicacaoEnter();
    void AbrirPesquisa(const QStringList &aSql, const QString &aIndice, bool aNovos);
    void FocarGradeProdutos();
    void AdicionarProdutoAtual(TDataSet &ds);
    void EncerrarEdicaoColunas();
    // The catalogue grids let go of the lists before these are freed.
    void LiberarGradesCatalogo();
    void FiltrarCodigos(TDataSet *ds, QLabel *aLabel);
    void AbrirCodigos(IQueryEngine &q, bool aCompleto, const char *aCampo, TDBGridVyr *aGrade);
    void Image2Click();
    void EDITAPLICACAODblClick();
    TFrameDevolucao *FrameDevolucao() const;

    TFrameGridProdutos *FGridProdutos = nullptr, *FGridSimilares = nullptr;
    QTextEdit *FEDITAPLICACAO;
    IQueryEnginePtr FQueryLancamentos;
    bool FPesquisarProdutosAoDigitar = false;
    bool FRefazerPesquisaPadraoProdutos = false;
    bool FTeclaPressionada = false;
};
