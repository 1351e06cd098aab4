/*
 * Runs the schema steps of TVerificaObjetos against Firebird databases and checks what each one
 * leaves behind. A test prepares tables with Exec, calls Obj() for a new object on FArq and
 * FBanco, runs a step, then compares the statements recorded in FBanco with what the system tables
 * and data now hold. Many tests run a step twice, because a second run over a finished database
 * should send nothing. Failures come in two kinds: views and procedures report through FMensagens
 * and carry on, while keys and indexes throw and stop the step.
 */
#include "SchemaFixture.h"
#include "U_ARQUIVOS.Objetos.h"
#include <QDate>
#include <gtest/gtest.h>
#include <set>

using namespace ErpSchema;

// Fixture for the tests that need a database. Its helpers read the result through queries of their
// own rather than through the object under test, so a statement that was recorded but had no
// effect is still noticed.
class ObjetosTest : public SchemaTest {
protected:
    // Call this once for each simulated program run. Novo() has to come first, since the lines
    // after it use FArq and FBanco. The previous object is destroyed here, so a reference from an
    // earlier call must not be used afterwards. Tests also read Comandos straight after a second
    // Obj() without calling Zera(), so they count on a fresh record.
    TVerificaObjetos &Obj() {
        Novo();
        FArq->DefineCatalogoPorPasso(FCatalogoPorPasso);
        FObj = std::make_unique<TVerificaObjetos>(*FArq, *FBanco);
        // The company code decides which TEC rows count: with 1 set here, the row of company 2 in
        // the TEC test is passed over.
        FObj->DefineCodigoEmpresa(QStringLiteral("1"));
        // The callback receives the text first and the caption second; they are stored as
        // "caption: text", which is why expected messages begin with "Aviso do sistema: ".
        FObj->DefineMensagem([this](const QString &t, const QString &c) { FMensagens.append(c + QStringLiteral(": ") + t); });
        // Messages of an earlier run are dropped, so a size of 1 after a second Obj() means one
        // message from that run alone.
        FMensagens.clear();
        return *FObj;
    }
    std::vector<QString> Col(TBanco b, const QString &sql) { return TestFb::QueryColumn(Conn(b), sql, FBancos.Senha); }
    QString Um(TBanco b, const QString &sql) {
        const auto r = Col(b, sql);
        return r.empty() ? QStringLiteral("<none>") : r[0];
    }
    // The constraints of a table: "NAME TYPE COL,COL".
    QStringList Restricoes(TBanco b, const QString &tabela) {
        // Constraints without an index, such as NOT NULL, are filtered out, leaving primary,
        // unique and foreign keys. The inner query sorts the segments by position, so LIST shows
        // the columns in key order: a key over ID and then EMPCODIGO reads "PK_TAB PRIMARY KEY
        // ID,EMPCODIGO". TRIM is needed because the system tables pad names with blanks. A table
        // without such constraints gives an empty list.
        QStringList l;
        for (const auto &v : Col(b, QStringLiteral(
                 "SELECT TRIM(RC.RDB$CONSTRAINT_NAME) || ' ' || TRIM(RC.RDB$CONSTRAINT_TYPE) || ' ' || "
                 "(SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS "
                 "WHERE RDB$INDEX_NAME = RC.RDB$INDEX_NAME ORDER BY RDB$FIELD_POSITION) S) "
                 "FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$RELATION_NAME = '%1' AND RC.RDB$INDEX_NAME IS NOT NULL "
                 "ORDER BY 1").arg(tabela)))
            l.append(v);
        return l;
    }
    // Executed statements other than the exceptions, which every run writes anew.
    QStringList Alteracoes() const {
        QStringList l;
        for (const auto &c : FBanco->Comandos)
            if (!c.startsWith(QLatin1String("CREATE OR ALTER EXCEPTION"))) l.append(c);
        return l;
    }
    void Todos(TVerificaObjetos &o) {
        o.VERIFICA_EXCECOES();
        o.VERIFICA_VIEWS();
        o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Principal, QString());
        o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Imagens, QString());
        o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Log, QString());
        o.VERIFICA_CHAVES_ESTRANGEIRAS();
        o.VERIFICA_INDICES();
        o.VERIFICA_PROCEDURES();
    }
    // SEQ starts without a key, and its columns are NOT NULL so that one can be added. The key
    // step gives it SEQPK01 over EMPCODIGO,IDSEQ, unlike the PK_ names the other tables get. The
    // tests of that step create it before they run it.
    void CriaSeq() {
        Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE SEQ (EMPCODIGO INTEGER NOT NULL, IDSEQ INTEGER NOT NULL)")});
    }

    // Null until the first Obj(). Tests that go through FObj after that repeat a step on the same
    // object, while another Obj() repeats it with a new one that remembers nothing.
    std::unique_ptr<TVerificaObjetos> FObj;
    QStringList FMensagens;
    // Read by Obj() on each call, so it has to be set before the first one; plain TEST_F tests
    // keep false.
    bool FCatalogoPorPasso = false;
};

// The steps as a probe alone asks (one question per object) and as a chain run asks (the
// catalogue read once per step, asked again after a statement): the same statements and results.
class ObjetosPassoTest : public ObjetosTest, public testing::WithParamInterface<bool> {
protected:
    // GetParam() is already valid in the constructor, and setting the flag here puts it in place
    // before the test body can call Obj().
    ObjetosPassoTest() { FCatalogoPorPasso = GetParam(); }
};

// Bool() yields false and true, so each TEST_P runs twice. The lambda replaces the numeric
// suffixes, so a failure shows /PorObjeto or /CatalogoPorPasso.
INSTANTIATE_TEST_SUITE_P(Sondagens, ObjetosPassoTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "CatalogoPorPasso" : "PorObjeto"; });

