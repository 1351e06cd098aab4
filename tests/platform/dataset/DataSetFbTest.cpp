// Loading query results into the data set and applying its change log on an embedded database.
#include "Ds.DataSet.h"
#include "Ds.Firebird.h"
#include "Fb.Error.h"
#include "FbTestDb.h"
#include "Rtl.DateTime.h"
#include <gtest/gtest.h>

namespace {

// SetUp gives a test the table PRO with three known rows and an open connection Conn; the data
// sets and executors work through Conn. Expectations further down repeat values of these rows, so
// a changed price, null or extra row here shifts counts and texts in several tests.
class DataSetFbTest : public FbDatabaseTest {
protected:
    // The base SetUp comes first because the script needs its database. The tables are made by
    // path before Conn opens, so the connection starts on a finished schema.
    void SetUp() override
    {
        FbDatabaseTest::SetUp();
        // The columns differ in type so that a load has to pick different field kinds. Row values
        // are chosen for edges too: 5000000000 does not fit 32 bits, PESO is null in row 2, and
        // ATIVO there is FALSE rather than null. The sequence stands at 100, so the next number
        // drawn is expected to be 101.
        TestFb::Exec(DbPath(), {
            QStringLiteral("CREATE TABLE PRO (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30), PRECO NUMERIC(15,2), "
                           "PESO DOUBLE PRECISION, CADASTRO DATE, ALTERADO TIMESTAMP, ATIVO BOOLEAN, OBS BLOB SUB_TYPE TEXT, "
                           "QTDE BIGINT, FATOR NUMERIC(18,6), TOTAL NUMERIC(18,4))"),
            QStringLiteral("CREATE SEQUENCE GEN_PRO"),
            QStringLiteral("ALTER SEQUENCE GEN_PRO RESTART WITH 100"),
            QStringLiteral("INSERT INTO PRO VALUES (1, 'Amortecedor', 300.50, 2.5, '2024-01-31', '2024-01-31 10:20:30', TRUE, 'dianteiro', 5000000000, 1.123456, NULL)"),
            QStringLiteral("INSERT INTO PRO VALUES (2, 'Pastilha', 95.90, NULL, NULL, NULL, FALSE, NULL, 1, NULL, NULL)"),
            QStringLiteral("INSERT INTO PRO VALUES (3, 'Disco', 120, 7, '2023-12-01', NULL, TRUE, NULL, 2, 0, NULL)"),
        });
        Fb::TFbConnectOptions o;
        o.Database = DbPath();
        o.UserName = QStringLiteral("SYSDBA");
        o.Embedded = true;
        Conn = std::make_unique<Fb::TFbConnection>(o);
        Conn->Open();
    }
    // Drops the connection as soon as the test body is done, while the base part of the fixture
    // still exists.
    void TearDown() override { Conn.reset(); }
    // Reads through the database path instead of Conn, so a check does not lean on the connection
    // under test. Values arrive as text in the database's form, 300.50 with a point, whereas the
    // fields' own text uses a comma.
    std::vector<QString> Column(const QString &sql) { return TestFb::QueryColumn(DbPath(), sql); }

