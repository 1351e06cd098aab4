/*
 * Exercises order objects in memory, with no database: which writes are refused, who owns the
 * customer, payment form, product and original order, how lines are found, when processed totals
 * can be stored or read, and which original orders an add-on accepts. The table tests build fresh
 * objects for each case, bring them to a starting state and then try one operation. Recusa turns a
 * raised Exception into its text, so refusal and acceptance are checked by one comparison. An
 * order counts as processed once it has both a sending date and an MvsControle; several guards
 * depend on that pair.
 */
#include "Tarvondo.Exceptions.h"
#include "Tarvondo.Pedido.Factory.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "LinhaTest.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// An empty literal becomes an empty QString, which compares equal to the null QString that Recusa
// returns when nothing was raised; a case message of "" therefore means "accepted".
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Sets the code alone, because the code decides whether another customer object may take the place
// of the one held: 10 after 10 is accepted, 11 after 10 is refused.
std::unique_ptr<TCliente> ClienteCodigo(int codigo)
{
    auto c = std::make_unique<TCliente>();
    c->SetIdCliente({codigo});
    return c;
}

// The message of the Exception that f raises; empty when it raises none.
QString Recusa(const std::function<void()> &f)
{
    // Only Exception and classes derived from it become text. Any other exception leaves this
    // function and fails the test instead of passing for a refusal.
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// Brings an order into the processed state, which takes both values. The sentOnly cases set the
// date alone and find the discount and the sending date still open.
void Processar(TPedidoDeVenda &p)
{
    p.SetDataEnvio(46000.25);
    p.SetMvsControle(9001);
}

}  // namespace

