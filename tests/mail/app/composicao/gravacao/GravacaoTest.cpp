// The composer's writing and reading of CORREIO rows on the log database.
#include "ComposicaoFixture.h"
#include "Rtl.SysUtils.h"
#include "UCORREIO.Gravacao.h"
#include "U_FUNCOES.Banco.h"
#include "U_FUNCOES.h"
#include "u_DmLog.h"
#include "LinhaTest.h"

#include "Fb.Connection.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Gravacao : public ComposicaoTest {
protected:
    void SetUp() override
    {
        ComposicaoTest::SetUp();
        if (HasFatalFailure()) return;
        // Made once per program: every insert into CORREIO that reaches the server counts itself,
        // the failed ones too (a generator stays moved).
        static bool contador = false;
        if (!contador) {
            Log({QStringLiteral("CREATE SEQUENCE SEQ_INSERCOES"),
                 QStringLiteral("CREATE TRIGGER CORREIO_CONTA FOR CORREIO ACTIVE BEFORE INSERT POSITION 2 AS "
                                "DECLARE N BIGINT; BEGIN N = GEN_ID(SEQ_INSERCOES, 1); END")});
            contador = true;
        }
    }
    int Insercoes() const { return ColunaLog(QStringLiteral("SELECT GEN_ID(SEQ_INSERCOES, 0) FROM RDB$DATABASE")).at(0).toInt(); }
    // Another terminal's attachment, straight to the server.
    std::unique_ptr<Fb::TFbConnection> OutroTerminal() const
    {
        Fb::TFbConnectOptions o;
        o.Database = Servidor->Connection(PastaErp() + QStringLiteral("ERPLOG.FDB"));
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = Servidor->Password;
        auto c = std::make_unique<Fb::TFbConnection>(o);
        c->Open();
        return c;
    }
    static TCorreioComposto Mensagem(const QString &controle = QString())
    {
        TCorreioComposto c;
        c.Controle = controle;
        c.Prioridade = QStringLiteral("NORMAL");
        c.Titulo = QStringLiteral("REUNIAO");
        c.Corpo = QByteArrayLiteral("{\\rtf1 Sala 2}");
        c.Texto = QStringLiteral("Sala 2");
        return c;
    }
};

TEST_F(Gravacao, BlankNumberDrawsFromTheLogDatabaseSkippingNumbersInUse)
{
    // The generator lives beside CORREIO: the main database has none.
    EXPECT_THROW(ProximoGenerator(QStringLiteral("SEQ_CORREIOCONTROLE")), Exception);
    // Numbers 1 and 2 are in use, 2 by another company: both are skipped. (The generator stands
    // behind them, as behind numbers typed elsewhere into a block drawn earlier.)
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 1, 'X')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (2, 2, 'Y')"),
         QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0")});
    EXPECT_EQ(GravaCorreioComposto(Mensagem(), {QStringLiteral("BETO")}, QString()), std::vector<int>{3});
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 X/-"), QStringLiteral("2 Y/-"), QStringLiteral("3 BETO/-")}));
}

TEST_F(Gravacao, OneUserGetsTheWholeRowInOneStatement)
{
    EXPECT_EQ(GravaCorreioComposto(Mensagem(QStringLiteral("40")), {QStringLiteral("BETO")}, QString()),
              std::vector<int>{40});
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT EMPCODIGO || '|' || DEUSRNOME || '|' || USUARIO || '|' || TITULO || '|' || "
                                       "PRIORIDADE || '|' || IDLIDA || '|' || OBSERVACOES || '|' || "
                                       "IIF(DATA = CURRENT_DATE, 'hoje', 'outro') || '|' || COALESCE(TR, '-') "
                                       "FROM CORREIO")),
              std::vector<QString>{QStringLiteral("1|ANA|ANA|REUNIAO|NORMAL|NAO LIDA|Sala 2|hoje |-")});
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT CAST(OBSERVACOES2 AS VARCHAR(100)) FROM CORREIO")),
              std::vector<QString>{QStringLiteral("{\\rtf1 Sala 2}")});
}

