// Orders and order lines stored in PED and PEDI and loaded back.
#include "RepositorioFixture.h"
#include "Infra.DBEngine.Error.h"
#include "Tarvondo.Entidades.Database.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "Tarvondo.PedidoDeVenda.DAOFirebird.h"
#include "LinhaTest.h"

namespace {

// Builds the customer handed over in a DTO. The code has to exist in CLI for the order to load
// again, and the name is what the insert copies into PED_CLIN.
std::unique_ptr<TCliente> Cliente(int codigo, const QString &nome)
{
    auto c = std::make_unique<TCliente>();
    c->SetIdCliente(TIdCliente{codigo});
    c->SetNomeRazao(nome);
    return c;
}

// Builds a line that has no row yet and no product object; loading attaches the product by its
// code. The unit price is 90 percent of the list price, so 50 gives 45. The fixed date lets a test
// tell the line's own date from the current day that an update writes.
std::unique_ptr<TItemPedido> Linha(int produto, const QString &fab, double qtd, double preco)
{
    auto l = std::make_unique<TItemPedido>();
    l->SetIdProduto(TIdProduto{produto, fab});
    l->SetQuantidade(qtd);
    l->SetPrecoTabela(preco);
    l->SetPrecoUnitario(preco * 0.9);
    l->SetDataPedido(Rtl::EncodeDate(2026, 12, 1));
    return l;
}

}  // namespace

// Gives each test two customers, three products and one payment form, but no orders, so the first
// order inserted gets number 1. Both repositories are built on the same session, which is why they
// can take part in one transaction.
class PedidoRepositorioTest : public RepositorioTest {
protected:
    void SetUp() override
    {
        RepositorioTest::SetUp();
        // Loading an order looks up its customer, payment form and products and raises an
        // exception when one is missing, so these rows must exist before an order is read back.
        Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (1, 'OFICINA SÃO JOÃO')"),
              QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (2, 'AUTO CENTER')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES) VALUES (10, 'F-10', 'PASTILHA')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES) VALUES (20, 'F-20', 'DISCO')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES) VALUES (30, 'F-30', 'CORREIA')"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (5, 'BOLETO')")});
        FDao = TPedidoDeVendaRepositoryFirebird::New(Sessao());
        FItens = TPedidoDeVendaRepositoryFirebird::NewItem(Sessao());
    }

    // Returns a complete order request. Tests change single fields of it before inserting;
    // Observacao ends up in PED_OBS3 and Sistema in PED_VERSAO.
    TNovoPedidoDTO Dto(int cliente = 1)
    {
        TNovoPedidoDTO dto;
        dto.TipoPedido = TTipoPedido::TarvondoVarejo;
        dto.CodigoVendedor = 44;
        dto.PercentualDesconto = 2.5;
        dto.CondicaoPagamento = QStringLiteral("30/60 dias");
        // The name repeats the CLI row of the same code, because the order stores the name found
        // in the DTO.
        dto.Cliente = Cliente(cliente, cliente == 1 ? QStringLiteral("OFICINA SÃO JOÃO") : QStringLiteral("AUTO CENTER"));
        dto.Observacao = QStringLiteral("entregar pela manhã");
        dto.Sistema = QStringLiteral("App.Tarvondo 2.4.1");
        return dto;
    }

    // Builds a new DTO for each call, since Inserir moves the customer out of the one it receives.
    // Without an open transaction the order is committed on return.
    std::unique_ptr<TPedidoDeVenda> NovoPedido(int cliente = 1)
    {
        TNovoPedidoDTO dto = Dto(cliente);
        return FDao->Inserir(dto);
    }

    IPedidoDeVendaDAOPtr FDao;
    IItemPedidoDeVendaDAOPtr FItens;
};

