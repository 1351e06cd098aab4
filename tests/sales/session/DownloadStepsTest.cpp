// Particular download steps against the loopback backend: companies and the JSON parameters.
#include "DownloadFixture.h"

#include "Tarvondo.RequisicaoBackend.h"

#include "Rtl.DateTime.h"
#include "LinhaTest.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

// EMP rows as the backend sends them, integers where the table has them; the WORKSPACE sent is not ours.
QByteArray Empresas(const std::vector<std::pair<int, QString>> &aLinhas)
{
    // One list of names and types drives both the column definitions and the order of the values
    // pushed below, so a column added here needs no second change: it gets null, or ten times the
    // code if it is an integer.
    std::vector<std::pair<QString, TFieldType>> colunas;
    for (const char *c : {"WORKSPACE", "CODIGO", "NOMERAZAO", "NOMEFANTASIA", "LOGRADOURO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE",
                          "CIDCODIGO", "UF", "UFCOD", "PAIS", "PAISCOD", "CEP", "DDD", "TELEFONE1", "DDD2", "TELEFONE2",
                          "DDDFAX", "FAX", "EMAIL", "EMAILFINANCEIRO", "CNPJ", "IE", "IM", "CNAE", "CRT"}) {
        const QString n = QString::fromLatin1(c);
        // Four columns travel as integers. Every other one is declared as a string, NUMERO and CRT
        // included.
        const bool inteiro = n == QLatin1String("CODIGO") || n == QLatin1String("CIDCODIGO") || n == QLatin1String("UFCOD") ||
                             n == QLatin1String("PAISCOD");
        colunas.push_back({n, inteiro ? TFieldType::ftInteger : TFieldType::ftString});
    }
    std::vector<std::vector<QVariant>> linhas;
    for (const auto &[codigo, nome] : aLinhas) {
        std::vector<QVariant> l;
        for (const auto &[n, tipo] : colunas) {
            // The order of these tests matters: CODIGO is an integer column too and has to be
            // caught before the general integer branch, which would turn company 1 into 10. That
            // branch gives CIDCODIGO, UFCOD and PAISCOD of company 2 the value 20.
            if (n == QLatin1String("CODIGO")) l.push_back(codigo);
            else if (n == QLatin1String("NOMERAZAO")) l.push_back(nome);
            else if (n == QLatin1String("UF")) l.push_back(QStringLiteral("SP"));
            else if (n == QLatin1String("WORKSPACE")) l.push_back(QStringLiteral("999"));
            else if (tipo == TFieldType::ftInteger) l.push_back(codigo * 10);
            else l.push_back(QVariant());
        }
        linhas.push_back(std::move(l));
    }
    return Fluxo(colunas, linhas);
}

// Wraps a JSON value in the same reply that the data-set steps get from Resposta, changing just
// the content type.
StreamReply Json(const nlohmann::json &aCorpo)
{
    StreamReply r = Resposta(QByteArray::fromStdString(aCorpo.dump()));
    r.ContentType = "application/json";
    return r;
}

// Folds the PAR row into one text, so that a single comparison covers every column a test cares
// about. Decimals are multiplied by 100 and cast to integers, which keeps separators and trailing
// zeros out of the result: 5.5 reads as 550. A null in any column makes the whole text null, since
// SQL concatenation passes nulls on. The order of the pieces is the order of the expected literal
// in the test of the good reply.
const char *ParSql =
    "SELECT CAST(PERC_DESC_AVISTA * 100 AS INTEGER) || '|' || CAST(PERC_DESC_PRAZO * 100 AS INTEGER) || '|' || "
    "CAST(PERC_DESC_AVISTA_VAREJO * 100 AS INTEGER) || '|' || CAST(PERC_DESC_PRAZO_VAREJO * 100 AS INTEGER) || '|' || "
    "CAST(DIF_MAX_PERC_PER * 100 AS INTEGER) || '|' || CAST(VLR_MIN_FATURAMENTO * 100 AS INTEGER) || '|' || "
    "CAST(VLR_MIN_DESC_ATACADO * 100 AS INTEGER) || '|' || CAST(VLR_MIN_DESC_MEN_ATACADO * 100 AS INTEGER) || '|' || "
    "CAST(VLR_MAXIMO_CUPOM * 100 AS INTEGER) || '|' || CAST(VLR_ALERTA_CUPOM * 100 AS INTEGER) || '|' || "
    "QTDE_MAXIMA_ITEM_CUPOM || '|' || CAST(MSGORCAMENTO AS VARCHAR(100)) || '|' || "
    "CAST(MSG_PRIMEIRO_PEDIDO_CLIENTE AS VARCHAR(100)) || '|' || CAST(MSG_CLIENTE_PRECO_FORA_ESTADO AS VARCHAR(100)) || '|' || "
    "CAST(MSG_SOBRE_FRETE_CLIENTE AS VARCHAR(100)) || '|' || CAST(MSG_REQUISITOS_SISTEMA AS VARCHAR(100)) || '|' || "
    "COLUNA_PRECO_CLIENTE || '|' || ENVIO_PED_TARVONDO_ASSINC || '|' || LIBERAR_GARANTIA_CLIENTE || '|' || "
    "LIBERAR_DEVOLUCAO_CLIENTE || '|' || LIBERAR_GARANTIA_REPRESENTANTE || '|' || LIBERAR_DEVOLUCAO_REPRESENTANTE || '|' || "
    "SALDO_PRODUTO_HABILITAR_RESERVA FROM PAR";

}  // namespace

