/*
 * Tests ExecutaSQLTabela, which runs a statement, and AbreSQLTabela, which opens a query, against
 * the main file DADOS.FDB and the log file DADOSLOG.FDB. A test puts its SQL in a shared buffer
 * and then calls an executor with a table key and a database name; the key picks the query,
 * provider and client data set, and the buffer supplies the text. Results come back through shared
 * state: LinhasAfetadas, the data sets of the table module, the error log and the SQL log. The
 * buffer has to be filled before the call, and a transaction the test has opened on that database
 * decides whether the executor commits by itself or joins in.
 */
#include "MailDataFixture.h"
#include "Rtl.SysUtils.h"
#include "uDmBase.h"
#include <QDir>
#include <QSet>

class Executores : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        // Comes after the base set-up, so the globals are configured on top of what the base
        // fixture has prepared.
        ConfiguraGlobais();
    }
    // Clears the buffer before adding, so that the next executor call runs just this text and
    // nothing left by an earlier step. The executors take no SQL argument, which is why the tests
    // go through here first.
    static void Texto(const QString &sql)
    {
        LimpaComandoSQL();
        AdicionaComandoSQL(sql);
    }
};

TEST(ChavesExecutores, TheListsOfKeys)
{
    const QStringList &exec = ChavesExecutaSQLTabela();
    const QStringList &abre = ChavesAbreSQLTabela();
    // The counts pin both lists. A key added to the open list also changes the 171 in the total of
    // sets checked by the next test.
    EXPECT_EQ(exec.size(), 169);
    EXPECT_EQ(abre.size(), 171);
    EXPECT_EQ(exec.first(), QStringLiteral("TMP"));
    EXPECT_EQ(exec.last(), QStringLiteral("CADVEN"));
    EXPECT_EQ(abre.mid(0, 4), (QStringList{QStringLiteral("TMP"), QStringLiteral("SALDOESTOQUE"),
                                           QStringLiteral("SALDOESTOQUECONSIG"), QStringLiteral("TR")}));
    // A set drops duplicates, so a size that is still 169 proves that no key occurs twice.
    EXPECT_EQ(QSet<QString>(exec.begin(), exec.end()).size(), 169);
}

TEST_F(Executores, TheTableModuleHoldsASetPerTable)
{
    // The three objects of a table are found by name: for PAR they are the query PAR, the provider
    // PARDSP and the client data set PARCDS.
    for (const QString &chave : ChavesAbreSQLTabela() + TF_DM::TabelasAvulsas()) {
        ASSERT_NE(F_DM()->FindQuery(chave), nullptr) << chave.toStdString();
        ASSERT_NE(F_DM()->FindProvider(chave + QStringLiteral("DSP")), nullptr) << chave.toStdString();
        // Follows the chain from client data set to provider to query and compares pointers, so a
        // set wired to another table's query fails here.
        ASSERT_EQ(F_DM()->FindClientDataSet(chave + QStringLiteral("CDS"))->Provider()->DataSet(), F_DM()->FindQuery(chave));
    }
    // plus a set per registered table that had none
    size_t registradas = 0;
    // Registered tables outlive a table module, so a test that ran earlier in the same process may
    // have added some. They are counted from the current list instead of being fixed, and a table
    // already in one of the two lists adds no second set.
    for (const QString &t : TabelasRegistradasExecutor())
        registradas += !ChavesAbreSQLTabela().contains(t) && !TF_DM::TabelasAvulsas().contains(t);
    EXPECT_EQ(F_DM()->Queries().size(), size_t(171 + 63 + 1) + registradas);
    // With ParamCheck off, text such as :X is not parsed as a parameter.
    EXPECT_FALSE(F_DM()->SQLDataSet().ParamCheck());
    EXPECT_NE(dmLog()->FindClientDataSet(QStringLiteral("CORREIOCDS")), nullptr);
    EXPECT_NE(dmBase()->FindClientDataSet(QStringLiteral("TABELASCDS")), nullptr);
    // TABELAS belongs to the base module, as the line above shows, so the table module must not
    // hold a query of that name.
    EXPECT_EQ(F_DM()->FindQuery(QStringLiteral("TABELAS")), nullptr);
}