// Each row runs prepare, read, write and read again on its own order, and checks both the message
// and whether the value moved.
TEST(PedidoDeVenda, GuardedFieldsRefuseWithTheirMessageAndKeepTheirValue)
{
    struct Case {
        const char *what;
        std::function<void(TPedidoDeVenda &)> prepare;
        std::function<void(TPedidoDeVenda &)> write;
        // Returns text whatever the field's type is, so that dates, codes, labels and notes can
        // share the same before-and-after comparison.
        std::function<QString(const TPedidoDeVenda &)> read;
        const char *message;  // empty: accepted
        // False only for "representative 0 twice": 0 over 0 is accepted, since 0 counts as not
        // set, but the value read stays the same and the inequality check would fail.
        bool changes = true;  // an accepted write shows in the value
    };
    using P = TPedidoDeVenda;
    const auto nothing = [](P &) {};
    const auto processed = [](P &p) { Processar(p); };
    const auto sentOnly = [](P &p) { p.SetDataEnvio(46000.25); };
    // Seventeen significant digits tell any two different doubles apart. With the default of six,
    // 46000.25 would lose its last digit and a small change could go unnoticed.
    const auto num = [](double v) { return QString::number(v, 'g', 17); };
    // Two kinds of guard are listed. Order date, representative, carrier, finishing date and
    // MvsControle refuse a second write even on an unprocessed order, the order date even when the
    // same date is given. Discount, delivery form and sending date stay open until the order is
    // processed. The type may change while it is unknown or the add-on type, and is fixed once it
    // is another known type.
    const Case cases[] = {
        {"order date, first write", nothing, [](P &p) { p.SetDataPedido(46000); },
         [&](const P &p) { return num(p.DataPedido()); }, ""},
        {"order date, second write of the same date", [](P &p) { p.SetDataPedido(46000); },
         [](P &p) { p.SetDataPedido(46000); }, [&](const P &p) { return num(p.DataPedido()); },
         "Alteração da data do pedido não permitida."},
        {"representative 0 twice", [](P &p) { p.SetCodigoVendedor(0); }, [](P &p) { p.SetCodigoVendedor(0); },
         [&](const P &p) { return num(p.CodigoVendedor()); }, "", false},
        {"representative once set", [](P &p) { p.SetCodigoVendedor(12); }, [](P &p) { p.SetCodigoVendedor(13); },
         [&](const P &p) { return num(p.CodigoVendedor()); }, "Alteração do código do vendedor não permitida."},
        {"carrier once set", [](P &p) { p.SetCodigoTransportadora(4); }, [](P &p) { p.SetCodigoTransportadora(5); },
         [&](const P &p) { return num(p.CodigoTransportadora()); },
         "Alteração do código da transportadora não permitida."},
        {"finishing date once set", [](P &p) { p.SetDataFinalizacao(46001.5); },
         [](P &p) { p.SetDataFinalizacao(46002); }, [&](const P &p) { return num(p.DataFinalizacao()); },
         "Alteração da data de finalização do pedido não permitida."},
        {"MvsControle once set", [](P &p) { p.SetMvsControle(7); }, [](P &p) { p.SetMvsControle(8); },
         [&](const P &p) { return num(p.MvsControle()); }, "Alteração do campo MvsControle não permitida."},
        {"type from unknown", nothing, [](P &p) { p.SetTipoPedido(TTipoPedido::Tarvondo); },
         [](const P &p) { return p.TipoPedido().Label(); }, ""},
        {"type once known", [](P &p) { p.SetTipoPedido(TTipoPedido::Tarvondo); },
         [](P &p) { p.SetTipoPedido(TTipoPedido::Varejo); }, [](const P &p) { return p.TipoPedido().Label(); },
         "Alteração do tipo do pedido não permitida."},
        {"type from add-on", [](P &p) { p.SetTipoPedido(TTipoPedido::TarvondoAcrescimo); },
         [](P &p) { p.SetTipoPedido(TTipoPedido::Varejo); }, [](const P &p) { return p.TipoPedido().Label(); }, ""},
        {"discount after processing", processed, [](P &p) { p.SetPercentualDesconto(5); },
         [&](const P &p) { return num(p.PercentualDesconto()); }, "Alteração do percentual de desconto não permitida."},
        {"discount when sent but not processed", sentOnly, [](P &p) { p.SetPercentualDesconto(5); },
         [&](const P &p) { return num(p.PercentualDesconto()); }, ""},
        {"delivery form after processing", processed, [](P &p) { p.SetFormaDeEntrega(QStringLiteral("Transportadora")); },
         [](const P &p) { return p.FormaDeEntrega(); }, "Alteração da forma de entrega não permitida."},
        {"sending date when sent but not processed", sentOnly, [](P &p) { p.SetDataEnvio(46003); },
         [&](const P &p) { return num(p.DataEnvio()); }, ""},
        {"sending date after processing", processed, [](P &p) { p.SetDataEnvio(46003); },
         [&](const P &p) { return num(p.DataEnvio()); }, "Alteração da data de envio do pedido não permitida."},
        {"protocol set, not processed", [](P &p) { p.SetProtocoloEnvio(55); }, [](P &p) { p.SetProtocoloEnvio(56); },
         [&](const P &p) { return num(p.ProtocoloEnvio()); }, ""},
        {"protocol first set after processing", processed, [](P &p) { p.SetProtocoloEnvio(56); },
         [&](const P &p) { return num(p.ProtocoloEnvio()); }, ""},
        {"protocol set and processed",
         [](P &p) {
             // The refusal needs both conditions. Protocol 55 on an unprocessed order may still
             // become 56, and a processed order without a protocol accepts its first one.
             p.SetProtocoloEnvio(55);
             Processar(p);
         },
         [](P &p) { p.SetProtocoloEnvio(56); }, [&](const P &p) { return num(p.ProtocoloEnvio()); },
         "Alteração do campo ProtocoloEnvio não permitida."},
        {"no customer", nothing, [](P &p) { p.SetCliente(nullptr); },
         [](const P &p) { return QString::number(p.Cliente() != nullptr); }, "TCliente não pode ser nulo."},
        {"another customer", [](P &p) { p.SetCliente(ClienteCodigo(10)); }, [](P &p) { p.SetCliente(ClienteCodigo(11)); },
         [&](const P &p) { return num(p.Cliente()->IdCliente().Codigo); }, "Cliente do pedido não pode ser alterado."},
        {"status, notes, condition, version and key stay free after processing", processed,
         [](P &p) {
             // One write covers the fields that processing does not lock; if a single setter
             // raised, the rest would be skipped and Recusa would return its message instead of an
             // empty text.
             p.SetStatus(QStringLiteral("Faturado"));
             p.SetObservacao1(QStringLiteral("o1"));
             p.SetObservacao3(QStringLiteral("o3"));
             p.SetCondicaoPagamento(QStringLiteral("30 DIAS"));
             p.SetVersao(QStringLiteral("2.0"));
             p.SetIdPedido({3, 4});
             // Null is a valid payment form, unlike a null customer. It is not part of the text
             // read below, so only its acceptance is checked.
             p.SetFormaPagamento(nullptr);
         },
         [](const P &p) {
             // The joined text differs from the earlier one as soon as one of these fields
             // changes, which is what the check for an accepted write asks for.
             return p.Status() + p.Observacao1() + p.Observacao3() + p.CondicaoPagamento() + p.Versao()
                    + QString::number(p.IdPedido().Controle) + QString::number(p.IdPedido().NumeroPedido);
         },
         ""},
    };
    // The order is created inside the body, so a field locked by one row cannot influence the
    // next.
    for (const Case &c : cases) TestLinha::Rodar(c.what, [&] {
        TPedidoDeVenda pedido;
        c.prepare(pedido);
        // Must be read between prepare and write: it is the value that a refused write has to
        // leave in place.
        const QString before = c.read(pedido);
        EXPECT_EQ(Recusa([&] { c.write(pedido); }), S(c.message));
        // Tests the first character: a terminating zero means the empty message, that is, a write
        // that must be accepted.
        if (*c.message) {
            EXPECT_EQ(c.read(pedido), before) << "a refused write changes nothing";
        } else if (c.changes) {
            EXPECT_NE(c.read(pedido), before);
        }
    });
}

