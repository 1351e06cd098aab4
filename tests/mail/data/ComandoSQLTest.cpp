/*
 * Runs a SQL command object, built by TComandoSQL::New, against a Firebird database reached
 * through a proxy. The fixture creates one table and two sequences, empties and rewinds them
 * before a test, and keeps a pointer to the main connection. A test collects text with Add, binds
 * values through Params, then calls Exec for a statement or Open for a select. Results are read
 * back from the data set, or from the database by file name with Coluna, which bypasses the
 * command object. The later tests break the link, or imitate a broken one, to tell the failures
 * that are retried from those that are raised.
 */
#include "MailDataFixture.h"
#include "UComandoSQL.h"
#include "uDmBase.h"

// Tables of these tests live beside the fixture's in the shared main database.
class ComandoSQL : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        ConfiguraGlobais();
        // Static because the table outlives a single test: a second CREATE TABLE in the same
        // database would fail.
        static bool criadas = false;
        if (!criadas) {
            Direto(QStringLiteral("DADOS.FDB"),
                   {QStringLiteral("CREATE TABLE CMDT (CONTROLE INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                                   "VALOR NUMERIC(15,2), TR VARCHAR(45))"),
                    QStringLiteral("CREATE SEQUENCE GEN_CMDT"), QStringLiteral("CREATE SEQUENCE GEN_CMDT_FALHA")});
            criadas = true;
        }
        // Deleting the rows does not rewind a sequence, so both are restarted too. From 0, the
        // first key drawn is 1, which the tests count on.
        Direto(QStringLiteral("DADOS.FDB"),
               {QStringLiteral("DELETE FROM CMDT"), QStringLiteral("ALTER SEQUENCE GEN_CMDT RESTART WITH 0"),
                QStringLiteral("ALTER SEQUENCE GEN_CMDT_FALHA RESTART WITH 0")});
        Conexao = dmBase()->GetConnection(QString());
        // GetConnection can return null. A fatal failure in SetUp makes GoogleTest skip the test
        // body, so no test runs with a null connection.
        ASSERT_NE(Conexao, nullptr);
    }
    std::vector<QString> Nomes() const
    {
        // Gives one string per row in key order, such as "2=Bruno". COALESCE is needed because
        // joining a NULL name would turn the whole string into NULL; such a row reads "2=".
        return Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT CONTROLE || '=' || COALESCE(NOME, '') FROM CMDT ORDER BY CONTROLE"));
    }
    // Borrowed: the module hands it out and nothing here deletes it.
    TSQLConnection *Conexao = nullptr;
};

TEST_F(ComandoSQL, InsertUpdateDeleteRoundTripWithBoundParameters)
{
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao, 1);
    // With the sequence name alone, the next value is drawn and no table is looked at.
    const int chave = cmd->RetornaAutoIncremento(QStringLiteral("GEN_CMDT"));
    EXPECT_EQ(chave, 1);

    cmd->Reset().Add(QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME, VALOR)")).Add(QStringLiteral("VALUES (:CONTROLE, :NOME, :VALOR)"));
    cmd->Params().ParamByName(QStringLiteral("CONTROLE")).SetAsInteger(chave);
    // The quote would end a literal if this name were pasted into the SQL text. Bound as a
    // parameter it is plain data and comes back unchanged.
    cmd->Params().ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("O'Brien; DROP TABLE CMDT"));
    cmd->Params().ParamByName(QStringLiteral("VALOR")).SetAsFloat(12.5);
    cmd->Exec();
    EXPECT_EQ(cmd->RowsAffected(), 1);
    // No commit is called here, so Exec must have completed its own work for the row to be found.
    EXPECT_EQ(Nomes(), (std::vector<QString>{QStringLiteral("1=O'Brien; DROP TABLE CMDT")}));

    cmd->Reset().Add(QStringLiteral("UPDATE CMDT SET NOME = :NOME WHERE CONTROLE = :CONTROLE"));
    cmd->Params().ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Ana"));
    cmd->Params().ParamByName(QStringLiteral("CONTROLE")).SetAsInteger(chave);
    EXPECT_EQ(cmd->Exec().RowsAffected(), 1);

    // Reset drops the old parameters along with the text. If NOME and CONTROLE stayed in the list,
    // the new text would not be parsed and :C would not be found.
    cmd->Reset().Add(QStringLiteral("SELECT CONTROLE, NOME FROM CMDT WHERE CONTROLE = :C"));
    cmd->Params().ParamByName(QStringLiteral("C")).SetAsInteger(chave);
    TDataSet *ds = cmd->Open(false).DataSet();
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Ana"));

    cmd->Reset().Add(QStringLiteral("DELETE FROM CMDT WHERE CONTROLE = :C"));
    cmd->Params().ParamByName(QStringLiteral("C")).SetAsInteger(chave);
    EXPECT_EQ(cmd->Exec().RowsAffected(), 1);
    EXPECT_TRUE(Nomes().empty());
}

