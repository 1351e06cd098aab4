#pragma once
// A sales order: what the order screens build, the repository stores in PED and PEDI, the order file sends
// and the report prints. Totals are computed from the lines on every read. Once the backend has accepted
// the order (sent and with its ERP control number) the fields that identify or price it refuse a change.
#include "Erp.PedidoDeVenda.Enums.h"
#include "Rtl.Currency.h"
#include "Rtl.DateTime.h"
#include "Tarvondo.Cliente.Model.h"
#include "Tarvondo.FormaPagamento.Model.h"
#include "Tarvondo.ItemPedido.Model.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct TIdPedido {
    int Controle = 0;      // key of the order in PED
    int NumeroPedido = 0;  // number shown to users
};

// The lines in insertion order; erasing a line frees it.
using TListaItensPedido = std::vector<std::unique_ptr<TItemPedido>>;

class TPedidoDeVenda {
public:
    TPedidoDeVenda() = default;
    TPedidoDeVenda(const TPedidoDeVenda &) = delete;
    TPedidoDeVenda &operator=(const TPedidoDeVenda &) = delete;
    virtual ~TPedidoDeVenda() = default;

    // True for an add-on order (TPedidoDeVendaAcrescimo) and its descendants.
    virtual bool EhPedidoAcrescimo() const { return false; }

    TListaItensPedido &Itens() { return FItens; }
    const TListaItensPedido &Itens() const { return FItens; }
    TItemPedido *ProcurarItemPorCodigoProduto(int aCodigo) const;
    bool ProdutoJaAdicionadoNoPedido(int aCodigo) const { return ProcurarItemPorCodigoProduto(aCodigo) != nullptr; }

    // The totals are summed from the lines on every read; a given function is called first (it may reprice
    // the lines) and the moment it answers is kept in DataRecalculoPrecos.
    void RecalcularTotais(const std::function<TDateTime()> &aFuncAtualizarPreco = {});

    // Exception "Pedido não possui data de envio informada ou número do pedido processado." unless the
    // order was sent and processed.
    void SetTotaisPedidoProcessado(Currency aTotalProdutos, Currency aTotalICMSST, Currency aTotalFrete,
                                   Currency aTotalOperacao);

    // Sent and accepted: DataEnvio and MvsControle are both set.
    bool Processado() const { return FDataEnvio > 0 && FMvsControle > 0; }

    // Write-once and guarded fields raise Exception with the message of the refusal and keep their value.
    TDateTime DataPedido() const { return FDataPedido; }
    void SetDataPedido(TDateTime value);
    const TLabelledEnum<TTipoPedido> &TipoPedido() const { return FTipoPedido; }
    void SetTipoPedido(const TLabelledEnum<TTipoPedido> &value);
    int CodigoVendedor() const { return FCodigoVendedor; }
    void SetCodigoVendedor(int value);
    // The customer belongs to the order; it may be replaced only by an object of the same customer code.
    TCliente *Cliente() const { return FCliente.get(); }
    void SetCliente(std::unique_ptr<TCliente> &&value);
    double PercentualDesconto() const { return FPercentualDesconto; }
    void SetPercentualDesconto(double value);
    // A label of TFormaEntregaTarvondo.
    const QString &FormaDeEntrega() const { return FFormaDeEntrega; }
    void SetFormaDeEntrega(const QString &value);
    const QString &Status() const { return FStatus; }
    void SetStatus(const QString &value) { FStatus = value; }
    // The payment form belongs to the order; none is allowed.
    TFormaPagamento *FormaPagamento() const { return FFormaPagamento.get(); }
    void SetFormaPagamento(std::unique_ptr<TFormaPagamento> &&value);
    const QString &CondicaoPagamento() const { return FCondicaoPagamento; }
    void SetCondicaoPagamento(const QString &value) { FCondicaoPagamento = value; }
    // The condition is exactly "À vista".
    bool CondicaoPagamentoAvista() const;
    int CodigoTransportadora() const { return FCodigoTranpostadora; }
    void SetCodigoTransportadora(int value);
    const QString &Observacao1() const { return FObservacao1; }
    void SetObservacao1(const QString &value) { FObservacao1 = value; }
    const QString &Observacao2() const { return FObservacao2; }
    void SetObservacao2(const QString &value) { FObservacao2 = value; }
    const QString &Observacao3() const { return FObservacao3; }
    void SetObservacao3(const QString &value) { FObservacao3 = value; }
    TDateTime DataEnvio() const { return FDataEnvio; }
    void SetDataEnvio(TDateTime value);
    int MvsControle() const { return FMvsControle; }
    void SetMvsControle(int value);
    const QString &Versao() const { return FVersao; }
    void SetVersao(const QString &value) { FVersao = value; }
    const TIdPedido &IdPedido() const { return FIdPedido; }
    void SetIdPedido(const TIdPedido &value) { FIdPedido = value; }