// Covers who deletes what when an owned object is set again, replaced, refused or cleared.
TEST(PedidoDeVenda, CustomerAndPaymentFormBelongToTheOrder)
{
    TPedidoDeVenda pedido;
    pedido.SetCliente(ClienteCodigo(10));
    TCliente *held = pedido.Cliente();

    // The very object held stays; an object of the same code takes its place.
    pedido.SetCliente(std::unique_ptr<TCliente>(held));
    // For a moment two unique_ptr hold the same customer. The setter has to recognise its own
    // object and let go of one of them without deleting it, or the order would be left with a
    // dangling pointer.
    EXPECT_EQ(pedido.Cliente(), held);
    auto same = ClienteCodigo(10);
    same->SetNomeRazao(QStringLiteral("AUTO PECAS"));
    pedido.SetCliente(std::move(same));
    // The name exists only on the second object, so finding it proves that the new object was
    // taken over and not merely accepted.
    EXPECT_EQ(pedido.Cliente()->NomeRazao(), QStringLiteral("AUTO PECAS"));

    // A refused customer stays with the caller.
    auto other = ClienteCodigo(11);
    // std::move only offers the pointer. The setter must check the code before taking it over; a
    // parameter taken by value would already have emptied the caller's variable when the exception
    // leaves.
    EXPECT_THROW(pedido.SetCliente(std::move(other)), Exception);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->IdCliente().Codigo, 11);

    // The payment form has no identity rule: the same object may be set again, and null removes
    // it.
    pedido.SetFormaPagamento(std::make_unique<TFormaPagamento>());
    TFormaPagamento *forma = pedido.FormaPagamento();
    pedido.SetFormaPagamento(std::unique_ptr<TFormaPagamento>(forma));
    EXPECT_EQ(pedido.FormaPagamento(), forma);
    pedido.SetFormaPagamento(nullptr);
    EXPECT_EQ(pedido.FormaPagamento(), nullptr);

    // A line treats its product the way the order treats its customer when the object already held
    // is passed in again.
    auto item = std::make_unique<TItemPedido>();
    item->SetProduto(std::make_unique<TProduto>());
    TProduto *produto = item->Produto();
    item->SetProduto(std::unique_ptr<TProduto>(produto));
    EXPECT_EQ(item->Produto(), produto);
    // The order now owns the line, and the line its product, so both are freed with the order at
    // the end of the test. That needs the product to have exactly one owner left.
    pedido.Itens().push_back(std::move(item));
}

TEST(PedidoDeVenda, LookupsAndCashCondition)
{
    TPedidoDeVenda pedido;
    // Searching an order without lines gives null, not an exception.
    EXPECT_EQ(pedido.ProcurarItemPorCodigoProduto(5), nullptr);
    for (int codigo : {5, 7, 5}) {
        auto item = std::make_unique<TItemPedido>();
        item->SetIdProduto({codigo, QString()});
        // The size is read before the line is added, so the quantities are 1, 2 and 3 and identify
        // the lines: product 5 has quantities 1 and 3.
        item->SetQuantidade(pedido.Itens().size() + 1);
        pedido.Itens().push_back(std::move(item));
    }
    ASSERT_NE(pedido.ProcurarItemPorCodigoProduto(5), nullptr);
    // With a product present twice the first line wins: quantity 1, not 3.
    EXPECT_EQ(pedido.ProcurarItemPorCodigoProduto(5)->Quantidade(), 1);
    EXPECT_TRUE(pedido.ProdutoJaAdicionadoNoPedido(7));
    EXPECT_FALSE(pedido.ProdutoJaAdicionadoNoPedido(8));

    // Only the exact text counts: a small à, a plain A or a trailing space each make the answer
    // false. The pairs deduce const char *, which lets texts of different lengths share one list.
    for (const auto &[condicao, avista] : {std::pair{"À vista", true}, std::pair{"à vista", false},
                                           std::pair{"A vista", false}, std::pair{"À vista ", false}}) {
        pedido.SetCondicaoPagamento(S(condicao));
        EXPECT_EQ(pedido.CondicaoPagamentoAvista(), avista) << condicao;
    }
}