TEST_F(PedidoRepositorioTest, InsertTakesNextNumberAndStoresTheHeader)
{
    TNovoPedidoDTO dto = Dto();
    // Both texts are longer than their columns: 100 characters here and 1 + 79 = 80 in Sistema.
    // The insert has to cut each to 70 rather than fail.
    dto.Observacao = QString(100, QLatin1Char('x'));
    dto.Sistema = QStringLiteral("S") + QString(79, QLatin1Char('v'));
    // Kept as a raw pointer because the insert empties dto.Cliente; it proves that the order
    // received this very object and not a copy.
    TCliente *cliente = dto.Cliente.get();
    std::unique_ptr<TPedidoDeVenda> p = FDao->Inserir(dto);
    ASSERT_TRUE(p);
    // The insert opened its own transaction, so it also has to close it.
    EXPECT_FALSE(Engine().InTransaction());
    EXPECT_EQ(p->IdPedido().NumeroPedido, 1);
    EXPECT_GT(p->IdPedido().Controle, 0);
    EXPECT_EQ(p->Cliente(), cliente);  // the DTO's customer now belongs to the order
    EXPECT_FALSE(dto.Cliente);
    EXPECT_EQ(p->DataPedido(), Rtl::Date());
    EXPECT_EQ(p->TipoPedido().Value(), TTipoPedido::TarvondoVarejo);
    EXPECT_EQ(p->CodigoVendedor(), 44);
    EXPECT_DOUBLE_EQ(p->PercentualDesconto(), 2.5);
    EXPECT_EQ(S(p->CondicaoPagamento()), "30/60 dias");
    EXPECT_EQ(p->Versao().size(), 80);  // the object keeps the whole text
    // The observation went to the row only. The returned order is not a full picture of what was
    // stored.
    EXPECT_TRUE(p->Observacao3().isEmpty());
    EXPECT_TRUE(p->Itens().empty());

    const QString where = QStringLiteral(" FROM PED WHERE CONTROLE = %1").arg(p->IdPedido().Controle);
    // The column holds the ordinal of the type; 2 is TarvondoVarejo.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_TIP") + where)), "2");
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_OBS3") + where)), std::string(70, 'x'));
    EXPECT_EQ(Valor(QStringLiteral("SELECT PED_VERSAO") + where).size(), 70);
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_CLIN") + where)), "OFICINA SÃO JOÃO");
    // Replaces NULL by -1 so the check can tell a plain order, which has no original, from one
    // that stores 0.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COALESCE(PED_ACRES, -1)") + where)), "-1");

    // A customer name may be longer (CLI 65) than the order's copy of it (PED 60): it is cut, not refused.
    TNovoPedidoDTO longo = Dto(2);
    longo.Cliente->SetNomeRazao(QString(65, QLatin1Char('N')));
    std::unique_ptr<TPedidoDeVenda> segundo = FDao->Inserir(longo);
    // Confirms that the over-long name did not stop the insert, which took the next number after
    // 1.
    EXPECT_EQ(segundo->IdPedido().NumeroPedido, 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT PED_CLIN FROM PED WHERE CONTROLE = %1").arg(segundo->IdPedido().Controle)),
              QString(60, QLatin1Char('N')));
}

// The next number follows the highest one stored: with orders 1 and 2, deleting 2 leaves 1 as the
// highest, and the next insert gets 2 again. A number alone therefore does not identify an order
// for good.
TEST_F(PedidoRepositorioTest, NumberOfDeletedHighestOrderIsHandedOutAgain)
{
    NovoPedido();
    std::unique_ptr<TPedidoDeVenda> segundo = NovoPedido();
    ASSERT_EQ(segundo->IdPedido().NumeroPedido, 2);
    // The order gets a line so that the delete has to remove rows from PEDI as well.
    ASSERT_TRUE(FItens->Inserir(segundo->IdPedido(), *Linha(10, QStringLiteral("F-10"), 1, 10)));
    EXPECT_TRUE(FDao->Excluir(segundo->IdPedido()));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM PEDI"))), "0");
    // An order that does not exist loads as null, without an exception.
    EXPECT_FALSE(FDao->ObterPorId(segundo->IdPedido()));
    EXPECT_EQ(NovoPedido()->IdPedido().NumeroPedido, 2);
    EXPECT_TRUE(FDao->Excluir(TIdPedido{9999, 0}));  // nothing there: still true
    EXPECT_FALSE(Engine().InTransaction());
}

