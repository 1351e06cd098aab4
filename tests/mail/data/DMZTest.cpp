/*
 * Drives a second database connection, its SQL builder and its transaction functions against
 * Firebird databases reached through a proxy that can refuse or cut links. A fresh module is built
 * per fixture test after the settings are in place, and it connects when a statement, a
 * transaction or ConectaBanco first needs it. Statements are collected as text in the shared
 * builder, then run by Open or Exec, which use a form's open transaction or else start and end
 * their own. Messages to the user are captured by Servicos, which also gives the scripted answers,
 * so tests can count and read them. The last tests need no database and check how values become
 * SQL literals.
 */
#include "FifoPlantada.h"
#include "MailDataFixture.h"
#include "Rtl.SysUtils.h"
#include "U_DMZ.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

class SegundaConexao : public MailDbTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the settings and the direct insert rest on it. The
        // row goes in through Direto and not through the module, so the connection under test is
        // still closed when a test begins, and PRO starts with exactly one row.
        MailDbTest::SetUp();
        ConfiguraGlobais();
        Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (1, 'Pastilha')")});
        DMZ = std::make_unique<TF_DMZ>();
    }
    void TearDown() override
    {
        // The module goes before the base fixture is torn down, so its connection does not outlive
        // what the base set up.
        DMZ.reset();
        MailDbTest::TearDown();
    }
    std::unique_ptr<TF_DMZ> DMZ;
};

// F_DMZ and SQLDMZ follow the module's life: both give null once it is destroyed, so a reference
// taken from SQLDMZ must not be kept past that.
TEST_F(SegundaConexao, BuilderAndModuleLiveTogether)
{
    EXPECT_EQ(F_DMZ(), DMZ.get());
    ASSERT_NE(SQLDMZ(), nullptr);
    EXPECT_EQ(DMZ->TMP.Connection, &DMZ->ZConnection);
    EXPECT_TRUE(DMZ->TRV.CachedUpdates);
    EXPECT_EQ(DMZ->TRV.Properties, QStringList{QStringLiteral("ValidateUpdateCount=False")});
    EXPECT_FALSE(DMZ->ZConnection.Connected()) << "connects on first use";
    DMZ.reset();
    EXPECT_EQ(F_DMZ(), nullptr);
    EXPECT_EQ(SQLDMZ(), nullptr);
}

