// The order use cases on a local file and the loopback backend.
#include "../PedidoFixture.h"
#include "../../session/DownloadFixture.h"
#include "Tarvondo.Exceptions.h"
#include "Tarvondo.Pedido.Factory.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "LinhaTest.h"

namespace {

// Answers the terms question from a script and counts the questions.
class TTermoRoteiro : public ITermoEnvioPedido {
public:
    explicit TTermoRoteiro(bool aResposta) : FResposta(aResposta) {}
    bool Aceitar(TDadosSessao &) override
    {
        ++Perguntas;
        return FResposta;
    }
    // Public, because a test keeps its own shared pointer to this object and reads the count after
    // the use case has run.
    int Perguntas = 0;

private:
    bool FResposta;
};

}  // namespace

// Adds direct database access to the order fixture, so that each test can compare what a use case
// returned or threw with the rows it left behind.
class UseCasesTest : public PedidoTest {
protected:
    // Builds a new use case object on each call, so whatever carries over from one call to the
    // next lives in the session or the database. Without an argument no terms question is wired
    // in, which suits tests that don't reach it.
    IPedidoDeVendaUseCasesPtr UseCases(ITermoEnvioPedidoPtr termo = nullptr)
    {
        return TPedidoDeVendaUseCases::New(Sessao(), std::move(termo), Relogio());
    }
    // Reads the table directly rather than through a DAO. The name is pasted into the SQL, so it
    // must be a plain table name.
    int Linhas(const QString &tabela) { return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toInt(); }
    // Reads one column of the stored row as text, found by Controle and not by the order number. A
    // database null comes back as the text "<null>", which the sending tests compare with.
    QString Ped(const TPedidoDeVenda &p, const char *coluna)
    {
        return Valor(QStringLiteral("SELECT %1 FROM PED WHERE CONTROLE = %2").arg(QString::fromLatin1(coluna)).arg(p.IdPedido().Controle));
    }
    void Reserva(int controle, int cliente, int produto, const char *tipo)
    {
        // Seller 5, quantity 1 and status RESERVADO are fixed; callers vary what decides whether a
        // reservation is released, namely customer, product and TIPO. The seller shows up again as
        // "venCodigo" in the release request.
        Exec({QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, TIPO, STATUS) "
                             "VALUES (%1, 5, %2, %3, 0, 1, '%4', 'RESERVADO')")
                  .arg(controle).arg(cliente).arg(produto).arg(QString::fromLatin1(tipo))});
    }
    QString StatusReserva(int controle) { return Valor(QStringLiteral("SELECT STATUS FROM REP WHERE CONTROLE = %1").arg(controle)); }
    // Marks a stored order as sent (and accepted when mvs > 0).
    void Enviado(TPedidoDeVenda &p, int mvs, const QString &status = {})
    {
        // The sending date alone freezes an order; MvsControle above zero adds that the backend
        // took it. Both are set on the object and then stored, because the use cases load by id
        // and would not see a change made only in memory.
        p.SetDataEnvio(Dia(11));
        p.SetMvsControle(mvs);
        p.SetStatus(status);
        Sessao().DAOEntidades()->PedidoDeVendaDAO()->Atualizar(p);
    }
};

// Pairs user kind, retail permission and order type. A customer may use the retail type without
// the permission, a representative may not, and a seller code of 0 is refused even for a type that
// is otherwise fine.
TEST_F(UseCasesTest, OrderTypeRuleConcernsRepresentativesOnly)
{
    struct Caso {
        TTipoUsuario Usuario;
        bool Varejo;
        TTipoPedido Tipo;
        int Vendedor;
        std::string Mensagem;
    };
    const std::string prefixo = "Não foi possível gerar um novo pedido.\r\n";
    // The permission also changes the text of the refusal: without it the message offers types 1
    // or 3, with it 1, 2 or 3.
    const std::vector<Caso> casos = {
        {TTipoUsuario::Cliente, false, TTipoPedido::TarvondoVarejo, 5, "<nenhuma>"},
        {TTipoUsuario::Vendedor, false, TTipoPedido::TarvondoVarejo, 5,
         prefixo + "Tipo do pedido inválido. Utilize um dos tipos válidos [1 ou 3]"},
        {TTipoUsuario::Vendedor, false, TTipoPedido::Tarvondo, 5, "<nenhuma>"},
        {TTipoUsuario::Vendedor, false, TTipoPedido::TarvondoAcrescimo, 5, "<nenhuma>"},
        {TTipoUsuario::Vendedor, true, TTipoPedido::TarvondoVarejo, 5, "<nenhuma>"},
        {TTipoUsuario::Vendedor, true, TTipoPedido::Ecommerce, 5,
         prefixo + "Tipo do pedido inválido. Utilize um dos tipos válidos [1, 2 ou 3]"},
        {TTipoUsuario::Vendedor, true, TTipoPedido::Desconhecido, 5,
         prefixo + "Tipo do pedido inválido. Utilize um dos tipos válidos [1, 2 ou 3]"},
        {TTipoUsuario::Cliente, false, TTipoPedido::Tarvondo, 0,
         prefixo + "Usuário sem identificação do vendedor. Contacte o suporte ao sistema."},
    };
    // Running total of accepted cases. Through the table it goes 1, 1, 2, 3, 4 and stays at 4 for
    // the last three, so a refused order that still left a row would show at once.
    int gravados = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Mensagem, [&] {
        // The session is shared by the whole table, so each case sets all three values again and
        // takes nothing from the case before.
        Sessao().Usuario().SetTipo(c.Usuario);
        Sessao().Usuario().Permissoes().SetPermitePedidoVarejo(c.Varejo);
        Sessao().Usuario().SetCodigoVendedor(c.Vendedor);
        const TNovoPedidoDTO dto = Dto(c.Tipo);
        EXPECT_EQ(Mensagem([&] { UseCases()->NovoPedido(dto); }), c.Mensagem);
        if (c.Mensagem == "<nenhuma>") ++gravados;
        EXPECT_EQ(Linhas(QStringLiteral("PED")), gravados);
        EXPECT_TRUE(dto.Cliente);  // the caller's record is left as it was
    });
}

