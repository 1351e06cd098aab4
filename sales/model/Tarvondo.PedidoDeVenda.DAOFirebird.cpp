/*
 * Maps orders and their lines to the PED and PEDI tables, with one class serving both the order
 * and the line interface. Each operation runs its SQL inside NaTransacao, and some call others
 * from there: saving an order reloads the stored one to choose between inserting and updating each
 * line. Loading goes through Obter, which reads the rows, and CarregarPedido, which builds the
 * object and calls Obter again for the original of an add-on order. PED_ACRES links an add-on to
 * its original by order number, while PEDI lines hang on the header's CONTROLE key.
 */
#include "Tarvondo.PedidoDeVenda.DAOFirebird.h"

#include "Infra.QueryEngine.h"
#include "Rtl.DateTime.h"
#include "Tarvondo.Cliente.DAOFirebird.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.DAO.Transacao.h"
#include "Tarvondo.FormaPagamento.DAOFirebird.h"
#include "Tarvondo.Pedido.Factory.h"
#include "Tarvondo.Produto.DAOFirebird.h"

using Tarvondo::DAO::DataHoraOuNulo;
using Tarvondo::DAO::NaTransacao;
using Tarvondo::DAO::P;

namespace {

// The width of the note and version columns of PED.
constexpr int TamanhoTextoPed = 70;

// CarregarPedido reads these columns back by comparing with "S", so a value other than "S" loads
// as false.
QString Flag(bool value) { return value ? QStringLiteral("S") : QStringLiteral("N"); }

// The next order number after the highest present.
int ProximoNumero(IQueryEngine &q, const QString &aSelect)
{
    // The caller's SELECT must name its result ULT_PED. With 41 as the highest PED_NUM the answer
    // is 42.
    q.Reset().Add(aSelect).Add(QStringLiteral("FROM PED"));
    q.Open();
    return q.DataSet().FieldByName(QStringLiteral("ULT_PED")).AsInteger();
}

// Fills the parameters that both header INSERTs share, so both statements must contain all of
// these names. Call it after the SQL text is added and after ExigirCliente, since the customer is
// dereferenced here. What only one of them has, cond_pagto or ped_acres, is set by the caller.
void ParametrosCabecalho(IQueryEngine &q, int aNumero, const TNovoPedidoDTO &aDTO)
{
    P(q, "ped_num").SetAsInteger(aNumero);
    P(q, "ped_dat").SetAsDate(Rtl::Date());
    P(q, "ped_tip").SetAsInteger(aDTO.TipoPedido.Ordinal());
    P(q, "ped_ven").SetAsInteger(aDTO.CodigoVendedor);
    P(q, "ped_cli").SetAsInteger(aDTO.Cliente->IdCliente().Codigo);
    // The customer's name is stored beside the code as a copy; loading takes the customer from its
    // own DAO by PED_CLI and does not read this column.
    P(q, "ped_clin").SetAsString(aDTO.Cliente->NomeRazao());
    P(q, "ped_pdc").SetAsFloat(aDTO.PercentualDesconto);
    // Longer text is cut to its first 70 characters to fit the column.
    P(q, "ped_obs3").SetAsString(aDTO.Observacao.left(TamanhoTextoPed));
    P(q, "ped_versao").SetAsString(aDTO.Sistema.left(TamanhoTextoPed));
}

// Runs before the transaction is opened, so a missing customer costs no order number and no
// database work.
void ExigirCliente(const TNovoPedidoDTO &aDTO)
{
    if (!aDTO.Cliente) throw Exception(QStringLiteral("TCliente não pode ser nulo."));
}

}  // namespace

// New and NewItem create the same class and differ only in the interface handed out: whole orders
// here, single lines there.
IPedidoDeVendaDAOPtr TPedidoDeVendaRepositoryFirebird::New(ISessaoRepositorios &aSessao)
{
    return std::make_shared<TPedidoDeVendaRepositoryFirebird>(aSessao);
}

IItemPedidoDeVendaDAOPtr TPedidoDeVendaRepositoryFirebird::NewItem(ISessaoRepositorios &aSessao)
{
    return std::make_shared<TPedidoDeVendaRepositoryFirebird>(aSessao);
}

