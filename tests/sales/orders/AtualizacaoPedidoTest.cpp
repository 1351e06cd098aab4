// Re-pricing an order from the catalogue, refreshing a sent order's status, expiring promotions.
#include "PedidoFixture.h"
#include "Tarvondo.AtualizacaoPedido.h"
#include "Tarvondo.AtualizacaoPrecoDescontoPedido.h"
#include "Tarvondo.InvalidacaoPrecoPromocao.h"
#include "LinhaTest.h"

#include <QDate>

// Adds nothing to the shared fixture; it gives the price and promotion tests a suite name of their
// own.
class AtualizacaoPrecoTest : public PedidoTest {};

TEST_F(AtualizacaoPrecoTest, RepricingTable)
{
    // One row of the table: the promotion put on product 20, the item as it stands before the
    // call, the call's arguments and the prices expected after it. DiaItem 12 is today for these
    // rows and 11 is yesterday. Percentual comes last with a default, so only the 2% row has to
    // name it.
    struct Caso {
        const char *Nome;
        const char *Promocao;  // SET clause for product 20, or nullptr
        int Produto;
        double Quantidade;
        int DiaItem;
        bool Customizado;
        bool Forcar;
        double Tabela;      // expected
        double Unitario;    // expected
        bool Promocional;   // expected
        double Percentual = 7.5;
    };
    // Ends in a comma because the promotion type and quantity are appended to it.
    const char *mes = "INICIOPROMOCAO = '2026-12-01', FINALPROMOCAO = '2026-12-31', PRECOPROMOCAO = 80, ";
    // This string and the next must outlive the table, whose rows keep only pointers to their
    // characters.
    const std::string sugerido = std::string(mes) + "TIPOPROMOCAO = 'PRECO SUGERIDO', QTDEPROMOCAO = 10";
    const std::string outro = std::string(mes) + "TIPOPROMOCAO = 'LIQUIDACAO', QTDEPROMOCAO = 10";
    // The rows pin down when an item is repriced and which price wins. An item of today is left
    // alone unless forced, and one typed by hand today is left alone even then. The plain price is
    // the list price less the percentage: 100 less 7.5% is 92.5. A valid promotion gives 80
    // instead, with no further discount. Both ends of the period count as inside, a missing start
    // or a zero price disables it, and the minimum of 10 binds only PRECO SUGERIDO.
    const std::vector<Caso> casos = {
        {"7,5% de 33,33", nullptr, 10, 1, 11, false, false, 33.33, 30.83, false},
        // 0.6666 off: 0.667 at three decimals, where two would give 0.67
        {"2% de 33,33", nullptr, 10, 1, 11, false, false, 33.33, 32.663, false, 2},
        {"de hoje sem forcar", nullptr, 10, 1, 12, false, false, 1, 0.5, false},
        {"de hoje forcado", nullptr, 10, 1, 12, false, true, 33.33, 30.83, false},
        {"digitado hoje forcado", nullptr, 10, 1, 12, true, true, 1, 0.5, false},
        {"digitado antes de hoje", nullptr, 10, 1, 11, true, false, 33.33, 30.83, false},
        {"sugerido qtd 9", sugerido.c_str(), 20, 9, 11, false, false, 100, 92.5, false},
        {"sugerido qtd 10", sugerido.c_str(), 20, 10, 11, false, false, 100, 80, true},
        {"outro tipo qtd 1", outro.c_str(), 20, 1, 11, false, false, 100, 80, true},
        {"periodo a partir de amanha",
         "INICIOPROMOCAO = '2026-12-13', FINALPROMOCAO = '2026-12-31', PRECOPROMOCAO = 80, TIPOPROMOCAO = 'X'", 20, 1, 11,
         false, false, 100, 92.5, false},
        {"periodo terminou ontem",
         "INICIOPROMOCAO = '2026-12-01', FINALPROMOCAO = '2026-12-11', PRECOPROMOCAO = 80, TIPOPROMOCAO = 'X'", 20, 1, 11,
         false, false, 100, 92.5, false},
        {"periodo termina hoje",
         "INICIOPROMOCAO = '2026-12-01', FINALPROMOCAO = '2026-12-12', PRECOPROMOCAO = 80, TIPOPROMOCAO = 'X'", 20, 1, 11,
         false, false, 100, 80, true},
        {"periodo comeca hoje",
         "INICIOPROMOCAO = '2026-12-12', FINALPROMOCAO = '2026-12-20', PRECOPROMOCAO = 80, TIPOPROMOCAO = 'X'", 20, 1, 11,
         false, false, 100, 80, true},
        {"sem inicio", "INICIOPROMOCAO = NULL, FINALPROMOCAO = '2026-12-20', PRECOPROMOCAO = 80, TIPOPROMOCAO = 'X'", 20,
         1, 11, false, false, 100, 92.5, false},
        {"preco promocional zero no periodo",
         "INICIOPROMOCAO = '2026-12-01', FINALPROMOCAO = '2026-12-31', PRECOPROMOCAO = 0, TIPOPROMOCAO = 'X'", 20, 1, 11,
         false, false, 100, 92.5, false},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Clears every product first, so a promotion set by an earlier row cannot leak into this
        // one.
        Exec({QStringLiteral("UPDATE PRO SET INICIOPROMOCAO = NULL, FINALPROMOCAO = NULL, PRECOPROMOCAO = NULL, "
                             "TIPOPROMOCAO = NULL, QTDEPROMOCAO = NULL")});
        if (c.Promocao) Exec({QStringLiteral("UPDATE PRO SET %1 WHERE CODIGO = 20").arg(QString::fromUtf8(c.Promocao))});
        std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
        // Table price 1 and unit price 0.5 are no catalogue prices here, so finding them
        // afterwards means the item was not touched.
        TItemPedido &item = Item(*p, c.Produto, c.Quantidade, 1, 0.5, Dia(c.DiaItem));
        item.SetPrecoCustomizado(c.Customizado);
        TAtualizacaoPrecoDesconto::New(Sessao(), Relogio())->AtualizarPreco(*p, c.Forcar, c.Percentual);
        EXPECT_DOUBLE_EQ(item.PrecoTabela(), c.Tabela) << c.Nome;
        EXPECT_NEAR(item.PrecoUnitario(), c.Unitario, 1e-9) << c.Nome;
        EXPECT_EQ(item.PrecoPromocional(), c.Promocional) << c.Nome;
        // An expected table price of 1 marks the rows that must stay untouched. Repricing clears
        // the customised flag; an item that is skipped keeps the flag it had.
        const bool repreciado = c.Tabela != 1;
        EXPECT_EQ(item.PrecoCustomizado(), repreciado ? false : c.Customizado) << c.Nome;
        // The percentage and the time of recalculation are set on the order in every row, even
        // when its only item was skipped.
        EXPECT_DOUBLE_EQ(p->PercentualDesconto(), c.Percentual) << c.Nome;
        EXPECT_EQ(p->DataRecalculoPrecos(), FAgora) << c.Nome;
    });
}