    // Totals over the lines, recalculated on every read.
    Currency TotalBruto() const { return Calcular().TotalBruto; }
    Currency TotalLiquido() const { return Calcular().TotalLiquido; }
    Currency TotalPromocional() const { return Calcular().TotalPromocional; }
    // Discount of the lines without a promotion price, from their rounded totals.
    double PercentualDescontoFinal() const { return Calcular().PercentualDescontoFinal; }

    const QString &MensagemStatus() const { return FMensagemStatus; }
    void SetMensagemStatus(const QString &value) { FMensagemStatus = value; }
    TDateTime DataRecalculoPrecos() const { return FDataRecalculoPrecos; }
    TDateTime DataFinalizacao() const { return FDataFinalizacao; }
    void SetDataFinalizacao(TDateTime value);

    // Totals answered by the backend. The products total raises "Totais do pedido processado não foi
    // informado." until they were informed; the other three read 0 then.
    Currency TotalProdutosProcessado() const;
    Currency TotalICMSSTProcessado() const { return FTotalICMSSTProcessado; }
    Currency TotalFreteProcessado() const { return FTotalFreteProcessado; }
    Currency TotalOperacaoProcessado() const { return FTotalOperacaoProcessado; }
    bool TotaisInformados() const { return FTotaisInformados; }

    int ProtocoloEnvio() const { return FProtocoloEnvio; }
    void SetProtocoloEnvio(int value);
    const QString &DataAtualizacaoStatus() const { return FDataAtualizacaoStatus; }
    void SetDataAtualizacaoStatus(const QString &value) { FDataAtualizacaoStatus = value; }

private:
    struct TTotais {
        Currency TotalBruto;
        Currency TotalLiquido;
        Currency TotalPromocional;
        double PercentualDescontoFinal = 0;
    };
    TTotais Calcular() const;
    void VerificarTotaisInformados() const;

    TDateTime FDataPedido = 0;
    TLabelledEnum<TTipoPedido> FTipoPedido;
    int FCodigoVendedor = 0;
    std::unique_ptr<TCliente> FCliente;
    double FPercentualDesconto = 0;
    QString FFormaDeEntrega;
    QString FStatus;
    std::unique_ptr<TFormaPagamento> FFormaPagamento;
    QString FCondicaoPagamento;
    int FCodigoTranpostadora = 0;
    QString FObservacao1;
    QString FObservacao2;
    QString FObservacao3;
    TDateTime FDataEnvio = 0;
    int FMvsControle = 0;
    QString FVersao;
    TIdPedido FIdPedido;
    TListaItensPedido FItens;
    QString FMensagemStatus;
    TDateTime FDataRecalculoPrecos = 0;
    TDateTime FDataFinalizacao = 0;
    Currency FTotalProdutosProcessado;
    Currency FTotalICMSSTProcessado;
    Currency FTotalFreteProcessado;
    Currency FTotalOperacaoProcessado;
    bool FTotaisInformados = false;
    int FProtocoloEnvio = 0;
    QString FDataAtualizacaoStatus;
};