TEST_F(UseCasesTest, SuggestedAndLimitDiscounts)
{
    // The four defaults all differ (4, 6, 1, 2), so a result tells which of them was used.
    TDadosSessao::TParametrosTarvondo &par = Sessao().ParametrosTarvondo();
    par.SetPercentualDescontoAvista(4);
    par.SetPercentualDescontoAvistaVarejo(6);
    par.SetPercentualDescontoAprazo(1);
    par.SetPercentualDescontoAprazoVarejo(2);
    struct Caso {
        double Avista, Aprazo, LimAvista, LimAprazo;
        int Tipo;
        const char *Condicao;
        double Sugerido, Limite;
    };
    // The customer's own value wins over the session default when it is not zero. Cash borrows the
    // term value before the default: 0 and 3 give 3, and limits 0 and 8 give 8. Term never borrows
    // from cash: 5 and 0 give 1. Without a customer limit the limit equals the suggestion, as in
    // limits 10 and 0 on term, which give 1. Any other condition text gives 0 for both, even "a
    // vista" without its capital and accent.
    const std::vector<Caso> casos = {
        {0, 3, 0, 0, 1, "À vista", 3, 3},
        {2, 3, 0, 0, 1, "À vista", 2, 2},
        {0, 0, 0, 0, 1, "À vista", 4, 4},
        {0, 0, 0, 0, 2, "À vista", 6, 6},
        {0, 0, 10, 8, 1, "À vista", 4, 10},
        {0, 0, 0, 8, 1, "À vista", 4, 8},
        {5, 3, 0, 0, 1, "A prazo", 3, 3},
        {5, 0, 0, 0, 1, "A prazo", 1, 1},
        {5, 0, 0, 0, 2, "A prazo", 2, 2},
        {0, 0, 10, 8, 1, "A prazo", 1, 8},
        {0, 0, 10, 0, 1, "A prazo", 1, 1},
        {5, 3, 10, 8, 1, "a vista", 0, 0},
        {5, 3, 10, 8, 1, "", 0, 0},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Condicao, [&] {
        TCliente cli;
        cli.SetPercentualDescontoAvista(c.Avista);
        cli.SetPercentualDescontoAprazo(c.Aprazo);
        cli.SetLimitePercentualDescontoAvista(c.LimAvista);
        cli.SetLimitePercentualDescontoAprazo(c.LimAprazo);
        // The condition is matched by its exact text, so the accented letter must be decoded as
        // UTF-8. A garbled one would fall into the unknown conditions and yield 0.
        const QString condicao = QString::fromUtf8(c.Condicao);
        // Whole percentages are exact in a double, so plain equality is enough here.
        EXPECT_EQ(UseCases()->PercentualDescontoSugerido(cli, c.Tipo, condicao), c.Sugerido) << c.Condicao << c.Avista << c.Aprazo;
        EXPECT_EQ(UseCases()->PercentualDescontoLimite(cli, c.Tipo, condicao), c.Limite) << c.Condicao << c.LimAvista;
    });
}