TEST_F(Gravacao, GroupOfThreeInactiveIncludedConsecutiveNumbersOneTransaction)
{
    const QStringList membros = MembrosGrupo(QStringLiteral("G1"));
    EXPECT_EQ(membros, (QStringList{QStringLiteral("ANA"), QStringLiteral("BETO"), QStringLiteral("CAIO")}));
    EXPECT_EQ(GravaCorreioComposto(Mensagem(), membros, QStringLiteral("G1")), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 ANA/G1"), QStringLiteral("2 BETO/G1"),
                                              QStringLiteral("3 CAIO/G1")}));
    EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
}

TEST_F(Gravacao, AGroupSkipsNumbersInUseInsideItsBlock)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 2, 'X')"),
         QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0")});
    EXPECT_EQ(GravaCorreioComposto(Mensagem(), MembrosGrupo(QStringLiteral("G1")), QStringLiteral("G1")),
              (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 ANA/G1"), QStringLiteral("2 X/-"),
                                              QStringLiteral("3 CAIO/G1"), QStringLiteral("4 BETO/G1")}));
}

// A number typed for a group message goes to its first member; the numbers drawn for the others
// never repeat it, wherever it falls against the block they are drawn in.
TEST_F(Gravacao, AGroupWithATypedNumberDrawsOthersAroundIt)
{
    struct TCaso {
        const char *Digitado;
        std::vector<int> Numeros;
    };
    const TCaso casos[] = {{"1", {1, 3, 2}}, {"2", {2, 1, 3}}, {"9", {9, 1, 2}}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Digitado, [&] {
        Log({QStringLiteral("DELETE FROM CORREIO"), QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0")});
        EXPECT_EQ(GravaCorreioComposto(Mensagem(QString::fromLatin1(c.Digitado)), MembrosGrupo(QStringLiteral("G1")),
                                       QStringLiteral("G1")),
                  c.Numeros);
        const QStringList membros = {QStringLiteral("ANA"), QStringLiteral("BETO"), QStringLiteral("CAIO")};
        std::vector<QString> esperadas;
        std::vector<std::pair<int, QString>> pares;
        for (size_t i = 0; i < c.Numeros.size(); ++i) pares.emplace_back(c.Numeros[i], membros[int(i)]);
        std::sort(pares.begin(), pares.end());
        for (const auto &[n, m] : pares) esperadas.push_back(QStringLiteral("%1 %2/G1").arg(n).arg(m));
        EXPECT_EQ(Linhas(), esperadas);
    });
}

// A number of the block in use is replaced by a new draw, which skips the number typed for the
// group (not written yet): with 2 stored and 3 typed, the others get 1 and 4, each row in one insert.
TEST_F(Gravacao, AReplacementDrawSkipsTheTypedNumber)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 2, 'X')"),
         QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0"),
         QStringLiteral("ALTER SEQUENCE SEQ_INSERCOES RESTART WITH 0")});
    EXPECT_EQ(GravaCorreioComposto(Mensagem(QStringLiteral("3")), MembrosGrupo(QStringLiteral("G1")), QStringLiteral("G1")),
              (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 BETO/G1"), QStringLiteral("2 X/-"), QStringLiteral("3 ANA/G1"),
                                              QStringLiteral("4 CAIO/G1")}));
    EXPECT_EQ(Insercoes(), 3);
}