TEST_F(PedidoRepositorioTest, UpdateStoresEveryHeaderFieldAndLoadsItBack)
{
    // The insert fills only part of the header. The setters below add the fields that can reach
    // the table only through an update.
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    p->SetFormaDeEntrega(QStringLiteral("Transportadora"));
    p->SetStatus(QStringLiteral("Recebido"));
    p->SetDataAtualizacaoStatus(QStringLiteral("01/12/2026 10:11:12"));
    p->SetMensagemStatus(QStringLiteral("Pedido em análise"));
    p->SetFormaPagamento(std::make_unique<TFormaPagamento>());
    // The object carries nothing but the code. The description checked after loading has to come
    // from the TPP row.
    p->FormaPagamento()->SetId(TIdFormaPagamento{5});
    p->SetCodigoTransportadora(77);
    // Ninety characters, of which the update stores 70: texts are cut here just as on insert.
    p->SetObservacao1(QString(90, QLatin1Char('a')));
    p->SetObservacao2(QStringLiteral("obs dois"));
    p->SetObservacao3(QStringLiteral("obs três"));
    // Day and time of day are stored together and must come back as the same value, time included.
    p->SetDataFinalizacao(Rtl::EncodeDate(2026, 12, 2) + Rtl::EncodeTime(8, 30, 0, 0));
    p->SetProtocoloEnvio(123);
    ASSERT_TRUE(FDao->Atualizar(*p));
    EXPECT_FALSE(Engine().InTransaction());

    // Loads by order number, whereas the other tests mostly load by key; both ways return a
    // complete order.
    std::unique_ptr<TPedidoDeVenda> l = FDao->ObterPorNumero(p->IdPedido().NumeroPedido);
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->EhPedidoAcrescimo());
    EXPECT_EQ(l->IdPedido().Controle, p->IdPedido().Controle);
    EXPECT_EQ(l->DataPedido(), Rtl::Date());
    EXPECT_EQ(l->TipoPedido().Value(), TTipoPedido::TarvondoVarejo);
    // Set by the insert and not touched since, so the update must not have cleared it.
    EXPECT_EQ(l->CodigoVendedor(), 44);
    ASSERT_TRUE(l->Cliente());
    EXPECT_EQ(S(l->Cliente()->NomeRazao()), "OFICINA SÃO JOÃO");
    EXPECT_DOUBLE_EQ(l->PercentualDesconto(), 2.5);
    EXPECT_EQ(S(l->CondicaoPagamento()), "30/60 dias");
    EXPECT_EQ(S(l->FormaDeEntrega()), "Transportadora");
    EXPECT_EQ(S(l->Status()), "Recebido");
    EXPECT_EQ(S(l->DataAtualizacaoStatus()), "01/12/2026 10:11:12");
    EXPECT_EQ(S(l->MensagemStatus()), "Pedido em análise");
    ASSERT_TRUE(l->FormaPagamento());
    EXPECT_EQ(S(l->FormaPagamento()->Descricao()), "BOLETO");
    EXPECT_EQ(l->CodigoTransportadora(), 77);
    EXPECT_EQ(S(l->Observacao1()), std::string(70, 'a'));
    EXPECT_EQ(S(l->Observacao2()), "obs dois");
    EXPECT_EQ(S(l->Observacao3()), "obs três");
    // A date never set is 0 in the object and NULL in the table, as the query at the end of this
    // test confirms.
    EXPECT_EQ(l->DataEnvio(), 0);
    EXPECT_EQ(l->DataFinalizacao(), Rtl::EncodeDate(2026, 12, 2) + Rtl::EncodeTime(8, 30, 0, 0));
    EXPECT_EQ(l->ProtocoloEnvio(), 123);
    EXPECT_EQ(S(l->Versao()), "App.Tarvondo 2.4.1");
    // The order was neither sent nor processed, so its total columns are not taken as totals.
    EXPECT_FALSE(l->TotaisInformados());
    const QString where = QStringLiteral(" FROM PED WHERE CONTROLE = %1").arg(p->IdPedido().Controle);
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_DATENV") + where)), "<null>");
}

TEST_F(PedidoRepositorioTest, NoPaymentFormIsStoredAsNullAndZeroLoadsAsNone)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    ASSERT_TRUE(FDao->Atualizar(*p));
    const QString where = QStringLiteral(" FROM PED WHERE CONTROLE = %1").arg(p->IdPedido().Controle);
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_P01") + where)), "<null>");
    EXPECT_FALSE(FDao->ObterPorId(p->IdPedido())->FormaPagamento());
    // Reaches the order without a WHERE clause because it is the only one in the table. A code of
    // 0 means no payment form, while an unknown code such as 999 makes loading fail.
    Exec({QStringLiteral("UPDATE PED SET PED_P01 = 0")});
    EXPECT_FALSE(FDao->ObterPorId(p->IdPedido())->FormaPagamento());
}