std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaRepositoryFirebird::Inserir(TNovoPedidoDTO &aDTO)
{
    ExigirCliente(aDTO);
    TDbEngineAbstract *engine = Engine();
    // Number and insert share one NaTransacao call, and only the resulting key and number leave
    // it. The order object is built afterwards.
    const TIdPedido id = NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        // COALESCE makes the first order in an empty table number 1.
        const int numero = ProximoNumero(*q, QStringLiteral("SELECT COALESCE(MAX(PED_NUM),0) + 1 AS ULT_PED"));
        q->Reset()
            .Add(QStringLiteral("INSERT INTO PED"))
            .Add(QStringLiteral("(PED_NUM, PED_DAT, PED_TIP, PED_VEN, PED_CLI, PED_CLIN, PED_PDC, COND_PAGTO, PED_OBS3, PED_VERSAO)"))
            .Add(QStringLiteral("VALUES(:ped_num, :ped_dat, :ped_tip, :ped_ven, :ped_cli, :ped_clin, :ped_pdc, :cond_pagto, :ped_obs3, :ped_versao)"))
            .Add(QStringLiteral("RETURNING CONTROLE"));
        ParametrosCabecalho(*q, numero, aDTO);
        P(*q, "cond_pagto").SetAsString(aDTO.CondicaoPagamento);
        // Exec(true) goes with the RETURNING clause: the new CONTROLE is then read from the data
        // set. Statements that return nothing use Exec(false).
        q->Exec(true);
        return TIdPedido{q->DataSet().FieldByName(QStringLiteral("CONTROLE")).AsInteger(), numero};
    });

    // The customer moves into the order only once the row is stored, so a failure leaves it with the caller.
    std::unique_ptr<TPedidoDeVenda> pedido = TPedidoDeVendaFactory::Create();
    // The new object is filled from the DTO, not read back. It has no lines yet, and its version
    // text is kept whole although the column holds at most 70 characters of it.
    pedido->SetIdPedido(id);
    pedido->SetDataPedido(Rtl::Date());
    pedido->SetTipoPedido(aDTO.TipoPedido);
    pedido->SetCodigoVendedor(aDTO.CodigoVendedor);
    // From here on aDTO.Cliente is empty, so the DTO cannot be used for a second insert without a
    // new customer.
    pedido->SetCliente(std::move(aDTO.Cliente));
    pedido->SetPercentualDesconto(aDTO.PercentualDesconto);
    pedido->SetCondicaoPagamento(aDTO.CondicaoPagamento);
    pedido->SetVersao(aDTO.Sistema);
    return pedido;
}

// Unlike Inserir, this leaves the DTO untouched and returns just the key and number. To get the
// add-on as an object with its original attached, load it with ObterPorId.
TIdPedido TPedidoDeVendaRepositoryFirebird::InserirAcrescimo(const TNovoPedidoDTO &aDTO, int aNumeroPedidoOriginal)
{
    ExigirCliente(aDTO);
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        const int numero = ProximoNumero(*q, QStringLiteral("SELECT MAX(PED_NUM) + 1 AS ULT_PED"));
        q->Reset()
            .Add(QStringLiteral("INSERT INTO PED"))
            .Add(QStringLiteral("(PED_NUM, PED_ACRES, PED_DAT, PED_TIP, PED_VEN, PED_CLI, PED_CLIN, PED_PDC, PED_OBS3, PED_VERSAO)"))
            .Add(QStringLiteral("VALUES(:ped_num, :ped_acres, :ped_dat, :ped_tip, :ped_ven, :ped_cli, :ped_clin, :ped_pdc, :ped_obs3, :ped_versao)"))
            .Add(QStringLiteral("RETURNING CONTROLE"));
        ParametrosCabecalho(*q, numero, aDTO);
        // This is the PED_NUM of the original, not its CONTROLE. Whether that order exists is not
        // checked here.
        P(*q, "ped_acres").SetAsInteger(aNumeroPedidoOriginal);
        q->Exec(true);
        return TIdPedido{q->DataSet().FieldByName(QStringLiteral("CONTROLE")).AsInteger(), numero};
    });
}

