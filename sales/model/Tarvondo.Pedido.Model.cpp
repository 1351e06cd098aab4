/*
 * Enforces when each field of an order may still change, and derives its totals from its lines.
 * Setters test the stored value, or Processado(), before assigning, so a refused call raises
 * Exception and leaves the field as it was. Totals are not cached: Calcular walks the lines each
 * time. The backend's totals are a separate set, accepted only once the send date and control
 * number are present.
 */
#include "Tarvondo.Pedido.Model.h"

#include "Rtl.Exception.h"
#include "Tarvondo.Arredondamento.h"

// Scans in insertion order and returns the first match by Codigo alone; CodigoFabrica is not
// compared. The order keeps ownership, so the pointer dies with its line.
TItemPedido *TPedidoDeVenda::ProcurarItemPorCodigoProduto(int aCodigo) const
{
    for (const auto &item : FItens)
        if (item->IdProduto().Codigo == aCodigo)
            return item.get();
    return nullptr;
}

void TPedidoDeVenda::RecalcularTotais(const std::function<TDateTime()> &aFuncAtualizarPreco)
{
    // An empty function leaves the old date in place. Nothing is summed here, because the totals
    // getters call Calcular themselves.
    if (aFuncAtualizarPreco)
        FDataRecalculoPrecos = aFuncAtualizarPreco();
}

TPedidoDeVenda::TTotais TPedidoDeVenda::Calcular() const
{
    TTotais t;
    // These two sums take only the lines without a promotional price and skip ArredondarABNT2,
    // unlike the order totals below, so the discount percentage is not built from TotalBruto and
    // TotalLiquido.
    Currency brutoSemPromocao;
    Currency liquidoSemPromocao;
    for (const auto &item : FItens) {
        const TItemPedido::TTotais linha = item->CalcularTotais();
        if (item->PrecoPromocional()) {
            t.TotalPromocional = SomarDouble(t.TotalPromocional, linha.TotalPromocional);
        } else {
            brutoSemPromocao = SomarDouble(brutoSemPromocao, linha.TotalBruto);
            liquidoSemPromocao = SomarDouble(liquidoSemPromocao, linha.TotalLiquido);
        }
        t.TotalBruto = SomarDouble(t.TotalBruto, ArredondarABNT2(linha.TotalBruto));
        t.TotalLiquido = SomarDouble(t.TotalLiquido, ArredondarABNT2(linha.TotalLiquido));
    }
    // Guards the division: with no lines, or only promotional ones, the discount stays 0.
    // Otherwise gross 200 and net 180 give a ratio of 90 and a discount of 10. The scale of Raw()
    // cancels out in the division.
    if (brutoSemPromocao > Currency() && liquidoSemPromocao > Currency()) {
        const long double razao = static_cast<long double>(liquidoSemPromocao.Raw())
                                  / static_cast<long double>(brutoSemPromocao.Raw()) * 100.0L;
        t.PercentualDescontoFinal = 100 - ArredondarABNT2(static_cast<double>(razao));
    }
    return t;
}

void TPedidoDeVenda::SetTotaisPedidoProcessado(Currency aTotalProdutos, Currency aTotalICMSST, Currency aTotalFrete,
                                               Currency aTotalOperacao)
{
    // The send date and control number must be set before this call. A later call overwrites the
    // earlier totals.
    if (FMvsControle == 0 || FDataEnvio == 0)
        throw Exception(
            QStringLiteral("Pedido não possui data de envio informada ou número do pedido processado."));
    FTotaisInformados = true;
    FTotalProdutosProcessado = aTotalProdutos;
    FTotalICMSSTProcessado = aTotalICMSST;
    FTotalFreteProcessado = aTotalFrete;
    FTotalOperacaoProcessado = aTotalOperacao;
}

void TPedidoDeVenda::VerificarTotaisInformados() const
{
    if (!FTotaisInformados || FMvsControle == 0)
        throw Exception(QStringLiteral("Totais do pedido processado não foi informado."));
}

Currency TPedidoDeVenda::TotalProdutosProcessado() const
{
    VerificarTotaisInformados();
    return FTotalProdutosProcessado;
}