// A processed order keeps the totals the backend answered across a reload.
TEST_F(PedidoRepositorioTest, ProcessedTotalsAreStoredAndLoadedBack)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    const TDateTime envio = Rtl::EncodeDate(2026, 12, 3) + Rtl::EncodeTime(14, 0, 5, 0);
    // Sending date and MvsControle have to be set first, because the order refuses totals until it
    // has both.
    p->SetDataEnvio(envio);
    p->SetMvsControle(98765);
    // Raw values count ten-thousandths: 12345678 is 1234.5678, so the columns must keep four
    // decimals for the comparison after loading to hold.
    p->SetTotaisPedidoProcessado(Currency::FromRaw(12345678), Currency::FromRaw(456700), Currency::FromRaw(25000),
                                 Currency::FromRaw(13052378));
    ASSERT_TRUE(FDao->Atualizar(*p));

    std::unique_ptr<TPedidoDeVenda> l = FDao->ObterPorId(p->IdPedido());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->DataEnvio(), envio);
    EXPECT_EQ(l->MvsControle(), 98765);
    // Checked with ASSERT because reading the product total of an order without totals raises an
    // exception.
    ASSERT_TRUE(l->TotaisInformados());
    EXPECT_EQ(l->TotalProdutosProcessado(), Currency::FromRaw(12345678));
    EXPECT_EQ(l->TotalICMSSTProcessado(), Currency::FromRaw(456700));
    EXPECT_EQ(l->TotalFreteProcessado(), Currency::FromRaw(25000));
    EXPECT_EQ(l->TotalOperacaoProcessado(), Currency::FromRaw(13052378));

    // An update of an order whose totals were not informed leaves the stored ones alone.
    std::unique_ptr<TPedidoDeVenda> semTotais = NovoPedido(2);
    // Written by SQL, as the order object refuses totals in this state. An update that wrote its
    // missing totals as zero or NULL would erase the 5.
    Exec({QStringLiteral("UPDATE PED SET TOTALPRODUTOS = 5 WHERE CONTROLE = %1").arg(semTotais->IdPedido().Controle)});
    ASSERT_TRUE(FDao->Atualizar(*semTotais));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT TOTALPRODUTOS FROM PED WHERE CONTROLE = %1")
                          .arg(semTotais->IdPedido().Controle))),
              "5");
}

TEST_F(PedidoRepositorioTest, TotalsLoadOnlyForAnOrderSentAndProcessed)
{
    // envio and totais are pieces of SQL, not values: dates bring their own quotes, so NULL can
    // stand in the same place without them.
    struct Caso {
        const char *envio;
        int mvs;
        const char *totais;
        bool informados;
        qint64 produtos;
    } casos[] = {
        {"'2026-12-01 10:00:00'", 0, "10", false, 0},
        {"NULL", 55, "10", false, 0},
        {"'2026-12-01 10:00:00'", 55, "10", true, 100000},
        {"'2026-12-01 10:00:00'", 55, "NULL", true, 0},
    };
    // A date without MVSCONTROLE, or the reverse, leaves the totals uninformed although the
    // columns hold 10. With both present they count as informed, and a NULL column then reads as
    // zero. A stored 10 is 100000 in raw units.
    for (const Caso &c : casos) TestLinha::Rodar(c.envio + std::string(" ") + std::to_string(c.mvs) + " " + c.totais, [&] {
        std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
        // Each arg call replaces every occurrence of the lowest marker left, so the single value
        // for %3 fills four columns.
        Exec({QStringLiteral("UPDATE PED SET PED_DATENV = %1, MVSCONTROLE = %2, TOTALPRODUTOS = %3, "
                             "TOTALICMSST = %3, TOTALFRETE = %3, TOTALOPERACAO = %3 WHERE CONTROLE = %4")
                  .arg(QString::fromLatin1(c.envio))
                  .arg(c.mvs)
                  .arg(QString::fromLatin1(c.totais))
                  .arg(p->IdPedido().Controle)});
        std::unique_ptr<TPedidoDeVenda> l = FDao->ObterPorId(p->IdPedido());
        ASSERT_TRUE(l);
        EXPECT_EQ(l->TotaisInformados(), c.informados);
        // The product total may be read only when totals are informed; otherwise the getter raises
        // an exception.
        if (c.informados) {
            EXPECT_EQ(l->TotalProdutosProcessado(), Currency::FromRaw(c.produtos));
            EXPECT_EQ(l->TotalOperacaoProcessado(), Currency::FromRaw(c.produtos));
        }
    });
}

