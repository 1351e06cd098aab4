// The download thread against a loopback backend streaming small tables into a fresh local file.
#include "DownloadFixture.h"
#include "DiscoCheio.h"
#include "DiscoPequeno.h"
#include "VariavelAmbiente.h"
#include "Http.Request.h"
#include "LinhaTest.h"
#include "SilentPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

const std::string Zero = "30/12/1899 00:00:00";
// Attachments of users to the local file, the engine's own left out.
const QString Conexoes = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0");

std::vector<std::pair<QString, TFieldType>> ColunasPartida()
{
    return {{QStringLiteral("PROCODIGO"), TFieldType::ftInteger}, {QStringLiteral("CODIGOPARTIDA"), TFieldType::ftString}};
}

}  // namespace

TEST(DownloadDataHora, HeaderFormBothWays)
{
    EXPECT_EQ(FormatarDataHoraSincronismo(0), QStringLiteral("30/12/1899 00:00:00"));
    const TDateTime t = Rtl::EncodeDate(2026, 3, 4) + Rtl::EncodeTime(5, 6, 7, 0);
    EXPECT_EQ(FormatarDataHoraSincronismo(t), QStringLiteral("04/03/2026 05:06:07"));
    EXPECT_EQ(FormatarDataHoraSincronismo(t + Rtl::EncodeTime(0, 0, 0, 999)), QStringLiteral("04/03/2026 05:06:07"));
    EXPECT_DOUBLE_EQ(LerDataHoraSincronismo(QStringLiteral("04/03/2026 05:06:07")), t);
    for (const char *ruim : {"", "2026-03-04 05:06:07", "04/03/2026", "31/02/2026 00:00:00", "04/03/2026 25:00:00"})
        EXPECT_THROW(LerDataHoraSincronismo(QString::fromLatin1(ruim)), Exception) << ruim;
    EXPECT_EQ(DuplicarApostrofos(QStringLiteral("a'b''")), QStringLiteral("a''b''''"));
    EXPECT_EQ(DuplicarApostrofos(QStringLiteral("ab")), QStringLiteral("ab"));
}

TEST(DownloadPassos, EveryDataSetStepOfTheChainIsDescribed)
{
    const auto &passos = PassosDownload();
    EXPECT_EQ(passos.size(), 22u);  // 24 tables less the two JSON steps
    for (const auto &[tabela, p] : passos) TestLinha::Rodar(p.Caminho.toStdString(), [&] {
        EXPECT_EQ(p.Tabela, tabela);
        EXPECT_FALSE(p.Sql.isEmpty());
        EXPECT_FALSE(p.CampoLinha.isEmpty());
        EXPECT_TRUE(p.Textos.PorLinha.contains(QStringLiteral("%s")));
        const QString sql = p.Sql.join(QLatin1Char(' '));
        for (const TColunaPasso &c : p.Colunas) EXPECT_TRUE(sql.contains(QLatin1Char(':') + c.Coluna)) << c.Coluna.toStdString();
    });
    const auto &pro = PassoDownload(TTabelaSincronismo::Produtos);
    ASSERT_EQ(pro.Colunas.size(), 32u);
    EXPECT_EQ(pro.Colunas[26].Coluna, QStringLiteral("PRECOPROMOCAOFUTURO"));
    EXPECT_EQ(pro.Colunas[26].Campo, QStringLiteral("PRECOPROMOCAO"));
}

// The in-memory table of backend replies: a stream loads whole and edits keep no change log; a body
// that is not a data set raises and leaves the table closed.
TEST(DownloadMemTable, LoadsAStreamWithoutAChangeLog)
{
    std::unique_ptr<TDataSet> t = CriarMemTable();
    QByteArray corpo = CodigosOriginais(3);
    QBuffer b(&corpo);
    b.open(QIODevice::ReadOnly);
    CarregarMemTable(*t, b);
    ASSERT_EQ(t->RecordCount(), 3);
    EXPECT_FALSE(t->LogChanges());
    t->First();
    EXPECT_EQ(t->FieldByName(QStringLiteral("CODIGOORIGINAL")).AsString(), QStringLiteral("ORI-1"));
    t->Edit();
    t->FieldByName(QStringLiteral("CODIGOORIGINAL")).SetAsString(QStringLiteral("outro"));
    t->Post();
    EXPECT_EQ(t->ChangeCount(), 0);

    QByteArray truncado = corpo.left(corpo.size() - 2);
    QBuffer b2(&truncado);
    b2.open(QIODevice::ReadOnly);
    EXPECT_THROW(CarregarMemTable(*t, b2), EDataSetStreamError);
    EXPECT_FALSE(t->Active());
}