TEST_F(Executores, ExecutaSQLTabelaRunsTheSharedTextOnTheKeysQuery)
{
    // The float goes into the text with a point, as 1.25. The column gives it back with four
    // decimals, 1.2500.
    Texto(QStringLiteral("INSERT INTO PAR (EMPCODIGO, PVMARKUPCUSTO) VALUES (1, ") +
          FormataFloatSQL(1.25) + QStringLiteral(")"));
    ExecutaSQLTabela(QStringLiteral("PAR"), QString());
    EXPECT_EQ(Variaveis().LinhasAfetadas, 1);
    // The query keeps exactly the text of the shared buffer.
    EXPECT_EQ(F_DM()->Query(QStringLiteral("PAR")).Text(), TextoComandoSQL());
    // The caller had no transaction open, so none may be left behind once the executor returns.
    EXPECT_FALSE(F_DM()->TransacaoAtiva(QString()));
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT PVMARKUPCUSTO FROM PAR")).at(0), QStringLiteral("1.2500"));

    Texto(QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = ") + FormataDataSQL(QStringLiteral("16/03/2021")));
    // A database name of blanks counts as no name: the update still lands in the main file,
    // DADOS.FDB.
    ExecutaSQLTabela(QStringLiteral("PAR"), QStringLiteral("   "));
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR")).at(0),
              QStringLiteral("2021-03-16"));
}

// A key outside the list used to run nothing and report success.
TEST_F(Executores, UnknownKeyRaisesAndRunsNothing)
{
    Texto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (1)"));
    Variaveis().LinhasAfetadas = 5;
    try {
        ExecutaSQLTabela(QStringLiteral("PRODUTO"), QString());
        FAIL() << "an unknown key reported success";
    } catch (const EErroBanco &e) {
        // The message has a fixed first part, a carriage return and then the reason, which ends
        // with the refused key.
        EXPECT_EQ(e.Message(), QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: "
                                              "Tabela não prevista no executor: PRODUTO"));
    }
    // CORREIO is a table of the log module, not a key of the table module.
    EXPECT_THROW(ExecutaSQLTabela(QStringLiteral("CORREIO"), Variaveis().BancoLog), EErroBanco);
    try {
        AbreSQLTabela(QStringLiteral("par"), QString());  // keys are exact
        FAIL() << "an unknown key reported success";
    } catch (const EErroBanco &e) {
        // Unlike the message for writing, the one for opening also names the table in its first
        // part.
        EXPECT_EQ(e.Message(), QStringLiteral("Constatado um problema ao consultar a tabela: par\rExcessão: "
                                              "Tabela não prevista no executor: par"));
    }
    // The INSERT stayed in the buffer through all three refused calls, so a row in PRO would show
    // that one of them ran it.
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 0);
    EXPECT_FALSE(F_DM()->TransacaoAtiva(QString()));
}

