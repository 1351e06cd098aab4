/*
 * Loads the catalogue prices of an order's products in one query, then walks the items and sets
 * table, discounted or promotion price on each. The re-pricing runs as a callback of the order's
 * own totals calculation, to which it returns the moment it worked with. Items dated today are
 * treated apart, so that prices just given or typed are not lost.
 */
#include "Tarvondo.AtualizacaoPrecoDescontoPedido.h"

#include "Infra.QueryEngine.h"
#include "Tarvondo.Arredondamento.h"
#include "Tarvondo.DAO.Parametros.h"

#include <unordered_map>

using Tarvondo::DAO::P;

namespace {

// One catalogue row, copied out of the data set so that items can be matched in their own order. A
// promotion date of 0 counts as not set.
struct TPrecoProduto {
    double PrecoTabela = 0;
    TDateTime InicioPromocao = 0;
    TDateTime FinalPromocao = 0;
    double PrecoPromocao = 0;
    double QuantidadePromocao = 0;
    QString TipoPromocao;
};

}  // namespace

IAtualizacaoPrecoDescontoPtr TAtualizacaoPrecoDesconto::New(ISessaoRepositorios &aSessao, TRelogio aRelogio)
{
    return std::make_shared<TAtualizacaoPrecoDesconto>(aSessao, std::move(aRelogio));
}

void TAtualizacaoPrecoDesconto::AtualizarPreco(TPedidoDeVenda &aPedido, bool aForcarDesconto, double aPercentual)
{
    // Set before the items are touched, so the order keeps the new percentage even when a missing
    // product stops the re-pricing.
    aPedido.SetPercentualDesconto(aPercentual);
    aPedido.RecalcularTotais([&] { return AtualizarItens(aPedido, aForcarDesconto, aPercentual); });
}

TDateTime TAtualizacaoPrecoDesconto::AtualizarItens(TPedidoDeVenda &aPedido, bool aForcarDesconto, double aPercentual)
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    // The join goes through the stored lines in PEDI: an item held just in the object is found
    // only if a stored line of this order has the same product.
    q->Reset()
        .Add(QStringLiteral("SELECT PRO.CODIGO, PRO.PRO_PVN, PRO.INICIOPROMOCAO, PRO.FINALPROMOCAO, PRO.PRECOPROMOCAO, "
                            "PRO.QTDEPROMOCAO, PRO.TIPOPROMOCAO"))
        .Add(QStringLiteral("FROM PRO"))
        .Add(QStringLiteral("INNER JOIN PEDI ON PEDI.PROCODIGO = PRO.CODIGO"))
        .Add(QStringLiteral("WHERE PEDI.PED_NUM = :ped_num"));
    P(*q, "ped_num").SetAsInteger(aPedido.IdPedido().NumeroPedido);
    q->Open();

    std::unordered_map<int, TPrecoProduto> produtos;
    TDataSet &ds = q->DataSet();
    TField &codigo = ds.FieldByName(QStringLiteral("CODIGO"));
    TField &pvn = ds.FieldByName(QStringLiteral("PRO_PVN"));
    TField &inicio = ds.FieldByName(QStringLiteral("INICIOPROMOCAO"));
    TField &final = ds.FieldByName(QStringLiteral("FINALPROMOCAO"));
    TField &promocao = ds.FieldByName(QStringLiteral("PRECOPROMOCAO"));
    TField &qtde = ds.FieldByName(QStringLiteral("QTDEPROMOCAO"));
    TField &tipo = ds.FieldByName(QStringLiteral("TIPOPROMOCAO"));
    // A product on two lines comes back twice from the join; try_emplace keeps the first row and
    // ignores the repeat.
    for (ds.First(); !ds.Eof(); ds.Next())
        produtos.try_emplace(codigo.AsInteger(), TPrecoProduto{pvn.AsFloat(), inicio.AsDateTime(), final.AsDateTime(),
                                                               promocao.AsFloat(), qtde.AsFloat(), tipo.AsString()});

    // The clock is read once, so that the items are all judged against the same day even if
    // midnight passes during the loop.
    const TDateTime agora = FRelogio();
    const TDateTime hoje = Rtl::DateOf(agora);
    for (const std::unique_ptr<TItemPedido> &item : aPedido.Itens()) {
        // Days are compared without their time. An item from yesterday with a typed price passes
        // both tests below, so it is re-priced and loses its custom mark.
        const TDateTime diaItem = Rtl::DateOf(item->DataPedido());
        if (diaItem >= hoje && !aForcarDesconto) continue;   // added today: keeps its price unless forced
        if (item->PrecoCustomizado() && diaItem == hoje) continue;  // typed today: kept even when forced

        const auto achado = produtos.find(item->IdProduto().Codigo);
        if (achado == produtos.end())
            throw Exception(QStringLiteral("Falhar ao processar desconto. Produto %1 - %2 não encontrado no banco de dados.")
                                .arg(item->IdProduto().Codigo)
                                .arg(item->IdProduto().CodigoFabrica));
        const TPrecoProduto &produto = achado->second;
        item->SetPrecoTabela(produto.PrecoTabela);
        // Only the discount is rounded, not the resulting price. With 7% on 12.34 the discount is
        // 0.8638, rounded to 0.864, and the unit price becomes 11.476.
        item->SetPrecoUnitario(produto.PrecoTabela - ArredondarABNT(aPercentual / 100 * produto.PrecoTabela, 3));
        // Both marks are cleared first, so that an expired promotion or an old typed price leaves
        // no trace; the promotion branch sets its own again.
        item->SetPrecoPromocional(false);
        item->SetPrecoCustomizado(false);

        // A promotion price of 0 means there is none: the item would otherwise go out free.
        const bool emPeriodo = produto.InicioPromocao > 0 && produto.FinalPromocao > 0
                               && hoje >= Rtl::DateOf(produto.InicioPromocao) && hoje <= Rtl::DateOf(produto.FinalPromocao);
        // For "PRECO SUGERIDO" the quantity matters: with a promotion quantity of 10, an item of 9
        // keeps the discounted price and one of 10 gets the promotion price. Other types apply at
        // any quantity. The promotion price replaces the discounted one; the percentage is not
        // taken off it.
        if (emPeriodo && produto.PrecoPromocao > 0
            && (produto.TipoPromocao != QStringLiteral("PRECO SUGERIDO") || item->Quantidade() >= produto.QuantidadePromocao)) {
            item->SetPrecoUnitario(produto.PrecoPromocao);
            item->SetPrecoPromocional(true);
        }
    }
    return agora;
}