TEST_F(DownloadTest, CompaniesGetTheSessionWorkspaceInEveryRow)
{
    FStream.Script("/tarvondo/empresas", Resposta(Empresas({{1, QStringLiteral("Matriz")}, {2, QStringLiteral("Filial")}})));
    std::vector<TRelato> relatos;
    EXPECT_EQ(Rodar({QStringLiteral("/empresas")}, &relatos), TAtualizacaoBancoLocal::TextoSucesso);
    // Guards the comparison below: it proves that a real workspace replaced the "999" of the
    // reply, not that two empty texts are equal.
    ASSERT_FALSE(Sessao().Workspace().isEmpty());
    // The last piece needs COALESCE because EMAIL is null in the sent rows, and a null would wipe
    // out the whole concatenated text. The three tens of company 1 are its code times ten.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT WORKSPACE || '|' || CODIGO || '|' || NOMERAZAO || '|' || UF || '|' || "
                                    "CIDCODIGO || '|' || UFCOD || '|' || PAISCOD || '|' || COALESCE(EMAIL, '-') "
                                    "FROM EMP ORDER BY CODIGO")),
              (std::vector<QString>{Sessao().Workspace() + QStringLiteral("|1|Matriz|SP|10|10|10|-"),
                                    Sessao().Workspace() + QStringLiteral("|2|Filial|SP|20|20|20|-")}));
    // A log row reads as status, number of rows, date and message, joined by bars.
    EXPECT_EQ(Sincronismos(QStringLiteral("Empresas")),
              std::vector<QString>{QStringLiteral("Sucesso|2|2026-12-12 10:00:00.0000|Empresas sincronizadas com sucesso!")});
    // Rows are named by their company name; the last batch is announced with the batch text.
    std::vector<QString> mensagens;
    for (const TRelato &r : relatos) mensagens.push_back(r.Mensagem);
    // The four messages are counted from the end, so reports made before the rows are saved do not
    // matter. Without this check a shorter list would make the unsigned subtraction wrap round and
    // index far outside the vector.
    ASSERT_GE(mensagens.size(), 4u);
    EXPECT_EQ(mensagens[mensagens.size() - 4], QStringLiteral("Salvando empresa [Matriz]..."));
    EXPECT_EQ(mensagens[mensagens.size() - 3], QStringLiteral("Salvando empresa [Filial]..."));
    EXPECT_EQ(mensagens[mensagens.size() - 2], QStringLiteral("Gravando lote de empresas no banco de dados..."));
    EXPECT_EQ(mensagens.back(), QStringLiteral("Empresas sincronizadas com sucesso!"));
}

TEST_F(DownloadTest, ParametersFromJsonGoIntoParWithoutADateHeader)
{
    FStream.Script("/tarvondo/parametros", Json(Parametros()));
    std::vector<TRelato> relatos;
    EXPECT_EQ(Rodar({QStringLiteral("/parametros")}, &relatos), TAtualizacaoBancoLocal::TextoSucesso);
    // The first ten numbers are hundredths: 550 is 5.5 and 15075 is 150.75. QTDE_MAXIMA_ITEM_CUPOM
    // and the reserve setting at the end are read as they stand, 7 and 3.
    EXPECT_EQ(Valor(QString::fromLatin1(ParSql)),
              QStringLiteral("550|225|300|150|1000|15075|100000|50000|9990|8000|7|Validade de 5 dias|Bem-vindo|"
                             "Fora do estado|Frete gratis|Linux|PRECO_LIQ_AVISTA|SIM|SIM|NAO|NAO|SIM|3"));
    // The whole JSON object counts as one row in the log.
    EXPECT_EQ(Sincronismos(QStringLiteral("Parametros")),
              std::vector<QString>{QStringLiteral("Sucesso|1|2026-12-12 10:00:00.0000|Parametros sincronizados com sucesso!")});
    const auto pedidos = FStream.Requests("/tarvondo/parametros");
    ASSERT_EQ(pedidos.size(), 1u);
    // This step always asks for everything, so it sends no last date. The payment limits, also
    // JSON, do send one.
    EXPECT_EQ(pedidos[0].Header("X-DataHora-Sincronismo"), "");
    EXPECT_EQ(pedidos[0].Header("Accept"), "application/json");
    std::vector<QString> mensagens;
    for (const TRelato &r : relatos) {
        // A run limited to one path must not report on behalf of another table.
        EXPECT_EQ(r.Tabela, TTabelaSincronismo::Parametros);
        mensagens.push_back(r.Mensagem);
    }
    ASSERT_GE(mensagens.size(), 3u);
    EXPECT_EQ(mensagens.front(), QStringLiteral("Verificando última sincronização de parametros..."));
    EXPECT_EQ(mensagens[mensagens.size() - 2], QStringLiteral("Salvando parametro..."));
    EXPECT_EQ(relatos.back().Estagio, TEstagioSincronismo::ConcluidoComSucesso);
}

// A missing key, a value of the wrong kind or a body that is no object fails the step before PAR changes.
TEST_F(DownloadTest, ABadParametersReplyLeavesParAsItWas)
{
    // A good run comes first so that PAR holds known values. Each bad reply is then measured
    // against that state, and a partial write would show up as a difference.
    FStream.Script("/tarvondo/parametros", Json(Parametros()));
    ASSERT_EQ(Rodar({QStringLiteral("/parametros")}), TAtualizacaoBancoLocal::TextoSucesso);
    const QString antes = Valor(QString::fromLatin1(ParSql));

    nlohmann::json trocada = Parametros();
    // The reply's key has an "a" that the column PERC_DESC_PRAZO lacks. With the key replaced by
    // the column's name, the step has to fail; had it accepted the 9, the text would show 900 in
    // that place.
    trocada.erase("perc_desc_aprazo");
    trocada["perc_desc_prazo"] = 9;
    nlohmann::json texto = Parametros();
    texto["qtde_maxima_item_cupom"] = "muitos";
    struct TCaso {
        const char *Nome;
        nlohmann::json Corpo;
    };
    const std::vector<TCaso> casos = {{"key under the column's name", trocada},
                                      {"integer sent as text", texto},
                                      {"a list instead of an object", nlohmann::json::array({1, 2})}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The cases share one database. Clearing the log first lets each case expect exactly one
        // row, its own.
        Exec({QStringLiteral("DELETE FROM SINCRONISMOS")});
        FStream.Script("/tarvondo/parametros", Json(c.Corpo));
        EXPECT_EQ(Rodar({QStringLiteral("/parametros")}), TAtualizacaoBancoLocal::TextoErros);
        EXPECT_EQ(Valor(QString::fromLatin1(ParSql)), antes);
        const auto linhas = Sincronismos(QStringLiteral("Parametros"));
        // Ends this case before the row is indexed. A fatal assertion returns from the lambda
        // alone, not from the test.
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro|0|"))) << S(linhas[0]);
        EXPECT_TRUE(linhas[0].contains(QStringLiteral("Atualização de parametros falhou: "))) << S(linhas[0]);
    });
}