TEST_F(UseCasesTest, ANewOrderWithoutDiscountTakesTheSuggestedOne)
{
    // Zero counts as "no discount given" and is replaced by the customer's 5; a given 2 stays
    // although the customer would get more.
    for (const auto &[dado, gravado] : {std::pair{0.0, QStringLiteral("5")}, std::pair{2.0, QStringLiteral("2")}}) {
        TNovoPedidoDTO dto = Dto();
        dto.PercentualDesconto = dado;
        dto.Cliente->SetPercentualDescontoAvista(5);
        std::unique_ptr<TPedidoDeVenda> p = UseCases()->NovoPedido(dto);
        // The returned object and the stored row are checked separately, since the discount could
        // be filled in on one and missed on the other.
        EXPECT_EQ(p->PercentualDesconto(), gravado.toDouble());
        EXPECT_EQ(Ped(*p, "PED_PDC"), gravado);
    }
}

TEST_F(UseCasesTest, PriceLimitOfAnItem)
{
    // The 5 here and the customer's cash limit of 10 are added, not compounded: 100 less 15% is
    // 85. Compounding would give 85.50 and refuse the first case. The term limit of 1 is a decoy;
    // with it the floor would be 94.
    Sessao().ParametrosTarvondo().SetDifMaxPercPer(5);
    TNovoPedidoDTO dto = Dto();
    dto.Cliente->SetLimitePercentualDescontoAvista(10);
    dto.Cliente->SetLimitePercentualDescontoAprazo(1);
    std::unique_ptr<TPedidoDeVenda> p = UseCases()->NovoPedido(dto);
    struct Caso {
        int Produto;
        double Tabela, Unitario;
        bool Promocional;
        bool Aceito;
    };
    // 85 sits exactly on the floor and passes, 84.99 doesn't. A promotional price skips the check,
    // and so does a table price of zero or below, where no percentage can be taken. Product 20
    // comes twice: its refused attempt must leave nothing behind that would get in the way of the
    // second.
    const std::vector<Caso> casos = {
        {10, 100, 85, false, true}, {20, 100, 84.99, false, false}, {20, 100, 50, true, true},
        {30, 0, 50, false, true},   {40, -1, 50, false, true},      {50, 0, 0, false, true},
    };
    // Expected number of lines in the order, raised on acceptance only. It goes 1, 1, 2, 3, 4, 5
    // and is compared with both the object and the table.
    size_t itens = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Produto, [&] {
        auto item = std::make_unique<TItemPedido>();
        item->SetIdProduto(TIdProduto{c.Produto, QStringLiteral("F-%1").arg(c.Produto)});
        item->SetQuantidade(1);
        item->SetPrecoTabela(c.Tabela);
        item->SetPrecoUnitario(c.Unitario);
        item->SetPrecoPromocional(c.Promocional);
        // The pointer is passed by reference and emptied only when the item is accepted. After a
        // refusal the caller still owns the item and can correct it.
        const std::string m = Mensagem([&] { EXPECT_TRUE(UseCases()->AdicionarItemPedido(*p, item)); });
        EXPECT_EQ(m, c.Aceito ? "<nenhuma>" : "Valor do item não permitido.") << c.Unitario << " " << c.Tabela;
        if (c.Aceito) {
            ++itens;
            EXPECT_FALSE(item);  // now the order's
            // Must stop this case on failure, because back() on an empty list is undefined.
            ASSERT_EQ(p->Itens().size(), itens) << c.Unitario << " " << c.Tabela;
            EXPECT_EQ(p->Itens().back()->DataPedido(), Dia(12));
            // Done for the first product only, while the order holds a single line.
            if (c.Produto == 10) {
                // Changing the item keeps the day it was added; a change beyond the limit is refused.
                TItemPedido &i = *p->Itens().back();
                // Day 3 differs from the day 12 given on adding, so the check below can tell a
                // kept date from one set again.
                i.SetDataPedido(Dia(3));
                i.SetPrecoUnitario(80);
                // With the floor at 85, a price of 80 is refused and 90 is accepted. The new price
                // is already in the object when the check runs, so a refusal doesn't put the old
                // one back; the next line sets it.
                EXPECT_EQ(Mensagem([&] { UseCases()->AlterarItemPedido(*p, i); }), "Valor do item não permitido.");
                i.SetPrecoUnitario(90);
                EXPECT_TRUE(UseCases()->AlterarItemPedido(*p, i));
                EXPECT_EQ(Valor(QStringLiteral("SELECT PED_PDI FROM PEDI WHERE PROCODIGO = 10")), QStringLiteral("90"));
                EXPECT_EQ(i.DataPedido(), Dia(3));
            }
        } else {
            // Still the caller's after a refusal.
            EXPECT_TRUE(item);
        }
        EXPECT_EQ(p->Itens().size(), itens);
        EXPECT_EQ(Linhas(QStringLiteral("PEDI")), static_cast<int>(itens));
    });
}

