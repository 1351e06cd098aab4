#pragma once
// The returns tab: the list of return requests with their state, the lines and authorisation details of
// the selected one, filters, printing, sending and deleting; and the two journeys through the main
// window's customers and products tabs that create a request and add products to it.
#include "Ds.DataSet.h"
#include "Erp.RMA.Enums.h"
#include "Infra.QueryEngine.Contract.h"
#include "Tarvondo.Relogio.h"
#include "Tarvondo.TelaPrincipal.h"

#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class TCliente;
class TDadosSessao;
class TDBCtrlGrid;
class TDBGridVyr;
class TDevolucao;
class TEditVyr;

class TFrameDevolucao : public QWidget {
    Q_OBJECT
public:
    // The clock sets the period shown and dates new requests.
    TFrameDevolucao(QWidget *aOwner, TDadosSessao &aSessao, ITelaPrincipal &aTela, TRelogio aRelogio = RelogioDoSistema());
    ~TFrameDevolucao() override;

    // (Re)loads the list and puts it on the return of that number (0: none); without rows only the
    // columns come.
    void PesquisarDevolucao(int aLocateNumeroDevolucao, bool aComDados);
    // The return of the list's current row with its lines and details; none when the list is empty.
    TDevolucao *DevolucaoSelecionada() const { return FDevolucaoSelecionada.get(); }

    // The customer picked in the customers tab (taken over) with the kind and regime chosen for it:
    // creates the request and sends the user to the products tab.
    void SetDadosSolicitacao(std::unique_ptr<TCliente> ACliente, TRmaTipoDevolucao ATipo, TRmaRegimeCliente ARegimeCliente);
    // Enter on a product of the products tab: a new line of the selected return.
    void AdicionarProdutoADevolucao(int aCodigo);

    TDataSet &DataSetDevolucao();
    TDataSet &DataSetItensDevolucao() { return FDataSetItensDevolucao; }
    TDataSet &DataSetItensAutDevolucao() { return FDataSetItensAutDevolucao; }
    bool SelecionandoDevolucao() const { return FSelecionandoDevolucao; }

    QLabel *LabelMinhasDevolucao;
    QRadioButton *rbPendentes;
    QRadioButton *rbEnviados;
    QRadioButton *rbTodos;
    TEditVyr *EditDataIni;
    TEditVyr *EditDataFin;
    QPushButton *BotaoFiltrar;
    QPushButton *BotaoAtualizarStatusDevolucao;
    QPushButton *botaoNovaSolicitacao;
    QLabel *labelDevolucaoNaoEncontrados;
    QWidget *PainelCorpo;
    QPushButton *botaoImprimirDevolucao;
    TEditVyr *EDITPESCLIENTE;
    TDBCtrlGrid *DBCtrlGridDevolucao;
    TEditVyr *EDITPESPRODUTO;
    QPushButton *botaoAddItens;
    TDBCtrlGrid *DBCtrlGridItens;
    TDBGridVyr *DBGridItensAut;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void CriarTela();
    // Places the controls for the frame's size.
    void AjustarTela();
    void DesenharPainelDevolucao(QWidget &aPainel);
    void PintarPainelDevolucao(QWidget &aPainel);
    void DesenharPainelItem(QWidget &aPainel);
    void PintarPainelItem(QWidget &aPainel);

    void AoMudarLinha();
    void PreencherItens();
    int NumeroAtual();
    void AtualizarTitulo();

    void RadioClick(QRadioButton *aRadio);
    void BotaoFiltrarClick();
    void EDITPESCLIENTEChange();
    void ExcluirDevolucao();
    void ExcluirItem();
    void ImprimirDevolucao();
    void EnviarDevolucao();
    void AtualizarStatusSelecionada();
    void AtualizarStatusTodas();
    void AtualizarStatus(TDevolucao &aDevolucao);

    void NovaSolicitacao();
    void CriarSolicitacao();
    // Lists and selects a return just made, whatever the period and the customer filter left out.
    void MostrarNovaDevolucao(int aNumero, TDateTime aDataInclusao);
    void SelecionarDevolucaoParaProdutos(int aNumero);
    // Keys of the list grid, the lines grid and the two search edits; true when the key was used.
    bool Tecla(QObject *o, int aTecla);

    TDadosSessao &FSessao;
    ITelaPrincipal &FTela;
    TRelogio FRelogio;
    IQueryEnginePtr FQueryDevolucao;
    bool FMudancaLinhaInstalada = false;
    std::unique_ptr<TDevolucao> FDevolucaoSelecionada;
    TDataSet FDataSetItensDevolucao;
    TDataSet FDataSetItensAutDevolucao;
    std::shared_ptr<TCliente> FCliente;
    TRmaTipoDevolucao FTipoSolicitacao = TRmaTipoDevolucao::DevolucaoNormal;
    TRmaRegimeCliente FRegimeCliente = TRmaRegimeCliente::NaoInformado;
    bool FSelecionandoDevolucao = false;
    // The legend's colour samples and their texts, in order.
    std::vector<std::pair<QWidget *, QLabel *>> FLegendas;
    bool FTelaCriada = false;
};
