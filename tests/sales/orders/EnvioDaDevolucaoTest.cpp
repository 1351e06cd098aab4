// A return request sent to the loopback backend and its authorisation answer read back onto the return.
#include "DevolucaoFixture.h"
#include "Tarvondo.EnvioDaDevolucao.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "LinhaTest.h"

#include <QTimeZone>

namespace {

// One detail with every key the parser reads, mostly with values that differ from each other so
// that swapped fields show up. It also carries keys that must have no effect: empCodigo,
// valorTotal, outraChave, controle and csdi_Controle. Their values differ from what the tests
// expect on the stored detail.
nlohmann::json DetalheCompleto()
{
    return {{"id", 71},
            {"itemAutorizacaoID", 72},
            {"dataDocFiscal", "2026-11-03T10:15:00"},
            {"numeroDocFiscal", 123456},
            {"modeloDocFiscal", "55"},
            {"serieDocFiscal", "1"},
            {"controleSaida", 9001},
            {"numeroItemSaida", 3},
            {"controleItemSaida", 9002},
            {"quantidadeAutorizada", 2},
            {"quantidadeNaoAtendida", 0.5},
            {"valorUnitario", 12.25},
            {"icmsCST", "060"},
            {"icmsBase", 100.5},
            {"icmsAliquota", 17},
            {"icmsValor", 17.09},
            {"icmsSTBase", 120},
            {"icmsSTAliquota", 12},
            {"icmsSTValor", 3.4},
            {"cfop", "5411"},
            {"valorFrete", 1.5},
            {"statusAutorizacao", {{"enum", "AutorizadaParcialmente"}}},
            {"motivo", {{"enum", "SemVendasSuficientes"}}},
            {"observacao", "Parcial"},
            {"empCodigo", 7},
            {"valorTotal", 999},
            {"outraChave", "ignorada"},
            {"controle", 57},
            {"csdi_Controle", 4444}};
}

}  // namespace

class EnvioDaDevolucaoTest : public DevolucaoTest {};

// Compares the body as text and not as parsed JSON, because the order of the members is part of
// what is checked.
TEST_F(EnvioDaDevolucaoTest, TheRequestCarriesItsMembersInOrder)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    // One minute before midnight shows that the time is dropped and not rounded: the request must
    // say 2026-11-03, not the next day.
    d->SetDataInclusao(Rtl::EncodeDate(2026, 11, 3) + Rtl::EncodeTime(23, 59, 0, 0));
    Linha(*d, 10, 2);
    Linha(*d, 20, 1);
    // An empty list of authorisations is a valid answer, so the send still succeeds and the return
    // is stamped.
    Responder({Json(Resposta(nlohmann::json::array()))});

    EXPECT_TRUE(TEnvioDaDevolucao(Sessao()).Enviar(*d));

    const auto pedidos = FBackend.Pedidos("POST", "/tarvondo/rma/autorizacao");
    ASSERT_EQ(pedidos.size(), 1u);
    // The values come from the fixture: 345 from the customer, 5 from the session user, NORMAL
    // from DevolucaoNormal, and 3 from RegimeNormal, which goes out as a number. The items follow
    // the order in which the lines were added.
    EXPECT_EQ(pedidos[0].Body, "{\"clienteCodigo\":345,\"crtCliente\":3,\"vendedorCodigo\":5,\"tipoDevolucao\":\"NORMAL\","
                               "\"numeroSolicitacao\":" + std::to_string(d->Controle())
                                   + ",\"dataSolicitacao\":\"2026-11-03\",\"itens\":[{\"proCodigo\":10,\"quantidade\":2},"
                                     "{\"proCodigo\":20,\"quantidade\":1}]}");
    // Searching backwards from position 0 tests for a prefix, so a charset after the media type is
    // accepted.
    EXPECT_EQ(pedidos[0].Header("Content-Type").rfind("application/json", 0), 0u) << pedidos[0].Header("Content-Type");
    EXPECT_GT(d->DataEnvio(), 0);
    // Exact equality holds only if both fields are given the same instant, not two readings of the
    // clock.
    EXPECT_EQ(d->DataProcessamento(), d->DataEnvio());
}