TEST_F(UseCasesTest, LoadingForSendingAndTheFrozenSentOrder)
{
    // The three orders are created in this sequence because the messages below name them by
    // number: 1 was sent without an answer, 2 was accepted and 3 is open.
    std::unique_ptr<TPedidoDeVenda> semResposta = NovoPedidoGravado();
    // A price of 1 is stored on purpose far from the 30.83 that pricing yields, so it is plain
    // whether a load recalculated the line or kept it.
    Item(*semResposta, 10, 1, 1, 1, Dia(1));
    Enviado(*semResposta, 0);
    std::unique_ptr<TPedidoDeVenda> aceito = NovoPedidoGravado();
    Item(*aceito, 10, 1, 1, 1, Dia(1));
    Enviado(*aceito, 901, QStringLiteral("Criado"));
    std::unique_ptr<TPedidoDeVenda> aberto = NovoPedidoGravado();
    Item(*aberto, 10, 1, 1, 1, Dia(1));
    // Storing an order dates its lines today; these were added earlier.
    Exec({QStringLiteral("UPDATE PEDI SET PED_DAT = '2026-12-01'")});

    // Re-priced: never sent, or sent without an answer for sending; as stored otherwise.
    EXPECT_NEAR(UseCases()->ObterPedido(aberto->IdPedido())->Itens()[0]->PrecoUnitario(), 30.83, 1e-9);
    // A plain load keeps the stored price as soon as the order has a sending date, even without an
    // answer.
    EXPECT_EQ(UseCases()->ObterPedido(semResposta->IdPedido())->Itens()[0]->PrecoUnitario(), 1);
    // Loading the same order for sending does recalculate it, because a sending that got no answer
    // may be tried again.
    EXPECT_NEAR(UseCases()->ObterPedidoParaEnvio(semResposta->IdPedido())->Itens()[0]->PrecoUnitario(), 30.83, 1e-9);
    // The recalculation is stamped with the fixture's clock.
    EXPECT_EQ(UseCases()->ObterPedidoParaEnvio(semResposta->IdPedido())->DataRecalculoPrecos(), FAgora);
    EXPECT_EQ(Mensagem([&] { UseCases()->ObterPedidoParaEnvio(aceito->IdPedido()); }), "Pedido nº 2 já transmitido.");
    // The message shows the second part of the id, the order number 77, not the key 999 that comes
    // first.
    EXPECT_EQ(Mensagem([&] { UseCases()->ObterPedido(TIdPedido{999, 77}); }), "Pedido de venda nº 77 não encontrado.");

    // Matches the customer and product of the orders, and the backend would accept its release.
    // Only the check for sent orders, made before any release, keeps the call count at zero.
    Reserva(1, 345, 10, "EXTERNO");
    Responder("POST", "/reservaProduto/baixar", 200, nlohmann::json::object());
    // Both sent orders are frozen against saving and deletion, whether or not the backend
    // answered.
    for (TPedidoDeVenda *p : {semResposta.get(), aceito.get()}) {
        EXPECT_EQ(Mensagem([&] { UseCases()->SalvarPedido(*p); }),
                  QStringLiteral("Pedido nº %1 já transmitido. Alterações neste pedido não são mais permitidas.")
                      .arg(p->IdPedido().NumeroPedido).toStdString());
        EXPECT_EQ(Mensagem([&] { UseCases()->ExcluirPedido(p->IdPedido()); }),
                  QStringLiteral("Não foi realizar a exclusão do pedido. Motivo: Pedido nº %1 já transmitido. Exclusão não permitida.")
                      .arg(p->IdPedido().NumeroPedido).toStdString());
    }
    // A refused deletion releases nothing.
    EXPECT_EQ(Chamadas("POST", "/reservaProduto/baixar"), 0);
    EXPECT_EQ(StatusReserva(1), QStringLiteral("RESERVADO"));
    aberto->SetObservacao2(QStringLiteral("salvo"));
    EXPECT_TRUE(UseCases()->SalvarPedido(*aberto));
    EXPECT_EQ(Ped(*aberto, "PED_OBS2"), QStringLiteral("salvo"));
    // An order that was never stored is refused as not found instead of being inserted, which the
    // row count after it confirms.
    EXPECT_EQ(Mensagem([&] { UseCases()->SalvarPedido(*TPedidoDeVendaFactory::Create()); }), "Pedido de venda nº 0 não encontrado.");
    EXPECT_EQ(Linhas(QStringLiteral("PED")), 3);
}