// Edits in the client data set go back by key only: a column changed by somebody else meanwhile
// does not stop the update.
TEST_F(ComandoSQL, ApplyUpdatesLocatesRowsByKeyOnly)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME, VALOR) VALUES (1, 'A', 1)"),
                                         QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME, VALOR) VALUES (2, 'B', 2)")});
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    cmd->Add(QStringLiteral("SELECT CONTROLE, NOME, VALOR FROM CMDT")).Open(false).IndexFieldNames(QStringLiteral("CONTROLE"));
    // Makes CONTROLE the column that identifies a row in the WHERE of the generated statements,
    // while still letting it be written.
    cmd->ProviderFlags(QStringLiteral("CONTROLE"), TProviderFlags(TProviderFlag::pfInUpdate) | TProviderFlag::pfInWhere | TProviderFlag::pfInKey);
    // The cache still holds VALOR 2 for this row while the table now has 99. A WHERE that also
    // compared the old VALOR would match no row.
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("UPDATE CMDT SET VALOR = 99 WHERE CONTROLE = 2")});

    TDataSet &ds = *cmd->DataSet();
    // The search goes by the index set on CONTROLE above and makes the found row current, so the
    // edit below lands on row 2.
    ASSERT_TRUE(cmd->FindKey({2}));
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Bruno"));
    ds.Post();
    ASSERT_TRUE(cmd->FindKey({1}));
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("CONTROLE")).SetAsInteger(3);
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Caio"));
    ds.Post();
    // One update, one delete and one insert now wait in the cache. ApplyUpdates sends them
    // together, turning rows 1=A and 2=B into 2=Bruno and 3=Caio.
    EXPECT_TRUE(cmd->UpdatesPending());
    EXPECT_TRUE(cmd->ApplyUpdates());
    EXPECT_FALSE(cmd->UpdatesPending());
    EXPECT_EQ(Nomes(), (std::vector<QString>{QStringLiteral("2=Bruno"), QStringLiteral("3=Caio")}));
    EXPECT_FALSE(cmd->FindKey({1}));
    EXPECT_TRUE(cmd->Refresh());
}

TEST_F(ComandoSQL, CancelUpdatesDropsTheChanges)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME) VALUES (1, 'A')")});
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsSimpleDataSet, Conexao);
    cmd->Add(QStringLiteral("SELECT CONTROLE, NOME FROM CMDT")).Open(false);
    TDataSet &ds = *cmd->DataSet();
    // The table's single row is current right after the open, so no search is needed.
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Z"));
    ds.Post();
    EXPECT_TRUE(cmd->UpdatesPending());
    cmd->CancelUpdates();
    EXPECT_FALSE(cmd->UpdatesPending());
    // Cancelling brings back the value loaded by Open; nothing had been sent to the database.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("A"));
    // The throw is asserted separately because the try block below checks just the text and would
    // pass if nothing were raised.
    EXPECT_THROW(cmd->Exec(), Exception);
    try {
        cmd->Exec();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Método Exec não implementado para SimpleDataSet."));
    }
}

TEST_F(ComandoSQL, OpenWithReturnReadsTheQueryAndLeavesTheCacheClosed)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME) VALUES (1, 'A')")});
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    cmd->Add(QStringLiteral("SELECT NOME FROM CMDT"));
    EXPECT_TRUE(cmd->Params().IsEmpty()) << "a text without ':' has no parameters";
    // Open(true) hands back the query itself, while Open(false) fills and returns a different data
    // set, as the comparison of the two pointers below shows.
    TDataSet *q = cmd->Open(true).DataSet();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("A"));
    EXPECT_FALSE(cmd->UpdatesPending());
    // On a closed set FindKey answers false instead of raising.
    EXPECT_FALSE(cmd->FindKey({QStringLiteral("A")})) << "the client data set stays closed";
    TDataSet *cds = cmd->Open(false).DataSet();
    EXPECT_NE(q, cds);
    EXPECT_TRUE(cds->Active());
}