    std::unique_ptr<Fb::TFbConnection> Conn;
};

TEST_F(DataSetFbTest, LoadsColumnsAsTypedFields)
{
    TDataSet ds;
    // CODIGO * 2 is an expression with no table column behind it. It stands beside the real
    // columns to show that such a field loads like the others but takes no part in updates.
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT P.*, CODIGO * 2 AS DOBRO FROM PRO P ORDER BY CODIGO"));
    ASSERT_EQ(ds.RecordCount(), 3);
    struct Col {
        const char *Name;
        TFieldType Type;
        int Size;
    };
    // Size is the declared length for a string and the number of decimals for an ftFMTBcd field,
    // otherwise 0. FATOR has six decimals, more than the four Currency keeps, so it becomes
    // ftFMTBcd; TOTAL with exactly four stays ftCurrency. Doubling an INTEGER gives a BIGINT,
    // hence ftLargeint for DOBRO.
    const Col cols[] = {
        {"CODIGO", TFieldType::ftInteger, 0},  {"NOME", TFieldType::ftString, 30},  {"PRECO", TFieldType::ftCurrency, 0},
        {"PESO", TFieldType::ftFloat, 0},      {"CADASTRO", TFieldType::ftDate, 0}, {"ALTERADO", TFieldType::ftDateTime, 0},
        {"ATIVO", TFieldType::ftBoolean, 0},   {"OBS", TFieldType::ftMemo, 0},      {"QTDE", TFieldType::ftLargeint, 0},
        {"FATOR", TFieldType::ftFMTBcd, 6},    {"TOTAL", TFieldType::ftCurrency, 0}, {"DOBRO", TFieldType::ftLargeint, 0},
    };
    for (const auto &c : cols) {
        SCOPED_TRACE(c.Name);
        const TField &f = ds.FieldByName(QString::fromLatin1(c.Name));
        EXPECT_EQ(f.DataType(), c.Type);
        EXPECT_EQ(f.Size(), c.Size);
    }
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).Relation(), QStringLiteral("PRO"));
    // Empty flags keep a computed column out of the generated SET and WHERE clauses, where it
    // would name a column PRO does not have.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DOBRO")).ProviderFlags(), TProviderFlags());

    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Amortecedor"));
    // Currency counts ten-thousandths: 300.50 * 10000 = 3005000.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRECO")).AsCurrency(), Currency::FromRaw(3005000));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("PESO")).AsFloat(), 2.5);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("CADASTRO")).AsDateTime(), Rtl::EncodeDate(2024, 1, 31));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ALTERADO")).AsString(), QStringLiteral("31/01/2024 10:20:30"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("ATIVO")).AsBoolean());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OBS")).AsString(), QStringLiteral("dianteiro"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("QTDE")).AsLargeInt(), 5000000000LL);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("FATOR")).AsFloat(), 1.123456);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("FATOR")).AsString(), QStringLiteral("1,123456"));
    ds.Next();
    // On the second row, nulls must stay null and not turn into 0 or the zero date.
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("PESO")).IsNull());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("CADASTRO")).IsNull());
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("ATIVO")).AsBoolean());
}

// One change log with an update, a delete and an insert is turned into SQL again and again under
// different settings. Nothing is applied, so the log stays the same between cases and PRO is not
// touched.
TEST_F(DataSetFbTest, GeneratedStatementsFollowProviderFlagsAndUpdateMode)
{
    TDataSet ds;
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO, NOME, PRECO, PESO FROM PRO ORDER BY CODIGO"));
    // States the flags outright so that the expected WHERE clauses rest on a known key; the end of
    // the test takes pfInKey away again.
    ds.FieldByName(QStringLiteral("CODIGO")).SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey);
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Amortecedor Dianteiro"));
    ds.Post();
    ds.Next();
    // Deletes Pastilha, whose PESO is null. That null is what produces the IS NULL term in the
    // upWhereAll case.
    ds.Delete();
    ds.Append();
    // PRECO and PESO are left unset on the new record, so the expected INSERT lists just CODIGO
    // and NOME.
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(7);
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Vela"));
    ds.Post();

    struct Case {
        TUpdateMode Mode;
        bool Quote;
        std::vector<QString> Sql;
    };
    // Statements are expected in the order the changes were made. Key-only mode compares the old
    // key; upWhereAll compares the four old values, with PESO IS NULL for row 2 because an equals
    // test never matches null; upWhereChanged adds the old value of changed fields, and a delete
    // has none, so its key stands alone. Quoting affects table and column names but not parameter
    // names.
    const Case cases[] = {
        {TUpdateMode::upWhereKeyOnly, false,
         {QStringLiteral("UPDATE PRO SET NOME = :NEW_NOME WHERE CODIGO = :OLD_CODIGO"),
          QStringLiteral("DELETE FROM PRO WHERE CODIGO = :OLD_CODIGO"),
          QStringLiteral("INSERT INTO PRO (CODIGO, NOME) VALUES (:NEW_CODIGO, :NEW_NOME)")}},
        {TUpdateMode::upWhereKeyOnly, true,
         {QStringLiteral("UPDATE \"PRO\" SET \"NOME\" = :NEW_NOME WHERE \"CODIGO\" = :OLD_CODIGO"),
          QStringLiteral("DELETE FROM \"PRO\" WHERE \"CODIGO\" = :OLD_CODIGO"),
          QStringLiteral("INSERT INTO \"PRO\" (\"CODIGO\", \"NOME\") VALUES (:NEW_CODIGO, :NEW_NOME)")}},
        {TUpdateMode::upWhereAll, false,
         {QStringLiteral("UPDATE PRO SET NOME = :NEW_NOME WHERE CODIGO = :OLD_CODIGO AND NOME = :OLD_NOME AND PRECO = :OLD_PRECO AND PESO = :OLD_PESO"),
          QStringLiteral("DELETE FROM PRO WHERE CODIGO = :OLD_CODIGO AND NOME = :OLD_NOME AND PRECO = :OLD_PRECO AND PESO IS NULL"),
          QStringLiteral("INSERT INTO PRO (CODIGO, NOME) VALUES (:NEW_CODIGO, :NEW_NOME)")}},
        {TUpdateMode::upWhereChanged, false,
         {QStringLiteral("UPDATE PRO SET NOME = :NEW_NOME WHERE CODIGO = :OLD_CODIGO AND NOME = :OLD_NOME"),
          QStringLiteral("DELETE FROM PRO WHERE CODIGO = :OLD_CODIGO"),
          QStringLiteral("INSERT INTO PRO (CODIGO, NOME) VALUES (:NEW_CODIGO, :NEW_NOME)")}},
    };
    for (const auto &c : cases) {
        ds.SetUpdateMode(c.Mode);
        ds.SetQuoteIdentifiers(c.Quote);
        const auto cmds = ds.PendingUpdateCommands();
        // Stops here on a wrong count, since the loop below indexes both lists with the same i.
        ASSERT_EQ(cmds.size(), c.Sql.size());
        for (size_t i = 0; i < cmds.size(); ++i)
            EXPECT_EQ(cmds[i].SQL, c.Sql[i]);
    }
    ds.SetUpdateMode(TUpdateMode::upWhereKeyOnly);
    const auto cmds = ds.PendingUpdateCommands();
    // Parameters follow their places in the statement: first :NEW_NOME from SET, then :OLD_CODIGO
    // from WHERE. An old value must be the one read from the database, here key 1.
    ASSERT_EQ(cmds[0].Params.size(), 2u);
    EXPECT_EQ(cmds[0].Params[0].Value, QVariant(QStringLiteral("Amortecedor Dianteiro")));
    EXPECT_EQ(cmds[0].Params[1].Value, QVariant(qlonglong(1)));

    // Without a key field, key-only mode has nothing to put in a WHERE clause. Building the
    // commands must throw, because an UPDATE with no WHERE would change the whole table.
    ds.FieldByName(QStringLiteral("CODIGO")).SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere);
    ds.SetUpdateMode(TUpdateMode::upWhereKeyOnly);
    try {
        ds.PendingUpdateCommands();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to find record. No key specified."));
    }
}