TEST_F(AtualizacaoPrecoTest, MissingProductStopsWithItsMessageAfterRepricingTheEarlierItems)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    // Added before the item of product 10, so it has already been repriced when the missing
    // product stops the run.
    TItemPedido &primeiro = Item(*p, 20, 1, 1, 1, Dia(11));
    Item(*p, 10, 1, 1, 1, Dia(11));
    // Deleted only after the item was built: the item still holds the code and factory code that
    // the message quotes.
    Exec({QStringLiteral("DELETE FROM PRO WHERE CODIGO = 10")});
    try {
        TAtualizacaoPrecoDesconto::New(Sessao(), Relogio())->AtualizarPreco(*p, false, 10);
        // Reached only when no exception came, which would otherwise let the test pass unnoticed.
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(S(e.Message()), "Falhar ao processar desconto. Produto 10 - F-10 não encontrado no banco de dados.");
    }
    // List price 100 less 10%. The failure does not undo what was already done to the order in
    // memory.
    EXPECT_DOUBLE_EQ(primeiro.PrecoUnitario(), 90);
}

// Starts each test from an order that was sent: it has a send date, control number 901 for the
// status request, and a known status and message. The tests compare both the object and its PED
// row.
class AtualizacaoStatusTest : public PedidoTest {
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        FPedido = NovoPedidoGravado();
        FPedido->SetDataEnvio(Dia(11));
        FPedido->SetMvsControle(901);
        FPedido->SetStatus(QStringLiteral("Criado"));
        FPedido->SetMensagemStatus(QStringLiteral("antes"));
        // The setters change only the object; this writes the values to PED, so that a row left
        // untouched can be told from one that was updated.
        Sessao().DAOEntidades()->PedidoDeVendaDAO()->Atualizar(*FPedido);
    }
    // Reads one column of this order's row. The column name goes into the SQL as text, so pass
    // literal names only.
    QString Coluna(const char *c)
    {
        return Valor(QStringLiteral("SELECT %1 FROM PED WHERE CONTROLE = %2").arg(QString::fromLatin1(c)).arg(FPedido->IdPedido().Controle));
    }
    std::unique_ptr<TPedidoDeVenda> FPedido;
};