TEST(PedidoDeVenda, ProcessedTotalsNeedASentAndProcessedOrder)
{
    TPedidoDeVenda pedido;
    // Raw values count ten-thousandths, so 1234500 is 123.45. The four amounts differ, which would
    // expose swapped parameters, and they need not add up: 123.45 + 12 + 30 is 165.45, while d is
    // 159.45.
    const Currency a = Currency::FromRaw(1234500), b = Currency::FromInt(12), c = Currency::FromInt(30),
                   d = Currency::FromRaw(1594500);
    EXPECT_EQ(Recusa([&] { pedido.SetTotaisPedidoProcessado(a, b, c, d); }),
              S("Pedido não possui data de envio informada ou número do pedido processado."));
    pedido.SetDataEnvio(46000);
    EXPECT_EQ(Recusa([&] { pedido.SetTotaisPedidoProcessado(a, b, c, d); }),
              S("Pedido não possui data de envio informada ou número do pedido processado."));
    // Before totals are given, freight reads as zero while the product total raises an exception.
    EXPECT_EQ(pedido.TotalFreteProcessado(), Currency());
    EXPECT_EQ(Recusa([&] { (void)pedido.TotalProdutosProcessado(); }),
              S("Totais do pedido processado não foi informado."));

    // Being processed is not enough to read the product total; the totals must also have been set.
    pedido.SetMvsControle(77);
    EXPECT_EQ(Recusa([&] { (void)pedido.TotalProdutosProcessado(); }),
              S("Totais do pedido processado não foi informado."));
    pedido.SetTotaisPedidoProcessado(a, b, c, d);
    EXPECT_TRUE(pedido.TotaisInformados());
    EXPECT_EQ(pedido.TotalProdutosProcessado(), a);
    EXPECT_EQ(pedido.TotalICMSSTProcessado(), b);
    EXPECT_EQ(pedido.TotalFreteProcessado(), c);
    EXPECT_EQ(pedido.TotalOperacaoProcessado(), d);
    // The totals are not write-once: a second call replaces them.
    pedido.SetTotaisPedidoProcessado(d, c, b, a);
    EXPECT_EQ(pedido.TotalProdutosProcessado(), d);
}

namespace {

// Builds a plain order to serve as an original. A cliente of 0 leaves it without a customer, as
// null would be refused, and a dataEnvio of 0 means not sent. Number and key differ by 1000 so
// they cannot be confused.
std::unique_ptr<TPedidoDeVenda> Original(int controle, int cliente, double dataEnvio, const char *status)
{
    auto p = TPedidoDeVendaFactory::Create();
    p->SetIdPedido({controle, controle + 1000});
    if (cliente)
        p->SetCliente(ClienteCodigo(cliente));
    p->SetDataEnvio(dataEnvio);
    p->SetStatus(S(status));
    return p;
}

}  // namespace