namespace {

// Builds one payment range with its list of forms, each given as a pair of id and tppCodigo. The
// fields that no test varies are fixed, among them cadCodigo 55 and a minimum instalment of 50.5.
nlohmann::json Faixa(int aId, double aInicial, double aFinal, std::vector<std::pair<int, int>> aFormas)
{
    // Starting from an explicit array makes a range without forms carry an empty list. A default
    // json value would be null, which is a different reply.
    nlohmann::json formas = nlohmann::json::array();
    for (const auto &[id, tpp] : aFormas) formas.push_back({{"id", id}, {"tppCodigo", tpp}, {"status", "ATIVO"}});
    return {{"id", aId},           {"cadCodigo", 55},         {"valorInicial", aInicial},
            {"valorFinal", aFinal}, {"valorMinParcela", 50.5}, {"tipoOperacao", "VENDA"},
            {"aplicarPara", "CLIENTE"}, {"status", "ATIVO"},    {"formasPagamento", formas}};
}

}  // namespace

TEST_F(DownloadTest, PaymentLimitsWriteRangesAndTheirFormsFromJson)
{
    // The extra key "outra" stands beside the list to show that the step picks out "limiteValores"
    // and tolerates the rest.
    nlohmann::json corpo = {{"outra", 1},
                            {"limiteValores",
                             nlohmann::json::array({Faixa(1, 0, 999.99, {{10, 3}, {11, 4}}), Faixa(2, 1000, 5000, {{12, 3}})})}};
    FStream.Script("/tarvondo/limitesTipoDePagamento", Json(corpo));
    EXPECT_EQ(Rodar({QStringLiteral("/limitesTipoDePagamento")}), TAtualizacaoBancoLocal::TextoSucesso);
    // Amounts are compared as hundredths: the upper end 999.99 becomes 99999 and the minimum
    // instalment 50.5 becomes 5050.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT ID || '|' || CADCODIGO || '|' || CAST(VLRINICIAL * 100 AS INTEGER) || '|' || "
                                    "CAST(VLRFINAL * 100 AS INTEGER) || '|' || CAST(VLRMINPARCELA * 100 AS INTEGER) || '|' || "
                                    "TIPOOPE || '|' || APLICARPARA || '|' || STATUS FROM TPPTARVONDOVAL ORDER BY ID")),
              (std::vector<QString>{QStringLiteral("1|55|0|99999|5050|VENDA|CLIENTE|ATIVO"),
                                    QStringLiteral("2|55|100000|500000|5050|VENDA|CLIENTE|ATIVO")}));
    // The second number is the id of the owning range, which the reply expresses only by nesting:
    // forms 10 and 11 lie inside range 1 and form 12 inside range 2.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT ID || '|' || TPPTARVONDOVALID || '|' || TPPCODIGO || '|' || STATUS "
                                    "FROM TPPTARVONDO ORDER BY ID")),
              (std::vector<QString>{QStringLiteral("10|1|3|ATIVO"), QStringLiteral("11|1|4|ATIVO"),
                                    QStringLiteral("12|2|3|ATIVO")}));
    // The logged count is that of the ranges, 2, and not of the three forms.
    EXPECT_EQ(Sincronismos(QStringLiteral("LimitesTipoPagamento")),
              std::vector<QString>{QStringLiteral(
                  "Sucesso|2|2026-12-12 10:00:00.0000|Limites de formas de pagamento sincronizadas com sucesso!")});
    // 30/12/1899 is day zero of the date-time type, so this header means that nothing was
    // synchronised before and everything is wanted.
    EXPECT_EQ(CabecalhosEnviados("/limitesTipoDePagamento"), std::vector<std::string>{"30/12/1899 00:00:00"});

    // No ranges: nothing written, still a success with no rows.
    Exec({QStringLiteral("DELETE FROM TPPTARVONDO"), QStringLiteral("DELETE FROM TPPTARVONDOVAL")});
    FStream.Script("/tarvondo/limitesTipoDePagamento", Json({{"limiteValores", nlohmann::json::array()}}));
    EXPECT_EQ(Rodar({QStringLiteral("/limitesTipoDePagamento")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TPPTARVONDOVAL")), QStringLiteral("0"));
    // The log was not cleared between the two runs, so the second run's row is the last one.
    EXPECT_TRUE(Sincronismos(QStringLiteral("LimitesTipoPagamento")).back().startsWith(QStringLiteral("Sucesso|0|")));
}

TEST_F(DownloadTest, APaymentRangeWithoutFormsFailsTheStepAfterTheRangesAreWritten)
{
    // The key is removed altogether, since an empty form list would still be a list. Range 2
    // itself is otherwise complete.
    nlohmann::json sem = Faixa(2, 1000, 5000, {});
    sem.erase("formasPagamento");
    FStream.Script("/tarvondo/limitesTipoDePagamento",
                   Json({{"limiteValores", nlohmann::json::array({Faixa(1, 0, 999.99, {{10, 3}}), sem})}}));
    EXPECT_EQ(Rodar({QStringLiteral("/limitesTipoDePagamento")}), TAtualizacaoBancoLocal::TextoErros);
    // Both ranges stay although the step fails, and form 10 of the valid range 1 is missing too:
    // the ranges are stored first, as a stage of their own, and the failure comes before any form
    // is kept.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TPPTARVONDOVAL")), QStringLiteral("2"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TPPTARVONDO")), QStringLiteral("0"));
    const auto linhas = Sincronismos(QStringLiteral("LimitesTipoPagamento"));
    ASSERT_EQ(linhas.size(), 1u);
    // The log says 0 rows even though two ranges remain in their table.
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro|0|"))) << S(linhas[0]);
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("Atualização de formas de pagamento falhou: "))) << S(linhas[0]);
}

namespace {

// The two JSON steps, each with a valid reply padded by a key the step ignores, so that it lasts
// minutes when it trickles.
struct TPassoJson {
    // Caminho is the path without the "/tarvondo" in front, as the run takes it. Tabela is the
    // name used in the log, and PrefixoFalha is the fixed beginning of that step's failure
    // message.
    const char *Caminho, *Tabela, *PrefixoFalha;
    nlohmann::json Corpo;
};

std::vector<TPassoJson> PassosJson()
{
    // At about 50 bytes a second these 20,000 bytes alone need some 400 seconds, so a call that
    // ends early was cut off and did not simply finish.
    const std::string enchimento(20000, 'x');
    nlohmann::json parametros = Parametros();
    parametros["enchimento"] = enchimento;
    nlohmann::json limites = {{"limiteValores", nlohmann::json::array({Faixa(1, 0, 999.99, {{10, 3}})})},
                              {"enchimento", enchimento}};
    return {{"/parametros", "Parametros", "Atualização de parametros falhou: ", parametros},
            {"/limitesTipoDePagamento", "LimitesTipoPagamento", "Atualização de formas de pagamento falhou: ", limites}};
}

StreamReply Gotejando(const nlohmann::json &aCorpo)
{
    StreamReply r = Json(aCorpo);
    // One byte goes out in each piece, so the pause below sets the rate: 1000 ms divided by 20 ms
    // gives 50 pieces, hence 50 bytes, a second.
    r.Piece = 1;
    r.PauseEachPieceMs = 20;  // some 50 bytes a second at most
    return r;
}

}  // namespace