// Needs no database: it pins the built-in lists, so a line lost or added by accident shows up as a
// changed count. Whoever changes the lists on purpose must update these numbers too.
TEST(ErpObjetosData, ListsHoldWhatTheSchemaNames) {
    EXPECT_EQ(ErpIndices().size(), 269u);
    EXPECT_EQ(ErpChaves().size(), 454u);
    EXPECT_EQ(ErpExcecoes().size(), 9u);
    // Indexes and foreign keys share one set of names, because Firebird backs a foreign key with
    // an index that takes the constraint's name. A name used in both lists would therefore collide
    // in the database.
    std::set<QString> ti, tc, nomes;
    int empresa = 0;
    for (const auto &i : ErpIndices()) {
        ti.insert(i.Tabela);
        EXPECT_TRUE(nomes.insert(i.Nome()).second) << i.Nome().toStdString();
    }
    for (const auto &c : ErpChaves()) {
        tc.insert(c.Tabela);
        EXPECT_TRUE(nomes.insert(c.Nome()).second) << c.Nome().toStdString();
        // Counts the keys that end in EMPCODIGO on both sides, which tie a row to a parent of the
        // same company. 441 of the 454 do, leaving 13 that don't.
        if (c.Colunas.last() == QLatin1String("EMPCODIGO") && c.ColunasReferencia.last() == QLatin1String("EMPCODIGO")) ++empresa;
    }
    EXPECT_EQ(ti.size(), 131u);
    EXPECT_EQ(tc.size(), 162u);
    EXPECT_EQ(empresa, 441);
    // The first entries matter beyond their text: the failure tests below prepare PROAPL and
    // PROALQ because the steps reach those tables first.
    EXPECT_EQ(ErpIndices().front().Comando(), QStringLiteral("CREATE UNIQUE INDEX PROAPLI01 ON PROAPL (EMPCODIGO,PROCODIGO,MODELOID)"));
    EXPECT_EQ(ErpChaves().front().Comando(),
              QStringLiteral("ALTER TABLE PROALQ ADD CONSTRAINT PROALQFK01 FOREIGN KEY(PROCODIGO,EMPCODIGO)  REFERENCES PRO(CODIGO,EMPCODIGO)"));
    // A malformed line must raise an exception instead of being skipped. The second text pairs two
    // columns, A,B, with the single referenced column C.
    EXPECT_THROW(LeErpIndices(QStringLiteral("X\tMAIN\tQ:F_DM.TMP\tI01\tSIDEWAYS\tA\n")), Exception);
    EXPECT_THROW(LeErpChaves(QStringLiteral("X\tT:X\tFK01\tA,B\tR\tC\t\n")), Exception);
}

// ---- sequences and the view

TEST_P(ObjetosPassoTest, SequencesOnlyWhenMissingAndAnAdvancedOneKeepsItsValue) {
    // Two of the three sequences exist beforehand, so only SEQ_PRODUTOS_ECOMMERCE may be created.
    // The value 77 would be lost if the step also set the start value of a sequence it finds.
    Exec(TBanco::Principal, {QStringLiteral("CREATE SEQUENCE SEQ_LOTEEVENTOCTE"), QStringLiteral("CREATE SEQUENCE SEQ_CADASTROS_ECOMMERCE"),
                             QStringLiteral("SET GENERATOR SEQ_CADASTROS_ECOMMERCE TO 77")});
    Obj().VERIFICA_SEQUENCIAS();
    EXPECT_EQ(FBanco->Comandos, (QStringList{"CREATE SEQUENCE SEQ_PRODUTOS_ECOMMERCE", "SET GENERATOR SEQ_PRODUTOS_ECOMMERCE TO 1073741824"}));
    // Executores runs parallel to Comandos: the entry at an index names the executor that sent the
    // command at the same index.
    EXPECT_EQ(FBanco->Executores, (QStringList{"Q:F_DM.TMP", "Q:F_DM.TMP"}));
    // GEN_ID with a step of 0 reads the generator without advancing it; any other step would
    // change the value being checked.
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT GEN_ID(SEQ_CADASTROS_ECOMMERCE, 0) FROM RDB$DATABASE")), QStringLiteral("77"));
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT GEN_ID(SEQ_PRODUTOS_ECOMMERCE, 0) FROM RDB$DATABASE")), QStringLiteral("1073741824"));
    FBanco->Zera();
    FObj->VERIFICA_SEQUENCIAS();
    EXPECT_TRUE(FBanco->Comandos.isEmpty());
}

TEST_P(ObjetosPassoTest, TheStockViewSumsWithNullsAsZeroAndIsNeverReplaced) {
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE PROE (EMPCODIGO INTEGER, PROCODIGO INTEGER, ESTOQUE NUMERIC(15,3), "
                                            "QTDETRANSITO NUMERIC(15,3), QTDERESERVA NUMERIC(15,3), QTDEGARANTIA NUMERIC(15,3), "
                                            "QTDEECOMMERCE NUMERIC(15,3))")});
    // The view is made while PROE is still empty, so the count of 0 also proves that it exists and
    // can be queried.
    Obj().VERIFICA_VIEWS();
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM SALDOESTOQUE")), QStringLiteral("0"));
    // The NULL in QTDETRANSITO is the point of this row: unless it is treated as zero, the
    // computed last column would be NULL as well.
    Exec(TBanco::Principal, {QStringLiteral("INSERT INTO PROE VALUES (1, 5, 10, NULL, 3, 0, 8)")});
    const auto r = AbreConexao(FBancos.Principal, FBancos.Senha)->OpenQuery(QStringLiteral("SELECT * FROM SALDOESTOQUE"));
    ASSERT_EQ(r.Rows.size(), 1u);
    QStringList v;
    // Reading whole numbers drops the three decimals of NUMERIC(15,3), so the values compare as
    // "10" and not "10.000".
    for (const auto &c : r.Rows[0]) v.append(QString::number(c.AsInt64()));
    // The last column is the balance: 10 in stock less 3 and 8 gives -1. A negative balance is
    // shown as it is, not cut off at zero.
    EXPECT_EQ(v, (QStringList{"1", "5", "10", "0", "3", "0", "8", "-1"}));
    FBanco->Zera();
    FObj->VERIFICA_VIEWS();
    EXPECT_TRUE(FBanco->Comandos.isEmpty());
}

