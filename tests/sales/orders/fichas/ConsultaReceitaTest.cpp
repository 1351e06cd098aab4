// The public CNPJ look-up against a loopback peer.
#include "FichasFixture.h"
#include "LinhaTest.h"

#include <QTemporaryDir>

// The tests build a look-up over the fixture's configuration, script what the loopback peer
// answers for a path, and then check the JSON that comes back or the requests the peer recorded. A
// refused status comes back as an empty result, while an unset host and a body that is no object
// come out as exceptions. A reply has to be scripted before the call that fetches it.
class ConsultaReceitaTest : public FichasTest {
protected:
    IConsultaReceitaWSPtr Consulta() { return TConsultaReceitaWS::New(FConfig); }
};

TEST_F(ConsultaReceitaTest, SendsOnlyTheDigitsWithoutTheBackendsHeaders)
{
    // Punctuation and blanks go, so "11.222.333/0001-81" is asked as 11222333000181. An empty CNPJ
    // is still sent, with nothing after the last slash: refusing it is left to the caller.
    const struct {
        QString Cnpj;
        std::string Caminho;
    } casos[] = {
        {QStringLiteral("11.222.333/0001-81"), "/v1/cnpj/11222333000181"},
        {QStringLiteral("11222333000181"), "/v1/cnpj/11222333000181"},
        {QStringLiteral(" 11 222 333 0001 81 "), "/v1/cnpj/11222333000181"},
        {QString(), "/v1/cnpj/"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Cnpj.toStdString(), [&] {
        // Drops the requests of the cases before, so that the count of one below is this case's
        // own.
        FReceita.ClearRequests();
        FReceita.Script("GET", c.Caminho, {{200, R"({"nome":"OFICINA"})", "application/json", {}}});
        auto r = Consulta()->ConsultarCNPJ(c.Cnpj, false);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->at("nome"), "OFICINA");
        const auto pedidos = FReceita.Requests();
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0].Path, c.Caminho);
        EXPECT_EQ(pedidos[0].Header("Authorization"), "");
        EXPECT_EQ(pedidos[0].Header("X-App-Name"), "");
        EXPECT_EQ(pedidos[0].Header("X-App-Key"), "");
    });
}

TEST_F(ConsultaReceitaTest, A404GivesItsBodyAndOtherRefusalsNothing)
{
    const std::string caminho = "/v1/cnpj/11222333000181";
    FReceita.Script("GET", caminho, {{404, R"({"status":"ERROR","message":"CNPJ rejeitado"})", "application/json", {}}});
    auto r = Consulta()->ConsultarCNPJ(QStringLiteral("11.222.333/0001-81"), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("message"), "CNPJ rejeitado");

    // The body is a good object each time, so it is the status alone that refuses it. Even 201
    // gives nothing.
    for (int status : {429, 500, 302, 201}) TestLinha::Rodar(status, [&] {
        FReceita.Script("GET", caminho, {{status, R"({"nome":"X"})", "application/json", {}}});
        EXPECT_FALSE(Consulta()->ConsultarCNPJ(QStringLiteral("11222333000181"), false));
    });
}

TEST_F(ConsultaReceitaTest, ACopyOutlivesTheLookUpAndTheOwnObjectLivesWithIt)
{
    FReceita.Script("GET", "/v1/cnpj/11222333000181", {{200, R"({"nome":"A"})", "application/json", {}},
                                                        {200, R"({"nome":"B"})", "application/json", {}}});
    // Declared outside the block, so both are read after the look-up is gone. The second answer,
    // B, must not change the A already handed out.
    std::shared_ptr<const nlohmann::json> copia, proprio;
    {
        IConsultaReceitaWSPtr c = Consulta();
        copia = c->ConsultarCNPJ(QStringLiteral("11222333000181"), true);
        proprio = c->ConsultarCNPJ(QStringLiteral("11222333000181"), false);
    }
    ASSERT_TRUE(copia && proprio);
    EXPECT_EQ(copia->at("nome"), "A");
    EXPECT_EQ(proprio->at("nome"), "B");
}

TEST_F(ConsultaReceitaTest, AnEmptyHostOrABodyThatIsNoObjectIsRefused)
{
    FConfig->Gravar(Configuracoes::HostConsultaCNPJ, QString());
    try {
        Consulta()->ConsultarCNPJ(QStringLiteral("11222333000181"), false);
        FAIL() << "no refusal";
    } catch (const EConsultaCNPJNaoConfigurada &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A consulta pública de CNPJ não está configurada: chave ConsultaCNPJ da seção "
                                              "[Servicos] em ")
                                   + FConfig->Arquivo() + QLatin1Char('.'));
    }
    EXPECT_TRUE(FReceita.Requests().empty());

    FConfig->Gravar(Configuracoes::HostConsultaCNPJ, Q(FReceita.BaseUrl()));
    // Valid JSON under a 200, but an array: the refusal is for its shape.
    FReceita.Script("GET", "/v1/cnpj/11222333000181", {{200, R"(["nome"])", "application/json", {}}});
    EXPECT_THROW(Consulta()->ConsultarCNPJ(QStringLiteral("11222333000181"), false), Exception);
}