// The JSON steps have the floor rate of the data-set steps: a reply that trickles in below it fails
// its step naming the path and the floor, long before the call's own time-out, and writes nothing.
TEST_F(DownloadTest, AJsonStepTricklingBelowTheFloorFailsNamingItsPath)
{
    // PAR already has a row before the download, so "writes nothing" is checked against its
    // earlier content and not against an empty table.
    const QString parAntes = Valor(QString::fromLatin1(ParSql));
    // The floor is 1000 bytes a second, measured over a window of 2 seconds. The trickle of about
    // 50 is twenty times slower, which leaves no doubt on a busy machine.
    FConfig->Gravar(Configuracoes::TaxaMinimaDownload, QStringLiteral("1000"));
    FConfig->Gravar(Configuracoes::JanelaTaxaMinimaDownload, QStringLiteral("2"));
    std::vector<QString> caminhos;
    // Both replies are scripted before the single run that asks for both paths. The log row found
    // later for each step therefore also shows that the failure of one does not keep the other
    // from running.
    for (const TPassoJson &p : PassosJson()) {
        FStream.Script(std::string("/tarvondo") + p.Caminho, Gotejando(p.Corpo));
        caminhos.push_back(QString::fromLatin1(p.Caminho));
    }
    EXPECT_EQ(Rodar(caminhos), TAtualizacaoBancoLocal::TextoErros);
    for (const TPassoJson &p : PassosJson()) TestLinha::Rodar(p.Caminho, [&] {
        const auto linhas = Sincronismos(QString::fromLatin1(p.Tabela));
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro|0|"))) << S(linhas[0]);
        // The message gives the full address of the request and the two configured numbers, so
        // changing the settings above means changing this text.
        const QString motivo = QString::fromUtf8(p.PrefixoFalha) +
                               QStringLiteral("A resposta de %1/tarvondo%2 ficou abaixo de 1000 bytes por segundo durante 2 segundos")
                                   .arg(Q(FStream.BaseUrl()), QString::fromLatin1(p.Caminho));
        // The bar in front ties the text to the start of the last log field, so nothing may stand
        // before or after the expected reason.
        EXPECT_TRUE(linhas[0].endsWith(QLatin1Char('|') + motivo)) << S(linhas[0]);
        // It had begun to come and was cut off long before its end.
        const size_t enviados = FStream.BytesSent(std::string("/tarvondo") + p.Caminho);
        // The lower bound rules out a call that failed before any body came, the upper one a call
        // that read the reply to its end. The body is more than 20,000 bytes long.
        EXPECT_GT(enviados, 0u);
        EXPECT_LT(enviados, p.Corpo.dump().size());
    });
    EXPECT_EQ(Valor(QString::fromLatin1(ParSql)), parAntes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TPPTARVONDOVAL")), QStringLiteral("0"));
}

// The run asked to stop (the program ends) while a JSON step's reply trickles in: the call stops at
// once instead of waiting for its 30-second time-out, and the step leaves no log row and writes nothing.
TEST_F(DownloadTest, StoppingTheRunWhileAJsonStepTricklesEndsItAtOnce)
{
    const QString parAntes = Valor(QString::fromLatin1(ParSql));
    for (const TPassoJson &p : PassosJson()) TestLinha::Rodar(p.Caminho, [&] {
        const std::string caminho = std::string("/tarvondo") + p.Caminho;
        FStream.Script(caminho, Gotejando(p.Corpo));
        // The run is built by hand here because it has to be freed while it is still working,
        // whereas Rodar returns only with the final text of a run.
        auto t = std::make_unique<TAtualizacaoBancoLocal>(Sessao());
        t->SetSomente({QString::fromLatin1(p.Caminho)});
        t->SetOnProgressoAtualizacao([](TTabelaSincronismo, const QString &, int, bool, TEstagioSincronismo) {});
        t->Atualizar();
        // The peer has begun to send the body: the thread is inside the call.
        QElapsedTimer relogio;
        relogio.start();
        // Events are processed in short slices while waiting, so that whatever the run delivers to
        // this thread gets through. The limit of 60 seconds turns a request that never comes into
        // a failed assertion instead of a hang.
        while (FStream.BytesSent(caminho) == 0 && relogio.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GT(FStream.BytesSent(caminho), 0u);
        // The clock starts again here so that the time spent waiting for the first byte is not
        // counted as part of the stop.
        relogio.restart();
        // Freeing the object is the request to stop, and the time measured is how long its
        // destructor takes.
        t.reset();
        // Ten seconds is generous for a slow machine yet well below the 30-second time-out, so a
        // stop that waited for the time-out cannot pass.
        EXPECT_LT(relogio.elapsed(), 10000) << "the stop waited for the call's time-out";
        EXPECT_LT(FStream.BytesSent(caminho), p.Corpo.dump().size());
        // Being stopped is not logged as a failure, unlike falling below the floor, which leaves
        // an "Erro|0|" row.
        EXPECT_TRUE(Sincronismos(QString::fromLatin1(p.Tabela)).empty());
    });
    EXPECT_EQ(Valor(QString::fromLatin1(ParSql)), parAntes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TPPTARVONDOVAL")), QStringLiteral("0"));
}

namespace {

// The order of the two discounts is easy to mix up: the first goes to DESCSUGERIDO and the second
// to DESCSUGERIDOAVISTA.
std::map<QString, QVariant> Cliente(int aCodigo, double aPrazo, double aAvista)
{
    return {{QStringLiteral("CODIGO"), aCodigo},
            {QStringLiteral("NOMERAZAO"), QStringLiteral("Cliente %1").arg(aCodigo)},
            {QStringLiteral("DESCSUGERIDO"), aPrazo},
            {QStringLiteral("DESCSUGERIDOAVISTA"), aAvista}};
}

}  // namespace

class DownloadClienteTest : public DownloadTest {
protected:
    // Replaces the session's user, which the session then owns. The registration code 7 is the
    // same as that of the customer rows used in these tests, so the downloaded row is the user's
    // own.
    void Usuario(TTipoUsuario aTipo)
    {
        auto u = std::make_unique<TUsuario>();
        u->SetTipo(aTipo);
        u->SetEmail(QStringLiteral("loja@cliente.com.br"));
        u->SetCodigoCadastro(7);
        Sessao().SetUsuario(std::move(u));
    }
};

// The first downloaded customer row is compared with the local one by the sum of its two suggested discounts.
TEST_F(DownloadClienteTest, ChangedSuggestedDiscountsForceEveryProductForACustomerOnly)
{
    struct TCaso {
        const char *Nome;
        TTipoUsuario Tipo;
        // When false, CLI is empty before the run and the local sum has to count as zero.
        bool LinhaLocal;  // local row with 3 and 2
        std::vector<std::map<QString, QVariant>> Linhas;
        bool Forcado;
    };
    // The local sum is 3 + 2 = 5. A reply of 2 and 3 gives 5 again and forces nothing, while 2 and
    // 4 give 6 and do. Without a local row, 0 and 1 differ from zero but 0 and 0 do not. The
    // representative's 9 and 9 make 18, which differs from 5, yet the flag stays off because of
    // the user's type.
    const std::vector<TCaso> casos = {
        {"same sum, other split", TTipoUsuario::Cliente, true, {Cliente(7, 2, 3)}, false},
        {"changed sum", TTipoUsuario::Cliente, true, {Cliente(7, 2, 4)}, true},
        {"no local row, non-zero sum", TTipoUsuario::Cliente, false, {Cliente(7, 0, 1)}, true},
        {"no local row, zero sum", TTipoUsuario::Cliente, false, {Cliente(7, 0, 0)}, false},
        {"empty reply", TTipoUsuario::Cliente, true, {}, false},
        {"sales representative", TTipoUsuario::Vendedor, true, {Cliente(7, 9, 9)}, false},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Usuario(c.Tipo);
        // The session lives on from case to case, so a flag set by the "changed sum" case would
        // otherwise leak into the later ones.
        Sessao().SetForcarAtualizacaoGeralProdutos(false);
        Exec({QStringLiteral("DELETE FROM CLI"), QStringLiteral("DELETE FROM SINCRONISMOS")});
        if (c.LinhaLocal)
            Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO, DESCSUGERIDO, DESCSUGERIDOAVISTA) VALUES (7, 'X', 3, 2)")});
        FStream.Script("/tarvondo/clientes", Resposta(Linhas(TTabelaSincronismo::Clientes, c.Linhas)));
        EXPECT_EQ(Rodar({QStringLiteral("/clientes")}), TAtualizacaoBancoLocal::TextoSucesso);
        EXPECT_EQ(Sessao().ForcarAtualizacaoGeralProdutos(), c.Forcado);
        // The log is cleared for each case, so row 0 is this run's. An empty reply is still a
        // success, with a count of 0.
        EXPECT_TRUE(Sincronismos(QStringLiteral("Clientes"))
                        .at(0)
                        .startsWith(QStringLiteral("Sucesso|%1|").arg(c.Linhas.size())));
    });
}

TEST_F(DownloadClienteTest, ACustomerGetsProductsOnlyAfterItsOwnRowAndThenTheMarkUp)
{
    Usuario(TTipoUsuario::Cliente);
    Exec({QStringLiteral("UPDATE PAR SET MOSTRAR_PRECO_ABA_PRODUTO = 'VENDA', MARKUP_CLIENTE = 10")});
    // The two prices differ on purpose: the result tells which of them the mark-up starts from.
    FStream.Script("/tarvondo/produtos",
                   Resposta(Linhas(TTabelaSincronismo::Produtos,
                                   {{{QStringLiteral("CODIGO"), 1},
                                     {QStringLiteral("PRO_FAB"), QStringLiteral("F-1")},
                                     {QStringLiteral("PRO_PVN"), 50.0},
                                     {QStringLiteral("PRECO_LIQ_APRAZO"), 100.0}}})));

    // Without "/clientes" in the run the products are refused before any request.
    EXPECT_EQ(Rodar({QStringLiteral("/produtos")}), TAtualizacaoBancoLocal::TextoErros);
    EXPECT_TRUE(FStream.Requests("/tarvondo/produtos").empty());
    const auto erro = Sincronismos(QStringLiteral("Produtos"));
    ASSERT_EQ(erro.size(), 1u);
    EXPECT_TRUE(erro[0].startsWith(QStringLiteral("Erro|0|"))) << S(erro[0]);
    EXPECT_TRUE(erro[0].endsWith(QStringLiteral(
        "Atualização de produtos falhou: Para atualizar os produtos é necessário atualizar os dados do cliente.")))
        << S(erro[0]);

    // Zero discounts and no local row keep the sum unchanged, so this download does not force a
    // general product update, which could blur what is tested here.
    FStream.Script("/tarvondo/clientes", Resposta(Linhas(TTabelaSincronismo::Clientes, {Cliente(7, 0, 0)})));
    EXPECT_EQ(Rodar({QStringLiteral("/clientes"), QStringLiteral("/produtos")}), TAtualizacaoBancoLocal::TextoSucesso);
    // 100.00 plus 10 percent is 110.00, read as 11000. Starting from PRO_PVN, 50.00, would have
    // given 5500.
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(PRO_PVN_AJUS * 100 AS INTEGER) FROM PRO WHERE CODIGO = 1")),
              QStringLiteral("11000"));

    // Any other display setting leaves the adjusted prices alone.
    Exec({QStringLiteral("UPDATE PAR SET MOSTRAR_PRECO_ABA_PRODUTO = 'venda', MARKUP_CLIENTE = 50")});
    // The setting is compared with regard to case: "venda" is not "VENDA". Had the 50 percent been
    // applied, the price would read 15000. The product is downloaded again in this run, and that
    // does not reset the adjusted price either.
    EXPECT_EQ(Rodar({QStringLiteral("/clientes"), QStringLiteral("/produtos")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(PRO_PVN_AJUS * 100 AS INTEGER) FROM PRO WHERE CODIGO = 1")),
              QStringLiteral("11000"));

    // A new mark-up reaches the local prices even when no product changed.
    Exec({QStringLiteral("UPDATE PAR SET MOSTRAR_PRECO_ABA_PRODUTO = 'VENDA', MARKUP_CLIENTE = 20")});
    FStream.Script("/tarvondo/produtos", Resposta(Linhas(TTabelaSincronismo::Produtos, {})));
    EXPECT_EQ(Rodar({QStringLiteral("/clientes"), QStringLiteral("/produtos")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_TRUE(Sincronismos(QStringLiteral("Produtos")).back().startsWith(QStringLiteral("Sucesso|0|")));
    // The new mark-up starts from the stored net price, not from the price adjusted before: 100.00
    // plus 20 percent is 120.00, whereas 20 percent on top of 110.00 would be 13200.
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(PRO_PVN_AJUS * 100 AS INTEGER) FROM PRO WHERE CODIGO = 1")),
              QStringLiteral("12000"));
}

// An empty table asks for everything again; a table without a primary key gives no estimate and keeps its date.
TEST_F(DownloadTest, ATableWithoutPrimaryKeyKeepsItsLastDateEvenWhenEmpty)
{
    // The reply has no rows, so PROCO stays empty through all three runs, and the only thing that
    // changes between them is the primary key.
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(0)));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoSucesso);
    // The first run has left a successful log row with a date by now. This run shows that the date
    // is set aside while the table is empty and has its key.
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoSucesso);
    // The constraint is looked up in the Firebird system tables, so the test does not depend on
    // its name. TRIM removes the blanks that pad system names.
    const QString chave = Valor(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                               "WHERE RDB$RELATION_NAME = 'PROCO' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    // Without a name the ALTER statement below would not be valid SQL, and the failure would point
    // to the wrong place.
    ASSERT_FALSE(chave.isEmpty());
    Exec({QStringLiteral("ALTER TABLE PROCO DROP CONSTRAINT %1").arg(chave)});
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoSucesso);
    // One date per run, in order: the first two ask for everything, and the third, without a key,
    // sends the date logged before.
    EXPECT_EQ(CabecalhosEnviados("/produtosCodigosOriginais"),
              (std::vector<std::string>{"30/12/1899 00:00:00", "30/12/1899 00:00:00", "12/12/2026 10:00:00"}));
}