TEST_F(ObjetosTest, AViewThatCannotBeMadeIsAMessageAndTheRunGoesOn) {
    // PROE lacks QTDEECOMMERCE here, so Firebird rejects the CREATE VIEW, and the reason in the
    // message has to name that column.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE PROE (EMPCODIGO INTEGER, PROCODIGO INTEGER, ESTOQUE NUMERIC(15,3), "
                                            "QTDETRANSITO NUMERIC(15,3), QTDERESERVA NUMERIC(15,3), QTDEGARANTIA NUMERIC(15,3))")});
    EXPECT_NO_THROW(Obj().VERIFICA_VIEWS());
    ASSERT_EQ(FMensagens.size(), 1);
    EXPECT_TRUE(FMensagens[0].startsWith(QStringLiteral("Aviso do sistema: Não foi possível criar a VIEW SALDOESTOQUE\rMotivo: ")))
        << FMensagens[0].toStdString();
    EXPECT_TRUE(FMensagens[0].contains(QStringLiteral("QTDEECOMMERCE"))) << FMensagens[0].toStdString();
    EXPECT_FALSE(FMensagens[0].contains(QStringLiteral("Constatado")));
}

// ---- primary keys and numbering

TEST_P(ObjetosPassoTest, ATableWithRowsAndNoKeyGetsANumberedKey) {
    // Each table covers one way of choosing the key. TAB has none of the usual columns and gets a
    // new ID, numbered over its three rows. AMBOS has both CONTROLE and ID, and CONTROLE wins.
    // CODS falls back on CODIGO. EMPCODIGO joins the key only where the table has it, as in TAB.
    CriaSeq();
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE TAB (EMPCODIGO INTEGER, NOME VARCHAR(10))"),
                             QStringLiteral("INSERT INTO TAB VALUES (1, 'a')"), QStringLiteral("INSERT INTO TAB VALUES (1, 'b')"),
                             QStringLiteral("INSERT INTO TAB VALUES (2, 'c')"),
                             QStringLiteral("CREATE TABLE AMBOS (CONTROLE INTEGER, ID INTEGER)"),
                             QStringLiteral("CREATE TABLE CODS (CODIGO INTEGER NOT NULL)")});
    // An empty first argument leads to the main database, and an empty second one does not
    // restrict the run to a single table.
    Obj().VERIFICA_CHAVES_PRIMARIAS(QString(), QString());
    EXPECT_EQ(Col(TBanco::Principal, QStringLiteral("SELECT ID FROM TAB ORDER BY ID")), (std::vector<QString>{"1", "2", "3"}));
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("TAB")), QStringList{"PK_TAB PRIMARY KEY ID,EMPCODIGO"});
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("AMBOS")), QStringList{"PK_AMBOS PRIMARY KEY CONTROLE"});
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("CODS")), QStringList{"PK_CODS PRIMARY KEY CODIGO"});
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("SEQ")), QStringList{"SEQPK01 PRIMARY KEY EMPCODIGO,IDSEQ"});
    // The answer is true when the column is NOT NULL, whatever the name suggests. EMPCODIGO was
    // created nullable, so the step must have changed it before adding the key. False covers both
    // a nullable column, NOME, and one that doesn't exist, NADA.
    EXPECT_TRUE(FObj->TestaCampoNulo(QStringLiteral("ID"), QStringLiteral("TAB"), QString()));
    EXPECT_TRUE(FObj->TestaCampoNulo(QStringLiteral("EMPCODIGO"), QStringLiteral("TAB"), QString()));
    EXPECT_FALSE(FObj->TestaCampoNulo(QStringLiteral("NOME"), QStringLiteral("TAB"), QString()));
    EXPECT_FALSE(FObj->TestaCampoNulo(QStringLiteral("NADA"), QStringLiteral("TAB"), QString()));
    EXPECT_EQ(FArq->WNOMETABELA, QStringLiteral("SEQ"));

    // The numbering trigger: 0 or NULL takes the next number; an explicit key pulls the generator up.
    Exec(TBanco::Principal, {QStringLiteral("INSERT INTO TAB (EMPCODIGO, ID) VALUES (1, 0)"),
                             QStringLiteral("INSERT INTO TAB (EMPCODIGO, ID) VALUES (1, 10)"),
                             QStringLiteral("INSERT INTO TAB (EMPCODIGO) VALUES (1)"),
                             QStringLiteral("INSERT INTO TAB (EMPCODIGO, ID) VALUES (2, 5)"),
                             QStringLiteral("INSERT INTO AMBOS (CONTROLE) VALUES (NULL)")});
    // The generator stood at 3 after the numbering. The 0 becomes 4, the explicit 10 is kept and
    // lifts the generator to 10, the omitted ID becomes 11, and the explicit 5 is kept without
    // pulling the generator back down.
    EXPECT_EQ(Col(TBanco::Principal, QStringLiteral("SELECT ID FROM TAB ORDER BY ID")),
              (std::vector<QString>{"1", "2", "3", "4", "5", "10", "11"}));
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT GEN_ID(SEQ_TABID, 0) FROM RDB$DATABASE")), QStringLiteral("11"));
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT CONTROLE FROM AMBOS")), QStringLiteral("1"));

    FBanco->Zera();
    // A new object finds nothing to do, so the decision comes from the database and not from
    // anything the first object kept.
    Obj().VERIFICA_CHAVES_PRIMARIAS(QString(), QString());
    EXPECT_TRUE(FBanco->Comandos.isEmpty()) << FBanco->Comandos.join(QLatin1Char('\n')).toStdString();
}