// The layer cannot list the schema updater's tables; the updater registers them, and every table
// then has its executor and query set. Any other key still raises.
TEST_F(Executores, RegisteredTablesRunUnderTheirKeysAndOthersStillRaise)
{
    const QString chave = QStringLiteral("ZZREGISTRADA");
    // Registration lasts as long as the process, so this key must not be registered by another
    // test; otherwise the first half of this test has nothing to show.
    ASSERT_EQ(F_DM()->FindQuery(chave), nullptr);
    // The text writes to PRO while the key is ZZREGISTRADA. The key only picks the components that
    // run the text and is not compared with the table named in it.
    Texto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (7)"));
    EXPECT_THROW(ExecutaSQLTabela(chave, QString()), EErroBanco);
    EXPECT_FALSE(TabelaPrevistaExecutor(chave));

    // Three cases in one call: a new name, a name that is already a built-in key and one that has
    // a query set but no key. PAR gains nothing and stays out of the registered list, while PWP
    // enters it.
    RegistraTabelasExecutor({chave, QStringLiteral("PAR"), QStringLiteral("PWP")});
    EXPECT_TRUE(TabelaPrevistaExecutor(chave));
    EXPECT_TRUE(TabelasRegistradasExecutor().contains(chave));
    EXPECT_TRUE(TabelasRegistradasExecutor().contains(QStringLiteral("PWP")));  // a set, but no key until now
    EXPECT_FALSE(TabelasRegistradasExecutor().contains(QStringLiteral("PAR")));
    // The table module that is already alive gets the new set at once, without being made again.
    ASSERT_NE(F_DM()->FindQuery(chave), nullptr);
    EXPECT_EQ(F_DM()->ClientDataSet(chave + QStringLiteral("CDS")).Provider(), F_DM()->FindProvider(chave + QStringLiteral("DSP")));

    Texto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (7)"));
    ExecutaSQLTabela(chave, QString());
    EXPECT_EQ(Variaveis().LinhasAfetadas, 1);
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);
    Texto(QStringLiteral("SELECT CODIGO FROM PRO"));
    AbreSQLTabela(chave, QString());
    EXPECT_EQ(F_DM()->ClientDataSet(chave + QStringLiteral("CDS")).RecordCount(), 1);

    // a table module made afterwards has the set from the start
    Modulos.reset();
    // The old modules are destroyed by the reset before this line. Assignment alone would build
    // the new object first and delete the old one after it, so both would be alive for a moment.
    Modulos = std::make_unique<TModulosDados>();
    EXPECT_NE(F_DM()->FindQuery(chave), nullptr);

    EXPECT_THROW(ExecutaSQLTabela(QStringLiteral("ZZOUTRA"), QString()), EErroBanco);
    // The refused names are one in lower case, one with punctuation and spaces, an empty one and
    // one that starts with a digit.
    for (const QString &ruim : {QStringLiteral("zz"), QStringLiteral("PRO; DROP TABLE PRO"), QString(), QStringLiteral("1PRO")})
        EXPECT_THROW(RegistraTabelasExecutor({ruim}), Exception) << ruim.toStdString();
    // A refused name must leave no trace in the list of known keys.
    EXPECT_FALSE(TabelaPrevistaExecutor(QStringLiteral("PRO; DROP TABLE PRO")));
}

TEST_F(Executores, AbreSQLTabelaLeavesQueryAndClientDataSetOpen)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PAR (EMPCODIGO, DATACONTROLEVERSAO) VALUES (1, '2026-12-10')")});
    Texto(QStringLiteral("SELECT * FROM PAR"));
    AbreSQLTabela(QStringLiteral("PAR"), QString());
    const TSQLQuery &par = F_DM()->Query(QStringLiteral("PAR"));
    // Both references are taken once and used again after the second open, so the executor has to
    // reuse the components of the key and not replace them.
    const TClientDataSet &cds = F_DM()->ClientDataSet(QStringLiteral("PARCDS"));
    ASSERT_TRUE(par.Active());
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 1);
    // The stored 2026-12-10 reads as day, month, year. Both 10 and 12 are valid months, so a
    // swapped order would show up here.
    EXPECT_EQ(par.FieldByName(QStringLiteral("DATACONTROLEVERSAO")).AsString(), QStringLiteral("10/12/2026"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("EMPCODIGO")).AsInteger(), 1);
    // The rows stay readable although no transaction is open any more.
    EXPECT_FALSE(F_DM()->TransacaoAtiva(QString()));

    // The next use of the key replaces the rows.
    Texto(QStringLiteral("SELECT * FROM PAR WHERE EMPCODIGO = 2"));
    AbreSQLTabela(QStringLiteral("PAR"), QString());
    EXPECT_EQ(cds.RecordCount(), 0);
}