// Another terminal's number not committed yet is invisible to the check, so the draw can take it:
// the row whose insert meets it is written under a new number, the rows before it stay, and the
// number typed stays as typed. Whether the other terminal commits while the insert waits on it or
// still holds it when the wait runs out.
TEST_F(Gravacao, ADrawnNumberAnotherTerminalHasNotCommittedIsDrawnAgain)
{
    struct TCaso {
        const char *Descricao;
        bool Confirma;
        std::vector<QString> Linhas;
    };
    const TCaso casos[] = {
        {"committed while the insert waits", true,
         {QStringLiteral("4 ANA/G1"), QStringLiteral("10 BETO/G1"), QStringLiteral("11 OUTRO/-"), QStringLiteral("12 CAIO/G1")}},
        {"still held when the wait runs out", false,
         {QStringLiteral("4 ANA/G1"), QStringLiteral("10 BETO/G1"), QStringLiteral("12 CAIO/G1")}},
    };
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.Descricao);
        Log({QStringLiteral("DELETE FROM CORREIO")});
        auto outro = OutroTerminal();
        outro->StartTransaction();
        outro->ExecSQL(QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 11, 'OUTRO')"));
        // The block drawn for the group is 10 and 11.
        Log({QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 9"),
             QStringLiteral("ALTER SEQUENCE SEQ_INSERCOES RESTART WITH 0")});
        if (caso.Confirma) {
            // Once the third insert (number 11) has reached the server.
            AoVerNoServidor(
                [this](const QString &sql) {
                    return TestFb::QueryColumn(Servidor->Connection(PastaErp() + QStringLiteral("ERPLOG.FDB")), sql,
                                               Servidor->Password);
                },
                QStringLiteral("SELECT IIF(GEN_ID(SEQ_INSERCOES, 0) >= 3, 1, 0) FROM RDB$DATABASE"), [&outro] { outro->Commit(); });
        }
        std::vector<int> numeros;
        try {
            numeros = GravaCorreioComposto(Mensagem(QStringLiteral("4")), MembrosGrupo(QStringLiteral("G1")), QStringLiteral("G1"));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EsperaCorte();
        EXPECT_EQ(numeros, (std::vector<int>{4, 10, 12}));
        if (!caso.Confirma) outro->Rollback();
        EXPECT_EQ(Linhas(), caso.Linhas);
        EXPECT_EQ(Insercoes(), 4);  // the three rows and the one tried again
        EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
    }
}