// A DataEnvio other than zero marks the return as sent. Enviar then throws before any request is
// made, which the count of zero posts proves.
TEST_F(EnvioDaDevolucaoTest, ASentReturnNeverReachesTheNetwork)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    d->SetDataEnvio(Rtl::EncodeDate(2026, 12, 1));
    EXPECT_EQ(Mensagem([&] { TEnvioDaDevolucao(Sessao()).Enviar(*d); }), "Devolução já enviada anteriormente.");
    EXPECT_EQ(Envios(), 0);
}

TEST_F(EnvioDaDevolucaoTest, ARefusalKeepsTheReturnUnsentWithTheStatusText)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    // The 422 carries a complete, valid body on purpose. The empty Detalhes below then shows that
    // the body of a refused request is not applied.
    Responder({Json(Resposta(nlohmann::json::array({Elemento(10, nlohmann::json::array({DetalheCompleto()}))})), 422)});
    EXPECT_FALSE(TEnvioDaDevolucao(Sessao()).Enviar(*d));
    // The message is the standard reason phrase of status 422 and not something taken from the
    // body.
    EXPECT_EQ(d->MensagemStatus(), QStringLiteral("Unprocessable Entity"));
    EXPECT_EQ(d->DataEnvio(), 0);
    EXPECT_EQ(d->DataProcessamento(), 0);
    EXPECT_TRUE(d->Itens()[0]->Detalhes().empty());
}

TEST_F(EnvioDaDevolucaoTest, A401LogsInAgainAndTheRepeatIsApplied)
{
    // A real login comes first, with the e-mail that SetUp gave the session user, so that the
    // session can log in again when the 401 arrives.
    ASSERT_TRUE(TRequisicaoBackend::New(Sessao())->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("s3nha")));
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    // The first post gets the 401 with an empty body and the repeated one gets the authorisation.
    Responder({{401, "", "text/plain", {}}, Json(Resposta(nlohmann::json::array({Elemento(10, nlohmann::json::array({DetalheCompleto()}))})))});
    EXPECT_TRUE(TEnvioDaDevolucao(Sessao()).Enviar(*d));
    // Both posts count, yet the single detail below shows that the answer was applied once.
    EXPECT_EQ(Envios(), 2);
    EXPECT_EQ(d->Itens()[0]->Detalhes().size(), 1u);
    EXPECT_GT(d->DataEnvio(), 0);
}