// Runs an update, a delete and an insert through the executor with no transaction open beforehand.
// Success means zero errors, an empty log, no transaction left behind and the new values visible
// by way of the database path.
TEST_F(DataSetFbTest, ApplyUpdatesWritesTheChangeLogInItsOwnTransaction)
{
    TDataSet ds;
    // Naming the key field and its sequence lets the appended record below leave CODIGO unset; the
    // number is drawn while the updates are applied.
    ds.SetAutoIncField(QStringLiteral("CODIGO"));
    ds.SetGeneratorName(QStringLiteral("GEN_PRO"));
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO, NOME, PRECO, CADASTRO, ATIVO, OBS, TOTAL FROM PRO ORDER BY CODIGO"));
    // FindKey compares its values with the fields of the active index, so the index on CODIGO has
    // to be set first.
    ds.SetIndexFieldNames(QStringLiteral("CODIGO"));
    ASSERT_TRUE(ds.FindKey({2}));
    ds.Edit();
    ds.FieldByName(QStringLiteral("PRECO")).SetAsString(QStringLiteral("99,99"));
    // The largest raw value, 922337203685477.5807 as Currency. A double has 53 bits of precision
    // and would round it, so the value reaches TOTAL intact only if it is bound exactly.
    ds.FieldByName(QStringLiteral("TOTAL")).SetAsCurrency(Currency::FromRaw(INT64_C(9223372036854775807)));
    ds.FieldByName(QStringLiteral("OBS")).SetAsString(QStringLiteral("Ação rápida"));
    ds.Post();
    ASSERT_TRUE(ds.FindKey({3}));
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Correia"));
    ds.FieldByName(QStringLiteral("CADASTRO")).SetAsString(QStringLiteral("15/03/2024"));
    ds.FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(true);
    ds.Post();
    // Three fields edited in record 2 count as one change; the delete and the insert make it
    // three.
    ASSERT_EQ(ds.ChangeCount(), 3);

    TFbUpdateExecutor ex(*Conn);
    // The return value is the number of errors, not of rows written.
    EXPECT_EQ(ds.ApplyUpdates(ex), 0);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(ds.ChangeCount(), 0);
    // The cursor is still on the appended record, which now carries the key it was stored under.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 101);  // drawn from GEN_PRO
    // Joining text with a null gives null in SQL, so COALESCE keeps a null column from wiping out
    // its whole line. Two colons side by side mark such a null: record 2 has no CADASTRO, record
    // 101 no PRECO.
    EXPECT_EQ(Column(QStringLiteral("SELECT CODIGO || ':' || NOME || ':' || COALESCE(PRECO, '') || ':' || COALESCE(CADASTRO, '') "
                                    "|| ':' || COALESCE(OBS, '') FROM PRO ORDER BY CODIGO")),
              (std::vector<QString>{QStringLiteral("1:Amortecedor:300.50:2024-01-31:dianteiro"),
                                    QStringLiteral("2:Pastilha:99.99::Ação rápida"),
                                    QStringLiteral("101:Correia::2024-03-15:")}));
    EXPECT_EQ(Column(QStringLiteral("SELECT TOTAL FROM PRO WHERE CODIGO = 2")), (std::vector<QString>{QStringLiteral("922337203685477.5807")}));
    // An executor that reads currency parameters as doubles still gets the value.
    ds.Edit();
    // TOTAL is the one field changed, so its new value is the first parameter. The variant holds a
    // Currency, raw 123456 for 12.3456, that also converts to double.
    ds.FieldByName(QStringLiteral("TOTAL")).SetAsString(QStringLiteral("12,3456"));
    ds.Post();
    const auto cmds = ds.PendingUpdateCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_DOUBLE_EQ(cmds[0].Params[0].Value.toDouble(), 12.3456);
    EXPECT_EQ(cmds[0].Params[0].Value.value<Currency>(), Currency::FromRaw(123456));
    // Throws the pending edit away; it served just to look at its parameters.
    ds.CancelUpdates();
    // The key came from the table's primary key.
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("CODIGO")).ProviderFlags().testFlag(TProviderFlag::pfInKey));
}