// An upgraded database: key columns that already hold values. A generator made now starts at the
// highest key, so the next generated key is free; one that exists is left as it stands.
TEST_P(ObjetosPassoTest, ANewGeneratorStartsAtTheHighestKeyAlreadyInItsTable) {
    // CORREIO has keys 1 and 2 but no generator; LOG has key 5 and a generator still at 0. Only
    // the first may be adjusted, to 2.
    CriaSeq();
    Exec(TBanco::Log, {QStringLiteral("CREATE TABLE CORREIO (CONTROLE INTEGER, EMPCODIGO INTEGER, TITULO VARCHAR(10))"),
                       QStringLiteral("INSERT INTO CORREIO VALUES (1, 1, 'a')"), QStringLiteral("INSERT INTO CORREIO VALUES (2, 1, 'b')"),
                       QStringLiteral("CREATE TABLE LOG (ID INTEGER)"), QStringLiteral("INSERT INTO LOG VALUES (5)"),
                       QStringLiteral("CREATE SEQUENCE SEQ_LOGID")});
    Obj().VERIFICA_CHAVES_PRIMARIAS(FBancos.Log, QString());
    const auto ajuste = FBanco->Comandos.indexOf(QStringLiteral("SET GENERATOR SEQ_CORREIOCONTROLE TO 2"));
    // indexOf gives -1 when the statement is missing, so requiring at least 1 also makes the
    // access at ajuste - 1 valid. The CREATE must come directly before, because the generator has
    // to exist before it can be set.
    ASSERT_GE(ajuste, 1) << FBanco->Comandos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FBanco->Comandos[ajuste - 1], QStringLiteral("CREATE SEQUENCE SEQ_CORREIOCONTROLE"));
    EXPECT_EQ(FBanco->Executores[ajuste], QStringLiteral("Q:F_DM.TMP"));
    EXPECT_EQ(FBanco->Comandos.filter(QStringLiteral("SET GENERATOR")).size(), 1);
    EXPECT_EQ(Restricoes(TBanco::Log, QStringLiteral("CORREIO")), QStringList{"PK_CORREIO PRIMARY KEY CONTROLE,EMPCODIGO"});
    EXPECT_EQ(Um(TBanco::Log, QStringLiteral("SELECT GEN_ID(SEQ_CORREIOCONTROLE, 0) FROM RDB$DATABASE")), QStringLiteral("2"));
    EXPECT_EQ(Um(TBanco::Log, QStringLiteral("SELECT GEN_ID(SEQ_LOGID, 0) FROM RDB$DATABASE")), QStringLiteral("0"))
        << "a generator that exists is left alone";

    Exec(TBanco::Log, {QStringLiteral("INSERT INTO CORREIO (CONTROLE, EMPCODIGO, TITULO) VALUES (NULL, 1, 'c')")});
    // The NULL key becomes 3. A generator starting at 0 would have handed out 1, which company 1
    // already uses in row "1a".
    EXPECT_EQ(Col(TBanco::Log, QStringLiteral("SELECT CONTROLE || TITULO FROM CORREIO ORDER BY CONTROLE")),
              (std::vector<QString>{"1a", "2b", "3c"}));

    FBanco->Zera();
    Obj().VERIFICA_CHAVES_PRIMARIAS(FBancos.Log, QString());
    EXPECT_TRUE(FBanco->Comandos.isEmpty()) << FBanco->Comandos.join(QLatin1Char('\n')).toStdString();
    // The insert moved the generator from 2 to 3, and the second run must leave it there.
    EXPECT_EQ(Um(TBanco::Log, QStringLiteral("SELECT GEN_ID(SEQ_CORREIOCONTROLE, 0) FROM RDB$DATABASE")), QStringLiteral("3"));
}

TEST_P(ObjetosPassoTest, NumberingLeavesATriggerSwitchedOffByHandSwitchedOff) {
    CriaSeq();
    // The triggers act as detectors. Numbering the rows is an UPDATE, so N would rise by 1 if
    // TAB_LIGADO fired and by 100 if TAB_DESLIGADO did.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE TAB (NOME VARCHAR(10), N INTEGER)"),
                             QStringLiteral("INSERT INTO TAB VALUES ('a', 0)"), QStringLiteral("INSERT INTO TAB VALUES ('b', 0)"),
                             QStringLiteral("CREATE TRIGGER TAB_LIGADO FOR TAB ACTIVE BEFORE UPDATE POSITION 5 AS BEGIN NEW.N = NEW.N + 1; END"),
                             QStringLiteral("CREATE TRIGGER TAB_DESLIGADO FOR TAB INACTIVE BEFORE UPDATE POSITION 6 AS BEGIN NEW.N = NEW.N + 100; END")});
    // The second argument limits the run to one table; the blanks around the name must not stop it
    // from matching.
    Obj().VERIFICA_CHAVES_PRIMARIAS(QString(), QStringLiteral(" TAB "));
    // Neither trigger ran during the numbering; afterwards each is as it was.
    EXPECT_EQ(Col(TBanco::Principal, QStringLiteral("SELECT N FROM TAB ORDER BY ID")), (std::vector<QString>{"0", "0"}));
    // In RDB$TRIGGER_INACTIVE, 1 means switched off, and COALESCE reads NULL as active. Switching
    // every trigger back on after the numbering would turn TAB_DESLIGADO into 0. The third name is
    // the numbering trigger the step has added.
    EXPECT_EQ(Col(TBanco::Principal, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) || '=' || COALESCE(RDB$TRIGGER_INACTIVE, 0) "
                                                    "FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'TAB' ORDER BY 1")),
              (std::vector<QString>{"TAB_BI_AUTOINC_ID=0", "TAB_DESLIGADO=1", "TAB_LIGADO=0"}));
}

TEST_P(ObjetosPassoTest, AFailingKeySwapKeepsTheOldKey) {
    CriaSeq();
    // The step wants PK_TAB over CONTROLE in place of TABPK01 over CODIGO, but both rows hold 7 in
    // CONTROLE, so the new key can't be built.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE TAB (CODIGO INTEGER NOT NULL, CONTROLE INTEGER NOT NULL)"),
                             QStringLiteral("ALTER TABLE TAB ADD CONSTRAINT TABPK01 PRIMARY KEY (CODIGO)"),
                             QStringLiteral("INSERT INTO TAB VALUES (1, 7)"), QStringLiteral("INSERT INTO TAB VALUES (2, 7)")});
    auto &o = Obj();
    EXPECT_THROW(o.VERIFICA_CHAVES_PRIMARIAS(QString(), QString()), Exception);
    // The table must not end up without any key: when adding the new one fails, removing the old
    // one must not last.
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("TAB")), QStringList{"TABPK01 PRIMARY KEY CODIGO"});

    // Once the data is put right, the next run swaps the keys.
    Exec(TBanco::Principal, {QStringLiteral("UPDATE TAB SET CONTROLE = 8 WHERE CODIGO = 2")});
    Obj().VERIFICA_CHAVES_PRIMARIAS(QString(), QString());
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("TAB")), QStringList{"PK_TAB PRIMARY KEY CONTROLE"});
}