// Checks each value of DetalheCompleto() on the parsed detail. The last four expectations cover
// what must not come from the reply.
TEST_F(EnvioDaDevolucaoTest, EveryMemberOfADetailIsReadAndTheLocalKeysAreNot)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    // The reference remains usable after Enviar because the details are added to this same line
    // object.
    TItemDevolucao &linha = Linha(*d, 10, 2);
    Responder({Json(Resposta(nlohmann::json::array({Elemento(10, nlohmann::json::array({DetalheCompleto()}))})))});
    ASSERT_TRUE(TEnvioDaDevolucao(Sessao()).Enviar(*d));

    ASSERT_EQ(linha.Detalhes().size(), 1u);
    const TItemDevolucaoAut &a = *linha.Detalhes()[0];
    EXPECT_EQ(a.Id(), 71);
    EXPECT_EQ(a.ItemAutorizacaoID(), 72);
    EXPECT_EQ(a.DataDocFiscal(), Rtl::EncodeDate(2026, 11, 3) + Rtl::EncodeTime(10, 15, 0, 0));
    EXPECT_EQ(a.NumeroDocFiscal(), 123456);
    EXPECT_EQ(a.ModeloDocFiscal(), QStringLiteral("55"));
    EXPECT_EQ(a.SerieDocFiscal(), QStringLiteral("1"));
    EXPECT_EQ(a.ControleSaida(), 9001);
    EXPECT_EQ(a.NumeroItemSaida(), 3);
    EXPECT_EQ(a.ControleItemSaida(), 9002);
    EXPECT_EQ(a.QuantidadeAutorizada(), 2);
    EXPECT_EQ(a.QuantidadeNaoAtendida(), 0.5);
    EXPECT_EQ(a.ValorUnitario(), 12.25);
    EXPECT_EQ(a.IcmsCST(), QStringLiteral("060"));
    EXPECT_EQ(a.IcmsBase(), 100.5);
    EXPECT_EQ(a.IcmsAliquota(), 17);
    EXPECT_EQ(a.IcmsValor(), 17.09);
    EXPECT_EQ(a.IcmsSTBase(), 120);
    EXPECT_EQ(a.IcmsSTAliquota(), 12);
    EXPECT_EQ(a.IcmsSTValor(), 3.4);
    EXPECT_EQ(a.CFOP(), QStringLiteral("5411"));
    EXPECT_EQ(a.ValorFrete(), 1.5);
    // The reply spells the value AutorizadaParcialmente, while Label() gives the upper-case form
    // with underscores. The two spellings are not interchangeable: the strict table further down
    // refuses the label in a reply.
    EXPECT_EQ(a.StatusAutorizacao().Label(), QStringLiteral("AUTORIZADA_PARCIALMENTE"));
    EXPECT_EQ(a.Motivo().Label(), QStringLiteral("SEM_VENDAS_SUFICIENTES"));
    EXPECT_EQ(a.Observacao(), QStringLiteral("Parcial"));
    // The reply says 7, but the field keeps its initial 0.
    EXPECT_EQ(a.EmpCodigo(), 0);
    // The total is worked out as 2 × 12.25 = 24.5. Neither the 999 of the reply nor the freight of
    // 1.5 goes into it.
    EXPECT_EQ(a.ValorTotal(), 24.5);
    // The detail's own key stays 0 although the reply holds a controle of 57.
    EXPECT_EQ(a.Controle(), 0);
    // The link to the line is the line's local key, not the 4444 of the reply.
    EXPECT_EQ(a.Csdi_Controle(), linha.Controle());
}

// An empty object is still a detail: the members inside it are optional and leave their defaults.
// This differs from detalheItemAutorizacao and quantidadeAutorizada one level up, whose absence
// fails the whole reply.
TEST_F(EnvioDaDevolucaoTest, AMissingKeyKeepsTheInitialValue)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    TItemDevolucao &linha = Linha(*d, 10, 2);
    Responder({Json(Resposta(nlohmann::json::array({Elemento(10, nlohmann::json::array({nlohmann::json::object()}))})))});
    ASSERT_TRUE(TEnvioDaDevolucao(Sessao()).Enviar(*d));
    ASSERT_EQ(linha.Detalhes().size(), 1u);
    const TItemDevolucaoAut &a = *linha.Detalhes()[0];
    EXPECT_EQ(a.Id(), 0);
    EXPECT_EQ(a.DataDocFiscal(), 0);
    EXPECT_TRUE(a.IcmsCST().isEmpty());
    EXPECT_EQ(a.StatusAutorizacao().Value(), TRmaStatusAutorizacao::Pendente);
    EXPECT_EQ(a.Motivo().Value(), TRmaMotivoAutorizacao::CriteriosAtendidos);
}

