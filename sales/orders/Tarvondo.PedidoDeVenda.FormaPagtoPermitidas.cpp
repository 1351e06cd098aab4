/*
 * Builds the list of payment forms an order may use by matching two queries in memory. The first
 * reads the active forms from TPP, narrowed to a customer's fixed form or to the cash forms. The
 * second reads the value bands that fit the order and gives each form its minimum instalment. A
 * form is listed when it has such a band and its instalment reaches the minimum; a fixed form
 * skips that test. The combo box version fills itself from the list version, so both follow the
 * same rules.
 */
#include "Tarvondo.PedidoDeVenda.FormaPagtoPermitidas.h"

#include "Infra.QueryEngine.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "Tarvondo.Sessao.h"

#include <QComboBox>
#include <map>

using Tarvondo::DAO::P;

namespace {

const QString Avista = QStringLiteral("À vista");

// The order whose value and type decide: the original for an add-on.
const TPedidoDeVenda &PedidoReferencia(const TPedidoDeVenda &aPedido)
{
    // The cast relies on EhPedidoAcrescimo being true only for objects of the add-on class. An
    // add-on that has no original loaded is judged by its own values.
    if (aPedido.EhPedidoAcrescimo())
        if (const TPedidoDeVenda *original = static_cast<const TPedidoDeVendaAcrescimo &>(aPedido).PedidoAcrescido())
            return *original;
    return aPedido;
}

}  // namespace

TFormasPagamentoPermitidas::TFormasPagamentoPermitidas(TDadosSessao &aSessao, const TPedidoDeVenda &aPedido,
                                                       std::optional<QString> aCondicaoPagamento)
    : FSessao(aSessao), FPedidoDeVenda(aPedido), FCondicaoPagamento(std::move(aCondicaoPagamento))
{
}

// The condition passed to the constructor replaces only the order's own. For an add-on the
// original is asked as well, so an add-on with "A prazo" selected still counts as cash when its
// original is a cash order.
bool TFormasPagamentoPermitidas::CondicaoAvista() const
{
    const bool avista = FCondicaoPagamento ? *FCondicaoPagamento == Avista : FPedidoDeVenda.CondicaoPagamentoAvista();
    const TPedidoDeVenda &referencia = PedidoReferencia(FPedidoDeVenda);
    return avista || (&referencia != &FPedidoDeVenda && referencia.CondicaoPagamentoAvista());
}