class DownloadReloginTest : public DownloadTest {
protected:
    void SetUp() override
    {
        // Google Test calls only the overriding SetUp, so the base fixture has to be set up from
        // here, before its members are used.
        DownloadTest::SetUp();
        FBackend.AddUsuario(BackendPeer::Vendedor());
        // The authentication host has to be stored before the login below, so that it goes to the
        // loopback backend.
        FConfig->Gravar(Configuracoes::HostAutenticacao, Q(FBackend.BaseUrl()));
        // This is the first login on the backend's count. The tests below that expect two logins
        // include it. If it fails, the test body does not run.
        ASSERT_TRUE(TRequisicaoBackend::New(Sessao())->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("s3nha")));
        Sessao().Usuario().SetEmail(QStringLiteral("ana@loja.com.br"));
    }
};

TEST_F(DownloadReloginTest, A401LogsInOnceAndTheRepeatWritesOnlyTheDataSet)
{
    // ScriptNext answers a single request; after it the reply given to Script takes over. The
    // first request thus gets the 401 and the repeat gets the two rows.
    FStream.ScriptNext("/tarvondo/produtosCodigosOriginais", StreamReply::Text(401, "token expirado"));
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(2)));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("2"));
    const auto pedidos = FStream.Requests("/tarvondo/produtosCodigosOriginais");
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 2);
    // The repeat has to carry the token of the second login. Sending the old one again would match
    // the first request, which the next check excludes.
    EXPECT_EQ(pedidos[1].Header("Authorization"), "Bearer " + FBackend.UltimoToken());
    EXPECT_NE(pedidos[0].Header("Authorization"), pedidos[1].Header("Authorization"));
}