// A batch is all or nothing. A good update comes before an insert that breaks the primary key, so
// a missing rollback would show as a changed name in row 1. The second half covers a statement
// that runs without an error but matches no row.
TEST_F(DataSetFbTest, FailedApplyRollsBackAndKeepsTheChangeLog)
{
    TDataSet ds;
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO, NOME FROM PRO ORDER BY CODIGO"));
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Mudado"));
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(2);  // already exists
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Duplicado"));
    ds.Post();

    TFbUpdateExecutor ex(*Conn);
    // One error is counted although two changes are pending: the update itself went through before
    // the insert failed.
    EXPECT_EQ(ds.ApplyUpdates(ex), 1);
    ASSERT_EQ(ds.UpdateErrors().size(), 1);
    // Accepts either wording, the constraint's name or the word unique, and prints the message if
    // neither is in it.
    EXPECT_TRUE(ds.UpdateErrors()[0].contains(QStringLiteral("PRIMARY")) || ds.UpdateErrors()[0].contains(QStringLiteral("unique")))
        << ds.UpdateErrors()[0].toStdString();
    // Both changes stay in the log, including the update that had worked, because the rollback
    // undid it and a later apply has to send it again.
    EXPECT_EQ(ds.ChangeCount(), 2);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Column(QStringLiteral("SELECT NOME FROM PRO WHERE CODIGO = 1")), (std::vector<QString>{QStringLiteral("Amortecedor")}));

    // A row changed by someone else since it was read: the update finds nothing.
    TDataSet stale;
    TDataSetFb::Open(stale, *Conn, QStringLiteral("SELECT CODIGO, NOME FROM PRO WHERE CODIGO = 3"));
    // With this mode the old NOME becomes part of the WHERE clause. Comparing the key alone would
    // find row 3 and overwrite the other user's text.
    stale.SetUpdateMode(TUpdateMode::upWhereAll);
    // Has to run between the read and the apply: stale still remembers 'Disco', the table now says
    // 'Outro', and the UPDATE matches zero rows.
    TestFb::Exec(DbPath(), {QStringLiteral("UPDATE PRO SET NOME = 'Outro' WHERE CODIGO = 3")});
    stale.Edit();
    stale.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Meu"));
    stale.Post();
    // Zero affected rows count as an error. The same executor is used as in the failed batch
    // above, so a failure must not leave it unusable.
    EXPECT_EQ(stale.ApplyUpdates(ex), 1);
    EXPECT_EQ(stale.UpdateErrors(), QStringList{QStringLiteral("Record not found or changed by another user")});
}

