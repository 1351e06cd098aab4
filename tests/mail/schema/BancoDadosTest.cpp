// The updater on the mail program's data layer: connections, table and query executors, the shared
// SQL text, the SQL and error logs, on three databases of the loopback server.
#include "ErpSchema.Db.Dados.h"
#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"
#include "SchemaFixture.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_FUNCOES.h"
#include "uAjustesBanco.h"
#include "uDmBase.h"
#include "uModulosDados.h"
#include "u_DmLog.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ErpSchema;

namespace {

// Messages and beeps are recorded; nothing here may ask the user anything.
class TServicosTeste : public IServicosUsuario {
public:
    // Texts from both Mensagem and CaixaMensagemSistema, in the order shown. The schema test
    // expects this to stay empty.
    QStringList Mensagens;
    int Bipes = 0;
    // A Sim button marks a question. It fails the test and is answered with false, so the code
    // under test goes on down its "no" path without waiting; a plain notice is answered with true.
    bool Mensagem(const QString &m, const QString &, const TBotoesMensagem &b, QChar, int, TColor, bool) override {
        Mensagens.append(m);
        for (TBotaoMensagem x : b)
            if (x == TBotaoMensagem::bmSim) {
                ADD_FAILURE() << "unexpected question: " << m.toStdString();
                return false;
            }
        return true;
    }
    void CaixaMensagemSistema(const QString &t, const QString &, TIconeSistema) override { Mensagens.append(t); }
    void BipeErro() override { ++Bipes; }
    QString NomeFormularioAtivo() override { return {}; }
    QString TituloFormularioAtivo() override { return {}; }
    // Records a failure but does not end the process, so the remaining tests still run.
    void EncerraProcesso(const QString &motivo) override { ADD_FAILURE() << "process ended: " << motivo.toStdString(); }
};

// Builds a line of fixed columns: 9 characters of prefix, the key padded to 10, one blank, and the
// value from the 21st on. BDADOS gets four blanks, BDADOSPATH fills its field exactly. A longer
// key would not be cut and would push the value to the right.
QString LinhaConfig(const QString &chave, const QString &valor) {
    return QStringLiteral("001      ") + chave.leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') + valor;
}

}  // namespace

class BancoDadosServerTest : public TempDirTest {
protected:
    // Builds the whole environment in order: databases, CONFIG.INI, settings, global variables,
    // user services and last the data modules, so that all of it is in place when the modules are
    // created.
    void SetUp() override {
        TempDirTest::SetUp();
        const auto s = TestFb::RunningServer();
        // Leaves SetUp at once, with FPrefixo still empty. TearDown runs all the same and uses
        // that to know there is nothing to drop.
        if (!s) GTEST_SKIP() << "no loopback server";
        FServidor = *s;
        // CONFIG.INI names the databases' place, in at most 100 characters whatever the checkout's depth.
        const QString prefixo = TestFb::ShortDataFolder(*s) + QLatin1Char('/') + QFileInfo(TempPath()).fileName();
        // The file name is appended to the prefix without a separator, so the name of the test's
        // temporary folder becomes part of each database's name and keeps tests apart.
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            TestFb::CreateDatabase(s->Connection(prefixo + QString::fromLatin1(n)), s->Password);
        FPrefixo = prefixo;
        // Firebird's host/port:path form. The same text goes into CONFIG.INI and into
        // CaminhoBanco, so both name one place.
        const QString caminho = QStringLiteral("127.0.0.1/%1:%2").arg(s->Port).arg(prefixo);
        WriteFile(QStringLiteral("CONFIG.INI"),
                  Rtl::ToCp1252(LinhaConfig(QStringLiteral("BDADOS"), QStringLiteral("ERP.FDB")) + QStringLiteral("\r\n")
                                + LinhaConfig(QStringLiteral("BDADOSPATH"), caminho) + QStringLiteral("\r\n")));
        // Back to defaults before the few fields this test needs are set, so no setting of an
        // earlier test survives.
        AjustesBanco() = TAjustesBanco{};
        AjustesBanco().PastaTrabalho = TempPath();
        AjustesBanco().SenhaAdministrador = s->Password;
        AjustesBanco().TempoLimiteServidorMs = 2000;
        // Must come before the assignments, as it would wipe them.
        Variaveis().Limpa();
        TVariaveis &v = Variaveis();
        v.BancoDados = QStringLiteral("ERP.FDB");
        v.BancoImagens = QStringLiteral("ERPIMG.FDB");
        v.BancoLog = QStringLiteral("ERPLOG.FDB");
        v.CaminhoBanco = caminho;
        v.ServidorBanco = QStringLiteral("127.0.0.1");
        v.PortaBanco = s->Port;
        v.Terminal = QStringLiteral("T01");
        v.NomeUsuario = QStringLiteral("JOANA");
        v.PastaServidor = TempPath() + QStringLiteral("/SRV/");
        // Turns on the SQL log, which the tests read back to see which statements ran. Terminal
        // and PastaServidor above decide its name and folder.
        v.GravaLog = QStringLiteral("SIM");
        QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
        FServicos = std::make_shared<TServicosTeste>();
        // The recording services replace whatever was set before, so messages raised from here on
        // end up in FServicos.
        DefineServicosUsuario(FServicos);
        FModulos = std::make_unique<TModulosDados>();
    }