TEST_F(UseCasesTest, AddOnOrderRules)
{
    std::unique_ptr<TPedidoDeVenda> original = NovoPedidoGravado();
    // Both values must be set before Enviado, which writes the order; the add-on is later expected
    // to take them over.
    original->SetCondicaoPagamento(QStringLiteral("A prazo"));
    original->SetPercentualDesconto(3);
    Enviado(*original, 901, QStringLiteral("Criado"));
    // Becomes order number 2, the target of the "nao enviado" case.
    std::unique_ptr<TPedidoDeVenda> naoEnviado = NovoPedidoGravado();

    struct Caso {
        const char *Nome;
        std::string StatusBackend;  // answered by the status refresh; empty: answer without "notaFiscal"
        int Original;
        int Cliente;
        std::string Mensagem;
        bool Acrescimo;  // EAcrescimoNaoPermitido
    };
    const std::string acrescentar = ", portanto não poderá acrescentar novos itens.";
    // The refusals come in layers: the original must exist, be sent, belong to the same customer,
    // and then have a status that still allows additions. The status that counts is the one the
    // backend answers, not the stored "Criado". The blank status is a space, since an empty string
    // here selects the incomplete answer.
    const std::vector<Caso> casos = {
        {"desconhecido", "EmSeparacao", 77, 345, "Pedido original não informado.", true},
        {"nao enviado", "EmSeparacao", 2, 345, "Pedido original ainda não foi enviado.", true},
        {"outro cliente", "EmSeparacao", 1, 346, "O pedido original informado não pertence ao mesmo cliente do pedido atual.", true},
        {"status vazio", " ", 1, 345, "O pedido original informado ainda não foi processado. Tente atualizar o status do pedido", true},
        {"conferido", "Conferido", 1, 345, "O pedido original informado já foi embalado para despacho" + acrescentar, true},
        {"efetivado", "Efetivado", 1, 345, "O pedido original informado já foi efetivado para despacho" + acrescentar, true},
        {"faturado", "Faturado", 1, 345, "O pedido original informado já foi faturado" + acrescentar, true},
        {"cancelado", "Cancelado", 1, 345, "O pedido original informado foi cancelado" + acrescentar, true},
        {"falha na atualizacao", "", 1, 345,
         "Não foi possível gerar um novo pedido.\r\nNão foi possível atualizar o pedido 1 - Motivo: ", false},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        nlohmann::json status = {{"mvscontrole", 901}, {"status", c.StatusBackend}, {"dataAtualizacaoStatus", "12/12/2026"}};
        // Leaving out "notaFiscal" makes the refresh itself fail. That ends in the general error
        // with its prefix, not in EAcrescimoNaoPermitido.
        if (!c.StatusBackend.empty()) status["notaFiscal"] = 0;
        Responder("GET", "/pedido/901/status", 200, status);
        // The specific type is caught first, so the handler that runs shows which kind of error
        // was thrown. A call that throws nothing is a failure in every case of the table.
        try {
            UseCases()->NovoPedidoAcrescimo(Dto(TTipoPedido::TarvondoAcrescimo, c.Cliente), c.Original);
            ADD_FAILURE() << c.Nome;
        } catch (const EAcrescimoNaoPermitido &e) {
            EXPECT_TRUE(c.Acrescimo) << c.Nome;
            EXPECT_EQ(S(e.Message()), c.Mensagem) << c.Nome;
        } catch (const Exception &e) {
            EXPECT_FALSE(c.Acrescimo) << c.Nome;
            // rfind from position 0 is a starts-with test; the reason after the prefix is left
            // open.
            EXPECT_EQ(S(e.Message()).rfind(c.Mensagem, 0), 0u) << S(e.Message());
        }
        EXPECT_EQ(Linhas(QStringLiteral("PED")), 2) << c.Nome;
        // The refresh of the original is undone with the add-on.
        EXPECT_EQ(Ped(*original, "PED_STATUS"), QStringLiteral("Criado")) << c.Nome;
        // The session goes on to the next case, so a refusal must close its transaction as well as
        // undo the changes.
        EXPECT_FALSE(Sessao().RepositorioLocal()->InTransaction()) << c.Nome;
    });

    // The same order that was refused above is accepted as soon as the backend reports a status
    // that allows additions.
    Responder("GET", "/pedido/901/status", 200,
              {{"mvscontrole", 901}, {"status", "EmSeparacao"}, {"dataAtualizacaoStatus", "12/12/2026"}, {"notaFiscal", 0}});
    // The original is given by its order number, not by its key.
    std::unique_ptr<TPedidoDeVendaAcrescimo> a = UseCases()->NovoPedidoAcrescimo(Dto(TTipoPedido::TarvondoAcrescimo), 1);
    ASSERT_TRUE(a);
    // The refused attempts used up no number: orders 1 and 2 exist, so this one is 3.
    EXPECT_EQ(a->IdPedido().NumeroPedido, 3);
    EXPECT_EQ(a->PedidoAcrescido()->IdPedido().NumeroPedido, 1);
    EXPECT_EQ(S(a->PedidoAcrescido()->Status()), "EmSeparacao");
    // Discount and payment condition come from the original, while the order date is today's.
    EXPECT_EQ(a->PercentualDesconto(), 3);
    EXPECT_EQ(S(a->CondicaoPagamento()), "A prazo");
    EXPECT_EQ(a->DataPedido(), Dia(12));
    EXPECT_EQ(a->TipoPedido().Value(), TTipoPedido::TarvondoAcrescimo);
    EXPECT_EQ(S(a->Versao()), "App.Tarvondo 2.4.1");
    // The link to the original is stored as its order number.
    EXPECT_EQ(Valor(QStringLiteral("SELECT PED_ACRES FROM PED WHERE PED_NUM = 3")), QStringLiteral("1"));
    // On success the refreshed status of the original is kept together with the add-on.
    EXPECT_EQ(Ped(*original, "PED_STATUS"), QStringLiteral("EmSeparacao"));
}