// The server of the configuration listens on another port than 3050: the connection must use it.
TEST_F(SegundaConexao, ConnectsOnTheConfiguredPort)
{
    // Without this the test would prove nothing: a connection that ignored the setting and used
    // 3050 would look right.
    ASSERT_NE(Proxy->Port(), 3050);
    EXPECT_TRUE(DMZ->ConectaBanco());
    EXPECT_EQ(DMZ->ZConnection.Port, Proxy->Port());
    EXPECT_EQ(DMZ->ZConnection.HostName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(DMZ->ZConnection.Database, CaminhoDados() + QStringLiteral("DADOS.FDB"));
    // The link count shows that the connection went through the proxy and not around it, which the
    // cut and refusal tests depend on.
    EXPECT_GE(Proxy->LinksAccepted(), 1);
    EXPECT_EQ(DMZ->ChecaSGBD(), TTipoSGBD::tBDFirebird);
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

TEST_F(SegundaConexao, FolderWithoutTrailingDelimiterGetsOne)
{
    // The settings are changed after the module was built and still count, because the location is
    // read on connecting. chopped(1) takes off the last slash: a folder /x/dados joined to the
    // file name as it stands would give /x/dadosDADOS.FDB.
    Variaveis().CaminhoBanco = QStringLiteral("127.0.0.1/%1:%2").arg(Proxy->Port()).arg(CaminhoDados().chopped(1));
    EXPECT_TRUE(DMZ->ConectaBanco());
    EXPECT_EQ(DMZ->ZConnection.Database, CaminhoDados() + QStringLiteral("DADOS.FDB"));
}

TEST_F(SegundaConexao, AFailedConnectionIsShownAndAbortsSilently)
{
    Proxy->SetRefusing(true);
    EXPECT_FALSE(DMZ->ConectaBanco());
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_TRUE(Servicos->Mensagens().at(0).Texto.startsWith(QStringLiteral("Erro ao conectar no banco de dados!\rMotivo: ")));
    EXPECT_EQ(Servicos->Mensagens().at(0).Titulo, QStringLiteral("Banco de dados"));
    EXPECT_EQ(Servicos->Mensagens().at(0).Especie, QLatin1Char('E'));
    SQLDMZ()->Add(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    // ConectaBanco reports failure by returning false, but a statement or a new transaction has to
    // stop its caller, so these throw. The exception is the silent one because the reason has been
    // shown to the user already.
    EXPECT_THROW(SQLDMZ()->Open(DMZ->TMP), EAbortSilencioso);
    EXPECT_THROW(DMZIniciaTransacao(), EAbortSilencioso);
}

TEST_F(SegundaConexao, OpenRunsInItsOwnTransaction)
{
    TSQL &sql = *SQLDMZ();
    sql.Clear();
    sql.Add(QStringLiteral("SELECT DESCRICAO FROM PRO"));
    // CV trims the typed text, so " 1 " reaches the statement as 1. The two Add calls stay two
    // lines in the query, as the last check of this test shows.
    sql.Add(QStringLiteral("WHERE CODIGO = ") + TSQL::CV(QStringLiteral(" 1 ")));
    sql.Open(DMZ->TMP);
    EXPECT_EQ(DMZ->TMP.FieldByName(QStringLiteral("DESCRICAO")).AsString(), QStringLiteral("Pastilha"));
    // Open has already ended its own transaction here, yet the row it fetched could still be read
    // above.
    EXPECT_FALSE(DMZ->TransacaoAtiva);
    EXPECT_FALSE(DMZ->ZConnection.InTransaction());
    EXPECT_EQ(DMZ->TMP.SQL(), (QStringList{QStringLiteral("SELECT DESCRICAO FROM PRO"), QStringLiteral("WHERE CODIGO = 1")}));
}

TEST_F(SegundaConexao, AFormsTransactionSpansSeveralStatements)
{
    EXPECT_TRUE(DMZIniciaTransacao());
    EXPECT_TRUE(DMZ->TransacaoAtiva);
    try {
        // A second start is refused, not nested, and the refusal leaves the first transaction
        // open: the insert below runs inside it.
        DMZIniciaTransacao();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Já existe uma transação em andamento ou a última transação não foi liberada."));
    }
    TSQL &sql = *SQLDMZ();
    sql.Clear();
    sql.Add(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (2, 'Disco')"));
    sql.Exec(DMZ->TRV);
    EXPECT_EQ(sql.RegistrosAfetados(), 1);
    sql.Clear();
    sql.Add(QStringLiteral("SELECT COUNT(*) AS N FROM PRO"));
    sql.Open(DMZ->TMP);
    // The seeded row plus the uncommitted one make 2 inside this transaction, while Conta, reading
    // from outside it, still sees 1.
    EXPECT_EQ(DMZ->TMP.FieldByName(QStringLiteral("N")).AsInteger(), 2);
    EXPECT_TRUE(DMZ->TransacaoAtiva) << "the statement neither started nor ended it";
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1) << "not committed yet";
    DMZRollbackTransacao();
    EXPECT_FALSE(DMZ->TransacaoAtiva);
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);

    DMZIniciaTransacao();
    sql.Clear();
    sql.Add(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (3, 'Cubo')"));
    sql.Exec(DMZ->TRV);
    DMZCommitTransacao();
    EXPECT_FALSE(DMZ->TransacaoAtiva);
    // Row 1 from the setup and row 3 committed here make 2; row 2 went with the rollback.
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 2);
    try {
        // A commit with nothing open raises, unlike the rollback below, so cleanup code may roll
        // back without asking first whether a transaction is open.
        DMZCommitTransacao();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Transação não pode ser concluída. Motivo: Não existe uma transação ativa."));
    }
    DMZRollbackTransacao();  // nothing open: nothing happens
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

// A commit the server refuses must reach the caller; the work is rolled back.
TEST_F(SegundaConexao, AFailedCommitIsRaised)
{
    DMZIniciaTransacao();
    TSQL &sql = *SQLDMZ();
    sql.Clear();
    sql.Add(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (2, 'Disco')"));
    sql.Exec(DMZ->TRV);
    sql.Clear();
    // The variable belongs to the transaction, so it must be set after DMZIniciaTransacao and
    // within the same transaction as the insert. Both statements succeed and the refusal comes at
    // the commit, which is the case wanted here.
    sql.Add(QStringLiteral("EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'FALHA_COMMIT', '1'); END"));
    sql.Exec(DMZ->TRV);
    try {
        DMZCommitTransacao();
        FAIL() << "a failed commit read as done";
    } catch (const ETransacaoNaoConcluida &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Transação não pode ser concluída. Motivo: "))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Falha ao concluir a gravação"))) << e.what();
    }
    // After a refused commit nothing may stay open, or the next DMZIniciaTransacao would be turned
    // down as a second one.
    EXPECT_FALSE(DMZ->TransacaoAtiva);
    EXPECT_FALSE(DMZ->ZConnection.InTransaction());
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);

    // The same inside a statement's own transaction.
    sql.Clear();
    // With no form's transaction open, Exec runs in a transaction of its own. The variable and the
    // insert therefore share one block: set by a separate Exec, the variable would be gone before
    // the insert ran.
    sql.Add(QStringLiteral("EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'FALHA_COMMIT', '1'); "
                           "INSERT INTO PRO (CODIGO) VALUES (9); END"));
    EXPECT_THROW(sql.Exec(DMZ->TRV), Exception);
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);
    EXPECT_FALSE(DMZ->TransacaoAtiva);
}