TEST_F(EnvioDaDevolucaoTest, TheInvoiceDateIsTakenAsLocalTime)
{
    // 10:15 at three hours behind UTC is 13:15 UTC, so the last two rows name the same instant.
    // Converting it to the machine's local time lets the test hold in whatever zone it runs.
    const QDateTime comFuso(QDate(2026, 11, 3), QTime(10, 15), QTimeZone(-3 * 3600));
    // Texts without an offset keep their clock time as written, including the 250 milliseconds.
    // Texts with an offset or Z are first converted to local time.
    const struct {
        const char *Texto;
        TDateTime Esperada;
    } casos[] = {
        {"2026-11-03T10:15:00", Rtl::EncodeDate(2026, 11, 3) + Rtl::EncodeTime(10, 15, 0, 0)},
        {"2026-11-03T10:15:00.250", Rtl::EncodeDate(2026, 11, 3) + Rtl::EncodeTime(10, 15, 0, 250)},
        {"2026-11-03T10:15:00-03:00", Rtl::FromQDateTime(comFuso.toLocalTime())},
        {"2026-11-03T13:15:00Z", Rtl::FromQDateTime(comFuso.toLocalTime())},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Texto, [&] {
        // The parser is static, so it needs neither session nor database here. A line with just a
        // product code is enough for the match.
        TDevolucao d;
        auto l = std::make_unique<TItemDevolucao>();
        l->SetProCodigo(10);
        d.Itens().push_back(std::move(l));
        // The last argument is the send date to stamp. Passing 0 leaves DataEnvio at 0, as checked
        // below.
        TEnvioDaDevolucao::ParseRespostaProcessamento(
            Resposta(nlohmann::json::array({Elemento(10, nlohmann::json::array({{{"dataDocFiscal", c.Texto}}}))})), d, 0);
        ASSERT_EQ(d.Itens()[0]->Detalhes().size(), 1u) << c.Texto;
        EXPECT_EQ(d.Itens()[0]->Detalhes()[0]->DataDocFiscal(), c.Esperada) << c.Texto;
        EXPECT_EQ(d.DataEnvio(), 0) << c.Texto;
    });
}