TEST_F(ComandoSQL, ParamsAreParsedOnceUntilClear)
{
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    cmd->Add(QStringLiteral("SELECT * FROM CMDT WHERE CONTROLE = :A OR CONTROLE = :a"));
    // This first call to Params parses the text. Names are compared without regard to case, so :A
    // and :a share one parameter.
    EXPECT_EQ(cmd->Params().Count(), 1);
    cmd->Add(QStringLiteral("OR NOME = :B"));
    EXPECT_EQ(cmd->Params().Count(), 1) << "a list that holds parameters is not parsed again";
    cmd->Clear().Add(QStringLiteral("SELECT * FROM CMDT WHERE NOME = :B"));
    EXPECT_EQ(cmd->Params().Count(), 1);
    // The count is 1 before and after Clear, so the name is what proves that the old A is gone and
    // B was parsed.
    EXPECT_EQ(cmd->Params()[0].Name(), QStringLiteral("B"));
    EXPECT_EQ(cmd->SQLCommand(), QStringLiteral("SELECT * FROM CMDT WHERE NOME = :B"));
}

TEST_F(ComandoSQL, ReturnedKeySkipsValuesAlreadyInTheTable)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO CMDT (CONTROLE) VALUES (1)"),
                                         QStringLiteral("INSERT INTO CMDT (CONTROLE) VALUES (2)")});
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    // Given a table and column, the draw repeats until the value is free: 1 and 2 are taken, so 3
    // is returned.
    EXPECT_EQ(cmd->RetornaAutoIncremento(QStringLiteral("GEN_CMDT"), QStringLiteral("CMDT"), QStringLiteral("CONTROLE")), 3);
    // GEN_ID with step 0 reads the sequence without moving it.
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT GEN_ID(GEN_CMDT, 0) FROM RDB$DATABASE")).at(0),
              QStringLiteral("3")) << "three values consumed";
    EXPECT_EQ(cmd->RetornaAutoIncremento(QStringLiteral("GEN_CMDT")), 4);
}

TEST_F(ComandoSQL, FailuresCarryTheStatement)
{
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    // NADA is not a column of the table, so the server rejects the select.
    cmd->Add(QStringLiteral("SELECT NADA FROM CMDT"));
    try {
        cmd->Open(false);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao pesquisar no banco de dados: \r\nExcessão: "))) << e.what();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nSQL: SELECT NADA FROM CMDT"))) << e.what();
    }
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO CMDT (CONTROLE) VALUES (1)")});
    cmd->Reset().Add(QStringLiteral("UPDATE CMDT SET NOME = 'x'"));
    // Leaves a count of 1 behind, so the 0 expected at the end proves that the failed Exec cleared
    // it.
    EXPECT_EQ(cmd->Exec().RowsAffected(), 1);
    // Repeats key 1, which the primary key refuses.
    cmd->Reset().Add(QStringLiteral("INSERT INTO CMDT (CONTROLE) VALUES (1)"));
    try {
        cmd->Exec();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao executar Query: \r\nExcessão: "))) << e.what();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nSQL: INSERT INTO CMDT (CONTROLE) VALUES (1)"))) << e.what();
    }
    EXPECT_EQ(cmd->RowsAffected(), 0) << "a failed Exec leaves no count behind";
}

TEST_F(ComandoSQL, OpenReconnectsOnceAfterALostConnection)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME) VALUES (1, 'A')")});
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    cmd->Add(QStringLiteral("SELECT NOME FROM CMDT")).Open(false);
    // Drops the link under an open data set. The next Open has to notice, reconnect and read the
    // row again by itself.
    Proxy->Cut();
    cmd->Open(false);
    EXPECT_EQ(cmd->DataSet()->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("A"));
    EXPECT_TRUE(Servicos->Mensagens().empty()) << "nothing is asked";

    // With the server unreachable the caller gets the connection's own error.
    Proxy->Cut();
    // Cut ends the current link and refusing turns new ones away, so the reconnection fails as
    // well and its error leaves Open.
    Proxy->SetRefusing(true);
    EXPECT_THROW(cmd->Open(false), Fb::EFbError);
}