TEST_F(UseCasesTest, DeletingAnItemReleasesOnlyTheExternalReservation)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    Item(*p, 10, 1, 1, 1, Dia(12));
    Item(*p, 20, 1, 1, 1, Dia(12));
    // Only the first row fits on all counts. The second differs in TIPO and the third in customer,
    // so releasing either would show which condition was dropped.
    Reserva(1, 345, 10, "EXTERNO");
    Reserva(2, 345, 10, "INTERNO");
    Reserva(3, 346, 10, "EXTERNO");
    Responder("POST", "/reservaProduto/baixar", 200, nlohmann::json::object());
    EXPECT_TRUE(UseCases()->ExcluirItemPedido(p->IdPedido(), TIdProduto{10, QStringLiteral("F-10")}, 345));
    // The recorded requests are looked up by full path, including the "/tarvondo" prefix that
    // Responder and Chamadas are called without.
    const auto baixas = FBackend.Pedidos("POST", "/tarvondo/reservaProduto/baixar");
    ASSERT_EQ(baixas.size(), 1u);
    // Compared as parsed JSON, so the order of the keys in the body doesn't matter. The release is
    // identified by the key of the reservation row and its seller.
    EXPECT_EQ(nlohmann::json::parse(baixas[0].Body), (nlohmann::json{{"controle", 1}, {"venCodigo", 5}}));
    EXPECT_EQ(StatusReserva(1), QStringLiteral("BAIXADO"));
    EXPECT_EQ(StatusReserva(2), QStringLiteral("RESERVADO"));
    EXPECT_EQ(StatusReserva(3), QStringLiteral("RESERVADO"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT PROCODIGO FROM PEDI")), std::vector<QString>{QStringLiteral("20")});
}

TEST_F(UseCasesTest, ARefusedReleaseKeepsTheItem)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    Item(*p, 10, 1, 1, 1, Dia(12));
    Reserva(1, 345, 10, "EXTERNO");
    // The plain text body of the 409 reply ends up as the last part of the message, behind the
    // reasons added by the release and by the deletion.
    FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/baixar", {HttpReply{409, "reserva em uso", "text/plain"}});
    EXPECT_EQ(Mensagem([&] { UseCases()->ExcluirItemPedido(p->IdPedido(), TIdProduto{10, QStringLiteral("F-10")}, 345); }),
              "Não foi possível excluir o item. Motivo: Não foi possível baixar a reserva do produto. Motivo: reserva em uso");
    // The release comes before the local deletion, so a refusal leaves both the line and the
    // reservation as they were.
    EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 1);
    EXPECT_EQ(StatusReserva(1), QStringLiteral("RESERVADO"));

    // A whole order: the refused release deletes nothing either.
    EXPECT_EQ(Mensagem([&] { UseCases()->ExcluirPedido(p->IdPedido()); }),
              "Não foi realizar a exclusão do pedido. Motivo: Não foi possível baixar a reserva do produto. Motivo: reserva em uso");
    EXPECT_EQ(Linhas(QStringLiteral("PED")), 1);
    EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 1);
}