// Follows one order through insert, load, change, update and load again, for lines that are old,
// new or unknown to the object.
TEST_F(PedidoRepositorioTest, LinesAreInsertedUpdatedAndLoadedWithTheirProducts)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    std::unique_ptr<TItemPedido> a = Linha(10, QStringLiteral("F-10"), 2, 50);
    a->SetAceitaSimilar(true);
    a->SetPrecoPromocional(true);
    a->SetQuantidadeReservaInterna(1);
    a->SetQuantidadeReservaExterna(0.5);
    a->SetStatusAdicionado(QStringLiteral("Online"));
    ASSERT_TRUE(FItens->Inserir(p->IdPedido(), *a));
    // The insert writes the generated key back into the line it was given, so the caller can go on
    // using the same object.
    EXPECT_GT(a->Controle(), 0);
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT CONTROLE FROM PEDI WHERE PROCODIGO = 10"))),
              std::to_string(a->Controle()));
    // Flags are stored as S or N. Similar accepted and promotion were set and customised price was
    // not, which gives SSN.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_ACS || PRECOPROMOCIONAL || PRECOCUSTOMIZADO FROM PEDI"))), "SSN");

    std::unique_ptr<TPedidoDeVenda> l = FDao->ObterPorId(p->IdPedido());
    ASSERT_EQ(l->Itens().size(), 1u);
    const TItemPedido &x = *l->Itens()[0];
    EXPECT_EQ(x.Controle(), a->Controle());
    EXPECT_EQ(x.IdProduto().Codigo, 10);
    EXPECT_EQ(S(x.IdProduto().CodigoFabrica), "F-10");
    ASSERT_TRUE(x.Produto());
    EXPECT_EQ(S(x.Produto()->Descricao()), "PASTILHA");
    EXPECT_DOUBLE_EQ(x.Quantidade(), 2);
    EXPECT_DOUBLE_EQ(x.PrecoTabela(), 50);
    EXPECT_DOUBLE_EQ(x.PrecoUnitario(), 45);
    EXPECT_TRUE(x.AceitaSimilar());
    EXPECT_TRUE(x.PrecoPromocional());
    EXPECT_FALSE(x.PrecoCustomizado());
    // Linha leaves this field unset; the loaded value is the number of the order, as text.
    EXPECT_EQ(S(x.NumeroPedidoExterno()), "1");
    // The insert keeps the date the line carried. The update further down replaces it with the
    // current day.
    EXPECT_EQ(x.DataPedido(), Rtl::EncodeDate(2026, 12, 1));
    EXPECT_DOUBLE_EQ(x.QuantidadeReservaInterna(), 1);
    EXPECT_DOUBLE_EQ(x.QuantidadeReservaExterna(), 0.5);
    EXPECT_EQ(S(x.StatusAdicionado()), "Online");

    // The whole order: line 10 changed, line 20 new; a line dropped from the list stays stored.
    Exec({QStringLiteral("INSERT INTO PEDI (PEDCONTROLE, PED_NUM, PROCODIGO, PED_FAB, PED_QTD) VALUES (%1, 1, 30, 'F-30', 1)")
              .arg(p->IdPedido().Controle)});
    // The order was loaded before the SQL above added product 30, so its list does not contain
    // that line. The update must not take the absence for a deletion.
    l->Itens()[0]->SetQuantidade(7);
    l->Itens()[0]->SetQuantidadeAtendida(6);
    l->Itens()[0]->SetPrecoCustomizado(true);
    // This line has no row yet. The same update call has to insert it while it updates the line of
    // product 10.
    l->Itens().push_back(Linha(20, QStringLiteral("F-20"), 3, 80));
    ASSERT_TRUE(FDao->Atualizar(*l));
    // Keys of lines inserted through the order's update are written back too, as with a direct
    // insert.
    EXPECT_GT(l->Itens()[1]->Controle(), 0);
    EXPECT_FALSE(Engine().InTransaction());

    std::unique_ptr<TPedidoDeVenda> r = FDao->ObterPorId(p->IdPedido());
    // Products 10, 20 and 30: one updated, one inserted, one left alone.
    ASSERT_EQ(r->Itens().size(), 3u);
    // Looked up by product code, so the test does not depend on the order in which lines are
    // loaded.
    const TItemPedido *dez = r->ProcurarItemPorCodigoProduto(10);
    ASSERT_TRUE(dez);
    EXPECT_DOUBLE_EQ(dez->Quantidade(), 7);
    EXPECT_DOUBLE_EQ(dez->QuantidadeAtendida(), 6);
    EXPECT_TRUE(dez->PrecoCustomizado());
    EXPECT_EQ(dez->DataPedido(), Rtl::Date());  // a line update writes today's date
    const TItemPedido *vinte = r->ProcurarItemPorCodigoProduto(20);
    ASSERT_TRUE(vinte);
    EXPECT_EQ(vinte->Controle(), l->Itens()[1]->Controle());
    EXPECT_TRUE(r->ProdutoJaAdicionadoNoPedido(30));
}