TEST_F(SegundaConexao, FailuresNameTheQuery)
{
    TSQL &sql = *SQLDMZ();
    sql.Add(QStringLiteral("SELECT NADA FROM PRO"));
    try {
        // The builder is not cleared in this test, so the same failing text serves three times and
        // the difference lies in how it is run: a query with a name, one without, and Exec.
        sql.Open(DMZ->TMP);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Constatado um problema ao consultar a tabela: TMP\r\nExcessão: ")))
            << e.what();
    }
    TZQuery minha;
    try {
        sql.Open(minha);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Constatado um problema ao pesquisar no banco de dados.\r\nExcessão: ")))
            << e.what();
    }
    // The connection is given before the statement runs, so the query keeps it although Open
    // failed.
    EXPECT_EQ(minha.Connection, &DMZ->ZConnection) << "a query without a connection gets the module's";
    try {
        // Exec does not add the introduction that Open puts before the error; code that shows or
        // compares these messages must expect both forms.
        sql.Exec(minha);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_FALSE(e.Message().startsWith(QStringLiteral("Constatado"))) << "the message unchanged";
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NADA"))) << e.what();
    }
    EXPECT_FALSE(DMZ->TransacaoAtiva);
}

TEST_F(SegundaConexao, ALostConnectionIsAnnouncedAndTheQueryRunsAgain)
{
    TSQL &sql = *SQLDMZ();
    sql.Add(QStringLiteral("SELECT DESCRICAO FROM PRO"));
    sql.Open(DMZ->TMP);
    // The first Open made the link that is cut here. The server can still be reached, so the
    // second Open reconnects, says so once and repeats the query without a question.
    Proxy->Cut();
    sql.Open(DMZ->TMP);
    EXPECT_EQ(DMZ->TMP.FieldByName(QStringLiteral("DESCRICAO")).AsString(), QStringLiteral("Pastilha"));
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_TRUE(Servicos->Mensagens().at(0).Texto.startsWith(QStringLiteral("Este terminal foi desconectado do servidor.")));

    // Server away: the question until the user says Não, which ends the program.
    Proxy->Cut();
    // Cut ends the live link and SetRefusing blocks a new one; with the cut alone the reconnection
    // would succeed, as above, and no question would come.
    Proxy->SetRefusing(true);
    // The answers are used in order: yes leads to another failed attempt and a second question, no
    // ends the program.
    Servicos->Responde(true);
    Servicos->Responde(false);
    EXPECT_THROW(sql.Open(DMZ->TMP), EAplicacaoEncerrada);
    const auto m = Servicos->Mensagens();
    // One announcement from the first loss, one from the second and two questions make 4, so index
    // 2 is the first question.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m.at(2).Texto, QStringLiteral("Não foi possível reconectar-se.\r\nDeseja tentar novamente? "));
    EXPECT_EQ(m.at(2).Titulo, QStringLiteral("Perda de conexão"));
    EXPECT_EQ(m.at(2).Tempo, 15);
    EXPECT_TRUE(Servicos->Encerrou());
}