void TFormasPagamentoPermitidas::FormasPagamentoToStringList(TFormasPagamentoLista &aStrings)
{
    TDbEngineAbstract *banco = FSessao.RepositorioLocal();
    const TCliente *cliente = FPedidoDeVenda.Cliente();
    const int viaRepresentante = cliente ? cliente->TipoPagamentoViaRepresentante() : 0;
    const int viaCliente = cliente ? cliente->TipoPagamentoViaCliente() : 0;
    // The representative's fixed form wins over the customer's; 0 means that neither is set, which
    // is also the case for an order without a customer.
    const int codigoFixo = viaRepresentante > 0 ? viaRepresentante : viaCliente;

    IQueryEnginePtr tpp = TQueryEngine::New(banco);
    tpp->Reset()
        .Add(QStringLiteral("SELECT TPP.*"))
        .Add(QStringLiteral("FROM TPP"))
        .Add(QStringLiteral("WHERE TPP.STATUS = :status"));
    if (codigoFixo > 0)
        tpp->Add(QStringLiteral("AND TPP.CODIGO = :codigo"));
    else if (CondicaoAvista())
        tpp->Add(QStringLiteral("AND COALESCE(TPP.IDDESCONTOAVISTA,'') = :iddescontoavista"));
    P(*tpp, "status").SetAsString(QStringLiteral("ATIVO"));
    // These branches must mirror the ones that built the SQL, so that a value is bound exactly
    // when its parameter is in the text.
    if (codigoFixo > 0)
        P(*tpp, "codigo").SetAsInteger(codigoFixo);
    else if (CondicaoAvista())
        P(*tpp, "iddescontoavista").SetAsString(QStringLiteral("SIM"));
    tpp->Open();

    const TPedidoDeVenda &referencia = PedidoReferencia(FPedidoDeVenda);
    const Currency valorPedido = referencia.TotalLiquido();

    // The first range row of each form: its minimum instalment.
    std::map<int, Currency> minimoParcela;
    // A fixed form is offered whatever the order's value, so the bands are not read for it.
    if (codigoFixo <= 0) {
        IQueryEnginePtr faixas = TQueryEngine::New(banco);
        faixas->Reset()
            .Add(QStringLiteral("SELECT TPPTARVONDOVAL.VLRMINPARCELA, TPPTARVONDO.TPPCODIGO"))
            .Add(QStringLiteral("FROM TPPTARVONDOVAL"))
            .Add(QStringLiteral("INNER JOIN TPPTARVONDO ON ((TPPTARVONDO.TPPTARVONDOVALID = TPPTARVONDOVAL.ID) AND (COALESCE(TPPTARVONDO.STATUS, '') <> 'INATIVO'))"))
            // A band without an end takes every value from its start (the column's greatest value).
            .Add(QStringLiteral("WHERE :valorPedido BETWEEN TPPTARVONDOVAL.VLRINICIAL AND COALESCE(TPPTARVONDOVAL.VLRFINAL, 99999999999.99)"))
            .Add(QStringLiteral("AND COALESCE(TPPTARVONDOVAL.STATUS, '') <> 'INATIVO'"))
            .Add(QStringLiteral("AND TPPTARVONDOVAL.TIPOOPE = :tipoOperacao"))
            .Add(QStringLiteral("AND (TPPTARVONDOVAL.APLICARPARA = :aplicarPara OR TPPTARVONDOVAL.APLICARPARA = 'AMBOS')"))
            .Add(QStringLiteral("AND (TPPTARVONDOVAL.CADCODIGO = :cadCodigo OR COALESCE(TPPTARVONDOVAL.CADCODIGO, 0) = 0)"))
            // The first row of a form decides: the company's own band before the general ones, and on an
            // edge two bands share, the band that starts there, so that an edge never counts twice.
            .Add(QStringLiteral("ORDER BY COALESCE(TPPTARVONDOVAL.CADCODIGO, 0) DESC, TPPTARVONDOVAL.VLRINICIAL DESC, TPPTARVONDOVAL.ID"));
        P(*faixas, "valorPedido").SetAsCurrency(valorPedido);
        P(*faixas, "cadCodigo").SetAsInteger(FSessao.Usuario().CodigoCadastro());
        P(*faixas, "tipoOperacao").SetAsString(referencia.TipoPedido().Value() == TTipoPedido::TarvondoVarejo
                                                   ? QStringLiteral("VAREJO") : QStringLiteral("ATACADO"));
        P(*faixas, "aplicarPara").SetAsString(TTipoUsuarioHelper::EhCliente(FSessao.Usuario().Tipo().Value())
                                                  ? QStringLiteral("CLIENTE") : QStringLiteral("REPRESENTANTE"));
        faixas->Open();
        TDataSet &ds = faixas->DataSet();
        // try_emplace keeps the first entry for a form and ignores later ones, which is why the
        // sort order of the query decides which band applies.
        for (ds.First(); !ds.Eof(); ds.Next())
            minimoParcela.try_emplace(ds.FieldByName(QStringLiteral("TPPCODIGO")).AsInteger(),
                                      ds.FieldByName(QStringLiteral("VLRMINPARCELA")).AsCurrency());
    }

    aStrings.clear();
    TDataSet &ds = tpp->DataSet();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int codigo = ds.FieldByName(QStringLiteral("CODIGO")).AsInteger();
        if (codigoFixo <= 0) {
            const auto faixa = minimoParcela.find(codigo);
            // No band fits the order's value, type and user for this form, so it is left out.
            if (faixa == minimoParcela.end()) continue;
            // A form stored with 0 instalments counts as one, which also keeps the division below
            // from dividing by zero.
            const int parcelas = std::max(ds.FieldByName(QStringLiteral("QTDEPARCELAS")).AsInteger(), 1);
            // An order of 1000.00 in 4 instalments gives 250.00 each, so a minimum of 300.00 drops
            // the form; in 2 instalments it gives 500.00 and stays.
            if (valorPedido / Currency::FromInt(parcelas) < faixa->second) continue;
        }
        aStrings.push_back({ds.FieldByName(QStringLiteral("DESCRICAO")).AsString(), codigo});
    }
}

void TFormasPagamentoPermitidas::FormasPagamentoToStringList(QComboBox &aStrings)
{
    TFormasPagamentoLista formas;
    FormasPagamentoToStringList(formas);
    aStrings.clear();
    for (const TFormaPagamentoPermitida &f : formas)
        aStrings.addItem(f.Descricao, f.Codigo);
    // The drop-down opens tall enough for the whole list, with at least one row when no form is
    // allowed.
    aStrings.setMaxVisibleItems(std::max(1, static_cast<int>(formas.size())));
    // Qt selects the first item added to an empty combo box, so the selection is cleared to make
    // the user choose.
    aStrings.setCurrentIndex(-1);
}