TEST_F(DownloadTest, FirstRunAsksForEverythingThenOnlyWhatChangedSinceTheServerTime)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(3)));
    std::vector<TRelato> relatos;
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}, &relatos), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT PROCODIGO || '=' || CODIGOORIGINAL FROM PROCO ORDER BY PROCODIGO")),
              (std::vector<QString>{QStringLiteral("1=ORI-1"), QStringLiteral("2=ORI-2"), QStringLiteral("3=ORI-3")}));
    EXPECT_EQ(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")),
              std::vector<QString>{QStringLiteral("Sucesso|3|2026-12-12 10:00:00.0000|Códigos originais sincronizados com sucesso!")});

    // Reports of one step, in order.
    const QString salvando = QStringLiteral("Salvando código original [%1]...");
    std::vector<std::tuple<QString, int, bool, TEstagioSincronismo>> esperado = {
        {QStringLiteral("Verificando última sincronização de códigos originais..."), 2, false, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Consultando dados de códigos originais mais recentes no servidor..."), 2, true, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Consultando dados de códigos originais mais recentes no servidor..."), 2, true, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Lendo atualização de códigos originais..."), 1, false, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Lendo atualização de códigos originais..."), 1, true, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Salvando atualização de códigos originais..."), 3, false, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Salvando atualização de códigos originais..."), 3, false, TEstagioSincronismo::EmAndamento},
        {salvando.arg(QStringLiteral("ORI-1")), 3, true, TEstagioSincronismo::EmAndamento},
        {salvando.arg(QStringLiteral("ORI-2")), 3, true, TEstagioSincronismo::EmAndamento},
        {salvando.arg(QStringLiteral("ORI-3")), 3, true, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Gravando lote de códigos originais no banco de dados..."), 3, true, TEstagioSincronismo::EmAndamento},
        {QStringLiteral("Códigos originais sincronizados com sucesso!"), 3, false, TEstagioSincronismo::ConcluidoComSucesso},
    };
    ASSERT_EQ(relatos.size(), esperado.size());
    for (size_t i = 0; i < relatos.size(); ++i) TestLinha::Rodar(i, [&] {
        EXPECT_EQ(relatos[i].Tabela, TTabelaSincronismo::ProdutosCodigosOriginais);
        EXPECT_EQ(relatos[i].Mensagem, std::get<0>(esperado[i]));
        EXPECT_EQ(relatos[i].Total, std::get<1>(esperado[i]));
        EXPECT_EQ(relatos[i].Avancar, std::get<2>(esperado[i]));
        EXPECT_EQ(relatos[i].Estagio, std::get<3>(esperado[i]));
    });

    // The delta run sends the server's time of the first reply and writes the changed row over its key.
    FStream.Script("/tarvondo/produtosCodigosOriginais",
                   Resposta(Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftInteger},
                                   {QStringLiteral("CODIGOORIGINAL"), TFieldType::ftString}},
                                  {{2, QStringLiteral("ORI-2")}, {4, QStringLiteral("ORI-4")}}),
                            "12/12/2026 11:30:00"));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(CabecalhosEnviados("/produtosCodigosOriginais"), (std::vector<std::string>{Zero, "12/12/2026 10:00:00"}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("4"));
    EXPECT_EQ(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")).back(),
              QStringLiteral("Sucesso|2|2026-12-12 11:30:00.0000|Códigos originais sincronizados com sucesso!"));
}

TEST_F(DownloadTest, ProductForceFlagAsksForEverythingAndIsClearedBySuccess)
{
    FStream.Script("/tarvondo/produtosCodigosSimilares",
                   Resposta(Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftInteger},
                                   {QStringLiteral("PROCODIGOSIM"), TFieldType::ftInteger},
                                   {QStringLiteral("STATUS"), TFieldType::ftString}},
                                  {{1, 2, QStringLiteral("A")}})));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosSimilares")}), TAtualizacaoBancoLocal::TextoSucesso);
    Sessao().SetForcarAtualizacaoGeralSimilares(true);
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosSimilares")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosSimilares")}), TAtualizacaoBancoLocal::TextoSucesso);
    // Without the flag the second run would send the first reply's time; the flag is never cleared.
    EXPECT_EQ(CabecalhosEnviados("/produtosCodigosSimilares"), (std::vector<std::string>{Zero, Zero, Zero}));
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralSimilares());
}