// Only Controle is used for the lookup; NumeroPedido may be left at 0.
std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaRepositoryFirebird::ObterPorId(const TIdPedido &aId)
{
    // Each outside call starts with an empty path. Obter and CarregarPedido pass it down by
    // reference while they follow the chain of originals.
    QSet<int> caminho;
    return Obter(false, aId.Controle, caminho);
}

std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaRepositoryFirebird::ObterPorNumero(int aNumeroPedido)
{
    QSet<int> caminho;
    return Obter(true, aNumeroPedido, caminho);
}

// Reads the header by number or by key, then its lines, and hands both data sets to
// CarregarPedido. It is also the recursive step for add-on orders, where aValor is the number
// found in PED_ACRES and aCaminho holds the add-on orders being loaded above it.
std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaRepositoryFirebird::Obter(bool aPorNumero, int aValor,
                                                                       QSet<int> &aCaminho)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&]() -> std::unique_ptr<TPedidoDeVenda> {
        IQueryEnginePtr ped = TQueryEngine::New(engine);
        ped->Reset().Add(QStringLiteral("SELECT PED.*")).Add(QStringLiteral("FROM PED"));
        if (aPorNumero) {
            ped->Add(QStringLiteral("WHERE PED.PED_NUM = :numero"));
            P(*ped, "numero").SetAsInteger(aValor);
        } else {
            ped->Add(QStringLiteral("WHERE PED.CONTROLE = :controle"));
            P(*ped, "controle").SetAsInteger(aValor);
        }
        ped->Open();
        // No row is an ordinary answer, not an error. For the original of an add-on it means the
        // add-on comes back without one.
        if (ped->DataSet().RecordCount() < 1) return nullptr;
        ped->DataSet().First();

        IQueryEnginePtr itens = TQueryEngine::New(engine);
        itens->Reset()
            .Add(QStringLiteral("SELECT PEDI.*"))
            .Add(QStringLiteral("FROM PEDI"))
            .Add(QStringLiteral("WHERE PEDI.PEDCONTROLE = :controle"));
        // A search by number has to take the key from the header row, because PEDI is joined on
        // PEDCONTROLE.
        P(*itens, "controle")
            .SetAsInteger(aPorNumero ? ped->DataSet().FieldByName(QStringLiteral("CONTROLE")).AsInteger() : aValor);
        itens->Open();
        // Both query objects must stay alive through this call, since the data sets are read by
        // reference, also after the nested load of an original.
        return CarregarPedido(ped->DataSet(), itens->DataSet(), aCaminho);
    });
}