TEST_P(ObjetosPassoTest, AnOldKeyThatOthersReferenceStaysWhenTheSwapIsRefused) {
    CriaSeq();
    // Firebird refuses to drop a primary key that a foreign key depends on, and FILHAFK01 depends
    // on TABPK01. The columns would stay the same here; the old name alone is enough to make the
    // step attempt a swap.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE TAB (CODIGO INTEGER NOT NULL)"),
                             QStringLiteral("ALTER TABLE TAB ADD CONSTRAINT TABPK01 PRIMARY KEY (CODIGO)"),
                             QStringLiteral("CREATE TABLE FILHA (CONTROLE INTEGER NOT NULL, TABCODIGO INTEGER)"),
                             QStringLiteral("ALTER TABLE FILHA ADD CONSTRAINT PK_FILHA PRIMARY KEY (CONTROLE)"),
                             QStringLiteral("ALTER TABLE FILHA ADD CONSTRAINT FILHAFK01 FOREIGN KEY (TABCODIGO) REFERENCES TAB (CODIGO)")});
    EXPECT_THROW(Obj().VERIFICA_CHAVES_PRIMARIAS(QString(), QStringLiteral("TAB")), Exception);
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("TAB")), QStringList{"TABPK01 PRIMARY KEY CODIGO"});
}

TEST_P(ObjetosPassoTest, AnExistingKeyIsKeptUncheckedAndEachDatabaseIsWalkedOnItsOwn) {
    CriaSeq();
    // PK_TAB lies over CODIGO although CONTROLE exists and would be preferred for a new key. The
    // expected name is enough for the step; it doesn't compare the columns.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE TAB (CODIGO INTEGER NOT NULL, CONTROLE INTEGER NOT NULL)"),
                             QStringLiteral("ALTER TABLE TAB ADD CONSTRAINT PK_TAB PRIMARY KEY (CODIGO)")});
    Exec(TBanco::Log, {QStringLiteral("CREATE TABLE CORREIO (CONTROLE INTEGER, EMPCODIGO INTEGER)")});
    auto &o = Obj();
    o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Principal, QString());
    o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Log, QString());
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("TAB")), QStringList{"PK_TAB PRIMARY KEY CODIGO"});
    EXPECT_EQ(Restricoes(TBanco::Log, QStringLiteral("CORREIO")), QStringList{"PK_CORREIO PRIMARY KEY CONTROLE,EMPCODIGO"});
    // The sequence must be created in the database that holds its table, hence 1 in the log
    // database and 0 in the main one, even though the same object walked both.
    EXPECT_EQ(Um(TBanco::Log, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'SEQ_CORREIOCONTROLE'")), QStringLiteral("1"));
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'SEQ_CORREIOCONTROLE'")), QStringLiteral("0"));
}

// ---- foreign keys

TEST_P(ObjetosPassoTest, AKeyOverAnOrphanRowStopsTheStepWithTheExecutorsMessage) {
    // Row 2 of PROALQ points to product 99, which PRO doesn't have, so the first key of the list
    // fails. TEC is created empty because the step also reads its table names.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE TEC (EMPCODIGO INTEGER, TABELA VARCHAR(20))"),
                             QStringLiteral("CREATE TABLE PRO (CODIGO INTEGER NOT NULL, EMPCODIGO INTEGER NOT NULL, PRIMARY KEY (CODIGO, EMPCODIGO))"),
                             QStringLiteral("CREATE TABLE PROALQ (CONTROLE INTEGER, EMPCODIGO INTEGER, PROCODIGO INTEGER)"),
                             QStringLiteral("INSERT INTO PRO VALUES (1, 1)"), QStringLiteral("INSERT INTO PROALQ VALUES (1, 1, 1)"),
                             QStringLiteral("INSERT INTO PROALQ VALUES (2, 1, 99)")});
    try {
        Obj().VERIFICA_CHAVES_ESTRANGEIRAS();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: "))) << e.Message().toStdString();
    }
    // The failing statement is recorded too, and nothing follows it: the step stops at the first
    // error. WNOMETABELA still holds the table it was working on.
    EXPECT_EQ(FBanco->Comandos.last(), ErpChaves().front().Comando());
    EXPECT_EQ(FArq->WNOMETABELA, QStringLiteral("PROALQ"));
    EXPECT_TRUE(Restricoes(TBanco::Principal, QStringLiteral("PROALQ")).isEmpty());
}

TEST_P(ObjetosPassoTest, TecTablesAreTrimmedCheckedAndQuoted) {
    // The TEC rows test the clean-up of names. '  MVS ' and 'cr' must find MVS and CR, and the
    // repeated 'MVS' must not add the key twice. 'NAOEXISTE' and 'MVS ADD X INTEGER' match no
    // table.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE TEC (EMPCODIGO INTEGER, TABELA VARCHAR(20))"),
                             QStringLiteral("CREATE TABLE TECREG (CONTROLE INTEGER NOT NULL, EMPCODIGO INTEGER NOT NULL, PRIMARY KEY (CONTROLE, EMPCODIGO))"),
                             QStringLiteral("CREATE TABLE MVS (CONTROLE INTEGER, EMPCODIGO INTEGER)"),
                             QStringLiteral("CREATE TABLE CR (CONTROLE INTEGER, EMPCODIGO INTEGER, TECREGCONTROLE INTEGER)"),
                             QStringLiteral("INSERT INTO TEC VALUES (1, '  MVS ')"),
                             QStringLiteral("INSERT INTO TEC VALUES (1, 'cr')"),
                             QStringLiteral("INSERT INTO TEC VALUES (1, 'MVS')"),
                             QStringLiteral("INSERT INTO TEC VALUES (1, 'NAOEXISTE')"),
                             QStringLiteral("INSERT INTO TEC VALUES (1, 'MVS ADD X INTEGER')"),
                             QStringLiteral("INSERT INTO TEC VALUES (2, 'OUTRA')"),
                             QStringLiteral("INSERT INTO TEC VALUES (1, '')")});
    auto &o = Obj();
    EXPECT_THROW(o.VERIFICA_CHAVES_ESTRANGEIRAS(), Exception);  // the fixed list finds PROALQ missing
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("MVS")), QStringList{"MVSFK_TECREG FOREIGN KEY TECREGCONTROLE,EMPCODIGO"});
    EXPECT_EQ(Restricoes(TBanco::Principal, QStringLiteral("CR")), QStringList{"CRFK_TECREG FOREIGN KEY TECREGCONTROLE,EMPCODIGO"});
    EXPECT_EQ(FBanco->Comandos.filter(QStringLiteral("TECREG")).size(), 3);  // MVS's column and key, CR's key
    // One warning each for the two names that match no table. The row of company 2 and the empty
    // name are passed over without one.
    EXPECT_EQ(o.Avisos().size(), 2);
    EXPECT_TRUE(o.Avisos().join(QLatin1Char('\n')).contains(QStringLiteral("NAOEXISTE")));
    // The text 'MVS ADD X INTEGER' has to be treated as one table name. Pasted unquoted into an
    // ALTER TABLE it would have added a column X.
    EXPECT_FALSE(Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'MVS'"))
                     .count(QStringLiteral("X")));
}