TEST_F(PedidoRepositorioTest, LineFlagsAreTrueOnlyForCapitalS)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    // Written by SQL to place a small s, an N and a NULL side by side; each of them must load as
    // false.
    Exec({QStringLiteral("INSERT INTO PEDI (PEDCONTROLE, PED_NUM, PROCODIGO, PED_FAB, PED_ACS, PRECOPROMOCIONAL, "
                         "PRECOCUSTOMIZADO) VALUES (%1, 1, 10, 'F-10', 's', 'N', NULL)")
              .arg(p->IdPedido().Controle)});
    std::unique_ptr<TPedidoDeVenda> l = FDao->ObterPorId(p->IdPedido());
    ASSERT_EQ(l->Itens().size(), 1u);
    EXPECT_FALSE(l->Itens()[0]->AceitaSimilar());
    EXPECT_FALSE(l->Itens()[0]->PrecoPromocional());
    EXPECT_FALSE(l->Itens()[0]->PrecoCustomizado());
}

TEST_F(PedidoRepositorioTest, LineDeleteTellsWhetherARowWentAway)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    ASSERT_TRUE(FItens->Inserir(p->IdPedido(), *Linha(10, QStringLiteral("F-10"), 1, 10)));
    // A line delete reports whether a row was removed, so an absent product gives false. Deleting
    // a whole order differs: it returns true even when nothing is there.
    EXPECT_FALSE(FItens->Excluir(p->IdPedido(), TIdProduto{20, {}}));
    // Only the product code selects the row. The factory code passed along does not match the
    // stored F-10 and has no effect.
    EXPECT_TRUE(FItens->Excluir(p->IdPedido(), TIdProduto{10, QStringLiteral("ignored")}));
    EXPECT_FALSE(FItens->Excluir(p->IdPedido(), TIdProduto{10, {}}));
    EXPECT_FALSE(Engine().InTransaction());
}

// Covers an add-on from insert to update: the link is stored as the original's number, and loading
// follows it to a complete original.
TEST_F(PedidoRepositorioTest, AddOnOrderLoadsWithItsOriginalAndItsLines)
{
    std::unique_ptr<TPedidoDeVenda> original = NovoPedido();
    ASSERT_TRUE(FItens->Inserir(original->IdPedido(), *Linha(10, QStringLiteral("F-10"), 1, 10)));
    NovoPedido(2);  // number 2, so that the original's number and key could be told apart

    TNovoPedidoDTO dto = Dto();
    dto.TipoPedido = TTipoPedido::TarvondoAcrescimo;
    dto.CondicaoPagamento = QStringLiteral("not stored");
    // The caller opens the transaction, so InserirAcrescimo has to work inside it and leave the
    // commit to the caller.
    Engine().StartTx();
    // Takes the original's number, not its key, and returns only the identification of the new
    // row, which is why the customer stays in the DTO.
    const TIdPedido id = FDao->InserirAcrescimo(dto, original->IdPedido().NumeroPedido);
    EXPECT_TRUE(Engine().InTransaction());
    Engine().CommitTX();
    EXPECT_TRUE(dto.Cliente);  // no order object was made from it
    EXPECT_EQ(id.NumeroPedido, 3);
    const QString where = QStringLiteral(" FROM PED WHERE CONTROLE = %1").arg(id.Controle);
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_ACRES") + where)), "1");
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_TIP") + where)), "3");
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COND_PAGTO") + where)), "<null>");

    std::unique_ptr<TPedidoDeVenda> l = FDao->ObterPorId(id);
    ASSERT_TRUE(l);
    ASSERT_TRUE(l->EhPedidoAcrescimo());
    // The cast does no check of its own. It is valid only because EhPedidoAcrescimo was confirmed
    // on the line before.
    const TPedidoDeVenda *o = static_cast<TPedidoDeVendaAcrescimo &>(*l).PedidoAcrescido();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->IdPedido().Controle, original->IdPedido().Controle);
    // The original is loaded with its own lines, not just its header.
    ASSERT_EQ(o->Itens().size(), 1u);
    EXPECT_EQ(o->Itens()[0]->IdProduto().Codigo, 10);

    // Stored again, the link to the original is kept.
    ASSERT_TRUE(FDao->Atualizar(*l));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT PED_ACRES") + where)), "1");
}