// Builds the order in three steps: the right class with its original, the header fields, then the
// lines. A missing customer, payment form or product raises an exception, so the caller gets a
// complete order or none.
std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaRepositoryFirebird::CarregarPedido(const TDataSet &aPed,
                                                                                TDataSet &aItens,
                                                                                QSet<int> &aCaminho)
{
    auto campo = [&](const char *nome) -> TField & { return aPed.FieldByName(QString::fromLatin1(nome)); };
    const TIdPedido id{campo("CONTROLE").AsInteger(), campo("PED_NUM").AsInteger()};

    std::unique_ptr<TPedidoDeVenda> pedido;
    const int acrescido = campo("PED_ACRES").AsInteger();
    // Plain orders have no number here: Inserir omits the column and Atualizar clears it. From 1
    // up it names the original.
    if (acrescido < 1) {
        pedido = TPedidoDeVendaFactory::Create();
    } else {
        std::unique_ptr<TPedidoDeVenda> original;
        // Stops orders that refer to each other from loading forever. If 10 adds to 20 and 20 adds
        // to 10, loading 10 puts 10 on the path, then loads 20, which finds 10 there and stays
        // without an original. The same test covers an order that names itself.
        aCaminho.insert(id.NumeroPedido);
        if (!aCaminho.contains(acrescido)) original = Obter(true, acrescido, aCaminho);
        // The number comes off again once its original is loaded, so the set holds only the orders
        // still in progress.
        aCaminho.remove(id.NumeroPedido);
        pedido = TPedidoDeVendaFactory::Create(std::move(original));
    }

    // The write-once setters accept these values because the object is new and each one is called
    // once.
    pedido->SetIdPedido(id);
    pedido->SetDataPedido(campo("PED_DAT").AsDateTime());
    // The factory has already given an add-on the type TarvondoAcrescimo, which SetTipoPedido
    // allows to be replaced by the stored one.
    pedido->SetTipoPedido(TLabelledEnum<TTipoPedido>::FromOrdinal(campo("PED_TIP").AsInteger()));
    pedido->SetCodigoVendedor(campo("PED_VEN").AsInteger());
    std::unique_ptr<TCliente> cliente =
        TClienteDAOFirebird::New(Engine())->ObterPorCodigo(campo("PED_CLI").AsInteger());
    // Checked here so that the message says the customer is not in the database; SetCliente would
    // only complain about a null object.
    if (!cliente) throw Exception(QStringLiteral("Cliente não encontrado no banco de dados."));
    pedido->SetCliente(std::move(cliente));
    pedido->SetPercentualDesconto(campo("PED_PDC").AsFloat());
    pedido->SetCondicaoPagamento(campo("COND_PAGTO").AsString());
    pedido->SetFormaDeEntrega(campo("PED_PER").AsString());
    pedido->SetStatus(campo("PED_STATUS").AsString());
    pedido->SetDataAtualizacaoStatus(campo("DATA_ATUALIZACAO_STATUS").AsString());
    pedido->SetMensagemStatus(campo("MSG_STATUS").AsString());
    const int formaPagamento = campo("PED_P01").AsInteger();
    // A code below 1 means no payment form was chosen, and the order keeps none. A positive code
    // must lead to an existing form.
    if (formaPagamento > 0) {
        std::unique_ptr<TFormaPagamento> forma = TFormaPagamentoDAOFirebird::New(Engine())->ObterPorCodigo(formaPagamento);
        if (!forma) throw Exception(QStringLiteral("Forma de pagamento não encontrado no banco de dados."));
        pedido->SetFormaPagamento(std::move(forma));
    }
    pedido->SetCodigoTransportadora(campo("PED_P04").AsInteger());
    pedido->SetObservacao1(campo("PED_OBS1").AsString());
    pedido->SetObservacao2(campo("PED_OBS2").AsString());
    pedido->SetObservacao3(campo("PED_OBS3").AsString());
    // Once this and MvsControle are both positive the order counts as processed. Discount and
    // delivery form are therefore set further up, as their setters would refuse them afterwards.
    pedido->SetDataEnvio(campo("PED_DATENV").AsDateTime());
    pedido->SetDataFinalizacao(campo("PED_DATFIN").AsDateTime());
    pedido->SetMvsControle(campo("MVSCONTROLE").AsInteger());
    pedido->SetProtocoloEnvio(campo("PROTOCOLOENVIO").AsInteger());
    pedido->SetVersao(campo("PED_VERSAO").AsString());
    // SetTotaisPedidoProcessado raises an exception for an order not yet sent and accepted, so the
    // test must come first. For such an order the totals stay uninformed and
    // TotalProdutosProcessado keeps raising.
    if (pedido->DataEnvio() > 0 && pedido->MvsControle() > 0)
        pedido->SetTotaisPedidoProcessado(campo("TOTALPRODUTOS").AsCurrency(), campo("TOTALICMSST").AsCurrency(),
                                          campo("TOTALFRETE").AsCurrency(), campo("TOTALOPERACAO").AsCurrency());

    auto item = [&](const char *nome) -> TField & { return aItens.FieldByName(QString::fromLatin1(nome)); };
    // One product DAO serves the whole loop, with one lookup per line.
    TProdutoDAOFirebird produtos(*FSessao);
    aItens.First();
    while (!aItens.Eof()) {
        // The product is looked up by the pair of code and factory code, though updates and
        // deletes of a line match on the code alone.
        const TIdProduto idProduto{item("PROCODIGO").AsInteger(), item("PED_FAB").AsString()};
        std::unique_ptr<TProduto> produto = produtos.ObterPorId(idProduto);
        if (!produto)
            throw Exception(QStringLiteral("Produto %1 não encontrado no banco de dados.").arg(idProduto.CodigoFabrica));
        auto linha = std::make_unique<TItemPedido>();
        linha->SetControle(item("CONTROLE").AsInteger());
        linha->SetIdProduto(idProduto);
        linha->SetProduto(std::move(produto));
        linha->SetQuantidade(item("PED_QTD").AsFloat());
        linha->SetQuantidadeAtendida(item("QTDE_ATENDIDA").AsFloat());
        linha->SetPrecoTabela(item("PED_PVN").AsFloat());
        linha->SetPrecoUnitario(item("PED_PDI").AsFloat());
        // These three columns are written by Flag as "S" or "N".
        linha->SetAceitaSimilar(item("PED_ACS").AsString() == QLatin1String("S"));
        linha->SetPrecoPromocional(item("PRECOPROMOCIONAL").AsString() == QLatin1String("S"));
        linha->SetPrecoCustomizado(item("PRECOCUSTOMIZADO").AsString() == QLatin1String("S"));
        // Inserir fills this column with the order's NumeroPedido, and it comes back here as text.
        linha->SetNumeroPedidoExterno(item("PED_NUM").AsString());
        linha->SetDataPedido(item("PED_DAT").AsDateTime());
        linha->SetQuantidadeReservaInterna(item("QTDE_RESERVA_INTERNA").AsFloat());
        linha->SetQuantidadeReservaExterna(item("QTDE_RESERVA_EXTERNA").AsFloat());
        linha->SetStatusAdicionado(item("STATUS_ADICIONADO").AsString());
        // Lines are appended as read, without looking for a product already in the list.
        pedido->Itens().push_back(std::move(linha));
        // Without this step Eof is never reached and the loop does not end.
        aItens.Next();
    }
    return pedido;
}