// The sequence name holds SQL punctuation. Pasted bare into a GEN_ID call it would end the call
// early and draw a number; as one quoted identifier it names a sequence that does not exist, and
// the insert fails.
TEST_F(DataSetFbTest, SequenceNameCannotChangeTheStatement)
{
    TDataSet ds;
    ds.SetAutoIncField(QStringLiteral("CODIGO"));
    ds.SetGeneratorName(QStringLiteral("GEN_PRO,1) FROM RDB$DATABASE UNION SELECT 1"));
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO, NOME FROM PRO"));
    ds.Append();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Novo"));
    ds.Post();
    TFbUpdateExecutor ex(*Conn);
    EXPECT_EQ(ds.ApplyUpdates(ex), 1);  // no such sequence: the name is one quoted identifier
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM PRO")), (std::vector<QString>{QStringLiteral("3")}));
    // GEN_ID with step 0 reads the sequence without moving it. Sequences stand outside
    // transactions, so a rollback could not hide a drawn number: 100 means none was taken.
    EXPECT_EQ(Column(QStringLiteral("SELECT GEN_ID(GEN_PRO, 0) FROM RDB$DATABASE")), (std::vector<QString>{QStringLiteral("100")}));
}

// An auto-increment field with no generator name leaves the numbering to the database. The INSERT
// omits the field and asks for it back, and the apply writes the answer into the record.
TEST_F(DataSetFbTest, IdentityColumnsComeBackThroughReturning)
{
    Conn->ExecSQL(QStringLiteral("CREATE TABLE NOTA (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, TEXTO VARCHAR(20))"));
    TDataSet ds;
    ds.SetAutoIncField(QStringLiteral("ID"));
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT ID, TEXTO FROM NOTA"));
    // Two records wait with an empty ID at the same time, so each returned key has to find its own
    // record; swapped keys would show as 2:um.
    for (const char *t : {"um", "dois"}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("TEXTO")).SetAsString(QString::fromLatin1(t));
        ds.Post();
    }
    // Asking for the commands does not use up the log; the apply below still has both inserts to
    // send.
    const auto cmds = ds.PendingUpdateCommands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].SQL, QStringLiteral("INSERT INTO NOTA (TEXTO) VALUES (:NEW_TEXTO) RETURNING ID"));
    TFbUpdateExecutor ex(*Conn);
    ASSERT_EQ(ds.ApplyUpdates(ex), 0) << ds.UpdateErrors().join(QLatin1Char('\n')).toStdString();
    QStringList got;
    for (ds.First(); !ds.Eof(); ds.Next())
        got << ds.FieldByName(QStringLiteral("ID")).AsString() + QLatin1Char(':') + ds.FieldByName(QStringLiteral("TEXTO")).AsString();
    EXPECT_EQ(got, (QStringList{QStringLiteral("1:um"), QStringLiteral("2:dois")}));
    EXPECT_EQ(Column(QStringLiteral("SELECT ID || ':' || TEXTO FROM NOTA ORDER BY ID")),
              (std::vector<QString>{QStringLiteral("1:um"), QStringLiteral("2:dois")}));
    // The new keys serve the next change at once.
    ds.Edit();
    // The loop above ended on the last record, so this edits "dois". Its UPDATE can match a row
    // only if the returned ID 2 now counts as the record's old key.
    ds.FieldByName(QStringLiteral("TEXTO")).SetAsString(QStringLiteral("três"));
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(ex), 0);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM NOTA WHERE ID = 2 AND TEXTO <> 'dois'")), (std::vector<QString>{QStringLiteral("1")}));
}

// When a transaction is already open, the apply works inside it and leaves its end to the caller.
// Compare the test where the executor has none and finishes its own.
TEST_F(DataSetFbTest, ApplyUpdatesJoinsTheCallersTransaction)
{
    TDataSet ds;
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO, NOME FROM PRO ORDER BY CODIGO"));
    ds.Last();
    ds.Delete();
    // Must come before the apply, since that is when an open transaction is noticed.
    Conn->StartTransaction();
    TFbUpdateExecutor ex(*Conn);
    EXPECT_EQ(ds.ApplyUpdates(ex), 0);
    EXPECT_TRUE(Conn->InTransaction());
    Conn->Rollback();
    // The rollback brings the deleted row back, so the DELETE was not committed on the way. The
    // data set has meanwhile dropped both the record and its log entry.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM PRO")), (std::vector<QString>{QStringLiteral("3")}));
    EXPECT_EQ(ds.ChangeCount(), 0);  // applied as far as the data set knows: the caller chose to roll back
}