TEST_F(SegundaConexao, ServerBackAfterTheQuestion)
{
    TSQL &sql = *SQLDMZ();
    sql.Add(QStringLiteral("SELECT DESCRICAO FROM PRO"));
    sql.Open(DMZ->TMP);
    Proxy->Cut();
    Proxy->SetRefusing(true);
    // The server comes back while the question is being answered, not before: the first
    // reconnection has to fail for the question to appear, and the retry after the yes then has to
    // succeed.
    Servicos->Responde([this](const TChamadaUsuario &) {
        Proxy->SetRefusing(false);
        return true;
    });
    sql.Open(DMZ->TMP);
    EXPECT_EQ(DMZ->TMP.FieldByName(QStringLiteral("DESCRICAO")).AsString(), QStringLiteral("Pastilha"));
}

TEST_F(SegundaConexao, SqlLogIsItsOwnFile)
{
    Variaveis().GravaLog = QStringLiteral("SIM");
    Variaveis().VersaoSistema = QStringLiteral("10/12/2026");
    Servicos->FormularioTitulo = QStringLiteral("Pesquisa padrão");
    // The log folder must exist beforehand; logging into a missing one fails, as the end of this
    // test shows.
    QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
    TSQL &sql = *SQLDMZ();
    sql.Add(QStringLiteral("SELECT DESCRICAO"));
    sql.Add(QStringLiteral("FROM PRO"));
    sql.Open(DMZ->TMP);
    const QString arquivo = TempPath() + QStringLiteral("/SRV/LOG/T01SQL") +
                            Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), Rtl::Now()) + QStringLiteral(".log");
    // The name is reported with a backslash before the file name, while the file itself is found
    // on disk under a plain slash, so the reported text cannot be used as a path here.
    EXPECT_EQ(ArquivoLogSQLDMZ(), TempPath() + QStringLiteral("/SRV/LOG\\T01SQL") +
                                      Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), Rtl::Now()) + QStringLiteral(".log"));
    const QStringList linhas = LeLinhas(arquivo);
    // A heading with user, terminal, version and form, then one line for each of the two lines of
    // the statement.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(linhas.at(0).endsWith(QStringLiteral("  usuario: JOANA  terminal: T01  versao: 10/12/2026  form: Pesquisa padrão")))
        << linhas.at(0).toStdString();
    EXPECT_EQ(linhas.at(1), QStringLiteral("SELECT DESCRICAO"));
    EXPECT_EQ(linhas.at(2), QStringLiteral("FROM PRO"));

    // A log that cannot be written is shown; the statement still runs.
    Variaveis().PastaServidor = TempPath() + QStringLiteral("/NAO/EXISTE/");
    // The builder still holds the statement, so the same query runs again and the log's folder is
    // what changed.
    sql.Open(DMZ->TMP);
    EXPECT_TRUE(DMZ->TMP.Active());
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_TRUE(Servicos->Mensagens().at(0).Texto.startsWith(QStringLiteral("Não foi possível gravar log no servidor.\r\nMotivo: ")));
    EXPECT_EQ(Servicos->Mensagens().at(0).Titulo, QStringLiteral("Erro"));
}