// Saves in three stages within one NaTransacao call: the header, the backend's totals if there are
// any, then the lines. It finds the header by CONTROLE, and the nested load and line statements
// run inside the same lambda.
bool TPedidoDeVendaRepositoryFirebird::Atualizar(TPedidoDeVenda &aPedido)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("UPDATE PED SET"))
            .Add(QStringLiteral("PED_ACRES = :ped_acres,"))
            .Add(QStringLiteral("PED_DAT = :ped_dat,"))
            .Add(QStringLiteral("PED_TIP = :ped_tip,"))
            .Add(QStringLiteral("PED_VEN = :ped_ven,"))
            .Add(QStringLiteral("PED_CLI = :ped_cli,"))
            .Add(QStringLiteral("PED_CLIN = :ped_clin,"))
            .Add(QStringLiteral("PED_PDC = :ped_pdc,"))
            .Add(QStringLiteral("PED_PER = :ped_per,"))
            .Add(QStringLiteral("PED_STATUS = :ped_status,"))
            .Add(QStringLiteral("DATA_ATUALIZACAO_STATUS = :dataAtualizacaoStatus,"))
            .Add(QStringLiteral("MSG_STATUS = :msg_status,"))
            .Add(QStringLiteral("PED_P01 = :ped_p01,"))
            .Add(QStringLiteral("PED_P04 = :ped_p04,"))
            .Add(QStringLiteral("PED_OBS1 = :ped_obs1,"))
            .Add(QStringLiteral("PED_OBS2 = :ped_obs2,"))
            .Add(QStringLiteral("PED_OBS3 = :ped_obs3,"))
            .Add(QStringLiteral("COND_PAGTO = :cond_pagto,"))
            .Add(QStringLiteral("PED_DATENV = :ped_datenv,"))
            .Add(QStringLiteral("PED_DATFIN = :ped_datfin,"))
            .Add(QStringLiteral("MVSCONTROLE = :mvscontrole,"))
            .Add(QStringLiteral("PROTOCOLOENVIO = :protocoloenvio,"))
            .Add(QStringLiteral("PED_VERSAO = :ped_versao"))
            .Add(QStringLiteral("WHERE CONTROLE = :controle"));
        if (aPedido.EhPedidoAcrescimo()) {
            // The cast is unchecked and relies on EhPedidoAcrescimo being true only for
            // TPedidoDeVendaAcrescimo and classes derived from it.
            const TPedidoDeVenda *original = static_cast<TPedidoDeVendaAcrescimo &>(aPedido).PedidoAcrescido();
            // Without its original the add-on order would lose the link to the order it adds to.
            if (!original) throw Exception(QStringLiteral("Pedido original não informado."));
            // Must be the order number, because CarregarPedido looks the original up by PED_NUM.
            P(*q, "ped_acres").SetAsInteger(original->IdPedido().NumeroPedido);
        } else {
            // The statement always names PED_ACRES, so a plain order has to supply a null.
            P(*q, "ped_acres").Clear();
        }
        P(*q, "ped_dat").SetAsDate(aPedido.DataPedido());
        P(*q, "ped_tip").SetAsInteger(aPedido.TipoPedido().Ordinal());
        P(*q, "ped_ven").SetAsInteger(aPedido.CodigoVendedor());
        P(*q, "ped_cli").SetAsInteger(aPedido.Cliente() ? aPedido.Cliente()->IdCliente().Codigo : 0);
        P(*q, "ped_clin").SetAsString(aPedido.Cliente() ? aPedido.Cliente()->NomeRazao() : QString());
        P(*q, "ped_pdc").SetAsFloat(aPedido.PercentualDesconto());
        P(*q, "ped_per").SetAsString(aPedido.FormaDeEntrega());
        P(*q, "ped_status").SetAsString(aPedido.Status());
        P(*q, "dataAtualizacaoStatus").SetAsString(aPedido.DataAtualizacaoStatus());
        P(*q, "msg_status").SetAsString(aPedido.MensagemStatus());
        // No payment form is stored as null, which loading treats as none.
        if (aPedido.FormaPagamento())
            P(*q, "ped_p01").SetAsInteger(aPedido.FormaPagamento()->Id().Codigo);
        else
            P(*q, "ped_p01").Clear();
        P(*q, "ped_p04").SetAsInteger(aPedido.CodigoTransportadora());
        // Cut only on the way to the database; the order in memory keeps the full text.
        P(*q, "ped_obs1").SetAsString(aPedido.Observacao1().left(TamanhoTextoPed));
        P(*q, "ped_obs2").SetAsString(aPedido.Observacao2().left(TamanhoTextoPed));
        P(*q, "ped_obs3").SetAsString(aPedido.Observacao3().left(TamanhoTextoPed));
        P(*q, "cond_pagto").SetAsString(aPedido.CondicaoPagamento());
        // The send and finishing dates may still be 0 at this point, so they go through
        // DataHoraOuNulo, unlike the order date above.
        DataHoraOuNulo(P(*q, "ped_datenv"), aPedido.DataEnvio());
        DataHoraOuNulo(P(*q, "ped_datfin"), aPedido.DataFinalizacao());
        P(*q, "mvscontrole").SetAsInteger(aPedido.MvsControle());
        P(*q, "protocoloenvio").SetAsInteger(aPedido.ProtocoloEnvio());
        P(*q, "ped_versao").SetAsString(aPedido.Versao().left(TamanhoTextoPed));
        P(*q, "controle").SetAsInteger(aPedido.IdPedido().Controle);
        q->Exec(false);

        // The totals the backend answered for a processed order must survive a reload.
        if (aPedido.TotaisInformados()) {
            // Reset starts a new statement on the same query object, so the key has to be bound
            // again.
            q->Reset()
                .Add(QStringLiteral("UPDATE PED SET"))
                .Add(QStringLiteral("TOTALPRODUTOS = :totalprodutos,"))
                .Add(QStringLiteral("TOTALICMSST = :totalicmsst,"))
                .Add(QStringLiteral("TOTALFRETE = :totalfrete,"))
                .Add(QStringLiteral("TOTALOPERACAO = :totaloperacao"))
                .Add(QStringLiteral("WHERE CONTROLE = :controle"));
            P(*q, "totalprodutos").SetAsCurrency(aPedido.TotalProdutosProcessado());
            P(*q, "totalicmsst").SetAsCurrency(aPedido.TotalICMSSTProcessado());
            P(*q, "totalfrete").SetAsCurrency(aPedido.TotalFreteProcessado());
            P(*q, "totaloperacao").SetAsCurrency(aPedido.TotalOperacaoProcessado());
            P(*q, "controle").SetAsInteger(aPedido.IdPedido().Controle);
            q->Exec(false);
        }

        // An order without lines skips the reload, and the call then returns true even if the
        // header UPDATE matched no row.
        if (!aPedido.Itens().empty()) {
            // The stored order decides the fate of each line. With products 5 and 7 stored and 5
            // and 9 in memory, 5 is updated, 9 is inserted and 7 stays; removing 7 takes the line
            // version of Excluir. This copy is read once, before the loop, so the list should hold
            // one line per product.
            std::unique_ptr<TPedidoDeVenda> gravado = ObterPorId(aPedido.IdPedido());
            if (!gravado) throw Exception(QStringLiteral("Pedido não encontrado no banco de dados."));
            for (const std::unique_ptr<TItemPedido> &linha : aPedido.Itens()) {
                // The parameter lists select the line versions of Atualizar and Inserir. Their
                // result is not examined, as both return true whenever they return at all.
                if (gravado->ProdutoJaAdicionadoNoPedido(linha->IdProduto().Codigo))
                    Atualizar(aPedido.IdPedido(), *linha);
                else
                    Inserir(aPedido.IdPedido(), *linha);
            }
        }
        return true;
    });
}