TEST_F(Executores, LogDatabaseRunsInItsOwnTransactionBesideAnOpenMainOne)
{
    // Leaves a transaction pending on the main database while the log database is written.
    TDBXTransactionPtr principal = F_DM()->IniciaTransacao(QString(), 0);
    Texto(QStringLiteral("INSERT INTO CORREIO (CONTROLE, TEXTO) VALUES (1, 'Olá')"));
    // The key is TMP although the text writes to CORREIO: the second argument picks the database,
    // and the key only picks the query.
    ExecutaSQLTabela(QStringLiteral("TMP"), Variaveis().BancoLog);
    EXPECT_EQ(Conta(QStringLiteral("DADOSLOG.FDB"), QStringLiteral("CORREIO")), 1) << "committed at once";
    EXPECT_TRUE(F_DM()->TransacaoAtiva(QString()));
    EXPECT_FALSE(F_DM()->TransacaoAtiva(Variaveis().BancoLog));
    // The log row is already committed, so undoing the main transaction must not remove it. The
    // text is read after this line for that reason.
    F_DM()->RollbackTransacao(principal, QString());
    EXPECT_EQ(Coluna(QStringLiteral("DADOSLOG.FDB"), QStringLiteral("SELECT TEXTO FROM CORREIO")).at(0), QStringLiteral("Olá"));
}

TEST_F(Executores, InsideTheCallersTransactionTheExecutorJoinsIt)
{
    TDBXTransactionPtr t = F_DM()->IniciaTransacao(QString(), 0);
    Texto(QStringLiteral("INSERT INTO GRU (EMPCODIGO, NOME) VALUES ('1', 'SUPERVISAO')"));
    // With a transaction of the caller open on the same database, the insert becomes part of it
    // and is not committed here.
    ExecutaSQLTabela(QStringLiteral("GRU"), QString());
    Texto(QStringLiteral("SELECT NOME FROM GRU"));
    AbreSQLTabela(QStringLiteral("GRU"), QString());
    // The new row is not committed yet, so the open can see it only from inside the same
    // transaction.
    EXPECT_EQ(F_DM()->ClientDataSet(QStringLiteral("GRUCDS")).RecordCount(), 1);
    // Neither executor may end a transaction that the caller started.
    EXPECT_TRUE(F_DM()->TransacaoAtiva(QString()));
    F_DM()->RollbackTransacao(t, QString());
    // The rollback removes the row, which proves that the insert had not been committed on its
    // own.
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("GRU")), 0);
}

TEST_F(Executores, FailingDdlIsLoggedAndRaised)
{
    Variaveis().NomeUsuario = QStringLiteral("SUPERVISOR");
    // Set only to show that it stays out: the log line expected below goes from the user straight
    // to the colon.
    Servicos->FormularioNome = QStringLiteral("F_MENU");  // the executor's line names no form
    Texto(QStringLiteral("ALTER TABLE NAO_EXISTE ADD X INTEGER"));
    try {
        ExecutaSQLTabela(QStringLiteral("TMP"), QString());
        FAIL();
    } catch (const EErroBanco &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ")))
            << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NAO_EXISTE"))) << e.what();
    }
    EXPECT_EQ(Servicos->Bipes(), 1);
    EXPECT_EQ(Variaveis().LinhasAfetadas, 0);
    const QStringList log = LeLinhas(ArquivoLogErro());
    // Guards the indexes below, which reach the first line, the last one and the one before it.
    ASSERT_GE(log.size(), 3);
    // The first 19 characters are skipped and stay unchecked. After them come the terminal, the
    // user, the key and the error text.
    EXPECT_TRUE(log[0].mid(19).startsWith(QStringLiteral(" T01 SUPERVISOR : TMP  Erro no EXECSQL: "))) << log[0].toStdString();
    // The entry ends with the failing statement and then a line with a single dash.
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("ALTER TABLE NAO_EXISTE ADD X INTEGER"));
    EXPECT_EQ(log.last(), QStringLiteral("-"));
    EXPECT_FALSE(F_DM()->TransacaoAtiva(QString()));
}