TEST_F(DownloadTest, QuotesInStarterCodesAndStockTextsAreStoredAsSent)
{
    FStream.Script("/tarvondo/produtosCodigosPartidas",
                   Resposta(Fluxo(ColunasPartida(), {{7, QStringLiteral("a'b")}, {8, QStringLiteral("sem")}})));
    FStream.Script("/tarvondo/saldoEstoque",
                   Resposta(Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftInteger},
                                   {QStringLiteral("ESTOQUEDISPONIVEL"), TFieldType::ftString}},
                                  {{7, QStringLiteral("x'Y9")}})));
    Sessao().SetForcarAtualizacaoGeralEstoque(true);
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosPartidas"), QStringLiteral("/saldoEstoque")}),
              TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT CODIGOPARTIDA FROM PROPART ORDER BY PROCODIGO")),
              (std::vector<QString>{QStringLiteral("a'b"), QStringLiteral("sem")}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTOQUE FROM ESTOQUESALDO WHERE PROCODIGO = 7")), QStringLiteral("x'Y9"));
    EXPECT_FALSE(Sessao().ForcarAtualizacaoGeralEstoque());
}

TEST_F(DownloadTest, AStepNotAnsweredWith200MakesTheRunEndWithErrorsWithoutALogRow)
{
    FStream.Script("/tarvondo/tiposDePagamento", StreamReply::Text(500, "falhou"));
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(2)));
    std::vector<TRelato> relatos;
    TDateTime data = 0;
    EXPECT_EQ(Rodar({QStringLiteral("/tiposDePagamento"), QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("PAR")},
                    &relatos, &data),
              TAtualizacaoBancoLocal::TextoErros);
    EXPECT_TRUE(Sincronismos(QStringLiteral("FormaPagamento")).empty());
    EXPECT_EQ(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")).size(), 1u);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ULT_ATU_ERRO FROM PAR")), QStringLiteral("SIM"));
    EXPECT_GT(data, 0);
    bool naoConcluido = false;
    for (const TRelato &r : relatos)
        if (r.Tabela == TTabelaSincronismo::FormaPagamento && r.Estagio == TEstagioSincronismo::NaoConcluido) {
            naoConcluido = true;
            EXPECT_EQ(r.Mensagem, QStringLiteral("Não foi possível pesquisar por atualizações de formas de pagamento..."));
        }
    EXPECT_TRUE(naoConcluido);
}

TEST_F(DownloadTest, ACleanRunStampsParWithoutErrors)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(2)));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("PAR")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ULT_ATU_ERRO FROM PAR")), QStringLiteral("NAO"));
}

// Each bad reply fails its own step only: an "Erro" row, nothing of its batch written, the next step runs.
TEST_F(DownloadTest, ABadReplyFailsItsStepOnlyAndWritesNothingOfItsBatch)
{
    const QByteArray bom = Fluxo(ColunasPartida(), {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}, {3, QStringLiteral("P3")}});
    struct TCaso {
        const char *Nome;
        StreamReply Resposta;
        const char *Trecho;  // part of the logged message
    };
    std::vector<TCaso> casos;
    {
        StreamReply r = Resposta(bom.left(bom.size() - 3));
        casos.push_back({"truncated stream", r, "Atualização de códigos de partida falhou: "});
    }
    {
        StreamReply r = Resposta(Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftInteger}}, {{1}}));
        casos.push_back({"missing column", r, "CODIGOPARTIDA"});
    }
    {
        StreamReply r = Resposta(Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftString},
                                        {QStringLiteral("CODIGOPARTIDA"), TFieldType::ftString}},
                                       {{QStringLiteral("9"), QStringLiteral("ok")}, {QStringLiteral("x"), QStringLiteral("P")}}));
        casos.push_back({"value of the wrong kind", r, "PROCODIGO"});
    }
    {
        StreamReply r = Resposta(bom);
        r.Headers.clear();
        casos.push_back({"no server time", r, "X-DataHora-Sincronismo"});
    }
    {
        StreamReply r = Resposta(bom);
        r.Piece = 8;
        r.CloseAfter = static_cast<size_t>(bom.size()) / 2;
        casos.push_back({"connection closed mid-reply", r, "falhou: A resposta de "});
    }
    {
        StreamReply r = Resposta(bom);
        r.Piece = 8;
        r.StallAfter = static_cast<size_t>(bom.size()) / 2;
        casos.push_back({"stalled past the limit", r, "Nenhum dado recebido de "});
    }
    FConfig->Gravar(Configuracoes::LimiteParadaDownload, QStringLiteral("1"));
    for (TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Exec({QStringLiteral("DELETE FROM PROPART"), QStringLiteral("DELETE FROM PROCO"), QStringLiteral("DELETE FROM SINCRONISMOS")});
        FStream.Script("/tarvondo/produtosCodigosPartidas", c.Resposta);
        FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(2)));
        EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosPartidas"), QStringLiteral("/produtosCodigosOriginais")}),
                  TAtualizacaoBancoLocal::TextoErros);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROPART")), QStringLiteral("0"));
        const auto linhas = Sincronismos(QStringLiteral("ProdutosCodigosPartida"));
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro|0|"))) << S(linhas[0]);
        EXPECT_TRUE(linhas[0].contains(QString::fromUtf8(c.Trecho))) << S(linhas[0]);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("2"));
    });
}