// Only Controle is used. Add-on orders that name the deleted order in PED_ACRES are not touched.
bool TPedidoDeVendaRepositoryFirebird::Excluir(const TIdPedido &aId)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        // Lines go first, so that no PEDI row is left pointing at a header that is gone.
        q->Reset().Add(QStringLiteral("DELETE FROM PEDI")).Add(QStringLiteral("WHERE PEDI.PEDCONTROLE = :pedcontrole;"));
        P(*q, "pedcontrole").SetAsInteger(aId.Controle);
        q->Exec(false);
        q->Reset().Add(QStringLiteral("DELETE FROM PED")).Add(QStringLiteral("WHERE PED.CONTROLE = :pedcontrole;"));
        P(*q, "pedcontrole").SetAsInteger(aId.Controle);
        q->Exec(false);
        // The number of deleted rows is not looked at, so repeating the call also returns true.
        return true;
    });
}

// Adds one line to a stored order. Both parts of aIdPedido are written, so the number must be
// filled in as well as the key. The attended quantity is not part of the insert; it reaches the
// table only through an update of the line.
bool TPedidoDeVendaRepositoryFirebird::Inserir(const TIdPedido &aIdPedido, TItemPedido &aItem)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("INSERT INTO PEDI("))
            .Add(QStringLiteral("PEDCONTROLE,PED_NUM,PED_DAT,PROCODIGO,PED_FAB,"))
            .Add(QStringLiteral("PED_QTD,PED_PVN,PED_PDI,PRECOPROMOCIONAL,PRECOCUSTOMIZADO,PED_ACS,"))
            .Add(QStringLiteral("QTDE_RESERVA_INTERNA,QTDE_RESERVA_EXTERNA, STATUS_ADICIONADO)"))
            .Add(QStringLiteral("VALUES("))
            .Add(QStringLiteral(":pedcontrole,:ped_num,:ped_dat,:procodigo,:ped_fab,"))
            .Add(QStringLiteral(":ped_qtd,:ped_pvn,:ped_pdi,:precopromocional,:precocustomizado,:ped_acs,"))
            .Add(QStringLiteral(":qtde_reserva_interna,:qtde_reserva_externa, :status_adicionado)"))
            .Add(QStringLiteral("RETURNING CONTROLE;"));
        P(*q, "pedcontrole").SetAsInteger(aIdPedido.Controle);
        P(*q, "ped_num").SetAsInteger(aIdPedido.NumeroPedido);
        // A new line stores its own date, whereas an update stamps the current day.
        P(*q, "ped_dat").SetAsDate(aItem.DataPedido());
        P(*q, "procodigo").SetAsInteger(aItem.IdProduto().Codigo);
        P(*q, "ped_fab").SetAsString(aItem.IdProduto().CodigoFabrica);
        P(*q, "ped_qtd").SetAsFloat(aItem.Quantidade());
        P(*q, "ped_pvn").SetAsFloat(aItem.PrecoTabela());
        P(*q, "ped_pdi").SetAsFloat(aItem.PrecoUnitario());
        P(*q, "precopromocional").SetAsString(Flag(aItem.PrecoPromocional()));
        P(*q, "precocustomizado").SetAsString(Flag(aItem.PrecoCustomizado()));
        P(*q, "ped_acs").SetAsString(Flag(aItem.AceitaSimilar()));
        P(*q, "qtde_reserva_interna").SetAsFloat(aItem.QuantidadeReservaInterna());
        P(*q, "qtde_reserva_externa").SetAsFloat(aItem.QuantidadeReservaExterna());
        P(*q, "status_adicionado").SetAsString(aItem.StatusAdicionado());
        q->Exec(true);
        // The line object receives its key here, so aItem changes although the order's list does
        // not.
        aItem.SetControle(q->DataSet().FieldByName(QStringLiteral("CONTROLE")).AsInteger());
        return true;
    });
}