// Firebird folds unquoted names to upper case, so a bare Itens would be looked up as ITENS and not
// found. Generated statements therefore need quotes to reach this table.
TEST_F(DataSetFbTest, QuotedIdentifiersReachMixedCaseNames)
{
    Conn->ExecSQL(QStringLiteral("CREATE TABLE \"Itens\" (\"Id\" INTEGER NOT NULL PRIMARY KEY, \"Descrição\" VARCHAR(20))"));
    Conn->ExecSQL(QStringLiteral("INSERT INTO \"Itens\" VALUES (1, 'um')"));
    TDataSet ds;
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT * FROM \"Itens\""));
    // Affects just the statements generated for updates, so it can follow the Open, whose query
    // carries its own quotes.
    ds.SetQuoteIdentifiers(true);
    ASSERT_EQ(ds.FieldNames(), (QStringList{QStringLiteral("Id"), QStringLiteral("Descrição")}));
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Descrição")).SetAsString(QStringLiteral("dois"));
    ds.Post();
    TFbUpdateExecutor ex(*Conn);
    EXPECT_EQ(ds.ApplyUpdates(ex), 0) << ds.UpdateErrors().join(QLatin1Char('\n')).toStdString();
    // A successful apply empties the log, which leaves no commands to build.
    EXPECT_EQ(ds.PendingUpdateCommands().size(), 0u);
    const Fb::TFbResult r = Conn->OpenQuery(QStringLiteral("SELECT \"Descrição\" FROM \"Itens\""));
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(r.Rows[0][0].AsString(), QStringLiteral("dois"));
}

// Loads enough rows that an error can strike in the middle of a read, then makes that happen. The
// data set must end up closed, and the read must release its hold on PRO.
TEST_F(DataSetFbTest, OpenLoadsRowByRowAndAFailedFetchLeavesItClosed)
{
    Conn->ExecSQL(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 3010) DO BEGIN "
                                 "INSERT INTO PRO (CODIGO, NOME, PRECO) VALUES (:I, 'Peça ' || :I, :I * 0.01); I = I + 1; END END"));
    TDataSet ds;
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO, NOME, PRECO, PESO FROM PRO WHERE CODIGO >= 10 ORDER BY CODIGO"));
    ASSERT_EQ(ds.RecordCount(), 3000);
    ds.Last();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3009);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Peça 3009"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRECO")).AsCurrency(), Currency::FromRaw(300900));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("PESO")).IsNull());
    // Open ends its own read transaction; one left open would make later applies join it instead
    // of committing.
    EXPECT_FALSE(Conn->InTransaction());

    // Division by zero part way through the rows: an error, and no half-loaded data set.
    EXPECT_THROW(TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO, 1 / (CODIGO - 2000) FROM PRO ORDER BY CODIGO")),
                 Fb::EFbError);
    EXPECT_FALSE(ds.Active());
    // Nothing of the failed read is left holding the table.
    Conn->ExecSQL(QStringLiteral("DELETE FROM PRO WHERE CODIGO >= 10"));
    // The same data set opens again after the failure, and the fixture's three rows are what the
    // DELETE left.
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT CODIGO FROM PRO"));
    EXPECT_EQ(ds.RecordCount(), 3);
}

// Quoting is not switched on here, so a plain name such as CODIGO stays bare. A name with other
// characters is quoted regardless, and a quote inside it is doubled: Nome "X" becomes "Nome
// ""X""".
TEST_F(DataSetFbTest, NamesThatAreNotPlainIdentifiersAreAlwaysQuoted)
{
    const QString hostile = QStringLiteral("X) VALUES (1); DELETE FROM PRO; --");
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger).AddFieldDef(hostile, TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("Nome \"X\""), TFieldType::ftString, 10);
    ds.CreateDataSet();
    // These fields were defined by hand and come from no query, so table name and key flags have
    // to be supplied as well.
    ds.SetUpdateTableName(QStringLiteral("PRO"));
    ds.Fields(0).SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey);
    ds.Append();
    ds.Fields(0).SetAsInteger(50);
    ds.Fields(1).SetAsInteger(1);
    ds.Fields(2).SetAsString(QStringLiteral("n"));
    ds.Post();
    const auto cmds = ds.PendingUpdateCommands();
    ASSERT_EQ(cmds.size(), 1u);
    // Names that cannot serve as parameter names are replaced by the field's position counted from
    // 1: the second field becomes :NEW_F2, the third :NEW_F3.
    EXPECT_EQ(cmds[0].SQL, QStringLiteral("INSERT INTO PRO (CODIGO, \"X) VALUES (1); DELETE FROM PRO; --\", \"Nome \"\"X\"\"\") "
                                          "VALUES (:NEW_CODIGO, :NEW_F2, :NEW_F3)"));
    TFbUpdateExecutor ex(*Conn);
    EXPECT_EQ(ds.ApplyUpdates(ex), 1);  // no such column
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM PRO")), (std::vector<QString>{QStringLiteral("3")}));

    // The failed apply kept the insert in the log, so its statement can be built again under
    // another table name. That name follows the same quoting rule.
    ds.SetUpdateTableName(QStringLiteral("PRO P; DELETE FROM PRO"));
    EXPECT_TRUE(ds.PendingUpdateCommands()[0].SQL.startsWith(QStringLiteral("INSERT INTO \"PRO P; DELETE FROM PRO\" (")));
}