TEST_F(ObjetosTest, TheCascadingKeyDeletesAndUpdatesItsRows) {
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE PROPFE (ID INTEGER NOT NULL, EMPCODIGO INTEGER NOT NULL, PRIMARY KEY (ID, EMPCODIGO))"),
                             QStringLiteral("CREATE TABLE PFEPROMARKUP (ID INTEGER, EMPCODIGO INTEGER, PROPFEID INTEGER)"),
                             QStringLiteral("INSERT INTO PROPFE VALUES (1, 1)"), QStringLiteral("INSERT INTO PROPFE VALUES (2, 1)"),
                             QStringLiteral("INSERT INTO PFEPROMARKUP VALUES (1, 1, 1)"), QStringLiteral("INSERT INTO PFEPROMARKUP VALUES (2, 1, 2)")});
    const auto &c = *std::find_if(ErpChaves().begin(), ErpChaves().end(), [](const auto &k) { return k.Nome() == QLatin1String("PFEPROMARKUPFK01"); });
    // Called only for its effect: it provides the FArq and FBanco used next.
    Obj();
    FArq->LimpaComandoSQL();
    // Sends this one key directly, so two tables are enough instead of those of the whole list.
    // The entries of Acoes are joined to the command because the cascade rules belong to the same
    // statement.
    FBanco->Executa(FBancos.Principal, c.Executor, (QStringList{c.Comando()} + c.Acoes).join(QStringLiteral("\r\n")));
    Exec(TBanco::Principal, {QStringLiteral("DELETE FROM PROPFE WHERE ID = 1"), QStringLiteral("UPDATE PROPFE SET ID = 5 WHERE ID = 2")});
    // Deleting parent 1 removes its child row, and renumbering parent 2 to 5 carries over to the
    // other child, leaving a single row with 5.
    EXPECT_EQ(Col(TBanco::Principal, QStringLiteral("SELECT PROPFEID FROM PFEPROMARKUP")), std::vector<QString>{"5"});
}

// ---- indexes

TEST_P(ObjetosPassoTest, DuplicatesUnderAUniqueIndexStopTheStepAfterTheEarlierIndexes) {
    // The second index of the list, on USR, meets 'ANA' twice and fails. CAD comes later, so its
    // blanks must still be untouched at that point; no UPDATE appears among the recorded commands.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE CAD (NOMERAZAO VARCHAR(60), CNPJ VARCHAR(18), CPF VARCHAR(14), IE VARCHAR(20), "
                                            "IDENTIFICADORPFE VARCHAR(20), CIDCODIGO INTEGER, ULTCOMPRADATA DATE, CENTRALCONTATOID INTEGER)"),
                             QStringLiteral("INSERT INTO CAD (CNPJ, CPF) VALUES ('  ', '1')"),
                             QStringLiteral("INSERT INTO CAD (CNPJ, CPF) VALUES ('2', '')"),
                             QStringLiteral("CREATE TABLE USR (NOME VARCHAR(30))"), QStringLiteral("INSERT INTO USR VALUES ('ANA')"),
                             QStringLiteral("INSERT INTO USR VALUES ('ANA')"),
                             QStringLiteral("CREATE TABLE PROAPL (EMPCODIGO INTEGER, PROCODIGO INTEGER, MODELOID INTEGER)")});
    try {
        Obj().VERIFICA_INDICES();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: "))) << e.Message().toStdString();
    }
    EXPECT_EQ(FBanco->Comandos, (QStringList{"CREATE UNIQUE INDEX PROAPLI01 ON PROAPL (EMPCODIGO,PROCODIGO,MODELOID)",
                                             "CREATE UNIQUE INDEX USRI01 ON USR (NOME)"}));
    Exec(TBanco::Principal, {QStringLiteral("DELETE FROM USR")});
    EXPECT_THROW(Obj().VERIFICA_INDICES(), Exception);  // ANOMOD, the next table, is missing
    // PROAPLI01 isn't sent again, so the index made before the failure survived it. A rerun
    // continues where the data was put right.
    EXPECT_FALSE(FBanco->Comandos.contains(QStringLiteral("CREATE UNIQUE INDEX PROAPLI01 ON PROAPL (EMPCODIGO,PROCODIGO,MODELOID)")));

}

