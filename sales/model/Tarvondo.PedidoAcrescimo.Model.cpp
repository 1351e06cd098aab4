/*
 * Ties an add-on order to the original it extends and decides whether that original can still take
 * items. The constructor accepts a null original, so ValidarPedidoOriginal is the check to run
 * before relying on it. That check reads the customer of both orders and the original's send date
 * and status, and reports the first obstacle as EAcrescimoNaoPermitido.
 */
#include "Tarvondo.PedidoAcrescimo.Model.h"

#include "Tarvondo.Exceptions.h"

TPedidoDeVendaAcrescimo::TPedidoDeVendaAcrescimo(std::unique_ptr<TPedidoDeVenda> &&aPedidoAcrescido)
{
    // SetTipoPedido still accepts one change away from this type, which lets a loader put in the
    // stored one.
    SetTipoPedido(TTipoPedido::TarvondoAcrescimo);
    SetPedidoAcrescido(std::move(aPedidoAcrescido));
}

void TPedidoDeVendaAcrescimo::SetPedidoAcrescido(std::unique_ptr<TPedidoDeVenda> &&value)
{
    // The first original is taken as it comes, null included. After that the key decides: an
    // original with Controle 12 can be swapped for a fresh copy of 12, not for 13.
    if (FPedidoAcrescido) {
        if (!value || FPedidoAcrescido->IdPedido().Controle != value->IdPedido().Controle)
            throw Exception(QStringLiteral("Alteração do pedido acrescido não permitida."));
        // Giving back the held object must not free it, so the second owner lets go.
        if (value.get() == FPedidoAcrescido.get()) {
            (void)value.release();
            return;
        }
    }
    FPedidoAcrescido = std::move(value);
}

namespace {
// Blank once spaces and control characters (everything up to the space) are cut from both ends.
bool EmBranco(const QString &s)
{
    // An empty string never enters the loop and counts as blank.
    for (QChar c : s)
        if (c.unicode() > u' ')
            return false;
    return true;
}
}  // namespace

void TPedidoDeVendaAcrescimo::ValidarPedidoOriginal() const
{
    const TPedidoDeVenda *original = FPedidoAcrescido.get();
    if (!original)
        throw EAcrescimoNaoPermitido(QStringLiteral("Pedido original não informado."));
    if (original->DataEnvio() == 0)
        throw EAcrescimoNaoPermitido(QStringLiteral("Pedido original ainda não foi enviado."));
    // Without a customer on either order the two cannot be shown to belong to the same one.
    if (!original->Cliente() || !Cliente()
        || original->Cliente()->IdCliente().Codigo != Cliente()->IdCliente().Codigo)
        throw EAcrescimoNaoPermitido(
            QStringLiteral("O pedido original informado não pertence ao mesmo cliente do pedido atual."));
    const QString &status = original->Status();
    // Blank means no status has come back yet, hence the hint to refresh it. The labels below are
    // compared exactly, and a status that is none of them lets the add-on through.
    if (EmBranco(status))
        throw EAcrescimoNaoPermitido(QStringLiteral(
            "O pedido original informado ainda não foi processado. Tente atualizar o status do pedido"));
    if (status == QStringLiteral("Conferido"))
        throw EAcrescimoNaoPermitido(QStringLiteral("O pedido original informado já foi embalado para despacho, "
                                                    "portanto não poderá acrescentar novos itens."));
    if (status == QStringLiteral("Efetivado"))
        throw EAcrescimoNaoPermitido(QStringLiteral("O pedido original informado já foi efetivado para despacho, "
                                                    "portanto não poderá acrescentar novos itens."));
    if (status == QStringLiteral("Faturado"))
        throw EAcrescimoNaoPermitido(
            QStringLiteral("O pedido original informado já foi faturado, portanto não poderá acrescentar novos itens."));
    if (status == QStringLiteral("Cancelado"))
        throw EAcrescimoNaoPermitido(QStringLiteral(
            "O pedido original informado foi cancelado, portanto não poderá acrescentar novos itens."));
}