    // Takes things down in the reverse order of use: the updater, the two adapters it runs on, the
    // modules, and only then the services and global variables.
    void TearDown() override {
        FArq.reset();
        FContado.reset();
        FDados.reset();
        FModulos.reset();
        DefineServicosUsuario(nullptr);
        Variaveis().Limpa();
        AjustesBanco() = TAjustesBanco{};
        // No databases were created, because SetUp was skipped or broke off earlier.
        if (FPrefixo.isEmpty()) return;
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
            // One try per database, so a failure with one does not keep the others from being
            // dropped.
            try {
                // A fresh connection for each, opened with the administrator password and outside
                // the modules, which are already gone.
                auto c = AbreConexao(FServidor.Connection(FPrefixo + QString::fromLatin1(n)), FServidor.Password);
                c->Open();
                c->ExecSQL(QStringLiteral("DROP DATABASE"));
            } catch (...) {
            }
        }
    }

    // A new start of the updater: a new adapter over the same modules.
    TF_ARQUIVOS &Novo() {
        // FArq refers to FContado, and FContado to FDados, so they are released in that order
        // before new ones are made. A reference returned by an earlier call is invalid from here
        // on.
        FArq.reset();
        FContado.reset();
        FDados = std::make_unique<TErpBancoDados>();
        // Stands between updater and database and records what passes. Being new each time, its
        // Comandos and Consultas cover only the current start.
        FContado = std::make_unique<TBancoContado>(*FDados);
        FArq = std::make_unique<TF_ARQUIVOS>(*FContado);
        FArq->DefineCodigoEmpresa(QStringLiteral("1"));
        return *FArq;
    }

    // Full connection text for one database, used to look at the result directly and not through
    // the data layer under test.
    QString Conn(const char *nome) const { return FServidor.Connection(FPrefixo + QString::fromLatin1(nome)); }

    // Rebuilds the log's path from the terminal and the current day, in the pattern
    // T01LOGSQLyyyymmdd.TXT.
    QString ArquivoLogSQL() const {
        return TempPath() + QStringLiteral("/SRV/LOG/T01LOGSQL") + Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), Rtl::Now())
               + QStringLiteral(".TXT");
    }
    // The SQL log's lines since the last call (the file is taken away).
    QStringList TiraLogSQL() const {
        // No file gives an empty list, the same as nothing logged. Removing it after reading is
        // what limits the next call to newer lines.
        QFile f(ArquivoLogSQL());
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QStringList linhas = Rtl::FromCp1252(f.readAll()).split(QStringLiteral("\r\n"));
        f.close();
        f.remove();
        return linhas;
    }
    // Only lines that begin with the text count, so a CREATE TABLE mentioned further along a line
    // is left out.
    static int ContaLinhas(const QStringList &linhas, const QString &inicio) {
        int n = 0;
        for (const auto &l : linhas) n += l.startsWith(inicio);
        return n;
    }
    // Unlike TiraLogSQL this leaves the file in place, so a second call returns the earlier lines
    // again. An absent file gives an empty list.
    QStringList LogErro() const {
        QFile f(TempFile(QStringLiteral("ERP_") + Rtl::FormatDateTime(QStringLiteral("mmdd"), Rtl::Now()) + QStringLiteral(".LOG")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return Rtl::FromCp1252(f.readAll()).split(QStringLiteral("\r\n"));
    }

    TestFb::ServerInfo FServidor;
    // Empty until the three databases exist; TearDown takes it as the sign that they have to be
    // dropped.
    QString FPrefixo;
    std::shared_ptr<TServicosTeste> FServicos;
    // This and the members below are declared in the order they depend on each other, so even
    // automatic destruction, which runs backwards, releases the users first.
    std::unique_ptr<TModulosDados> FModulos;
    std::unique_ptr<TErpBancoDados> FDados;
    std::unique_ptr<TBancoContado> FContado;
    std::unique_ptr<TF_ARQUIVOS> FArq;
};

TEST_F(BancoDadosServerTest, FreshDatabasesGetTheSchemaThroughTheDataLayerAndLaterRunsNoDdl) {
    Novo().VERIFICA_TABELAS1();
    // The 306 commands are the 305 CREATE TABLE and the one INSERT INTO EMPSPED counted in the log
    // below.
    EXPECT_EQ(FContado->Comandos.size(), 306);
    QStringList log = TiraLogSQL();
    // every statement went through the program's SQL log, each record headed by its date and user
    EXPECT_EQ(ContaLinhas(log, QStringLiteral("CREATE TABLE ")), 305);
    EXPECT_EQ(ContaLinhas(log, QStringLiteral("INSERT INTO EMPSPED(")), 1);
    // Strictly more than 306, because the catalogue queries are logged with the same heading as
    // the commands.
    EXPECT_GT(log.filter(QStringLiteral("  usuario: JOANA  terminal: T01  versao: ")).size(), 306);
    // Compares the expected catalogue with the one read from the server; an empty list means no
    // difference. The flag false stands for the state after the first start, before the later
    // columns are added.
    EXPECT_EQ(Diferencas(CatalogoEsperado(TBanco::Principal, false), LeCatalogoTeste(Conn("ERP.FDB"), FServidor.Password)),
              QStringList());
    EXPECT_EQ(Diferencas(CatalogoEsperado(TBanco::Imagens, false), LeCatalogoTeste(Conn("ERPIMG.FDB"), FServidor.Password)),
              QStringList());
    EXPECT_EQ(Diferencas(CatalogoEsperado(TBanco::Log, false), LeCatalogoTeste(Conn("ERPLOG.FDB"), FServidor.Password)),
              QStringList());

    // the columns only listed to be added come with the next start
    Novo().VERIFICA_TABELAS1();
    // All seven commands of this start are ALTER TABLE, as the log confirms; no table is created
    // twice.
    EXPECT_EQ(FContado->Comandos.size(), 7);
    log = TiraLogSQL();
    EXPECT_EQ(ContaLinhas(log, QStringLiteral("ALTER TABLE ")), 7);
    EXPECT_EQ(ContaLinhas(log, QStringLiteral("CREATE TABLE ")), 0);

    // up to date: the catalogue is read, nothing is changed
    Novo().VERIFICA_TABELAS1();
    EXPECT_EQ(FContado->Comandos, QStringList());
    // Guards against an empty success: without queries, "no commands" would only mean that nothing
    // was looked at.
    EXPECT_GT(FContado->Consultas, 0);
    log = TiraLogSQL();
    EXPECT_EQ(ContaLinhas(log, QStringLiteral("ALTER ")) + ContaLinhas(log, QStringLiteral("CREATE ")), 0);
    EXPECT_GT(ContaLinhas(log, QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME)")), 0);
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        const QString banco = QString::fromLatin1(n);
        // Each file is matched with its own part of the schema, now with the flag true, as the
        // added columns must be there as well.
        EXPECT_EQ(Diferencas(CatalogoEsperado(banco == QLatin1String("ERP.FDB") ? TBanco::Principal
                                              : banco == QLatin1String("ERPIMG.FDB") ? TBanco::Imagens : TBanco::Log,
                                              true),
                             LeCatalogoTeste(Conn(n), FServidor.Password)),
                  QStringList()) << n;
    }
    // Checked at the end, so it covers all three starts.
    EXPECT_EQ(FServicos->Mensagens, QStringList());
    EXPECT_EQ(FServicos->Bipes, 0);
}

// Every table the schema names has its executor and query set; an unknown key still raises.
TEST_F(BancoDadosServerTest, EveryErpTableHasAnExecutorAndAnUnknownKeyRaises) {
    TErpBancoDados dados;
    const QStringList tabelas = TabelasErp();
    QStringList semChave;
    for (const QString &t : tabelas) {
        // Each table has to be found in three places: in the executor, as a query under its own
        // name, and as a client data set under the name plus CDS.
        EXPECT_TRUE(TabelaPrevistaExecutor(t)) << t.toStdString();
        EXPECT_NE(F_DM()->FindQuery(t), nullptr) << t.toStdString();
        EXPECT_NE(F_DM()->FindClientDataSet(t + QStringLiteral("CDS")), nullptr) << t.toStdString();
        // Gathers tables that work without being in the fixed list; one of them is put to use
        // further down.
        if (!ChavesExecutaSQLTabela().contains(t)) semChave.append(t);
    }
    EXPECT_GE(tabelas.size(), 305);
    // If the fixed list held them all, the case of a table outside it could not be tested.
    EXPECT_FALSE(semChave.isEmpty());
    // the query executors of the data name queries that exist
    for (const TTabela &t : ErpTabelas()) {
        // Creation and alteration always name an executor, a verification only sometimes, so the
        // latter are added where present.
        std::vector<TExecutor> executores{t.Criacao, t.Alteracao};
        for (const TVerificacao &v : t.Verificacoes)
            if (v.Executor) executores.push_back(*v.Executor);
        // Table executors were covered by the loop above. What is left names a module and a query,
        // and the query must exist in that module.
        for (const TExecutor &e : executores)
            if (!e.Tabela) {
                // Anything other than F_DM and dmLog falls to dmBase, so a misspelt module name is
                // noticed only if dmBase has no query of that name.
                TdmBase *m = e.Modulo == QLatin1String("F_DM") ? static_cast<TdmBase *>(F_DM())
                             : e.Modulo == QLatin1String("dmLog") ? static_cast<TdmBase *>(dmLog()) : dmBase();
                EXPECT_NE(m->FindQuery(e.Nome), nullptr) << e.Texto().toStdString();
            }
    }

    // a table the fixed list does not hold runs under its own key
    const QString tabela = QStringLiteral("PFENOTIF");
    // Without this the next statement could pass through the fixed list and show nothing about the
    // other path.
    ASSERT_TRUE(semChave.contains(tabela));
    // The empty database name stands for the main one, which is why the table is then looked for
    // in ERP.FDB.
    dados.Executa(QString(), TExecutor{true, {}, tabela}, QStringLiteral("CREATE TABLE PFENOTIF (ID INTEGER)"));
    // A count of 0 proves that the table exists, since the SELECT would fail otherwise.
    EXPECT_EQ(TestFb::QueryColumn(Conn("ERP.FDB"), QStringLiteral("SELECT COUNT(*) FROM PFENOTIF"), FServidor.Password),
              std::vector<QString>{QStringLiteral("0")});

    // Written out in place of EXPECT_THROW because the exact text matters, wrapper and inner
    // reason together.
    try {
        dados.Executa(QString(), TExecutor{true, {}, QStringLiteral("NAOEXISTE")}, QStringLiteral("CREATE TABLE NAOEXISTE (ID INTEGER)"));
        ADD_FAILURE() << "an unknown key ran";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: "
                                              "Tabela não prevista no executor: NAOEXISTE"));
    }
    // The exception has to come before the statement runs: the table must not have appeared.
    EXPECT_EQ(TestFb::QueryColumn(Conn("ERP.FDB"),
                                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NAOEXISTE'"),
                                  FServidor.Password),
              std::vector<QString>{QStringLiteral("0")});
    // A name that is more than a plain identifier is refused when it is registered, before any
    // statement is built with it.
    EXPECT_THROW(RegistraTabelasExecutor({QStringLiteral("PAR; DROP TABLE PAR")}), Exception);
}