TEST_F(DataSetFbTest, ParameterNamesAreUniqueByPosition)
{
    Conn->ExecSQL(QStringLiteral("CREATE TABLE SOMA (ID INTEGER NOT NULL PRIMARY KEY, F2 INTEGER, \"VALOR TOTAL\" INTEGER, NEW_F3 INTEGER)"));
    Conn->ExecSQL(QStringLiteral("INSERT INTO SOMA VALUES (1, 10, 20, 30)"));
    TDataSet ds;
    TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT ID, \"VALOR TOTAL\", F2, NEW_F3 FROM SOMA"));
    ds.Fields(0).SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey);
    ds.First();
    ds.Edit();
    // The fields get different numbers, 11, 22 and 33, so that a mix-up between parameters appears
    // in the stored row and not just in the names.
    ds.Fields(2).SetAsInteger(11);
    ds.Fields(1).SetAsInteger(22);
    ds.Fields(3).SetAsInteger(33);
    ds.Post();
    ds.Append();
    ds.Fields(0).SetAsInteger(2);
    ds.Fields(2).SetAsInteger(5);
    ds.Fields(1).SetAsInteger(6);
    ds.Post();
    for (const auto &cmd : ds.PendingUpdateCommands()) {
        QStringList names;
        for (const auto &p : cmd.Params) {
            // Names are compared without regard to case, so two that differ in case alone also
            // count as a clash.
            EXPECT_FALSE(names.contains(p.Name, Qt::CaseInsensitive)) << cmd.SQL.toStdString();
            names << p.Name;
        }
    }
    TFbUpdateExecutor ex(*Conn);
    ASSERT_EQ(ds.ApplyUpdates(ex), 0) << ds.UpdateErrors().join(QLatin1Char('\n')).toStdString();
    // F2 is printed ahead of VALOR TOTAL, the reverse of the select order. NEW_F3 was not set on
    // the second record, hence the empty last part of 2:5:6:.
    EXPECT_EQ(Column(QStringLiteral("SELECT ID || ':' || F2 || ':' || \"VALOR TOTAL\" || ':' || COALESCE(NEW_F3, '') FROM SOMA ORDER BY ID")),
              (std::vector<QString>{QStringLiteral("1:11:22:33"), QStringLiteral("2:5:6:")}));
}

// Two identical rows make the flagged key ambiguous. A change meant for one record would hit both,
// so the apply has to report it and undo the whole batch.
TEST_F(DataSetFbTest, AnUpdateOrDeleteOfMoreThanOneRowFailsAndRollsBack)
{
    Conn->ExecSQL(QStringLiteral("CREATE TABLE DUP (A INTEGER, B VARCHAR(5))"));
    Conn->ExecSQL(QStringLiteral("INSERT INTO DUP VALUES (1, 'x')"));
    Conn->ExecSQL(QStringLiteral("INSERT INTO DUP VALUES (1, 'x')"));
    Conn->ExecSQL(QStringLiteral("INSERT INTO DUP VALUES (2, 'y')"));
    // The first pass updates one of the twin rows, the second deletes it. Both can start from the
    // same three rows because the failed first pass is rolled back.
    for (bool del : {false, true}) {
        SCOPED_TRACE(del);
        TDataSet ds;
        TDataSetFb::Open(ds, *Conn, QStringLiteral("SELECT A, B FROM DUP ORDER BY A"));
        // DUP has no primary key, so A is declared the key by hand although its values repeat.
        ds.Fields(0).SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey);
        // The harmless change to row 2 goes into the log first, so it has already run when the
        // ambiguous one fails and its undoing can be checked.
        ds.Last();
        ds.Edit();
        ds.Fields(1).SetAsString(QStringLiteral("z"));  // one row: fine on its own
        ds.Post();
        ds.First();
        if (del) {
            ds.Delete();
        } else {
            ds.Edit();
            ds.Fields(1).SetAsString(QStringLiteral("w"));
            ds.Post();
        }
        TFbUpdateExecutor ex(*Conn);
        EXPECT_EQ(ds.ApplyUpdates(ex), 1);
        ASSERT_EQ(ds.UpdateErrors().size(), 1);
        EXPECT_TRUE(ds.UpdateErrors()[0].contains(QStringLiteral("2 records"))) << ds.UpdateErrors()[0].toStdString();
        EXPECT_EQ(ds.ChangeCount(), 2);
        // 2y, not 2z, shows that the good change was taken back together with the bad one.
        EXPECT_EQ(Column(QStringLiteral("SELECT A || B FROM DUP ORDER BY A, B")),
                  (std::vector<QString>{QStringLiteral("1x"), QStringLiteral("1x"), QStringLiteral("2y")}));
    }
}

}  // namespace