TEST_P(ObjetosPassoTest, CadBlanksBecomeNullOnlyWhileItsUniqueIndexIsMissing) {
    // The step throws at the first missing table, so a full pass needs the complete set, which
    // VERIFICA_TABELAS1 creates.
    Modelo(QStringLiteral("tabelas"), [this] { Novo().VERIFICA_TABELAS1(); });
    Exec(TBanco::Principal, {QStringLiteral("INSERT INTO CAD (CODIGO, EMPCODIGO, CNPJ, CPF, STATUS, IDFJ, IDCLIENTE, IDFORNECEDOR) VALUES (1, 1, '  ', '1', 'ATIVO', 'J', 'SIM', 'NAO')"),
                             QStringLiteral("INSERT INTO CAD (CODIGO, EMPCODIGO, CNPJ, CPF, STATUS, IDFJ, IDCLIENTE, IDFORNECEDOR) VALUES (2, 1, '2', '', 'ATIVO', 'F', 'SIM', 'NAO')")});
    Obj().VERIFICA_INDICES();
    const QStringList c = FBanco->Comandos;
    const int i = c.indexOf(QStringLiteral("CREATE UNIQUE INDEX CADI07 ON CAD (CNPJ,CPF,IE,IDENTIFICADORPFE)"));
    // Besides proving that the index was sent, this keeps i - 2 and i - 1 within the list. The two
    // updates must stand directly before it, so that the index is built over NULLs and not over
    // blanks.
    ASSERT_GE(i, 2);
    EXPECT_EQ(c[i - 2], QStringLiteral("UPDATE CAD SET CPF = NULL WHERE TRIM(CPF) = ''"));
    EXPECT_EQ(c[i - 1], QStringLiteral("UPDATE CAD SET CNPJ = NULL WHERE TRIM(CNPJ) = ''"));
    EXPECT_EQ(FBanco->Executores[i - 1], QStringLiteral("T:CAD"));
    // One statement for each of the 269 indexes plus the two updates on CAD, 271 in all.
    EXPECT_EQ(c.size(), 269 + 2);
    EXPECT_EQ(Col(TBanco::Principal, QStringLiteral("SELECT COALESCE(CNPJ, 'null') || '/' || COALESCE(CPF, 'null') FROM CAD ORDER BY CODIGO")),
              (std::vector<QString>{"null/1", "2/null"}));
    // One call serves three databases: LOGI01 and CORREIOI06 belong to the log, IMGI03 to the
    // images and the rest checked here to the main one.
    for (const auto &x : {"LOGI01", "CORREIOI06"})
        EXPECT_EQ(Um(TBanco::Log, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'").arg(QLatin1String(x))), QStringLiteral("1"));
    EXPECT_EQ(Um(TBanco::Imagens, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IMGI03'")), QStringLiteral("1"));
    // In the Firebird catalogue, an index type of 1 means descending.
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT RDB$INDEX_TYPE FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'PDCII01'")), QStringLiteral("1"));

    // Now that CADI07 exists, a blank entered later stays a blank: the clean-up is tied to
    // building the index and is not a general repair.
    Exec(TBanco::Principal, {QStringLiteral("UPDATE CAD SET CPF = '' WHERE CODIGO = 2")});
    Obj().VERIFICA_INDICES();
    EXPECT_TRUE(FBanco->Comandos.isEmpty());
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT CPF FROM CAD WHERE CODIGO = 2")), QStringLiteral(""));
}

// ---- exceptions and procedures

TEST_F(ObjetosTest, ExceptionsAreWrittenAnewOnEveryRun) {
    Obj().VERIFICA_EXCECOES();
    // One statement for each entry of ErpExcecoes(), sent without first asking whether the
    // exception exists.
    EXPECT_EQ(FBanco->Comandos.size(), 9);
    EXPECT_EQ(FBanco->Comandos[0], QStringLiteral("CREATE OR ALTER EXCEPTION ERRO_QTDEGARANTIA_PROE\r\n'Garantia de produtos com valor negativo na tabela PROE.'"));
    EXPECT_EQ(FBanco->Executores[0], QStringLiteral("T:TMP"));
    Exec(TBanco::Principal, {QStringLiteral("ALTER EXCEPTION ERRO_MSG_ENCERRAMENTO 'outra'")});
    Obj().VERIFICA_EXCECOES();
    // The changed text is overwritten by the second run. The accented letters also show that the
    // text reaches the database in the right character set.
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'ERRO_MSG_ENCERRAMENTO'")),
              QStringLiteral("Registro com encerramento contábil. Alterações não permitidas."));
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'ERRO_QTDETRANSITO_PROECLI'")),
              QStringLiteral("Trânsito de produtos com valor negativo na tabela PROECLI."));
}

// Adds the tables that ANALISEPDC reads. Firebird checks them when the procedure is created, so
// without them that procedure can't be made.
class ProceduresTest : public ObjetosTest {
protected:
    void CriaTabelas() {
        Exec(TBanco::Principal,
             {QStringLiteral("CREATE TABLE OPE (CODIGO INTEGER, EMPCODIGO INTEGER, IDESTATISTICA VARCHAR(3))"),
              QStringLiteral("CREATE TABLE MVS (CONTROLE INTEGER, EMPCODIGO INTEGER, OPECODIGO INTEGER, EFETIVADATA DATE)"),
              QStringLiteral("CREATE TABLE MVSI (CONTROLE INTEGER, EMPCODIGO INTEGER, MVSCONTROLE INTEGER, PROCODIGO INTEGER, QTDE NUMERIC(15,3))"),
              QStringLiteral("CREATE TABLE VDP (CONTROLE INTEGER, EMPCODIGO INTEGER, PROCODIGO INTEGER, DATA DATE, QTDEPERDIDA NUMERIC(15,3))"),
              QStringLiteral("CREATE TABLE CSG (CONTROLE INTEGER, EMPCODIGO INTEGER, PROCODIGO INTEGER, QTDE NUMERIC(15,3), FABENVDATA DATE, FABRECDATA DATE)")});
    }
};

TEST_F(ProceduresTest, AnalisePdcCountsBackMonthByMonthPastAYear) {
    CriaTabelas();
    Obj().VERIFICA_PROCEDURES();
    // A procedure that can't be made only leaves a message, so this is where it shows, before the
    // queries below fail for a less obvious reason.
    ASSERT_TRUE(FMensagens.isEmpty()) << FMensagens.join(QLatin1Char('\n')).toStdString();
    // Sales 13 months back (company 1 and 2), a loss 14 months back, a warranty still open.
    Exec(TBanco::Principal,
         {QStringLiteral("INSERT INTO OPE VALUES (1, 1, 'SIM')"), QStringLiteral("INSERT INTO OPE VALUES (1, 2, 'SIM')"),
          QStringLiteral("INSERT INTO OPE VALUES (2, 1, 'NAO')"),
          QStringLiteral("INSERT INTO MVS VALUES (1, 1, 1, DATEADD(MONTH, -13, CURRENT_DATE))"),
          QStringLiteral("INSERT INTO MVS VALUES (1, 2, 1, DATEADD(MONTH, -13, CURRENT_DATE))"),
          QStringLiteral("INSERT INTO MVS VALUES (2, 1, 2, DATEADD(MONTH, -13, CURRENT_DATE))"),
          QStringLiteral("INSERT INTO MVSI VALUES (1, 1, 1, 7, 2)"), QStringLiteral("INSERT INTO MVSI VALUES (2, 2, 1, 7, 3)"),
          QStringLiteral("INSERT INTO MVSI VALUES (3, 1, 2, 7, 50)"), QStringLiteral("INSERT INTO MVSI VALUES (4, 1, 1, 8, 70)"),
          QStringLiteral("INSERT INTO VDP VALUES (1, 1, 7, DATEADD(MONTH, -14, CURRENT_DATE), 4)"),
          QStringLiteral("INSERT INTO CSG VALUES (1, 1, 7, 1, DATEADD(MONTH, -1, CURRENT_DATE), NULL)"),
          QStringLiteral("INSERT INTO CSG VALUES (2, 1, 7, 6, CURRENT_DATE, CURRENT_DATE)")});
    // Asking for 25 months gives 26 rows, since the current month is row 0. The second argument is
    // therefore how far to go back, not the number of rows; with 0 a single row remains.
    const auto r = AbreConexao(FBancos.Principal, FBancos.Senha)->OpenQuery(QStringLiteral("SELECT * FROM ANALISEPDC(7, 25)"));
    ASSERT_EQ(r.Rows.size(), 26u);  // past two years, whatever the current month
    const QDate hoje = QDate::currentDate();
    for (int i = 0; i < 26; ++i) {
        // Counts from today each time instead of from the previous row. addMonths() moves to the
        // last day of a shorter month, so 31 March less one month is still in February, and steps
        // taken one after another would not add up to the same dates.
        const QDate d = hoje.addMonths(-i);
        const auto &row = r.Rows[size_t(i)];
        EXPECT_EQ(row[0].AsString(), QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'))) << i;
        EXPECT_EQ(row[1].AsString(), QString::number(d.year())) << i;
        EXPECT_EQ(row[2].AsString(), row[0].AsString() + QLatin1Char('/') + row[1].AsString()) << i;
        // Goes through a double to drop trailing zeros, so "5.000" compares as "5". NULL keeps a
        // text of its own because a month without movement must be NULL, not 0.
        auto val = [&](int c) { return row[size_t(c)].IsNull() ? QStringLiteral("null") : QString::number(row[size_t(c)].AsString().toDouble()); };
        // Sales of product 7 add up over both companies: 2 and 3 make 5. The 50 is left out
        // because its operation has 'NAO' in IDESTATISTICA, and the 70 belongs to product 8.
        EXPECT_EQ(val(3), i == 13 ? QStringLiteral("5") : QStringLiteral("null")) << i;
        EXPECT_EQ(val(4), i == 14 ? QStringLiteral("4") : QStringLiteral("null")) << i;
        // Warranties count in the month they were sent, 6 this month and 1 the month before.
        // Column 6 is the quantity not yet returned, the 1 with no FABRECDATA, and it repeats on
        // each row.
        EXPECT_EQ(val(5), i == 0 ? QStringLiteral("6") : i == 1 ? QStringLiteral("1") : QStringLiteral("null")) << i;
        EXPECT_EQ(val(6), QStringLiteral("1")) << i;
        EXPECT_EQ(row[7].AsInt64(), 7) << i;
    }
    EXPECT_EQ(Col(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM ANALISEPDC(7, 0)")), std::vector<QString>{"1"});
}

TEST_F(ProceduresTest, ApenasNumerosAndTheContextProcedures) {
    CriaTabelas();
    Obj().VERIFICA_PROCEDURES();
    // The inputs carry their own SQL quotes so that NULL can be passed without them. Digits stay
    // in order as text, so "09" keeps its zero, and input without a digit gives NULL instead of an
    // empty string.
    for (const auto &[entrada, saida] : std::vector<std::pair<QString, QString>>{
             {"'1-2.3'", "123"}, {"'abc'", "<null>"}, {"''", "<null>"}, {"NULL", "<null>"}, {"' 0a9 '", "09"}})
        EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT RETORNO FROM APENAS_NUMEROS(%1)").arg(entrada)), saida) << entrada.toStdString();

    // One connection is kept for the whole check, because Firebird ties USER_SESSION values to the
    // connection and a new one would not see them.
    auto c = AbreConexao(FBancos.Principal, FBancos.Senha);
    c->ExecSQL(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO_USER('LIBERAENCERRAMENTO', 'SIM')"));
    // The explicit transaction keeps the next call and the reading in ctx together; a
    // USER_TRANSACTION value ends with its transaction, as the check after Commit() shows.
    c->StartTransaction();
    c->ExecSQL(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO_TRANSACTION('X', 'Y')"));
    auto ctx = [&](const char *ns, const char *v) {
        const auto r = c->OpenQuery(QStringLiteral("SELECT RDB$GET_CONTEXT('%1', '%2') FROM RDB$DATABASE").arg(QLatin1String(ns), QLatin1String(v)));
        return r.Rows[0][0].IsNull() ? QStringLiteral("<null>") : r.Rows[0][0].AsString();
    };
    EXPECT_EQ(ctx("USER_TRANSACTION", "X"), QStringLiteral("Y"));
    c->Commit();
    EXPECT_EQ(ctx("USER_TRANSACTION", "X"), QStringLiteral("<null>"));
    EXPECT_EQ(ctx("USER_SESSION", "LIBERAENCERRAMENTO"), QStringLiteral("SIM"));
}

TEST_F(ProceduresTest, AProcedureThatCannotBeMadeIsAMessageAndAnExistingOneStays) {
    // A procedure of the same name but with other parameters is already there. Getting 5 back from
    // it later proves that it was neither replaced nor altered.
    Exec(TBanco::Principal, {QStringLiteral("CREATE PROCEDURE APENAS_NUMEROS (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END")});
    EXPECT_NO_THROW(Obj().VERIFICA_PROCEDURES());  // no tables for ANALISEPDC
    ASSERT_EQ(FMensagens.size(), 1);
    EXPECT_TRUE(FMensagens[0].startsWith(QStringLiteral("Aviso do sistema: Não foi possível criar a STORED PROCEDURE ANALISEPDC\rMotivo: ")))
        << FMensagens[0].toStdString();
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT Y FROM APENAS_NUMEROS(5)")), QStringLiteral("5"));
    // Both context procedures exist although ANALISEPDC failed, so one failure doesn't end the
    // step.
    EXPECT_EQ(Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES")),
              (std::set<QString>{"APENAS_NUMEROS", "SET_CONTEXTO_USER", "SET_CONTEXTO_TRANSACTION"}));
    // The failed procedure is tried again on the next run, and Obj() has emptied the list, so the
    // one message counted here is new.
    Obj().VERIFICA_PROCEDURES();
    EXPECT_EQ(FMensagens.size(), 1);  // one message per failing procedure and run
}