TEST_F(DownloadReloginTest, A401ThatPersistsEndsTheStepAfterOneRepeatWithoutALogRow)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", StreamReply::Text(401, "negado"));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoErros);
    // Two requests and two logins in all: the original and one repeat, the set-up's login and one
    // more. A second 401 does not start another round.
    EXPECT_EQ(FStream.Requests("/tarvondo/produtosCodigosOriginais").size(), 2u);
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 2);
    // Other failures leave an "Erro|0|" row; here the run ends with the error text and the log
    // stays empty.
    EXPECT_TRUE(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")).empty());
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("0"));
}

// The program ends ("Sair") while a step logs in again after a 401 and the login answers late: the
// login used to be a call of its own that nothing stopped, holding the end until it answered. Now
// it stops with the run, which leaves no log row and no repeat.
TEST_F(DownloadReloginTest, FreeingTheRunWhileItLogsInAgainCutsTheLoginOff)
{
    FStream.ScriptNext("/tarvondo/produtosCodigosOriginais", StreamReply::Text(401, "token expirado"));
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(2)));
    // State shared by the test and the login handler, which has to run on another thread, since it
    // blocks while the test goes on. Solto, guarded by Mutex, lets the handler go early; Respondeu
    // becomes true only if its 20 seconds pass first.
    struct TLoginTardio {
        std::mutex Mutex;
        std::condition_variable Soltar;
        bool Solto = false;
        // These two are read by the test without taking the mutex, so they have to be atomic.
        std::atomic<bool> Chegou{false}, Respondeu{false};
    };
    // Shared ownership, with a copy captured by the handler, keeps the mutex and the condition
    // alive even if the handler is still finishing after the test body has ended.
    auto login = std::make_shared<TLoginTardio>();
    // The handler set below replaces the normal login, so the token it returns has to be issued
    // beforehand.
    const std::string token = FBackend.EmitirToken("ana@loja.com.br", 3600);
    FBackend.Peer().Handle("POST", "/auth/login", [login, token](const HttpRecordedRequest &) {
        login->Chegou = true;
        std::unique_lock l(login->Mutex);
        // Answers by itself only long after the run was told to end.
        if (!login->Soltar.wait_for(l, std::chrono::seconds(20), [&] { return login->Solto; })) login->Respondeu = true;
        // A valid token goes out in either case, so the missing repeat is due to the stop and not
        // to a refused login.
        return HttpReply{200, nlohmann::json{{"token", token}}.dump(), "application/json", {}};
    });
    {
        auto t = std::make_unique<TAtualizacaoBancoLocal>(Sessao());
        t->SetSomente({QStringLiteral("/produtosCodigosOriginais")});
        t->SetOnProgressoAtualizacao([](TTabelaSincronismo, const QString &, int, bool, TEstagioSincronismo) {});
        t->Atualizar();
        QElapsedTimer relogio;
        relogio.start();
        while (!login->Chegou && relogio.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // From here on the run is known to be inside the login call. Freeing it any earlier would
        // test a different moment.
        ASSERT_TRUE(login->Chegou);
        t.reset();
    }
    // Checked before the handler is released. A destructor that waited for the login would have
    // been held until the 20 seconds were over, and the flag would be true by now.
    EXPECT_FALSE(login->Respondeu) << "the end waited for the login's answer";
    {
        // Changing the flag under the mutex keeps the handler from missing it between testing the
        // condition and going to sleep.
        std::lock_guard l(login->Mutex);
        login->Solto = true;
    }
    // Wakes the handler, which would otherwise sit out the rest of its 20 seconds.
    login->Soltar.notify_all();
    // The one request is that of the 401. The good reply was ready, so a repeat would have been
    // counted here and would have filled PROCO.
    EXPECT_EQ(FStream.Requests("/tarvondo/produtosCodigosOriginais").size(), 1u);
    EXPECT_TRUE(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")).empty());
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("0"));
}