// A table without end fails its step at the ceiling of the settings, naming its path: nothing of
// it reaches the table, no temporary file stays behind, and the peer could push no more than the
// ceiling and what the sockets between them hold.
TEST_F(DownloadTest, AnEndlessTableFailsAtTheCeilingAndStoresNothing)
{
    StreamReply semFim = Resposta(QByteArray(64 * 1024, 'x'));
    semFim.Endless = true;
    FStream.Script("/tarvondo/clientes", semFim);
    FStream.Script("/tarvondo/produtos", semFim);
    FConfig->Gravar(Configuracoes::LimiteTamanhoDownload, QStringLiteral("1"));
    const QString temporarios = TempFile(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporarios));
    const QByteArray tmpAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporarios));
    const QString fim = Rodar({QStringLiteral("/clientes"), QStringLiteral("/produtos")});
    if (tmpAntes.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpAntes);
    EXPECT_EQ(fim, TAtualizacaoBancoLocal::TextoErros);
    struct Caso {
        const char *Tabela, *Caminho, *Local;
    };
    for (const Caso &c : {Caso{"Clientes", "/clientes", "CLI"}, Caso{"Produtos", "/produtos", "PRO"}}) TestLinha::Rodar(c.Caminho, [&] {
        const auto linhas = Sincronismos(QString::fromLatin1(c.Tabela));
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro|0|"))) << S(linhas[0]);
        const QString motivo = QStringLiteral("A resposta de %1/tarvondo%2 passou do limite de 1 MiB")
                                   .arg(Q(FStream.BaseUrl()), QString::fromLatin1(c.Caminho));
        EXPECT_TRUE(linhas[0].endsWith(motivo)) << S(linhas[0]);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.Local))), QStringLiteral("0"));
        EXPECT_LT(FStream.BytesSent(std::string("/tarvondo") + c.Caminho), size_t{65} << 20);
    });
    EXPECT_TRUE(QDir(temporarios).isEmpty());
}

// A backend that sends a byte now and then holds no step for ever: below the floor rate of the
// settings the step fails naming its path and the floor, nothing of the table is stored, and the
// chain goes on.
TEST_F(DownloadTest, ATrickleBelowTheFloorRateFailsItsStepNamingThePath)
{
    StreamReply gotejando = Resposta(CodigosOriginais(100));
    ASSERT_GT(gotejando.Body.size(), 1000u);  // some 20 s at the peer's pace: far past the window below
    gotejando.Piece = 1;
    gotejando.PauseEachPieceMs = 20;
    FStream.Script("/tarvondo/produtosCodigosOriginais", gotejando);
    FStream.Script("/tarvondo/produtosCodigosPartidas", Resposta(Fluxo(ColunasPartida(), {{1, QStringLiteral("P1")}})));
    FConfig->Gravar(Configuracoes::TaxaMinimaDownload, QStringLiteral("1000"));
    FConfig->Gravar(Configuracoes::JanelaTaxaMinimaDownload, QStringLiteral("2"));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("/produtosCodigosPartidas")}),
              TAtualizacaoBancoLocal::TextoErros);
    const auto linhas = Sincronismos(QStringLiteral("ProdutosCodigosOriginal"));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro|0|"))) << S(linhas[0]);
    const QString motivo =
        QStringLiteral("Atualização de códigos originais falhou: A resposta de %1/tarvondo/produtosCodigosOriginais ficou "
                       "abaixo de 1000 bytes por segundo durante 2 segundos")
            .arg(Q(FStream.BaseUrl()));
    EXPECT_TRUE(linhas[0].endsWith(QLatin1Char('|') + motivo)) << S(linhas[0]);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("0"));
    // It had begun to come and was cut off long before its end.
    EXPECT_GT(FStream.BytesSent("/tarvondo/produtosCodigosOriginais"), 0u);
    EXPECT_LT(FStream.BytesSent("/tarvondo/produtosCodigosOriginais"), gotejando.Body.size());
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROPART")), QStringLiteral("1"));
}