TEST(PedidoDeVendaAcrescimo, OriginalIsCheckedInOrderAndRefusalsAreTheirOwnClass)
{
    struct Case {
        const char *what;
        std::function<std::unique_ptr<TPedidoDeVenda>()> original;
        int clienteAcrescimo;
        const char *message;  // empty: the add-on may be made
    };
    // Rows with several reasons for refusal fix the order of the checks: sending comes before
    // customer, and customer before status. A customer missing on either side counts as a
    // different one. A status of white space only is blank, yet the named statuses are compared
    // without trimming or ignoring case.
    const Case cases[] = {
        {"no original", [] { return nullptr; }, 10, "Pedido original não informado."},
        {"not sent, no status, other customer", [] { return Original(1, 11, 0, ""); }, 10,
         "Pedido original ainda não foi enviado."},
        {"another customer", [] { return Original(1, 11, 46000, ""); }, 10,
         "O pedido original informado não pertence ao mesmo cliente do pedido atual."},
        {"original without a customer", [] { return Original(1, 0, 46000, "Liberado"); }, 10,
         "O pedido original informado não pertence ao mesmo cliente do pedido atual."},
        {"add-on without a customer", [] { return Original(1, 10, 46000, "Liberado"); }, 0,
         "O pedido original informado não pertence ao mesmo cliente do pedido atual."},
        {"blank status", [] { return Original(1, 10, 46000, " \t\r\n"); }, 10,
         "O pedido original informado ainda não foi processado. Tente atualizar o status do pedido"},
        {"packed", [] { return Original(1, 10, 46000, "Conferido"); }, 10,
         "O pedido original informado já foi embalado para despacho, portanto não poderá acrescentar novos itens."},
        {"dispatched", [] { return Original(1, 10, 46000, "Efetivado"); }, 10,
         "O pedido original informado já foi efetivado para despacho, portanto não poderá acrescentar novos itens."},
        {"invoiced", [] { return Original(1, 10, 46000, "Faturado"); }, 10,
         "O pedido original informado já foi faturado, portanto não poderá acrescentar novos itens."},
        {"cancelled", [] { return Original(1, 10, 46000, "Cancelado"); }, 10,
         "O pedido original informado foi cancelado, portanto não poderá acrescentar novos itens."},
        {"status compared exactly: small letters", [] { return Original(1, 10, 46000, "conferido"); }, 10, ""},
        {"status compared exactly: not trimmed", [] { return Original(1, 10, 46000, " Faturado"); }, 10, ""},
        {"any other status", [] { return Original(1, 10, 46000, "Em separação"); }, 10, ""},
    };
    for (const Case &c : cases) TestLinha::Rodar(c.what, [&] {
        // Making an add-on from a null original succeeds; the absence is reported only by
        // ValidarPedidoOriginal.
        const auto acrescimo = TPedidoDeVendaFactory::Create(c.original());
        if (c.clienteAcrescimo)
            acrescimo->SetCliente(ClienteCodigo(c.clienteAcrescimo));
        if (!*c.message) {
            EXPECT_NO_THROW(acrescimo->ValidarPedidoOriginal());
            return;
        }
        // Only the specific class is caught, so a plain Exception with the same text would still
        // fail the case.
        try {
            acrescimo->ValidarPedidoOriginal();
            ADD_FAILURE() << "no refusal";
        } catch (const EAcrescimoNaoPermitido &e) {
            EXPECT_EQ(e.Message(), S(c.message));
        }
    });
}

TEST(PedidoDeVendaAcrescimo, FactoryMadeAddOnOwnsItsOriginal)
{
    const auto plain = TPedidoDeVendaFactory::Create();
    EXPECT_FALSE(plain->EhPedidoAcrescimo());
    EXPECT_EQ(plain->TipoPedido().Value(), TTipoPedido::Desconhecido);

    auto original = Original(41, 10, 46000, "Liberado");
    TPedidoDeVenda *originalHeld = original.get();
    const auto acrescimo = TPedidoDeVendaFactory::Create(std::move(original));
    EXPECT_TRUE(acrescimo->EhPedidoAcrescimo());
    // Asks through the base type, since loaded orders come as TPedidoDeVenda and callers decide by
    // this answer whether they may cast to the add-on class.
    EXPECT_TRUE(static_cast<TPedidoDeVenda &>(*acrescimo).EhPedidoAcrescimo());
    // The number matters beyond this class, because it is the value stored in PED_TIP.
    EXPECT_EQ(acrescimo->TipoPedido().Ordinal(), 3);
    EXPECT_EQ(acrescimo->TipoPedido().Label(), QStringLiteral("PedidoTarvondoAcrescimo"));
    EXPECT_EQ(acrescimo->PedidoAcrescido(), originalHeld);

    // The creator may still give it the type it stores.
    acrescimo->SetTipoPedido(TTipoPedido::Tarvondo);
    EXPECT_EQ(acrescimo->TipoPedido().Value(), TTipoPedido::Tarvondo);

    // The original can be replaced only by the same order.
    acrescimo->SetPedidoAcrescido(std::unique_ptr<TPedidoDeVenda>(originalHeld));
    EXPECT_EQ(acrescimo->PedidoAcrescido(), originalHeld);
    auto reread = Original(41, 10, 46000, "Faturado");
    TPedidoDeVenda *rereadHeld = reread.get();
    acrescimo->SetPedidoAcrescido(std::move(reread));
    // The same order read again is a different object with a newer status. It replaces the first
    // one, so from here on the comparisons use rereadHeld.
    EXPECT_EQ(acrescimo->PedidoAcrescido(), rereadHeld);
    // Neither null nor order 42 may take the place of order 41, and the refused call must leave
    // the held original untouched.
    for (bool none : {false, true}) {
        auto r = none ? nullptr : Original(42, 10, 46000, "Liberado");
        EXPECT_EQ(Recusa([&] { acrescimo->SetPedidoAcrescido(std::move(r)); }),
                  S("Alteração do pedido acrescido não permitida."));
        EXPECT_EQ(acrescimo->PedidoAcrescido(), rereadHeld);
    }
}