bool TPedidoDeVenda::CondicaoPagamentoAvista() const
{
    return FCondicaoPagamento == QStringLiteral("À vista");
}

void TPedidoDeVenda::SetDataPedido(TDateTime value)
{
    // Only a positive date locks the field, so storing 0 leaves it open.
    if (FDataPedido > 0)
        throw Exception(QStringLiteral("Alteração da data do pedido não permitida."));
    FDataPedido = value;
}

void TPedidoDeVenda::SetTipoPedido(const TLabelledEnum<TTipoPedido> &value)
{
    // Open while unknown, and while it is an add-on, so that a stored or add-on order can take its type once.
    if (FTipoPedido.Value() != TTipoPedido::Desconhecido && FTipoPedido.Value() != TTipoPedido::TarvondoAcrescimo)
        throw Exception(QStringLiteral("Alteração do tipo do pedido não permitida."));
    FTipoPedido = value;
}

void TPedidoDeVenda::SetCodigoVendedor(int value)
{
    if (FCodigoVendedor > 0)
        throw Exception(QStringLiteral("Alteração do código do vendedor não permitida."));
    FCodigoVendedor = value;
}

void TPedidoDeVenda::SetCliente(std::unique_ptr<TCliente> &&value)
{
    if (!value)
        throw Exception(QStringLiteral("TCliente não pode ser nulo."));
    // A reloaded object of the same customer code may replace the held one, for example to refresh
    // its data.
    if (FCliente && FCliente->IdCliente().Codigo != value->IdCliente().Codigo)
        throw Exception(QStringLiteral("Cliente do pedido não pode ser alterado."));
    // Both pointers would own one object here, and the move below would delete it while keeping
    // its address.
    if (value.get() == FCliente.get()) {
        (void)value.release();  // the very object held: it stays
        return;
    }
    FCliente = std::move(value);
}

void TPedidoDeVenda::SetPercentualDesconto(double value)
{
    // This can change freely until the order is processed, so a loader must set it before the send
    // date and control number are both in.
    if (Processado())
        throw Exception(QStringLiteral("Alteração do percentual de desconto não permitida."));
    FPercentualDesconto = value;
}

void TPedidoDeVenda::SetFormaDeEntrega(const QString &value)
{
    if (Processado())
        throw Exception(QStringLiteral("Alteração da forma de entrega não permitida."));
    FFormaDeEntrega = value;
}

void TPedidoDeVenda::SetFormaPagamento(std::unique_ptr<TFormaPagamento> &&value)
{
    // Same double ownership case as in SetCliente. A null value skips this and clears the payment
    // form.
    if (value && value.get() == FFormaPagamento.get()) {
        (void)value.release();
        return;
    }
    FFormaPagamento = std::move(value);
}

void TPedidoDeVenda::SetCodigoTransportadora(int value)
{
    if (FCodigoTranpostadora > 0)
        throw Exception(QStringLiteral("Alteração do código da transportadora não permitida."));
    FCodigoTranpostadora = value;
}

void TPedidoDeVenda::SetDataEnvio(TDateTime value)
{
    if (Processado())
        throw Exception(QStringLiteral("Alteração da data de envio do pedido não permitida."));
    FDataEnvio = value;
}

void TPedidoDeVenda::SetDataFinalizacao(TDateTime value)
{
    if (FDataFinalizacao > 0)
        throw Exception(QStringLiteral("Alteração da data de finalização do pedido não permitida."));
    FDataFinalizacao = value;
}

void TPedidoDeVenda::SetMvsControle(int value)
{
    if (FMvsControle > 0)
        throw Exception(QStringLiteral("Alteração do campo MvsControle não permitida."));
    FMvsControle = value;
}

void TPedidoDeVenda::SetProtocoloEnvio(int value)
{
    // A resend may replace the protocol until the control number arrives; after that, only a
    // protocol still at 0 can be filled in.
    if (FProtocoloEnvio > 0 && FMvsControle > 0)
        throw Exception(QStringLiteral("Alteração do campo ProtocoloEnvio não permitida."));
    FProtocoloEnvio = value;
}