// Failures carry the wording of the executor that ran the statement and reach the error log.
TEST_F(BancoDadosServerTest, FailuresKeepTheirExecutorsWordingAndAreLogged) {
    TErpBancoDados dados;
    // Returns the message of the exception, or an empty text if nothing was raised. In that case
    // the startsWith checks fail, so a missing error does not go unnoticed.
    auto mensagem = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    const QString tabela = mensagem([&] {
        // PAR is a valid key and the table NADA does not exist, so the failure comes from the
        // database and not from the lookup of the key.
        dados.Executa(QString(), TExecutor{true, {}, QStringLiteral("PAR")}, QStringLiteral("ALTER TABLE NADA ADD X INTEGER"));
    });
    EXPECT_TRUE(tabela.startsWith(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: "))) << tabela.toStdString();
    const QString query = mensagem([&] {
        // The same failing statement through a query executor: only the wording changes, and it
        // names the query TMP.
        dados.Executa(QString(), TExecutor{false, QStringLiteral("F_DM"), QStringLiteral("TMP")}, QStringLiteral("ALTER TABLE NADA ADD X INTEGER"));
    });
    EXPECT_TRUE(query.startsWith(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: "))) << query.toStdString();
    const QString probe = mensagem([&] {
        // Fails on an unknown column. The reading query is TMP as well, but the text says "abrir"
        // and not "executar".
        dados.AbreQuery(QString(), QStringLiteral("SELECT RDB$NADA FROM RDB$RELATIONS"));
    });
    EXPECT_TRUE(probe.startsWith(QStringLiteral("Erro ao abrir Query: TMP\r\nExcessão: "))) << probe.toStdString();
    const QString pesquisa = mensagem([&] { dados.Pesquisa(QString(), QStringLiteral("SELECT FIRST 0 * FROM NADA")); });
    EXPECT_TRUE(pesquisa.startsWith(QStringLiteral("Erro ao pesquisar no banco de dados: \r\nExcessão: "))) << pesquisa.toStdString();
    // A search names no query in its heading, so it ends with the SQL that failed.
    EXPECT_TRUE(pesquisa.endsWith(QStringLiteral("\r\nSQL: SELECT FIRST 0 * FROM NADA"))) << pesquisa.toStdString();

    const QStringList erros = LogErro();
    EXPECT_EQ(erros.filter(QStringLiteral(" : PAR  Erro no EXECSQL: ")).size(), 1);
    // Two entries under TMP: one from the executor, one from opening the catalogue query.
    EXPECT_EQ(erros.filter(QStringLiteral(" : TMP  Erro no EXECSQL: ")).size(), 2);
    EXPECT_TRUE(erros.contains(QStringLiteral("SELECT RDB$NADA FROM RDB$RELATIONS")));
    EXPECT_EQ(FServicos->Bipes, 3);
    // the notices of the updater go to the same SQL log
    TiraLogSQL();
    dados.GravaLogSQL(QStringLiteral("Campo X da tabela Y ficou sem NOT NULL."));
    dados.GravaLogSQL(QString());
    EXPECT_EQ(ContaLinhas(TiraLogSQL(), QStringLiteral("Campo X da tabela Y")), 1);
}

// Catalogue reads run on the connection's probe run; a read of a table does not, so the table can
// be altered right after it.
TEST_F(BancoDadosServerTest, CatalogueReadsUseTheProbeRunAndTableReadsDoNot) {
    // Follows one connection through catalogue reads, table reads and structure changes, and uses
    // the number of prepared probe statements to tell which way a read went.
    TErpBancoDados dados;
    dados.Executa(QString(), TExecutor{true, {}, QStringLiteral("PAR")}, QStringLiteral("CREATE TABLE PAR (ID INTEGER)"));
    dados.Executa(QString(), TExecutor{true, {}, QStringLiteral("PAR")}, QStringLiteral("INSERT INTO PAR VALUES (1)"));
    auto &c = *dmBase()->GetConnection(QString());
    // Reads only system tables, which is what sends it to the probe run.
    const QString probe = QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS\r\nWHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME = 'PAR'");
    EXPECT_EQ(dados.AbreQuery(QString(), probe).Rows.size(), 1u);
    EXPECT_EQ(dados.AbreQuery(QString(), probe).Rows.size(), 1u);
    // The same text was opened twice and only one statement is prepared, so the second read reused
    // the first.
    EXPECT_EQ(c.Sondagem().PreparedCount(), 1);
    const auto linhas = dados.AbreQuery(QString(), QStringLiteral("SELECT FIRST 1 ID FROM PAR WHERE ID IS NOT NULL"));
    ASSERT_EQ(linhas.Rows.size(), 1u);
    EXPECT_EQ(linhas.Rows[0][0].AsInt64(), 1);
    EXPECT_EQ(linhas.Columns.at(0).Name, QStringLiteral("ID"));
    // Still 1: the read of PAR did not pass through the probe run, where its prepared statement
    // would remain and could stand in the way of altering the table.
    EXPECT_EQ(c.Sondagem().PreparedCount(), 1);
    // Would raise if the read of PAR just before still held the table.
    dados.Executa(QString(), TExecutor{true, {}, QStringLiteral("PAR")}, QStringLiteral("ALTER TABLE PAR ALTER ID SET NOT NULL"));
    // a probe sees what was committed after its run began
    dados.Executa(QString(), TExecutor{true, {}, QStringLiteral("PRO")}, QStringLiteral("CREATE TABLE PRO (ID INTEGER)"));
    // PRO was created after the probe run had already been used twice, so the single row shows
    // that the run does not keep to an old view of the catalogue.
    EXPECT_EQ(dados.AbreQuery(QString(), QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS\r\nWHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME = 'PRO'")).Rows.size(),
              1u);
    // the names of the other databases reach their own connections
    EXPECT_EQ(dados.NomeBanco(TBanco::Log), QStringLiteral("ERPLOG.FDB"));
    // Runs through the dmLog module with the log database named explicitly; the count below, read
    // directly from ERPLOG.FDB, shows that it arrived there.
    dados.Executa(dados.NomeBanco(TBanco::Log), TExecutor{false, QStringLiteral("dmLog"), QStringLiteral("LOG")},
                  QStringLiteral("CREATE TABLE LOG (ID INTEGER)"));
    EXPECT_EQ(TestFb::QueryColumn(Conn("ERPLOG.FDB"), QStringLiteral("SELECT COUNT(*) FROM LOG"), FServidor.Password),
              std::vector<QString>{QStringLiteral("0")});
    // FIRST 0 brings no rows but still describes the columns, so the column name can be checked on
    // an empty table.
    EXPECT_EQ(dados.Pesquisa(dados.NomeBanco(TBanco::Log), QStringLiteral("SELECT FIRST 0 * FROM LOG")).Columns.at(0).Name,
              QStringLiteral("ID"));
}