// Finds the row by order key and product code, not by the line's own Controle, so a line built in
// memory without a key can still be saved. PED_NUM and PED_FAB keep the values from the insert.
bool TPedidoDeVendaRepositoryFirebird::Atualizar(const TIdPedido &aIdPedido, TItemPedido &aItem)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("UPDATE PEDI SET"))
            .Add(QStringLiteral("PED_DAT = :ped_dat,"))
            .Add(QStringLiteral("PED_QTD = :ped_qtd,"))
            .Add(QStringLiteral("PED_PVN = :ped_pvn,"))
            .Add(QStringLiteral("PED_PDI = :ped_pdi,"))
            .Add(QStringLiteral("PED_ACS = :ped_acs,"))
            .Add(QStringLiteral("PRECOPROMOCIONAL = :precopromocional,"))
            .Add(QStringLiteral("PRECOCUSTOMIZADO = :precocustomizado,"))
            .Add(QStringLiteral("QTDE_ATENDIDA = :qtde_atendida,"))
            .Add(QStringLiteral("STATUS_ADICIONADO = :status_adicionado,"))
            .Add(QStringLiteral("QTDE_RESERVA_EXTERNA = :qtde_reserva_externa,"))
            .Add(QStringLiteral("QTDE_RESERVA_INTERNA = :qtde_reserva_interna"))
            .Add(QStringLiteral("WHERE PEDCONTROLE = :pedcontrole"))
            .Add(QStringLiteral("AND PROCODIGO = :procodigo"));
        // The stored date becomes the day of this update. DataPedido in aItem is not changed, so
        // memory and table can differ until the order is loaded again.
        P(*q, "ped_dat").SetAsDate(Rtl::Date());
        P(*q, "ped_qtd").SetAsFloat(aItem.Quantidade());
        P(*q, "ped_pvn").SetAsFloat(aItem.PrecoTabela());
        P(*q, "ped_pdi").SetAsFloat(aItem.PrecoUnitario());
        P(*q, "ped_acs").SetAsString(Flag(aItem.AceitaSimilar()));
        P(*q, "precopromocional").SetAsString(Flag(aItem.PrecoPromocional()));
        P(*q, "precocustomizado").SetAsString(Flag(aItem.PrecoCustomizado()));
        P(*q, "qtde_atendida").SetAsFloat(aItem.QuantidadeAtendida());
        P(*q, "status_adicionado").SetAsString(aItem.StatusAdicionado());
        P(*q, "qtde_reserva_externa").SetAsFloat(aItem.QuantidadeReservaExterna());
        P(*q, "qtde_reserva_interna").SetAsFloat(aItem.QuantidadeReservaInterna());
        P(*q, "pedcontrole").SetAsInteger(aIdPedido.Controle);
        P(*q, "procodigo").SetAsInteger(aItem.IdProduto().Codigo);
        q->Exec(false);
        return true;
    });
}

// Takes a product out of a stored order. CodigoFabrica is ignored, and the order object in memory
// keeps its line until the caller erases it.
bool TPedidoDeVendaRepositoryFirebird::Excluir(const TIdPedido &aIdPedido, const TIdProduto &aIdProduto)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("DELETE FROM PEDI"))
            .Add(QStringLiteral("WHERE PEDI.PEDCONTROLE = :pedControle"))
            .Add(QStringLiteral("AND PEDI.PROCODIGO = :proCodigo"));
        P(*q, "pedControle").SetAsInteger(aIdPedido.Controle);
        P(*q, "proCodigo").SetAsInteger(aIdProduto.Codigo);
        q->Exec(false);
        // Unlike the version for whole orders, this tells the caller whether anything was there:
        // false means the order had no line with that product code.
        return q->RowsAffected() > 0;
    });
}