// NUMERIC columns Currency cannot hold exactly become FMTBcd fields, chosen from the declared
// precision; the rest stay Currency. Values load exactly whether loaded from a cursor or a result.
TEST_F(DataSetFbTest, ExactDecimalsChooseTheirFieldKindAndLoadExactly)
{
    // Currency ends at 922337203685477.5807. NUMERIC(18,2) may have 16 digits before the point and
    // NUMERIC(18,3) 15 nines, so A and C do not fit; NUMERIC(16,2) has 14 and does. G and H have
    // more than four decimals, and F has none and becomes a 64-bit integer.
    Conn->ExecSQL(QStringLiteral("CREATE TABLE DECS (ID INTEGER NOT NULL PRIMARY KEY, A NUMERIC(18,2), B NUMERIC(16,2), "
                                 "C NUMERIC(18,3), D NUMERIC(9,4), E NUMERIC(4,1), F DECIMAL(18,0), G NUMERIC(18,18), H NUMERIC(9,6))"));
    Conn->ExecSQL(QStringLiteral("INSERT INTO DECS VALUES (1, -9999999999999999.99, 99999999999999.99, 1.005, 12345.6789, 999.9, "
                                 "999999999999999999, -0.123456789012345678, -999.999999)"));
    const struct {
        const char *Name;
        TFieldType Type;
        int Size;
        const char *Text;
    } cols[] = {
        {"A", TFieldType::ftFMTBcd, 2, "-9999999999999999,99"}, {"B", TFieldType::ftCurrency, 0, "99999999999999,99"},
        {"C", TFieldType::ftFMTBcd, 3, "1,005"},                {"D", TFieldType::ftCurrency, 0, "12345,6789"},
        {"E", TFieldType::ftCurrency, 0, "999,9"},             {"F", TFieldType::ftLargeint, 0, "999999999999999999"},
        {"G", TFieldType::ftFMTBcd, 18, "-0,123456789012345678"}, {"H", TFieldType::ftFMTBcd, 6, "-999,999999"},
    };
    const QString sql = QStringLiteral("SELECT * FROM DECS");
    // Pass 0 opens from a cursor, pass 1 loads a finished result. Texts must agree in both passes;
    // the field kind differs for B alone.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way ? "from a result" : "from a cursor");
        TDataSet ds;
        if (way)
            TDataSetFb::Load(ds, Conn->OpenQuery(sql));
        else
            TDataSetFb::Open(ds, *Conn, sql);
        ds.First();
        for (const auto &c : cols) {
            SCOPED_TRACE(c.Name);
            const TField &f = ds.FieldByName(QString::fromLatin1(c.Name));
            // Without the catalog a scaled BIGINT below four decimals cannot be known to fit.
            const TFieldType want = way && c.Name[0] == 'B' ? TFieldType::ftFMTBcd : c.Type;
            EXPECT_EQ(f.DataType(), want);
            if (want == c.Type) {
                EXPECT_EQ(f.Size(), c.Size);
            }
            EXPECT_EQ(f.AsString(), QString::fromLatin1(c.Text));
        }
    }
    // A sum of a NUMERIC(18,2) is an expression: exact too.
    TDataSet sum;
    // With one row the sum equals A. Its 18 digits are more than a double can carry, which would
    // give 10000000000000000 instead.
    TDataSetFb::Open(sum, *Conn, QStringLiteral("SELECT SUM(A) * 1 AS S FROM DECS"));
    EXPECT_EQ(sum.Fields(0).DataType(), TFieldType::ftFMTBcd);
    EXPECT_EQ(sum.Fields(0).AsString(), QStringLiteral("-9999999999999999,99"));
}