TEST_F(PedidoRepositorioTest, AddOnOrderWithoutOriginalLoadsAloneAndRefusesUpdate)
{
    TNovoPedidoDTO dto = Dto();
    // No order has number 500, and the insert accepts it all the same; the gap shows only on
    // loading and updating. The DTO keeps the type from Dto, so it is this call, and not the type
    // requested, that makes the order an add-on.
    const TIdPedido semOriginal = FDao->InserirAcrescimo(dto, 500);
    TNovoPedidoDTO dto2 = Dto();
    // Stored with 0 first, because the order's own number is not known until the insert returns
    // it.
    const TIdPedido id = FDao->InserirAcrescimo(dto2, 0);
    // An order that names itself as its original must not recurse for ever.
    Exec({QStringLiteral("UPDATE PED SET PED_ACRES = PED_NUM WHERE CONTROLE = %1").arg(id.Controle)});

    // A link to nothing and a link to itself give the same result: the add-on loads, but without
    // an original.
    for (const TIdPedido &chave : {semOriginal, id}) {
        std::unique_ptr<TPedidoDeVenda> l = FDao->ObterPorId(chave);
        ASSERT_TRUE(l);
        ASSERT_TRUE(l->EhPedidoAcrescimo());
        EXPECT_FALSE(static_cast<TPedidoDeVendaAcrescimo &>(*l).PedidoAcrescido());
        try {
            // An add-on without its original can be read but not stored again; the message is the
            // one ValidarPedidoOriginal gives for a missing original.
            FDao->Atualizar(*l);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(S(e.Message()), "Pedido original não informado.");
        }
        // The refused update must not leave a transaction behind, or the next round would run
        // inside it.
        EXPECT_FALSE(Engine().InTransaction());
    }
}

TEST_F(PedidoRepositorioTest, LoaderReportsMissingCustomerPaymentFormAndProduct)
{
    // estrago is the statement that breaks one reference after the order was stored correctly. The
    // product message names F-10, which can only come from the line, as the product itself is not
    // found.
    struct Caso {
        QString estrago;
        const char *mensagem;
    } casos[] = {
        {QStringLiteral("UPDATE PED SET PED_CLI = 999"), "Cliente não encontrado no banco de dados."},
        {QStringLiteral("UPDATE PED SET PED_P01 = 999"), "Forma de pagamento não encontrado no banco de dados."},
        {QStringLiteral("UPDATE PEDI SET PROCODIGO = 999"), "Produto F-10 não encontrado no banco de dados."},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.mensagem, [&] {
        // The damage of the previous row is still stored, and the statements above have no WHERE
        // clause, so each row starts from empty tables. Lines are deleted before the orders they
        // belong to.
        Exec({QStringLiteral("DELETE FROM PEDI"), QStringLiteral("DELETE FROM PED")});
        std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
        ASSERT_TRUE(FItens->Inserir(p->IdPedido(), *Linha(10, QStringLiteral("F-10"), 1, 10)));
        Exec({c.estrago});
        try {
            FDao->ObterPorId(p->IdPedido());
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(S(e.Message()), c.mensagem);
        }
        // A failed load also ends the transaction it opened.
        EXPECT_FALSE(Engine().InTransaction());
    });
}

// The order object outlives its row: the row is deleted by SQL while the object still holds a line
// to be stored.
TEST_F(PedidoRepositorioTest, UpdateOfAVanishedOrderWithLinesFails)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    p->Itens().push_back(Linha(10, QStringLiteral("F-10"), 1, 10));
    Exec({QStringLiteral("DELETE FROM PED")});
    try {
        FDao->Atualizar(*p);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(S(e.Message()), "Pedido não encontrado no banco de dados.");
    }
    EXPECT_FALSE(Engine().InTransaction());
    // The new line must not remain in PEDI without an order to belong to.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM PEDI"))), "0");
}

// The transaction rule: own transaction when none is open, the caller's one otherwise.
TEST_F(PedidoRepositorioTest, OperationJoinsTheCallersTransactionAndLeavesItToTheCaller)
{
    // Opened by the test, so no call below may commit it or roll it back.
    Engine().StartTx();
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    ASSERT_TRUE(Engine().InTransaction());
    ASSERT_TRUE(FItens->Inserir(p->IdPedido(), *Linha(10, QStringLiteral("F-10"), 1, 10)));
    ASSERT_TRUE(Engine().InTransaction());
    // A failing operation (second line of one product) leaves the caller's transaction and work alone.
    EXPECT_THROW(FItens->Inserir(p->IdPedido(), *Linha(10, QStringLiteral("F-10"), 1, 10)), EDBEngineException);
    // The failed insert undoes nothing but itself: the order and its first line are still there,
    // as the next two checks show.
    ASSERT_TRUE(Engine().InTransaction());
    // The read runs inside the same transaction and therefore sees the order before it is
    // committed.
    EXPECT_TRUE(FDao->ObterPorId(p->IdPedido()));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM PEDI"))), "1");
    Engine().RollbackTx();
    // The rollback removes the order too, which proves that Inserir did not commit when it found a
    // transaction open.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM PED"))), "0");
}