// The whole chain into a fresh file made by the schema builder: every data-set step gets two rows
// built from its own column list, the JSON steps their objects; the run ends clean, every target
// table holds the rows, and every step logs one success asked from the beginning of time.
TEST_F(DownloadTest, TheWholeChainFillsAFreshFile)
{
    // Makes two rows out of a step's own column list, so a column added to a step is covered
    // without touching this test. The values depend on k alone, which makes the two rows differ in
    // every column taken from the reply.
    auto linhas = [](const TPassoDownload &p) {
        std::vector<std::map<QString, QVariant>> r;
        for (int k = 1; k <= 2; ++k) {
            std::map<QString, QVariant> l;
            for (const TColunaPasso &c : p.Colunas) {
                // A column without a field name takes nothing from the reply, so none is sent for
                // it.
                if (c.Campo.isEmpty()) continue;
                switch (c.Tipo) {
                case TTipoCampoPasso::Inteiro: l[c.Campo] = k; break;
                case TTipoCampoPasso::Flutuante: l[c.Campo] = k * 1.5; break;
                case TTipoCampoPasso::Data: l[c.Campo] = Rtl::EncodeDate(2026, 12, k); break;
                // Half a day is added, which is noon in this date-time type, so the value has a
                // time part that a plain date lacks.
                case TTipoCampoPasso::DataHora: l[c.Campo] = Rtl::EncodeDate(2026, 12, k) + 0.5; break;
                default: l[c.Campo] = QString::number(k); break;  // fits the narrowest text column
                }
            }
            r.push_back(std::move(l));
        }
        return r;
    };
    for (const auto &[tabela, passo] : PassosDownload())
        FStream.Script("/tarvondo" + passo.Caminho.toStdString(), Resposta(Linhas(tabela, linhas(passo))));
    FStream.Script("/tarvondo/parametros", Json(Parametros()));
    FStream.Script("/tarvondo/limitesTipoDePagamento",
                   Json({{"limiteValores", nlohmann::json::array({Faixa(1, 0, 999.99, {{10, 3}, {11, 4}})})}}));

    std::vector<TRelato> relatos;
    // An empty path list means the whole chain and not an empty run.
    EXPECT_EQ(Rodar({}, &relatos), TAtualizacaoBancoLocal::TextoSucesso);

    // Takes the target table from the step's own statement. The lines of the SQL are joined with
    // blanks, so INTO and the name may stand on different lines.
    static const QRegularExpression alvo(QStringLiteral(R"(INTO\s+(\w+))"));
    for (const auto &[tabela, passo] : PassosDownload()) TestLinha::Rodar(passo.Caminho.toStdString(), [&] {
        const QString nome = alvo.match(passo.Sql.join(QLatin1Char(' '))).captured(1);
        ASSERT_FALSE(nome.isEmpty());
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(nome)), QStringLiteral("2"));
        const auto log = Sincronismos(TLabelledEnum<TTabelaSincronismo>(tabela).Label());
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("Sucesso|2|2026-12-12 10:00:00"))) << S(log[0]);
        // One request per step, dated day zero, because every target table was empty when its step
        // began.
        EXPECT_EQ(CabecalhosEnviados(passo.Caminho.toStdString()), std::vector<std::string>{"30/12/1899 00:00:00"});
    });
    // One range with forms 10 and 11, hence two rows here.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TPPTARVONDO")), QStringLiteral("2"));
    EXPECT_EQ(Sincronismos(QStringLiteral("LimitesTipoPagamento")).size(), 1u);
    EXPECT_EQ(Sincronismos(QStringLiteral("Parametros")).size(), 1u);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ULT_ATU_ERRO FROM PAR")), QStringLiteral("NAO"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM SINCRONISMOS WHERE STATUS <> 'Sucesso'")), QStringLiteral("0"));
    // Each table's reports end with its success, and the tables report in the order of the chain.
    std::vector<TTabelaSincronismo> ordem;
    // Neighbouring reports of the same table are folded into one entry. A table whose reports were
    // interrupted by another's would appear twice and make the list too long.
    for (const TRelato &r : relatos)
        if (ordem.empty() || ordem.back() != r.Tabela) ordem.push_back(r.Tabela);
    // The two added to the data-set steps are the JSON ones, parameters and payment limits.
    EXPECT_EQ(ordem.size(), PassosDownload().size() + 2);
    // Wherever the table changes, the report before the change has to be that table's success.
    // Writing i + 1 < size, not i < size - 1, avoids the unsigned wrap when the list is empty.
    for (size_t i = 0; i + 1 < relatos.size(); ++i) {
        if (relatos[i].Tabela != relatos[i + 1].Tabela) {
            EXPECT_EQ(relatos[i].Estagio, TEstagioSincronismo::ConcluidoComSucesso) << S(relatos[i].Mensagem);
        }
    }
    // The last table has no successor, so the loop above does not reach its final report.
    EXPECT_EQ(relatos.back().Estagio, TEstagioSincronismo::ConcluidoComSucesso);
}

