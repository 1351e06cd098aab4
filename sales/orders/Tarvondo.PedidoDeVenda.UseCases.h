#pragma once
// What may happen to a sales order, decided in one place for every order window and the orders tab:
// new and add-on orders, loading for display or sending, saving, sending, deleting, items, discounts,
// the seller's online reservations, the print. No window of its own; main thread only.
#include "Ds.DataSet.h"
#include "Tarvondo.NovoPedido.DTO.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "Tarvondo.Relogio.h"

#include <memory>

class TDadosSessao;
class TDadosReservaLocal;

// The terms-of-sending question a customer user answers before the first order is sent.
class ITermoEnvioPedido {
public:
    virtual ~ITermoEnvioPedido() = default;
    // True when the user accepted the terms.
    virtual bool Aceitar(TDadosSessao &aSessao) = 0;
};
using ITermoEnvioPedidoPtr = std::shared_ptr<ITermoEnvioPedido>;

class IPedidoDeVendaUseCases {
public:
    virtual ~IPedidoDeVendaUseCases() = default;

    // The stored new order; failures as "Não foi possível gerar um novo pedido.\r\n" + the reason.
    virtual std::unique_ptr<TPedidoDeVenda> NovoPedido(const TNovoPedidoDTO &aDTO) = 0;
    // An add-on to the order numbered aNumeroPedidoOriginal, with its discount and condition, in one
    // local transaction. EAcrescimoNaoPermitido passes through with its own message.
    virtual std::unique_ptr<TPedidoDeVendaAcrescimo> NovoPedidoAcrescimo(const TNovoPedidoDTO &aDTO,
                                                                        int aNumeroPedidoOriginal) = 0;
    // The order, its prices recalculated while it was never sent.
    virtual std::unique_ptr<TPedidoDeVenda> ObterPedido(const TIdPedido &aId) = 0;
    // The order with its prices recalculated; refused once sent and accepted.
    virtual std::unique_ptr<TPedidoDeVenda> ObterPedidoParaEnvio(const TIdPedido &aId) = 0;
    // Stores the order finished, sends it and stores the answer; true when the backend accepted it.
    virtual bool EnviarPedido(TPedidoDeVenda &aPedido) = 0;
    virtual bool SalvarPedido(TPedidoDeVenda &aPedido) = 0;
    // Releases the order's reservations at the backend, then deletes the order locally.
    virtual bool ExcluirPedido(const TIdPedido &aId) = 0;
    // Stores the item dated today; once stored the item moves into the order's list.
    virtual bool AdicionarItemPedido(TPedidoDeVenda &aPedido, std::unique_ptr<TItemPedido> &aItem) = 0;
    virtual bool AlterarItemPedido(TPedidoDeVenda &aPedido, TItemPedido &aItem) = 0;
    // Releases the customer's reservations of the product at the backend, then deletes the item.
    virtual bool ExcluirItemPedido(const TIdPedido &aIdPedido, const TIdProduto &aIdProduto, int aCodigoCliente) = 0;
    virtual double PercentualDescontoSugerido(const TCliente &aCliente, int aTipoPedido, const QString &aCondicaoPagamento) = 0;
    virtual double PercentualDescontoLimite(const TCliente &aCliente, int aTipoPedido, const QString &aCondicaoPagamento) = 0;
    // The seller's reservations at the backend as a table the caller owns; nullptr for any answer but 200.
    virtual std::unique_ptr<TDataSet> ConsultarReservasOnline() = 0;
    // The order's print through the viewer registered in the session.
    virtual void ImprimirPedido(const TIdPedido &aId) = 0;
};
using IPedidoDeVendaUseCasesPtr = std::shared_ptr<IPedidoDeVendaUseCases>;

class TPedidoDeVendaUseCases : public IPedidoDeVendaUseCases {
public:
    TPedidoDeVendaUseCases(TDadosSessao &aSessao, ITermoEnvioPedidoPtr aTermo, TRelogio aRelogio);
    // Without a terms question the terms window asks the user.
    static IPedidoDeVendaUseCasesPtr New(TDadosSessao &aSessao, ITermoEnvioPedidoPtr aTermo = nullptr,
                                         TRelogio aRelogio = RelogioDoSistema());

    std::unique_ptr<TPedidoDeVenda> NovoPedido(const TNovoPedidoDTO &aDTO) override;
    std::unique_ptr<TPedidoDeVendaAcrescimo> NovoPedidoAcrescimo(const TNovoPedidoDTO &aDTO, int aNumeroPedidoOriginal) override;
    std::unique_ptr<TPedidoDeVenda> ObterPedido(const TIdPedido &aId) override;
    std::unique_ptr<TPedidoDeVenda> ObterPedidoParaEnvio(const TIdPedido &aId) override;
    bool EnviarPedido(TPedidoDeVenda &aPedido) override;
    bool SalvarPedido(TPedidoDeVenda &aPedido) override;
    bool ExcluirPedido(const TIdPedido &aId) override;
    bool AdicionarItemPedido(TPedidoDeVenda &aPedido, std::unique_ptr<TItemPedido> &aItem) override;
    bool AlterarItemPedido(TPedidoDeVenda &aPedido, TItemPedido &aItem) override;
    bool ExcluirItemPedido(const TIdPedido &aIdPedido, const TIdProduto &aIdProduto, int aCodigoCliente) override;
    double PercentualDescontoSugerido(const TCliente &aCliente, int aTipoPedido, const QString &aCondicaoPagamento) override;
    double PercentualDescontoLimite(const TCliente &aCliente, int aTipoPedido, const QString &aCondicaoPagamento) override;
    std::unique_ptr<TDataSet> ConsultarReservasOnline() override;
    void ImprimirPedido(const TIdPedido &aId) override;

private:
    TNovoPedidoDTO Copia(const TNovoPedidoDTO &aDTO) const;
    void ValidarVendedor();
    void ValidarTipoPedido(const TNovoPedidoDTO &aDTO);
    void AplicarDescontoPadrao(TNovoPedidoDTO &aDTO);
    void ValidarLimitePreco(const TPedidoDeVenda &aPedido, const TItemPedido &aItem);
    std::unique_ptr<TPedidoDeVenda> Carregar(const TIdPedido &aId);
    void AtualizarPreco(TPedidoDeVenda &aPedido);
    void LiberarReservasProduto(int aCodigoCliente, int aCodigoProduto);
    void BaixarReserva(const TDadosReservaLocal &aReserva);

    TDadosSessao &FSessao;
    ITermoEnvioPedidoPtr FTermo;
    TRelogio FRelogio;
};