TEST_F(UseCasesTest, DeletingAnOrderReleasesFirstAndAFailureAfterwardsKeepsTheReleaseMarked)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    Item(*p, 10, 1, 1, 1, Dia(12));
    Item(*p, 20, 1, 1, 1, Dia(12));
    Reserva(1, 345, 10, "EXTERNO");
    Reserva(2, 345, 20, "EXTERNO");
    Responder("POST", "/reservaProduto/baixar", 200, nlohmann::json::object());
    // Makes the database refuse the deletion of the order row itself, after the releases have gone
    // through. The exception has to exist before the trigger that names it.
    Exec({QStringLiteral("CREATE EXCEPTION E_TESTE 'exclusão bloqueada'"),
          QStringLiteral("CREATE TRIGGER PED_BLOQUEIO FOR PED BEFORE DELETE AS BEGIN EXCEPTION E_TESTE; END")});

    const std::string m = Mensagem([&] { UseCases()->ExcluirPedido(p->IdPedido()); });
    // Only the start and the trigger's own text are checked, because the database may put more
    // around it.
    EXPECT_EQ(m.rfind("Não foi realizar a exclusão do pedido. Motivo: ", 0), 0u) << m;
    EXPECT_NE(m.find("exclusão bloqueada"), std::string::npos) << m;
    // The backend released both: the local rows say so, although the order stays.
    EXPECT_EQ(Chamadas("POST", "/reservaProduto/baixar"), 2);
    EXPECT_EQ(StatusReserva(1), QStringLiteral("BAIXADO"));
    EXPECT_EQ(StatusReserva(2), QStringLiteral("BAIXADO"));
    EXPECT_EQ(Linhas(QStringLiteral("PED")), 1);
    // The lines are still there too: whatever the deletion had removed before the trigger fired
    // was rolled back, while the BAIXADO marks survive.
    EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 2);

    // With the block gone the same order can be deleted. The marks kept from the first attempt are
    // what prevents a second release of the same reservations.
    Exec({QStringLiteral("DROP TRIGGER PED_BLOQUEIO")});
    EXPECT_TRUE(UseCases()->ExcluirPedido(p->IdPedido()));
    EXPECT_EQ(Chamadas("POST", "/reservaProduto/baixar"), 2);  // nothing left to release
    EXPECT_EQ(Linhas(QStringLiteral("PED")), 0);
    EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 0);
    // A repeated deletion is an error, not a silent success.
    EXPECT_EQ(Mensagem([&] { UseCases()->ExcluirPedido(p->IdPedido()); }),
              "Não foi realizar a exclusão do pedido. Motivo: Pedido de venda nº 1 não encontrado.");
}

TEST_F(UseCasesTest, SendingStoresTheOrderFinishedBeforeAndTheAnswerAfter)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    FormaPagamento(*p, 5);
    Item(*p, 10, 1, 33.33, 30.83, Dia(12));

    // A failure from the request on: the order stays stored finished, not sent.
    nlohmann::json sem = RespostaImportado();
    // The backend answers 200 but without a field that reading the answer needs, so the failure
    // comes after the order has been stored as finished.
    sem.erase("totalFrete");
    Responder("POST", "/pedido", 200, sem);
    const std::string m = Mensagem([&] { UseCases()->EnviarPedido(*p); });
    EXPECT_EQ(m.rfind("Não foi possível enviar o pedido. ", 0), 0u) << m;
    EXPECT_EQ(p->DataFinalizacao(), FAgora);
    EXPECT_EQ(Ped(*p, "PED_DATFIN"), QStringLiteral("12/12/2026 10:00:00"));
    EXPECT_EQ(Ped(*p, "PED_P01"), QStringLiteral("5"));
    // The missing sending date leaves the order open for another attempt.
    EXPECT_EQ(Ped(*p, "PED_DATENV"), QStringLiteral("<null>"));

    Responder("POST", "/pedido", 200, RespostaImportado());
    // Moving the clock one hour separates the two dates: finishing stays at 10:00 from the first
    // attempt, sending gets 11:00 from the second.
    FAgora = Dia(12, 11, 0);
    EXPECT_TRUE(UseCases()->EnviarPedido(*p));
    EXPECT_EQ(p->DataFinalizacao(), Dia(12, 10, 0));  // kept from the first attempt
    EXPECT_EQ(Ped(*p, "MVSCONTROLE"), QStringLiteral("901"));
    EXPECT_EQ(Ped(*p, "PED_STATUS"), QStringLiteral("Criado"));
    EXPECT_EQ(Ped(*p, "PED_DATENV"), QStringLiteral("12/12/2026 11:00:00"));
    // The served quantity comes from the backend's answer and is written to the line; the decimal
    // comma belongs to how the value is read as text.
    EXPECT_EQ(Valor(QStringLiteral("SELECT QTDE_ATENDIDA FROM PEDI")), QStringLiteral("1,5"));
    EXPECT_EQ(UltEnv(), 2);
}