// The number typed meets a row another terminal had not committed when it was checked: the save
// is refused as for any number in use, and the number is not changed into another.
TEST_F(Gravacao, ATypedNumberAnotherTerminalCommitsMeanwhileIsRefused)
{
    auto outro = OutroTerminal();
    outro->StartTransaction();
    outro->ExecSQL(QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 4, 'OUTRO')"));
    Log({QStringLiteral("ALTER SEQUENCE SEQ_INSERCOES RESTART WITH 0")});
    AoVerNoServidor(
        [this](const QString &sql) {
            return TestFb::QueryColumn(Servidor->Connection(PastaErp() + QStringLiteral("ERPLOG.FDB")), sql, Servidor->Password);
        },
        QStringLiteral("SELECT GEN_ID(SEQ_INSERCOES, 0) FROM RDB$DATABASE"), [&outro] { outro->Commit(); });
    QString erro;
    try {
        GravaCorreioComposto(Mensagem(QStringLiteral("4")), MembrosGrupo(QStringLiteral("G1")), QStringLiteral("G1"));
    } catch (const EControleEmUso &e) {
        erro = e.Message();
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EsperaCorte();
    EXPECT_EQ(erro, QStringLiteral("Já existe registro com este controle!"));
    EXPECT_EQ(Linhas(), std::vector<QString>{QStringLiteral("4 OUTRO/-")});
    EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
}

TEST_F(Gravacao, AFailureOnTheSecondMemberWritesNothing)
{
    const QStringList membros = MembrosGrupo(QStringLiteral("G2"));
    ASSERT_EQ(membros, (QStringList{QStringLiteral("DINO"), UsuarioFalha(), QStringLiteral("EVA")}));
    EXPECT_THROW(GravaCorreioComposto(Mensagem(), membros, QStringLiteral("G2")), Exception);
    EXPECT_TRUE(Linhas().empty());
    EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
}

// A clash on a key other than the number cannot be drawn away: after a few redraws the save is
// refused with the server's reason instead of drawing for ever.
TEST_F(Gravacao, AClashThatNoNewNumberEndsIsRefusedAfterAFewDraws)
{
    Log({QStringLiteral("CREATE UNIQUE INDEX CORREIO_UM_POR_DESTINO ON CORREIO (PARAUSRNOME)"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 90, 'CAIO')"),
         QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0"),
         QStringLiteral("ALTER SEQUENCE SEQ_INSERCOES RESTART WITH 0")});
    // Should the redraws not stop, the clash is taken away once they are far past the bound: the
    // save then ends, and this test fails by its checks below instead of waiting for ever.
    std::atomic<bool> salvou{false};
    std::thread vigia([this, &salvou] {
        const QString banco = Servidor->Connection(PastaErp() + QStringLiteral("ERPLOG.FDB"));
        try {
            while (!salvou) {
                if (TestFb::QueryColumn(banco, QStringLiteral("SELECT GEN_ID(SEQ_INSERCOES, 0) FROM RDB$DATABASE"),
                                        Servidor->Password)
                        .at(0)
                        .toInt() >= 2 + 21 + 20) {
                    TestFb::Exec(banco, {QStringLiteral("DELETE FROM CORREIO WHERE CONTROLE = 90")}, Servidor->Password);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    });
    EXPECT_THROW(GravaCorreioComposto(Mensagem(), MembrosGrupo(QStringLiteral("G1")), QStringLiteral("G1")), Exception);
    salvou = true;
    vigia.join();
    EXPECT_EQ(Linhas(), std::vector<QString>{QStringLiteral("90 CAIO/-")});
    EXPECT_LE(Insercoes(), 2 + 21);  // two rows written, then the third and its redraws
    EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
    Log({QStringLiteral("DROP INDEX CORREIO_UM_POR_DESTINO")});
}

TEST_F(Gravacao, ATypedNumberInUseIsRefusedAndNothingWritten)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (2, 7, 'Y')")});
    try {
        GravaCorreioComposto(Mensagem(QStringLiteral("7")), {QStringLiteral("BETO")}, QString());
        FAIL() << "aceitou um controle em uso";
    } catch (const EControleEmUso &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Já existe registro com este controle!"));
    }
    EXPECT_EQ(Linhas(), std::vector<QString>{QStringLiteral("7 Y/-")});
}

struct TCasoVisivel {
    const char *Usuario;
    const char *Controle;
    int Linhas;
};

TEST_F(Gravacao, AStoredMessageIsShownOnlyToItsSenderRecipientAndSupervisorsOfTheCompany)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (1, 10, 'BETO', 'CAIO')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (1, 11, 'ANA', 'BETO')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (1, 12, 'BETO', 'ANA')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (2, 13, 'ANA', 'ANA')")});
    const std::vector<TCasoVisivel> casos = {
        {"ANA", "10", 0},        {"ANA", "11", 1},          {"ANA", "12", 1},       {"ANA", "13", 0},
        {"BETO", "10", 1},       {"SUPERVISOR", "10", 1},   {"VYRSISTEMAS", "10", 1}, {"SUPERVISOR", "13", 0},
        {"ANA", "99", 0},        {"SUPERVISOR", "", 0},     {"SUPERVISOR", "1 OR 1=1", 0},
        {"SUPERVISOR", "10A", 0}, {"SUPERVISOR", "12345678901", 0},
    };
    for (const TCasoVisivel &c : casos) TestLinha::Rodar(std::string(c.Usuario) + " " + c.Controle, [&] {
        Variaveis().NomeUsuario = QString::fromUtf8(c.Usuario);
        LimpaComandoSQL();
        EXPECT_EQ(PesquisaCorreioVisivel(QString::fromUtf8(c.Controle)), c.Linhas);
        if (c.Linhas == 0 && !ControleValido(QString::fromUtf8(c.Controle))) {
            EXPECT_EQ(TextoComandoSQL(), QString());
        }
    });
}

}  // namespace