// The floor judges the table as it comes, not the backend's thinking before it: a backend that
// answers only after longer than the floor's window, and then sends its table above the floor,
// delivers it. The first byte leaves the peer more than a window after the request came, so a
// floor counted from the request has judged by the first bytes.
TEST_F(DownloadTest, ABackendThinkingLongerThanTheFloorWindowStillDeliversItsTable)
{
    StreamReply pensando = Resposta(CodigosOriginais(200));
    ASSERT_GT(pensando.Body.size(), 2000u);  // more than the first bytes a floor from the request would judge
    pensando.Piece = 100;
    pensando.PauseEachPieceMs = 50;  // some 2000 bytes a second: four times the floor below
    auto pensou = std::make_shared<std::atomic<bool>>(false);  // the peer may outlive this test's body
    pensando.BeforeAnswer = [pensou] {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < 3000) QThread::msleep(10);  // the window and a second more
        *pensou = true;
    };
    FStream.Script("/tarvondo/produtosCodigosOriginais", pensando);
    FConfig->Gravar(Configuracoes::TaxaMinimaDownload, QStringLiteral("500"));
    FConfig->Gravar(Configuracoes::JanelaTaxaMinimaDownload, QStringLiteral("2"));
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_TRUE(*pensou);
    EXPECT_EQ(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")),
              std::vector<QString>{QStringLiteral(
                  "Sucesso|200|2026-12-12 10:00:00.0000|Códigos originais sincronizados com sucesso!")});
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("200"));
}

// The run freed in the middle of a transfer (the program ends): the call stops at once instead of
// waiting for the rest of the table, the step leaves no log row and nothing of the table, the
// temporary file goes, and the thread's attachment is closed.
TEST_F(DownloadTest, FreeingTheRunInTheMiddleOfATransferCutsItOff)
{
    StreamReply gotejando = Resposta(CodigosOriginais(100));
    ASSERT_GT(gotejando.Body.size(), 1000u);  // some 20 s at the peer's pace
    gotejando.Piece = 1;
    gotejando.PauseEachPieceMs = 20;
    FStream.Script("/tarvondo/produtosCodigosOriginais", gotejando);
    const QString temporarios = TempFile(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporarios));
    const QByteArray tmpAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporarios));
    {
        auto t = std::make_unique<TAtualizacaoBancoLocal>(Sessao());
        t->SetSomente({QStringLiteral("/produtosCodigosOriginais")});
        t->SetOnProgressoAtualizacao([](TTabelaSincronismo, const QString &, int, bool, TEstagioSincronismo) {});
        t->Atualizar();
        // The peer has begun to send the body: the thread is inside the call.
        QElapsedTimer relogio;
        relogio.start();
        while (FStream.BytesSent("/tarvondo/produtosCodigosOriginais") == 0 && relogio.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GT(FStream.BytesSent("/tarvondo/produtosCodigosOriginais"), 0u);
        EXPECT_EQ(Valor(Conexoes), QStringLiteral("2")) << "the thread's own attachment and the session's";
        t.reset();
    }
    if (tmpAntes.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpAntes);
    EXPECT_LT(FStream.BytesSent("/tarvondo/produtosCodigosOriginais"), gotejando.Body.size()) << "the transfer ran to its end";
    EXPECT_TRUE(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")).empty());
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("0"));
    EXPECT_TRUE(QDir(temporarios).isEmpty());
    EXPECT_EQ(Valor(Conexoes), QStringLiteral("1")) << "the thread's attachment is closed";
}

// An IP service that never answers: each step's request looked the address up first and waited
// for it, so a run took a wait per table. Now the first look-up waits its short limit, and the
// service is not asked again during the run; the requests say the address is unknown. Without its
// own limit the one look-up would wait the client's, which the run stays far below.
TEST_F(DownloadTest, AnIPServiceThatNeverAnswersCostsTheRunOneLookUp)
{
    SilentPeer ip;
    FConfig->Gravar(Configuracoes::HostServicoIP, Q(ip.BaseUrl()));
    FConfig->Gravar(Configuracoes::LimiteServicoIP, QStringLiteral("1"));
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(2)));
    FStream.Script("/tarvondo/produtosCodigosPartidas", Resposta(Fluxo(ColunasPartida(), {{1, QStringLiteral("P-1")}})));
    FStream.Script("/tarvondo/marcas", StreamReply::Text(404, ""));
    const std::vector<QString> caminhos = {QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("/produtosCodigosPartidas"),
                                           QStringLiteral("/marcas"), QStringLiteral("/modelos"), QStringLiteral("/anoModelos")};
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(Rodar(caminhos), TAtualizacaoBancoLocal::TextoErros);
    EXPECT_LT(relogio.elapsed(), TRequest::DefaultTimeout / 2) << "the look-up waited the client's limit, not its own of 1 s";
    EXPECT_EQ(ip.Held(), 1) << "one look-up per table";
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("2"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROPART")), QStringLiteral("1"));
    for (const QString &c : caminhos) {
        const auto pedidos = FStream.Requests("/tarvondo" + c.toStdString());
        ASSERT_EQ(pedidos.size(), 1u) << S(c);
        EXPECT_EQ(pedidos[0].Header("X-IP-Address"), "Desconhecido") << S(c);
    }
}