TEST_F(PedidoRepositorioTest, FailureOutsideATransactionRollsBackItsOwnWork)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedido();
    ASSERT_TRUE(FItens->Inserir(p->IdPedido(), *Linha(10, QStringLiteral("F-10"), 1, 10)));
    // The update writes the header, then the new line 20, then fails on a second line of product 10.
    p->SetObservacao1(QStringLiteral("changed"));
    // Placed before the line that fails, so there is a successful line insert to be undone along
    // with the header change.
    p->Itens().push_back(Linha(20, QStringLiteral("F-20"), 1, 10));
    std::unique_ptr<TPedidoDeVenda> outro = NovoPedido(2);
    // Moves the stored line to another order. Only PEDCONTROLE changes, and the new line of
    // product 10 still collides with this row, which makes the update fail after it has already
    // written.
    Exec({QStringLiteral("UPDATE PEDI SET PEDCONTROLE = %1").arg(outro->IdPedido().Controle)});
    p->Itens().push_back(Linha(10, QStringLiteral("F-10"), 1, 10));
    EXPECT_THROW(FDao->Atualizar(*p), EDBEngineException);
    EXPECT_FALSE(Engine().InTransaction());
    // The header was never given this note before, so the dash stands for NULL and shows that the
    // changed text was rolled back.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COALESCE(PED_OBS1, '-') FROM PED WHERE CONTROLE = %1")
                          .arg(p->IdPedido().Controle))),
              "-");
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM PEDI"))), "1");

    // Reads follow the same rule.
    EXPECT_FALSE(FDao->ObterPorId(TIdPedido{4242, 0}));
    // A number that does not exist loads as null, like an unknown key, and neither search leaves a
    // transaction open.
    EXPECT_FALSE(FDao->ObterPorNumero(4242));
    EXPECT_FALSE(Engine().InTransaction());
}

TEST_F(PedidoRepositorioTest, AggregateMakesANewRepositoryOnEveryRead)
{
    IDAOEntidadesPtr daos = TRepositorioFirebird::New(Sessao());
    // Both results live until the comparison ends, so different pointers mean two separate objects
    // and not an address used twice.
    EXPECT_NE(daos->PedidoDeVendaDAO(), daos->PedidoDeVendaDAO());
    EXPECT_NE(daos->ItemPedidoDeVendaDAO(), daos->ItemPedidoDeVendaDAO());
    EXPECT_NE(daos->ProdutoDAO(), daos->ProdutoDAO());
    EXPECT_NE(daos->ClienteDAO(), daos->ClienteDAO());
    EXPECT_NE(daos->FormaPagamentoDAO(), daos->FormaPagamentoDAO());
    EXPECT_NE(daos->DevolucaoDAO(), daos->DevolucaoDAO());
    EXPECT_NE(daos->ItemDevolucaoDAO(), daos->ItemDevolucaoDAO());

    // Each of them works on the session's file.
    TNovoPedidoDTO dto = Dto();
    // Each repository is dropped at the end of its statement. The order and its line still come
    // together, because what connects the calls is the database and not state kept in a
    // repository.
    std::unique_ptr<TPedidoDeVenda> p = daos->PedidoDeVendaDAO()->Inserir(dto);
    ASSERT_TRUE(daos->ItemPedidoDeVendaDAO()->Inserir(p->IdPedido(), *Linha(20, QStringLiteral("F-20"), 1, 1)));
    EXPECT_EQ(daos->PedidoDeVendaDAO()->ObterPorId(p->IdPedido())->Itens().size(), 1u);
    EXPECT_EQ(S(daos->ProdutoDAO()->ObterPorCodigo(20)->Descricao()), "DISCO");
    EXPECT_EQ(S(daos->ClienteDAO()->ObterPorCodigo(2)->NomeRazao()), "AUTO CENTER");
    EXPECT_EQ(S(daos->FormaPagamentoDAO()->ObterPorCodigo(5)->Descricao()), "BOLETO");
    // Nothing is stored for returns, so these two calls only show that the repositories reach
    // their tables: a missing return loads as null, and deleting a missing line gives false.
    EXPECT_FALSE(daos->DevolucaoDAO()->ObterPorControle(1));
    EXPECT_FALSE(daos->ItemDevolucaoDAO()->Excluir(1, 1));
}