// The server's log folder is shared by the ERP's people: a FIFO one of them made at this log's name
// held each statement in the log's open until someone read it. It is refused at once and said, as any
// log that cannot be written; the statement still runs.
TEST_F(SegundaConexao, AFifoAtTheSqlLogsNameHoldsNoStatement)
{
    Variaveis().GravaLog = QStringLiteral("SIM");
    QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
    QStringList fifos;  // today's and the next day's (a statement across midnight writes the later one)
    for (const TDateTime dia : {Rtl::Now(), Rtl::Now() + 1})
        fifos << TempPath() + QStringLiteral("/SRV/LOG/T01SQL") + Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), dia) + QStringLiteral(".log");
    for (const QString &f : fifos) ASSERT_TRUE(TestFifo::Planta(f)) << f.toStdString() << ": " << std::strerror(errno);
    TSQL &sql = *SQLDMZ();
    sql.Add(QStringLiteral("SELECT DESCRICAO FROM PRO"));
    EXPECT_TRUE(TestFifo::SemEsperar(fifos, [&] { sql.Open(DMZ->TMP); })) << "the log waited on the FIFO";
    EXPECT_EQ(DMZ->TMP.FieldByName(QStringLiteral("DESCRICAO")).AsString(), QStringLiteral("Pastilha"));
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens().at(0).Texto,
              QStringLiteral("Não foi possível gravar log no servidor.\r\nMotivo: o arquivo não é um arquivo comum de um só nome"));
}

TEST_F(SegundaConexao, LoadFromFileReplacesTheText)
{
    SQLDMZ()->Add(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    // A file that does not exist leaves the text as it was and raises nothing.
    SQLDMZ()->LoadFromFile(TempFile(QStringLiteral("nao.sql")));
    EXPECT_EQ(SQLDMZ()->Text(), QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    WriteFile(QStringLiteral("c.sql"), "SELECT DESCRICAO\r\nFROM PRO\r\n");
    SQLDMZ()->LoadFromFile(TempFile(QStringLiteral("c.sql")));
    // The loaded text takes the place of the old one instead of being added to it, and the line
    // break at the end of the file is dropped.
    EXPECT_EQ(SQLDMZ()->Text(), QStringLiteral("SELECT DESCRICAO\r\nFROM PRO"));
}

TEST(SqlBuilderLiterals, NumbersDatesAndTimes)
{
    // Typed numbers are read the Brazilian way: the point groups thousands and is removed, the
    // comma becomes the decimal point, so 1.234,56 gives 1234.56.
    EXPECT_EQ(TSQL::CV(QStringLiteral("1.234,56")), QStringLiteral("1234.56"));
    EXPECT_EQ(TSQL::CV(QStringLiteral("   ")), QStringLiteral("NULL"));
    EXPECT_EQ(TSQL::CV(QStringLiteral(" 12 ")), QStringLiteral("12"));
    EXPECT_EQ(TSQL::CV(QStringLiteral("-3")), QStringLiteral("-3"));
    // Zero becomes NULL, so CVR cannot store a real 0; CDH below treats a zero date and time the
    // same way.
    EXPECT_EQ(TSQL::CVR(0), QStringLiteral("NULL"));
    EXPECT_EQ(TSQL::CVR(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(TSQL::CVR(-0.25), QStringLiteral("-0.25"));
    EXPECT_EQ(TSQL::CD(QStringLiteral("16/03/2021")), QStringLiteral("'2021-03-16'"));
    // A day that does not exist gives NULL without an error, the same result as the empty date
    // mask below, so a caller that must tell them apart has to check the date first.
    EXPECT_EQ(TSQL::CD(QStringLiteral("31/02/2021")), QStringLiteral("NULL"));
    EXPECT_EQ(TSQL::CD(QStringLiteral("  /  /    ")), QStringLiteral("NULL"));
    EXPECT_EQ(TSQL::CDH(0), QStringLiteral("NULL"));
    EXPECT_EQ(TSQL::CDH(Rtl::StrToDateTime(QStringLiteral("16/03/2021 15:51:16"))), QStringLiteral("'2021-03-16 15:51:16'"));
}

// Typed text must never become part of a statement through the numeric formatter.
TEST(SqlBuilderLiterals, TextThatIsNoNumberIsRefused)
{
    // CV puts its result into the statement without quotes, so the whole text has to be a number.
    // A valid start is not enough: 1) and 1-- are refused for what follows the digit, and 0x10
    // because hexadecimal does not count. Blank text is the exception and gives NULL.
    for (const char *t : {"1 OR 1=1", "1; DELETE FROM PRO", "abc", "1)", "0x10", "1--"})
        EXPECT_THROW(TSQL::CV(QString::fromLatin1(t)), EConvertError) << t;
}