namespace {

// TPP rows whose two discount percentages come as the kinds given.
QByteArray FormasPagamento(TFieldType aAvista, TFieldType aPrazo, const std::vector<std::pair<QVariant, QVariant>> &aPercentuais)
{
    std::vector<std::vector<QVariant>> linhas;
    // Codes count from 1, so a form's code is also its row number in the reply.
    int codigo = 0;
    for (const auto &[avista, prazo] : aPercentuais) {
        ++codigo;
        linhas.push_back({codigo, QStringLiteral("Forma %1").arg(codigo), avista, prazo, QStringLiteral("N"), 3,
                          QStringLiteral("ATIVO")});
    }
    // Only the two percentage columns change type between callers; the QVariants in the rows have
    // to suit the types declared here.
    return Fluxo({{QStringLiteral("CODIGO"), TFieldType::ftInteger},
                  {QStringLiteral("DESCRICAO"), TFieldType::ftString},
                  {QStringLiteral("PERCDESCTARVONDOAVISTA"), aAvista},
                  {QStringLiteral("PERCDESCTARVONDOPRAZO"), aPrazo},
                  {QStringLiteral("IDDESCONTOAVISTA"), TFieldType::ftString},
                  {QStringLiteral("QTDEPARCELAS"), TFieldType::ftInteger},
                  {QStringLiteral("STATUS"), TFieldType::ftString}},
                 linhas);
}

}  // namespace

// The percentages of a payment form are stored as the numbers they are, whether the backend sends
// them as numbers or as texts; with TPP filled, the next run asks only for what changed.
TEST_F(DownloadTest, PaymentFormsKeepTheirPercentagesAsNumbersOrTexts)
{
    struct TCaso {
        const char *Nome;
        TFieldType Avista, Prazo;
        std::vector<std::pair<QVariant, QVariant>> Valores;
    };
    // Both cases carry the same numbers and differ in how they are sent, so one expected result
    // serves both.
    const std::vector<TCaso> casos = {
        {"float and currency", TFieldType::ftFloat, TFieldType::ftCurrency, {{1.5, 1.25}, {12.75, 0.05}}},
        {"texts", TFieldType::ftString, TFieldType::ftString,
         {{QStringLiteral("1.5"), QStringLiteral("1.25")}, {QStringLiteral("12.75"), QStringLiteral("0.05")}}},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // With TPP emptied, the first run of each case asks from day zero, which the header check
        // below relies on.
        Exec({QStringLiteral("DELETE FROM TPP"), QStringLiteral("DELETE FROM SINCRONISMOS")});
        FStream.Script("/tarvondo/tiposDePagamento", Resposta(FormasPagamento(c.Avista, c.Prazo, c.Valores)));
        // Requests add up over the cases, so the headers of this case start at this position: 0 in
        // the first case, 2 in the second.
        const size_t antes = CabecalhosEnviados("/tiposDePagamento").size();
        EXPECT_EQ(Rodar({QStringLiteral("/tiposDePagamento")}), TAtualizacaoBancoLocal::TextoSucesso);
        // The column has two decimals, so 1.5 comes back as 1.50 whether it arrived as a number or
        // as a text.
        EXPECT_EQ(Coluna(QStringLiteral("SELECT CODIGO || '|' || PERCDESCTARVONDOAVISTA || '|' || PERCDESCTARVONDOPRAZO "
                                        "FROM TPP ORDER BY CODIGO")),
                  (std::vector<QString>{QStringLiteral("1|1.50|1.25"), QStringLiteral("2|12.75|0.05")}));
        // The reply is the same as before, but TPP now has rows, so this run sends the date of the
        // last success instead of day zero.
        EXPECT_EQ(Rodar({QStringLiteral("/tiposDePagamento")}), TAtualizacaoBancoLocal::TextoSucesso);
        const auto enviados = CabecalhosEnviados("/tiposDePagamento");
        EXPECT_EQ(std::vector<std::string>(enviados.begin() + static_cast<std::ptrdiff_t>(antes), enviados.end()),
                  (std::vector<std::string>{"30/12/1899 00:00:00", "12/12/2026 10:00:00"}));
    });
}

// A value the database refuses fails the step with the table, the row in the reply and the column.
TEST_F(DownloadTest, ARefusedValueNamesItsTableRowAndColumn)
{
    // Three of the four texts can be read as numbers. Only the last, "1,5" with a comma, is
    // refused, so the message has to single out row 2 and the second percentage.
    FStream.Script("/tarvondo/tiposDePagamento",
                   Resposta(FormasPagamento(TFieldType::ftString, TFieldType::ftString,
                                            {{QStringLiteral("1.5"), QStringLiteral("1")},
                                             {QStringLiteral("2"), QStringLiteral("1,5")}})));
    EXPECT_EQ(Rodar({QStringLiteral("/tiposDePagamento")}), TAtualizacaoBancoLocal::TextoErros);
    const auto log = Sincronismos(QStringLiteral("FormaPagamento"));
    ASSERT_EQ(log.size(), 1u);
    // Rows are counted from 1, as a person would count them in the reply.
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("|Atualização de formas de pagamento falhou: Tabela FormaPagamento, "
                                               "linha 2, campo PERCDESCTARVONDOPRAZO: Could not convert value '1,5'")))
        << S(log[0]);
    // Row 1 was valid but is not kept either: the refused row takes the whole batch with it.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TPP")), QStringLiteral("0"));
}

// A column bound as a field's text goes into a text column, one bound as a number into a number
// column: a number's text carries the decimal comma, which the database does not read.
TEST_F(DownloadTest, EveryStepBindsTextOnlyToTextColumns)
{
    static const QRegularExpression alvo(QStringLiteral(R"(INTO\s+(\w+))"));
    for (const auto &[tabela, passo] : PassosDownload()) {
        const QString nome = alvo.match(passo.Sql.join(QLatin1Char(' '))).captured(1);
        // Each column is a case of its own named TABLE.COLUMN, so one wrong binding is reported by
        // name and does not hide the others.
        for (const TColunaPasso &c : passo.Colunas) TestLinha::Rodar(S(nome + QLatin1Char('.') + c.Coluna), [&] {
            // 14 CHAR, 37 VARCHAR, 261 BLOB
            const QString tipo = Valor(QStringLiteral("SELECT f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS r "
                                                      "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                                                      "WHERE r.RDB$RELATION_NAME = '%1' AND r.RDB$FIELD_NAME = '%2'")
                                           .arg(nome, c.Coluna));
            // An empty result means that the table has no such column, in which case comparing
            // kinds would tell nothing.
            ASSERT_FALSE(tipo.isEmpty());
            const bool texto = tipo == QLatin1String("14") || tipo == QLatin1String("37") || tipo == QLatin1String("261");
            const bool comoTexto = c.Tipo == TTipoCampoPasso::Texto || c.Tipo == TTipoCampoPasso::Memo;
            // Comparing the two flags checks both directions: a text bound to a number column
            // fails, and so does a number or date bound to a text column.
            EXPECT_EQ(comoTexto, texto) << S(tipo);
        });
    }
}