TEST_F(UseCasesTest, TermsOfSendingAreAskedOfACustomersFirstOrderOnly)
{
    Responder("POST", "/pedido", 200, RespostaImportado());
    struct Caso {
        const char *Nome;
        TTipoUsuario Usuario;
        QString Texto;
        bool JaEnviou;
        bool Resposta;
        int Perguntas;
        bool Enviado;
    };
    const QString termos = QStringLiteral("Aceite os termos");
    // The question is asked only when the user is a customer, a text is configured and no first
    // sending is on record. The last three cases each break one of these. Their scripted answer is
    // a refusal, so the order would stay unsent if they were asked.
    const std::vector<Caso> casos = {
        {"cliente recusa", TTipoUsuario::Cliente, termos, false, false, 1, false},
        {"cliente aceita", TTipoUsuario::Cliente, termos, false, true, 1, true},
        {"representante", TTipoUsuario::Vendedor, termos, false, false, 0, true},
        {"primeiro envio registrado", TTipoUsuario::Cliente, termos, true, false, 0, true},
        {"sem texto", TTipoUsuario::Cliente, QString(), false, false, 0, true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Set again for each case, because a sending that succeeded earlier must not decide
        // whether the next one asks.
        Exec({c.JaEnviou ? QStringLiteral("UPDATE PAR SET PRIMEIRO_ENVIO_PED_CLIENTE = '2026-01-01'")
                         : QStringLiteral("UPDATE PAR SET PRIMEIRO_ENVIO_PED_CLIENTE = NULL")});
        Sessao().Usuario().SetTipo(c.Usuario);
        Sessao().SetMensagemPrimeiroPedidoCliente(c.Texto);
        std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
        FormaPagamento(*p, 5);
        // The recorded calls add up over the table, so each case compares with the count before
        // it.
        const int antes = Chamadas("POST", "/pedido");
        auto termo = std::make_shared<TTermoRoteiro>(c.Resposta);
        EXPECT_EQ(UseCases(termo)->EnviarPedido(*p), c.Enviado) << c.Nome;
        EXPECT_EQ(termo->Perguntas, c.Perguntas) << c.Nome;
        EXPECT_EQ(Chamadas("POST", "/pedido") - antes, c.Enviado ? 1 : 0) << c.Nome;
        // The finishing date is null exactly when nothing was sent: a refusal stops before the
        // order is stored as finished.
        EXPECT_EQ(Ped(*p, "PED_DATFIN") == QStringLiteral("<null>"), !c.Enviado) << c.Nome;
    });
}

TEST_F(UseCasesTest, OnlineReservationsComeAsADataSet)
{
    const QByteArray fluxo = Fluxo({{QStringLiteral("CONTROLE"), TFieldType::ftInteger}, {QStringLiteral("PRO_FAB"), TFieldType::ftString}},
                                   {{1, QStringLiteral("F-10")}, {2, QStringLiteral("F-20")}});
    // With query parameters the same path answers JSON (the item window's question); without, the data set.
    FBackend.Peer().Handle("GET", "/tarvondo/reservaProduto/consultar", [&](const HttpRecordedRequest &r) {
        if (!r.Query.empty()) return HttpReply{200, R"({"reservas":[]})", "application/json"};
        return HttpReply{200, fluxo.toStdString(), "application/cbor"};
    });
    std::unique_ptr<TDataSet> t = UseCases()->ConsultarReservasOnline();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RecordCount(), 2);
    // Moves to the second record, which shows that the rows can be walked and not just counted.
    t->First();
    t->Next();
    EXPECT_EQ(S(t->FieldByName(QStringLiteral("PRO_FAB")).AsString()), "F-20");
    // An empty query proves that the use case asked for the data set and not for the JSON form.
    EXPECT_EQ(FBackend.Pedidos("GET", "/tarvondo/reservaProduto/consultar")[0].Query, "");

    // A 204 reply gives a null pointer rather than an empty data set, so callers have to test the
    // result before using it.
    FBackend.Peer().Script("GET", "/tarvondo/reservaProduto/consultar", {HttpReply{204, "", "text/plain"}});
    EXPECT_FALSE(UseCases()->ConsultarReservasOnline());
}


TEST_F(UseCasesTest, PrintingAnOrderHandsItsPdfToTheSessionsViewer)
{
    // The session and the test share the viewer, which lets the test look at the PDF after
    // printing.
    auto visor = std::make_shared<TVisorGravador>();
    Sessao().SetPDFController(visor);
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    Item(*p, 10, 2, 33.33, 30.83, Dia(12));
    UseCases()->ImprimirPedido(p->IdPedido());
    EXPECT_EQ(visor->Exibicoes(), 1);
    // A PDF begins with this signature; the message prints only the first 20 bytes of anything
    // else.
    EXPECT_TRUE(visor->PDF.startsWith("%PDF")) << visor->PDF.left(20).toStdString();

    EXPECT_EQ(Mensagem([&] { UseCases()->ImprimirPedido(TIdPedido{999, 77}); }), "Pedido de venda nº 77 não encontrado.");
    // The failed print didn't reach the viewer.
    EXPECT_EQ(visor->Exibicoes(), 1);
}