TEST_F(Executores, FailingOpenIsLoggedWithTheFormAndRaised)
{
    Servicos->FormularioNome = QStringLiteral("F_MENU");
    Texto(QStringLiteral("SELECT NADA FROM USR"));
    try {
        AbreSQLTabela(QStringLiteral("USR"), QString());
        FAIL();
    } catch (const EErroBanco &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Constatado um problema ao consultar a tabela: USR\rExcessão: ")))
            << e.what();
        // The column is missing here, not the table, and that too is classed as ObjectMissing.
        EXPECT_EQ(e.Kind(), Fb::TFbErrorKind::ObjectMissing);
    }
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_GE(log.size(), 3);
    // When an open fails, the form name stands between the user and the colon; the line for a
    // failed statement leaves it out.
    EXPECT_TRUE(log[0].mid(19).startsWith(QStringLiteral(" T01 JOANA F_MENU : USR  Erro no EXECSQL: "))) << log[0].toStdString();
}

TEST_F(Executores, SqlLogOfTheExecutors)
{
    Variaveis().GravaLog = QStringLiteral("SIM");
    // The folder is made before the first statement runs, since the log is expected inside it.
    QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
    Texto(QStringLiteral("SELECT NOME FROM USR"));
    AbreSQLTabela(QStringLiteral("USR"), QString());
    Texto(QStringLiteral("DELETE FROM USR"));
    ExecutaSQLTabela(QStringLiteral("USR"), QString());
    // The file name carries the terminal and the current day: on 16 March 2021 it would be
    // T01LOGSQL20210316.TXT.
    const QStringList log = LeLinhas(TempPath() + QStringLiteral("/SRV/LOG/T01LOGSQL") +
                                     Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), Rtl::Now()) + QStringLiteral(".TXT"));
    // Two statements give four lines, because each text has a line of its own in front of it. The
    // texts are therefore at 1 and 3.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[1], QStringLiteral("SELECT NOME FROM USR"));
    EXPECT_EQ(log[3], QStringLiteral("DELETE FROM USR"));
}

TEST_F(Executores, StatementsWithColonsRunAsWritten)
{
    // The :X in the body is a variable of the procedure. It has to reach the server as written;
    // taken as a parameter of the statement, it would no longer name that variable. The call with
    // 21 then gives 21 * 2 = 42.
    Texto(QStringLiteral("CREATE OR ALTER PROCEDURE P_DOBRO (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = :X * 2; SUSPEND; END"));
    ExecutaSQLTabela(QStringLiteral("TMP"), QString());
    Texto(QStringLiteral("SELECT Y FROM P_DOBRO(21)"));
    AbreSQLTabela(QStringLiteral("TMP"), QString());
    EXPECT_EQ(F_DM()->TMPCDS().FieldByName(QStringLiteral("Y")).AsInteger(), 42);
    // An open of a text with a variable and a quoted double colon.
    Texto(QStringLiteral("EXECUTE BLOCK RETURNS (Y INTEGER, T VARCHAR(10)) AS DECLARE X INTEGER = 2; "
                         "BEGIN Y = :X * 21; T = 'a::b:c'; SUSPEND; END"));
    // X is 2, so Y is 2 * 21 = 42. The quoted text holds a double and a single colon, and both
    // must come back unchanged.
    AbreSQLTabela(QStringLiteral("TMP"), QString());
    EXPECT_EQ(F_DM()->TMPCDS().FieldByName(QStringLiteral("Y")).AsInteger(), 42);
    EXPECT_EQ(F_DM()->TMPCDS().FieldByName(QStringLiteral("T")).AsString(), QStringLiteral("a::b:c"));
    // Dropped only after the opens that call it, so that the procedure does not stay in the
    // database.
    Texto(QStringLiteral("DROP PROCEDURE P_DOBRO"));
    ExecutaSQLTabela(QStringLiteral("TMP"), QString());
}