// Replies of 200: what the sending answers and where the details go (line of product 10, second line of
// product 10, line of product 20).
TEST_F(EnvioDaDevolucaoTest, RepliesAreReadStrictly)
{
    // Shared start of the messages about a member or value. The row whose body is not an object
    // has its own text, since that message names the full URL instead.
    const std::string prefixo = "Não foi possível enviar a devolução. Resposta inesperada de /rma/autorizacao: ";
    // The extra braces matter: with one pair fewer, nlohmann would build the array ["id", 1]
    // inside the list and not an object with the key id.
    const nlohmann::json umDetalhe = nlohmann::json::array({{{"id", 1}}});
    // Builds a list of one detail holding a valid id and one key under test, so that this key is
    // what causes the refusal.
    auto com = [](const char *chave, nlohmann::json valor) {
        nlohmann::json d = {{"id", 1}};
        d[chave] = std::move(valor);
        return nlohmann::json::array({d});
    };
    // Details go to the first line with the product: two details for product 10 give 2, 0, 0.
    // Product 99 is not on the return and is skipped, so beside an element for product 20 the
    // result is 0, 0, 1. Skipping does not excuse a malformed element, as product 99 without
    // detalheItemAutorizacao still fails the reply.
    const struct {
        const char *Nome;
        nlohmann::json Corpo;
        std::string Erro;  // empty: accepted
        std::vector<size_t> Detalhes;
    } casos[] = {
        {"empty list", Resposta(nlohmann::json::array()), "", {0, 0, 0}},
        {"product not on the return", Resposta({Elemento(99, umDetalhe), Elemento(20, umDetalhe)}), "", {0, 0, 1}},
        {"one product on two lines", Resposta({Elemento(10, nlohmann::json::array({{{"id", 1}}, {{"id", 2}}}))}), "", {2, 0, 0}},
        {"no itensAutorizacao", nlohmann::json::object(), prefixo + "o membro \"itensAutorizacao\" está ausente", {0, 0, 0}},
        {"not an object", nlohmann::json::array(), "Não foi possível enviar a devolução. Resposta inesperada de " + FBackend.BaseUrl()
                                                     + "/tarvondo/rma/autorizacao: o conteúdo não é um objeto JSON", {0, 0, 0}},
        {"no detalheItemAutorizacao",
         Resposta({{{"produtoCodigoInterno", 99}, {"quantidadeAutorizada", 1}}}),
         prefixo + "o membro \"detalheItemAutorizacao\" está ausente", {0, 0, 0}},
        {"no quantidadeAutorizada",
         Resposta({{{"produtoCodigoInterno", 10}, {"detalheItemAutorizacao", umDetalhe}}}),
         prefixo + "o membro \"quantidadeAutorizada\" está ausente", {0, 0, 0}},
        {"status as plain text", Resposta({Elemento(10, com("statusAutorizacao", "Autorizada"))}),
         prefixo + "o membro \"statusAutorizacao\" não é um objeto", {0, 0, 0}},
        {"unknown status", Resposta({Elemento(10, com("statusAutorizacao", {{"enum", "Cancelada"}}))}),
         prefixo + "\"Cancelada\" não é um valor de \"statusAutorizacao\"", {0, 0, 0}},
        {"stored label instead of identifier",
         Resposta({Elemento(10, com("statusAutorizacao", {{"enum", "AUTORIZADA_PARCIALMENTE"}}))}),
         prefixo + "\"AUTORIZADA_PARCIALMENTE\" não é um valor de \"statusAutorizacao\"", {0, 0, 0}},
        {"unknown reason", Resposta({Elemento(10, com("motivo", {{"enum", "Outro"}}))}),
         prefixo + "\"Outro\" não é um valor de \"motivo\"", {0, 0, 0}},
        {"text where a number belongs", Resposta({Elemento(10, com("numeroDocFiscal", "12"))}),
         prefixo + "o membro \"numeroDocFiscal\" não é um número inteiro", {0, 0, 0}},
        {"number where a text belongs", Resposta({Elemento(10, com("cfop", 5411))}),
         prefixo + "o membro \"cfop\" não é um texto", {0, 0, 0}},
        {"not a date", Resposta({Elemento(10, com("dataDocFiscal", "03/11/2026"))}),
         prefixo + "\"03/11/2026\" não é uma data", {0, 0, 0}},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Drops the requests of the previous rows so that Envios() can be compared with exactly 1.
        FBackend.Peer().ClearRequests();
        std::unique_ptr<TDevolucao> d = NovaGravada();
        Linha(*d, 10, 2);
        // A second line of product 10 is added on purpose, to show which of the two receives the
        // details.
        Linha(*d, 10, 1);
        Linha(*d, 20, 1);
        Responder({Json(c.Corpo)});
        bool aceita = false;
        // The backend answered 200: it had the request, and the user is told so.
        const std::string recebida =
            ". A devolução pode ter sido recebida pela plataforma: confira com a distribuidora antes de enviá-la de novo.";
        // Mensagem gives the text <nenhuma> when nothing is thrown, so one comparison covers
        // accepted and refused rows. A refused row must end with the warning, because sending the
        // return again could create it twice.
        EXPECT_EQ(Mensagem([&] { aceita = TEnvioDaDevolucao(Sessao()).Enviar(*d); }), c.Erro.empty() ? "<nenhuma>" : c.Erro + recebida)
            << c.Nome;
        EXPECT_EQ(Envios(), 1) << c.Nome;
        if (c.Erro.empty()) {
            EXPECT_TRUE(aceita) << c.Nome;
            EXPECT_GT(d->DataEnvio(), 0) << c.Nome;
            for (size_t i = 0; i < c.Detalhes.size(); ++i) {
                EXPECT_EQ(d->Itens()[i]->Detalhes().size(), c.Detalhes[i]) << c.Nome << " line " << i;
                // Every detail must point at the line it was put on, which matters most where two
                // lines share a product.
                for (const auto &a : d->Itens()[i]->Detalhes()) EXPECT_EQ(a->Csdi_Controle(), d->Itens()[i]->Controle()) << c.Nome;
            }
        }
        // DataProcessamento is set exactly for the accepted rows, so a reply that fails to parse
        // does not leave the return looking processed.
        EXPECT_EQ(d->DataProcessamento() > 0, c.Erro.empty()) << c.Nome;
    });
}