// Inside the caller's transaction the open is not repeated on a new link: the caller hears of the
// loss, and neither its earlier work nor what it would do next reaches the database.
TEST_F(ComandoSQL, OpenInsideTheCallersTransactionRaisesAndRunsNothingAgain)
{
    TDBXTransactionPtr t = dmBase()->IniciaTransacao(QString(), 0);
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    cmd->Add(QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME) VALUES (1, 'A')")).Exec();
    // Every run of this select leaves its mark: a sequence does not roll back.
    cmd->Reset().Add(QStringLiteral("SELECT GEN_ID(GEN_CMDT, 1) AS N FROM RDB$DATABASE"));
    // Arms the cut, so the link breaks when the Open below sends its request and not before.
    Proxy->CutOnNextClientData(false);
    try {
        cmd->Open(false);
        // Must not be reached. If Open had quietly reconnected, this row would be committed on the
        // new link without row 1, leaving half of the caller's work.
        cmd->Reset().Add(QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME) VALUES (2, 'B')")).Exec();
        dmBase()->CommitTransacao(t, QString());
        FAIL() << "the lost transaction went unnoticed";
    } catch (const EConexaoPerdida &e) {
        EsperaTransacaoPerdida(e);
    }
    // SetUp left the sequence at 0, so a 1 here would mean that the select had run on some link.
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT GEN_ID(GEN_CMDT, 0) FROM RDB$DATABASE")).at(0),
              QStringLiteral("0")) << "the select ran again";
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
    // The transaction is already unregistered, yet a caller's usual rollback must still go through
    // without an error or a message.
    dmBase()->RollbackTransacao(t, QString());
    EXPECT_TRUE(Servicos->Mensagens().empty());
    EXPECT_TRUE(Nomes().empty());

    // The caller starts over on a new link.
    t = dmBase()->IniciaTransacao(QString(), 0);
    cmd->Reset().Add(QStringLiteral("INSERT INTO CMDT (CONTROLE, NOME) VALUES (1, 'A')")).Exec();
    // Read inside the open transaction, which sees its own uncommitted row.
    EXPECT_EQ(cmd->Reset().Add(QStringLiteral("SELECT COUNT(*) AS N FROM CMDT")).Open(false).DataSet()
                  ->FieldByName(QStringLiteral("N")).AsInteger(), 1);
    dmBase()->CommitTransacao(t, QString());
    EXPECT_EQ(Nomes(), std::vector<QString>{QStringLiteral("1=A")});
}

// An error text with one of the lost-connection texts in mixed case is recognised.
TEST_F(ComandoSQL, LostConnectionTextsAreComparedUpperCased)
{
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao);
    // The first run draws 1 and raises the exception; the second draws 2 and returns X = 7.
    // Without recognition of the text, the first error would leave Open and the value would never
    // be read.
    cmd->Add(QStringLiteral("EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN "
                            "IF (GEN_ID(GEN_CMDT_FALHA, 1) = 1) THEN EXCEPTION E_ISC0; "
                            "X = 7; SUSPEND; END"));
    // The first open fails with "Unknown ISC error 0" (a sequence does not roll back); the second works.
    cmd->Open(true);
    EXPECT_EQ(cmd->DataSet()->FieldByName(QStringLiteral("X")).AsInteger(), 7);
}

TEST_F(ComandoSQL, FDQueryKindDoesNothing)
{
    // This kind keeps the SQL text but sends nothing: the invalid select raises no error. DataSet
    // is null, so callers must check it before use.
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsFDQuery, Conexao);
    cmd->Add(QStringLiteral("SELECT BAD"));
    cmd->Open(false).Exec();
    EXPECT_EQ(cmd->DataSet(), nullptr);
    EXPECT_FALSE(cmd->ApplyUpdates());
    EXPECT_FALSE(cmd->Refresh());
    EXPECT_FALSE(cmd->UpdatesPending());
    EXPECT_FALSE(cmd->FindKey({1}));
    EXPECT_EQ(cmd->SQLCommand(), QStringLiteral("SELECT BAD"));
}