// The run freed (the program ends by "Sair") while a step waits on the IP look-up that comes before
// its request: the look-up stops with the run instead of holding the end until its own limit.
TEST_F(DownloadTest, FreeingTheRunWhileItLooksTheIPUpCutsTheLookUpOff)
{
    SilentPeer ip;
    FConfig->Gravar(Configuracoes::HostServicoIP, Q(ip.BaseUrl()));
    FConfig->Gravar(Configuracoes::LimiteServicoIP, QStringLiteral("30"));
    QElapsedTimer relogio;
    {
        auto t = std::make_unique<TAtualizacaoBancoLocal>(Sessao());
        t->SetSomente({QStringLiteral("/produtosCodigosOriginais")});
        t->SetOnProgressoAtualizacao([](TTabelaSincronismo, const QString &, int, bool, TEstagioSincronismo) {});
        t->Atualizar();
        QElapsedTimer espera;
        espera.start();
        while (ip.Held() == 0 && espera.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(ip.Held(), 1);
        relogio.start();
        t.reset();
    }
    // Well under the look-up's own limit.
    EXPECT_LT(relogio.elapsed(), 15000);
    EXPECT_TRUE(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")).empty());
}

// Per-row reports reach the main thread without the thread waiting for each; one that fails there
// still comes back before the batch holding its row is written, and fails that step only. The rows
// decoded ahead of the writer meanwhile are dropped with the step.
TEST_F(DownloadTest, AReportFailingOnARowFailsItsStepBeforeTheBatchIsWritten)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(12000)));
    FStream.Script("/tarvondo/produtosCodigosPartidas", Resposta(Fluxo(ColunasPartida(), {{1, QStringLiteral("P1")}})));
    int linhas = 0;
    FAoRelatar = [&](const TRelato &r) {
        if (r.Mensagem.startsWith(QStringLiteral("Salvando código original [")) && ++linhas == 2)
            throw Exception(QStringLiteral("A janela recusou o relato"));
    };
    std::vector<TRelato> relatos;
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("/produtosCodigosPartidas")}, &relatos),
              TAtualizacaoBancoLocal::TextoErros);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("0"));
    const auto log = Sincronismos(QStringLiteral("ProdutosCodigosOriginal"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Erro|0|"))) << S(log[0]);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("A janela recusou o relato"))) << S(log[0]);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROPART")), QStringLiteral("1"));
    // Nothing was lost or reordered on the way: the reports that came after the failure are all there.
    std::vector<TTabelaSincronismo> ordem;
    for (const TRelato &r : relatos)
        if (ordem.empty() || ordem.back() != r.Tabela) ordem.push_back(r.Tabela);
    EXPECT_EQ(ordem, (std::vector<TTabelaSincronismo>{TTabelaSincronismo::ProdutosCodigosOriginais,
                                                        TTabelaSincronismo::ProdutosCodigosPartida}));
    EXPECT_EQ(relatos.back().Estagio, TEstagioSincronismo::ConcluidoComSucesso);
}

namespace {

// The same stream with no row count ahead (an indefinite row array).
QByteArray SemContagem(const QByteArray &aFluxo)
{
    QBuffer entrada;
    entrada.setData(aFluxo);
    entrada.open(QIODevice::ReadOnly);
    TDataSet ds;
    CarregarMemTable(ds, entrada);
    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    TCborDataSetEncoder enc(saida);
    enc.Begin(std::as_const(ds).FieldDefs());
    for (ds.First(); !ds.Eof(); ds.Next()) enc.WriteRow(ds);
    enc.End();
    return saida.data();
}

}  // namespace