TEST_F(AtualizacaoStatusTest, StatusAnswersTable)
{
    // One answer of the backend and the state expected after it. Status and Mensagem are compared
    // with both PED and the object, Data with the column alone.
    struct Caso {
        const char *Nome;
        int Http;
        nlohmann::json Corpo;
        std::string Status, Data, Mensagem;  // expected in PED and the object
        bool Falha;
    };
    // The rows share one order and build on each other, so their sequence matters. Cancelado sets
    // the message, and EmSeparacao changes status and date but leaves that message. The last three
    // must change nothing: an answer with control number 0 and a 404 are passed over silently,
    // while a missing notaFiscal raises and leaves even the status unwritten.
    const std::vector<Caso> casos = {
        {"cancelado", 200, {{"mvscontrole", 901}, {"status", "Cancelado"}, {"dataAtualizacaoStatus", "12/12/2026 09:00"}, {"notaFiscal", 0}},
         "Cancelado", "12/12/2026 09:00", "Pedido cancelado", false},
        {"em separacao", 200, {{"mvscontrole", 901}, {"status", "EmSeparacao"}, {"dataAtualizacaoStatus", "12/12/2026 09:30"}, {"notaFiscal", 55}},
         "EmSeparacao", "12/12/2026 09:30", "Pedido cancelado", false},
        {"mvscontrole 0", 200, {{"mvscontrole", 0}, {"status", "Faturado"}, {"dataAtualizacaoStatus", "x"}, {"notaFiscal", 1}},
         "EmSeparacao", "12/12/2026 09:30", "Pedido cancelado", false},
        {"404", 404, {{"erro", "nao achei"}}, "EmSeparacao", "12/12/2026 09:30", "Pedido cancelado", false},
        {"sem notaFiscal", 200, {{"mvscontrole", 901}, {"status", "Faturado"}, {"dataAtualizacaoStatus", "y"}},
         "EmSeparacao", "12/12/2026 09:30", "Pedido cancelado", true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Responder("GET", "/pedido/901/status", c.Http, c.Corpo);
        if (c.Falha) {
            try {
                TAtualizacaoStatusPedido(Sessao()).Atualizar(*FPedido);
                ADD_FAILURE() << c.Nome;
            } catch (const Exception &e) {
                // rfind from position 0 tests for a prefix. The reason after it comes from the
                // parser, so only the name of the missing field is checked.
                EXPECT_EQ(S(e.Message()).rfind("Não foi possível atualizar o pedido 1 - Motivo: ", 0), 0u) << S(e.Message());
                EXPECT_NE(S(e.Message()).find("notaFiscal"), std::string::npos) << S(e.Message());
            }
        } else {
            TAtualizacaoStatusPedido(Sessao()).Atualizar(*FPedido);
        }
        EXPECT_EQ(S(Coluna("PED_STATUS")), c.Status) << c.Nome;
        EXPECT_EQ(S(Coluna("DATA_ATUALIZACAO_STATUS")), c.Data) << c.Nome;
        EXPECT_EQ(S(Coluna("MSG_STATUS")), c.Mensagem) << c.Nome;
        EXPECT_EQ(S(FPedido->Status()), c.Status) << c.Nome;
        EXPECT_EQ(S(FPedido->MensagemStatus()), c.Mensagem) << c.Nome;
    });
    // One request for each of the five rows: neither the 404 nor the failed reading causes another
    // try.
    EXPECT_EQ(Chamadas("GET", "/pedido/901/status"), 5);
}

TEST_F(AtualizacaoStatusTest, OrderWithoutControlNumberAsksNothing)
{
    // Saved but never given a control number, so there is nothing to ask about and no request may
    // go out.
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    TAtualizacaoStatusPedido(Sessao()).Atualizar(*p);
    EXPECT_TRUE(FBackend.Peer().Requests().empty());
}

TEST_F(AtualizacaoPrecoTest, PromotionPricesExpireOutsideTheirPeriodAndActivateInside)
{
    // The class under test is given no clock, unlike the repricing above, so the periods are laid
    // around the machine's real date.
    const QDate hoje = QDate::currentDate();
    const auto d = [](const QDate &x) { return x.toString(QStringLiteral("yyyy-MM-dd")); };
    // Product 10 runs from yesterday to today, 20 starts tomorrow and 30 ended yesterday. All
    // three hold 5 as the current promotion price and 7 as the future one, so the result shows
    // which value was taken.
    Exec({QStringLiteral("UPDATE PRO SET INICIOPROMOCAO = '%1', FINALPROMOCAO = '%2', PRECOPROMOCAO = 5, PRECOPROMOCAOFUTURO = 7 WHERE CODIGO = 10")
              .arg(d(hoje.addDays(-1)), d(hoje)),
          QStringLiteral("UPDATE PRO SET INICIOPROMOCAO = '%1', FINALPROMOCAO = '%2', PRECOPROMOCAO = 5, PRECOPROMOCAOFUTURO = 7 WHERE CODIGO = 20")
              .arg(d(hoje.addDays(1)), d(hoje.addDays(9))),
          QStringLiteral("UPDATE PRO SET INICIOPROMOCAO = '%1', FINALPROMOCAO = '%2', PRECOPROMOCAO = 5, PRECOPROMOCAOFUTURO = 7 WHERE CODIGO = 30")
              .arg(d(hoje.addDays(-9)), d(hoje.addDays(-1)))});
    TInvalidacaoPrecoPromocao invalidacao(Sessao());
    invalidacao.Invalidar();
    invalidacao.AtivarPrecoPromocao();
    // Ordered by code: 10 is inside its period, whose last day counts, and takes the future price
    // 7; 20 and 30 are outside and drop to 0. The fourth product was given no promotion and keeps
    // its null.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT PRECOPROMOCAO FROM PRO ORDER BY CODIGO")),
              (std::vector<QString>{QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("<null>")}));
}