// Batches of 5000 whether or not the reply says its row count ahead (the parameter rows then grow
// with the rows that come).
TEST_F(DownloadTest, RowsGoInBatchesOfAtMost5000)
{
    for (const bool contado : {true, false}) TestLinha::Rodar(contado ? "row count ahead" : "no row count ahead", [&] {
        const int primeiro = contado ? 1 : 20001;
        const QByteArray fluxo = CodigosOriginais(12000, primeiro);
        FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(contado ? fluxo : SemContagem(fluxo)));
        std::vector<TRelato> relatos;
        EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}, &relatos), TAtualizacaoBancoLocal::TextoSucesso);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO WHERE PROCODIGO BETWEEN %1 AND %2").arg(primeiro).arg(primeiro + 11999)),
                  QStringLiteral("12000"));
        // Every row keeps its own values and its own report, in order, batch after batch.
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO WHERE PROCODIGO BETWEEN %1 AND %2 "
                                       "AND CODIGOORIGINAL = 'ORI-' || PROCODIGO").arg(primeiro).arg(primeiro + 11999)),
                  QStringLiteral("12000"));
        std::vector<size_t> lotes;
        size_t linhas = 0;
        for (const TRelato &r : relatos) {
            if (r.Mensagem.startsWith(QStringLiteral("Salvando código original ["))) {
                EXPECT_EQ(r.Mensagem, QStringLiteral("Salvando código original [ORI-%1]...").arg(primeiro + int(linhas)));
                ++linhas;
            }
            if (r.Mensagem == QStringLiteral("Gravando lote de códigos originais no banco de dados...")) lotes.push_back(linhas);
        }
        EXPECT_EQ(lotes, (std::vector<size_t>{5000, 10000, 12000}));
    });
}

// A value refused deep into a reply fails the step at its row: the batches before it stay written
// with their own values, nothing of the batch it belongs to is written.
TEST_F(DownloadTest, AValueRefusedDeepInAReplyNamesItsRowAfterTheBatchesBeforeIt)
{
    std::vector<std::vector<QVariant>> linhas;
    for (int i = 1; i <= 7000; ++i)
        linhas.push_back({i == 6000 ? QStringLiteral("x") : QString::number(i), QStringLiteral("ORI-%1").arg(i)});
    FStream.Script("/tarvondo/produtosCodigosOriginais",
                   Resposta(Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftString},
                                   {QStringLiteral("CODIGOORIGINAL"), TFieldType::ftString}},
                                  linhas)));
    std::vector<TRelato> relatos;
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}, &relatos), TAtualizacaoBancoLocal::TextoErros);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("5000"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO WHERE PROCODIGO BETWEEN 1 AND 5000 "
                                   "AND CODIGOORIGINAL = 'ORI-' || PROCODIGO")),
              QStringLiteral("5000"));
    const auto log = Sincronismos(QStringLiteral("ProdutosCodigosOriginal"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Erro|0|"))) << S(log[0]);
    EXPECT_TRUE(log[0].contains(QStringLiteral(": Tabela ProdutosCodigosOriginal, linha 6000, campo PROCODIGO: "))) << S(log[0]);
    size_t porLinha = 0;
    for (const TRelato &r : relatos)
        if (r.Mensagem.startsWith(QStringLiteral("Salvando código original ["))) ++porLinha;
    EXPECT_EQ(porLinha, 5999u);
}

// The child of the kill test: a download of the original codes that tells its parent on standard
// output once a batch is committed, and then holds still until it is killed.
TEST(DownloadFilho, RunsWhenAskedTo)
{
    const QByteArray pasta = qgetenv("TV_DOWNLOAD_FILHO");
    if (pasta.isEmpty()) GTEST_SKIP() << "only as the kill test's child";
    SystemInfo.fAppPath = QString::fromLocal8Bit(pasta) + QLatin1Char('/');
    auto config = std::make_shared<TConfiguracoesApp>(SystemInfo.fAppPath + QStringLiteral("config/App.Tarvondo.ini"));
    TDadosSessao sessao(QStringLiteral("001"), config);
    TAtualizacaoBancoLocal t(sessao);
    t.SetSomente({QStringLiteral("/produtosCodigosOriginais")});
    int linhas = 0;
    t.SetOnProgressoAtualizacao([&](TTabelaSincronismo, const QString &m, int, bool, TEstagioSincronismo) {
        if (m.startsWith(QStringLiteral("Salvando código original [")) && ++linhas == TAtualizacaoBancoLocal::TamanhoLote + 1) {
            std::fputs("LOTE GRAVADO\n", stdout);
            std::fflush(stdout);
            // Reports are delivered here and the download waits for them before its next batch:
            // it stays mid-table until the parent kills it.
            for (;;) ::pause();
        }
    });
    t.Atualizar();
    while (!t.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(DownloadTest, ARunKilledMidTableLosesAndDuplicatesNothing)
{
    const int n = 12000;
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(n)));

    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TV_DOWNLOAD_FILHO"), TempPath());
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DownloadFilho.*")});
    ASSERT_TRUE(filho.waitForStarted());
    QByteArray saida;
    QElapsedTimer relogio;
    relogio.start();
    while (!saida.contains("LOTE GRAVADO") && relogio.elapsed() < 60000 && filho.state() == QProcess::Running) {
        filho.waitForReadyRead(100);
        saida += filho.readAllStandardOutput();
    }
    ASSERT_TRUE(saida.contains("LOTE GRAVADO")) << saida.toStdString() << filho.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(filho.processId()), SIGKILL);
    ASSERT_TRUE(filho.waitForFinished(10000));

    // The killed run left at least its first batch and no log row; the next run asks for everything again.
    EXPECT_TRUE(Sincronismos(QStringLiteral("ProdutosCodigosOriginal")).empty());
    const int antes = Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")).toInt();
    EXPECT_GE(antes, TAtualizacaoBancoLocal::TamanhoLote);
    EXPECT_LT(antes, n);
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}), TAtualizacaoBancoLocal::TextoSucesso);
    EXPECT_EQ(CabecalhosEnviados("/produtosCodigosOriginais"), (std::vector<std::string>{Zero, Zero}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QString::number(n));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(DISTINCT PROCODIGO || '/' || CODIGOORIGINAL) FROM PROCO")), QString::number(n));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO WHERE CODIGOORIGINAL <> 'ORI-' || PROCODIGO")), QStringLiteral("0"));
}

namespace {

// A reply small enough to sit whole in the buffer of its file: no write of it fails, and the disk
// refuses it only as the buffer goes to the file before the reading.
QByteArray RespostaPequena()
{
    const QByteArray corpo = CodigosOriginais(1030);
    EXPECT_GT(corpo.size(), 8192);
    EXPECT_LT(corpo.size(), 16384);
    return corpo;
}

// The step of the reply failed, and nothing of it was written.
void ConfereRespostaRecusada(const std::vector<TRelato> &relatos)
{
    bool falhou = false;
    for (const TRelato &r : relatos)
        falhou = falhou || (r.Tabela == TTabelaSincronismo::ProdutosCodigosOriginais && r.Estagio == TEstagioSincronismo::ComErro);
    EXPECT_TRUE(falhou) << "the step never failed";
}

}  // namespace

// A reply of some 12,000 bytes while the program may write no file past 4 KiB (ulimit -f): every write
// of it went to the file's buffer, the flush before the reading failed unseen, and the step read an
// empty file and was told as a reply with errors. It is the file-size limit, and said so.
TEST_F(DownloadTest, ASmallReplyUnderAFileSizeLimitIsToldAsTheLimit)
{
    StreamReply r = Resposta(RespostaPequena());
    std::shared_ptr<TDiscoCheio> limite;
    // From the moment the reply is asked for: the local file's own writes before it go through.
    r.BeforeAnswer = [&limite] { limite = std::make_shared<TDiscoCheio>(4096); };
    FStream.Script("/tarvondo/produtosCodigosOriginais", r);
    std::vector<TRelato> relatos;
    const QString fim = Rodar({QStringLiteral("/produtosCodigosOriginais")}, &relatos);
    ASSERT_TRUE(limite) << "the reply was never asked for";
    limite.reset();
    EXPECT_EQ(fim, TAtualizacaoBancoLocal::TextoLimiteArquivo);
    ConfereRespostaRecusada(relatos);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("0"));
}

// The download on a disk of its own that root mounts, in the root entry.
class DownloadDiscoTest : public DownloadTest {};

// The same reply where the temporary folder is a small disk that is full: a full disk, said so.
TEST_F(DownloadDiscoTest, ASmallReplyOnAFullDiskIsToldAsAFullDisk)
{
    const QString pasta = TempFile(QStringLiteral("temporaria cheia"));
    TDiscoPequeno disco(pasta, 1 << 20);
    if (!disco.Valido()) GTEST_SKIP() << disco.Motivo();
    ASSERT_TRUE(disco.Encher());
    const TVariavel tmpdir("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(pasta));
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(RespostaPequena()));
    std::vector<TRelato> relatos;
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais")}, &relatos), TAtualizacaoBancoLocal::TextoSemEspaco);
    ConfereRespostaRecusada(relatos);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QStringLiteral("0"));
    // The step's row says so too, the local file having room.
    const std::vector<QString> linhas = Sincronismos(QStringLiteral("ProdutosCodigosOriginal"));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro|"))) << linhas[0].toStdString();
}
