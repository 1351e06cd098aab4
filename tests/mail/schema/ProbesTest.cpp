/*
 * Checks the probes that ask a Firebird catalogue whether an object exists or a column has a given
 * size, and then the executor and the SQL log beneath them. A test lays down objects with Exec,
 * which writes straight to a database, and takes an updater from Novo(). The probes' answers are
 * then compared along with their side effects: status lines gathered in FStatus, the statement
 * left in MemoCOMANDO() and the wording of exceptions. FStatus is emptied by Novo(), so the
 * expected lines start with the first probe after it. The later tests go to FReal or FBanco
 * directly, to see what the layers do with a statement.
 */
#include "SchemaFixture.h"
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ErpSchema;

class ProbesTest : public SchemaTest {};

TEST_F(ProbesTest, AnswerFromTheCatalogueAndWriteTheirStatus) {
    // One object of each probed kind is made here, plus the table OUTRA, which owns neither the
    // index nor the trigger and so gives the negative cases for probes that take a table name.
    Exec(TBanco::Principal, {
        QStringLiteral("CREATE TABLE CLI (CODIGO INTEGER NOT NULL, NOME VARCHAR(60), VALOR NUMERIC(13,2))"),
        QStringLiteral("CREATE VIEW VCLI AS SELECT CODIGO, NOME FROM CLI"),
        QStringLiteral("CREATE INDEX CLII01 ON CLI (NOME)"),
        QStringLiteral("ALTER TABLE CLI ADD CONSTRAINT PK_CLI PRIMARY KEY (CODIGO)"),
        QStringLiteral("CREATE SEQUENCE SEQ_CLICODIGO"),
        QStringLiteral("CREATE TABLE OUTRA (A INTEGER)"),
        QStringLiteral("CREATE TRIGGER CLI_BI FOR CLI ACTIVE BEFORE INSERT POSITION 0 AS BEGIN END"),
        QStringLiteral("CREATE PROCEDURE SP_SALDO RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END"),
    });
    auto &a = Novo();
    EXPECT_TRUE(a.EXISTETABELA(QStringLiteral("CLI"), QString()));
    EXPECT_TRUE(a.EXISTETABELA(QStringLiteral("VCLI"), QStringLiteral(" ")));  // a view counts
    EXPECT_FALSE(a.EXISTETABELA(QStringLiteral("cli"), QString()));           // names as stored
    EXPECT_FALSE(a.EXISTETABELA(QStringLiteral("NADA"), QString()));
    // Unlike table names, column names match whatever their case: the column is stored as NOME and
    // asked for as nome.
    EXPECT_TRUE(a.EXISTECAMPO(QStringLiteral("nome"), QStringLiteral("CLI"), QString()));
    EXPECT_FALSE(a.EXISTECAMPO(QStringLiteral("FONE"), QStringLiteral("CLI"), QString()));
    // The size, the decimals and the type letter must all agree. NOME is VARCHAR(60), so 60 with C
    // passes and 40 fails; VALOR is NUMERIC(13,2), so 13 and 2 pass with N.
    EXPECT_TRUE(a.TAMANHOCAMPO(QStringLiteral("NOME"), QStringLiteral("CLI"), 60, 0, QStringLiteral("C"), QString()));
    EXPECT_FALSE(a.TAMANHOCAMPO(QStringLiteral("NOME"), QStringLiteral("CLI"), 40, 0, QStringLiteral("C"), QString()));
    EXPECT_TRUE(a.TAMANHOCAMPO(QStringLiteral("VALOR"), QStringLiteral("CLI"), 13, 2, QStringLiteral("N"), QString()));
    // A type letter the probe doesn't accept gives false even though 13 and 2 are the column's
    // real size.
    EXPECT_FALSE(a.TAMANHOCAMPO(QStringLiteral("VALOR"), QStringLiteral("CLI"), 13, 2, QStringLiteral("X"), QString()));
    EXPECT_FALSE(a.TAMANHOCAMPO(QStringLiteral("FONE"), QStringLiteral("CLI"), 10, 0, QStringLiteral("C"), QString()));
    // A missing column is measured as size 0 with 0 decimals instead of raising an error. FONE
    // therefore fails against 10 but matches 0, so a true answer here doesn't prove that the
    // column exists.
    EXPECT_TRUE(a.TAMANHOCAMPO(QStringLiteral("FONE"), QStringLiteral("CLI"), 0, 0, QStringLiteral("C"), QString()));
    EXPECT_TRUE(a.EXISTEINDICE(QStringLiteral("CLI"), QStringLiteral("CLII01"), QString()));
    // The index exists but belongs to CLI, so asking for it under OUTRA must fail.
    EXPECT_FALSE(a.EXISTEINDICE(QStringLiteral("OUTRA"), QStringLiteral("CLII01"), QString()));
    EXPECT_TRUE(a.EXISTECHAVE(QStringLiteral("PK_CLI"), QString()));
    EXPECT_FALSE(a.EXISTECHAVE(QStringLiteral("PK_OUTRA"), QString()));
    // The table argument doesn't narrow the search: QUALQUER is no table here and the sequence is
    // still found. Its own name must match in case, as the next check shows.
    EXPECT_TRUE(a.EXISTESEQUENCIA(QStringLiteral("SEQ_CLICODIGO"), QStringLiteral("QUALQUER"), QString()));
    EXPECT_FALSE(a.EXISTESEQUENCIA(QStringLiteral("seq_clicodigo"), QStringLiteral("CLI"), QString()));
    EXPECT_TRUE(a.EXISTETRIGGER(QStringLiteral("CLI_BI"), QStringLiteral("CLI"), QString()));
    EXPECT_FALSE(a.EXISTETRIGGER(QStringLiteral("CLI_BI"), QStringLiteral("OUTRA"), QString()));
    // Procedure and view names match without regard to case, unlike tables and sequences.
    EXPECT_TRUE(a.EXISTEPROCEDURE(QStringLiteral("sp_saldo"), QString()));
    EXPECT_FALSE(a.EXISTEPROCEDURE(QStringLiteral("SP_SAL"), QString()));  // whole name, not a prefix
    // The statement this leaves behind selects the view names with no filter, so the name is
    // compared after the rows arrive and not in the SQL.
    EXPECT_TRUE(a.EXISTEVIEW(QStringLiteral("vcli"), QString()));
    EXPECT_FALSE(a.EXISTEVIEW(QStringLiteral("CLI"), QString()));

    // every probe but the view probe writes its status, in order
    const QStringList esperado{
        QStringLiteral("Verificando tabela CLI..."), QStringLiteral("Verificando tabela VCLI..."),
        QStringLiteral("Verificando tabela cli..."), QStringLiteral("Verificando tabela NADA..."),
        QStringLiteral("Verificando existência do campo nome na tabela CLI..."),
        QStringLiteral("Verificando existência do campo FONE na tabela CLI..."),
        QStringLiteral("Verificando tamanho do campo NOME da tabela CLI..."),
        QStringLiteral("Verificando tamanho do campo NOME da tabela CLI..."),
        QStringLiteral("Verificando tamanho do campo VALOR da tabela CLI..."),
        QStringLiteral("Verificando tamanho do campo VALOR da tabela CLI..."),
        QStringLiteral("Verificando tamanho do campo FONE da tabela CLI..."),
        QStringLiteral("Verificando tamanho do campo FONE da tabela CLI..."),
        QStringLiteral("Verificando índice CLII01 da tabela CLI..."),
        QStringLiteral("Verificando índice CLII01 da tabela OUTRA..."),
        QStringLiteral("Verificando chave primária/estrangeira PK_CLI..."),
        QStringLiteral("Verificando chave primária/estrangeira PK_OUTRA..."),
        QStringLiteral("Verificando sequencia SEQ_CLICODIGO..."), QStringLiteral("Verificando sequencia seq_clicodigo..."),
        QStringLiteral("Verificando gatilhos CLI_BI..."), QStringLiteral("Verificando gatilhos CLI_BI..."),
        QStringLiteral("Verificando procedimentos armazenados sp_saldo..."),
        QStringLiteral("Verificando procedimentos armazenados SP_SAL..."),
    };
    // The 24 probes above leave 22 lines, because the two EXISTEVIEW calls add none. A probe added
    // or moved above needs the same change in this list.
    EXPECT_EQ(FStatus, esperado);
    // the last probe's statement stays in the shared text
    EXPECT_EQ(a.MemoCOMANDO(), QStringList{QStringLiteral("SELECT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS")});
}

TEST_F(ProbesTest, QuotesInNamesStayInsideTheLiteral) {
    auto &a = Novo();
    // The name holds four quotes and each must be doubled, giving eight between the literal's own
    // two. Without the doubling, the text after X would be read as a condition of the WHERE
    // clause.
    EXPECT_FALSE(a.EXISTETABELA(QStringLiteral("X' OR ''='"), QString()));
    EXPECT_EQ(a.MemoCOMANDO().join(QString()),
              QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME = 'X'' OR ''''='''"));
}

TEST_F(ProbesTest, FailuresCarryTheExecutorsWording) {
    auto &a = Novo();
    try {
        // A missing table is an error for this probe, not a false answer. Its statement asks for
        // no rows, so it is run for the column description that comes with the result.
        a.EXISTECAMPO(QStringLiteral("A"), QStringLiteral("NAOEXISTE"), QString());
        // FAIL() returns from the test at once, so a call that doesn't throw cannot slip past the
        // message checks.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao pesquisar no banco de dados: \r\nExcessão: "))) << e.what();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nSQL: SELECT FIRST 0 * FROM NAOEXISTE"))) << e.what();
    }
    try {
        // AbreQuery words its failure differently from the search used by EXISTECAMPO, and it
        // names the query, TMP, in the text.
        FBanco->AbreQuery(QString(), QStringLiteral("SELECT X FROM NAOEXISTE"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao abrir Query: TMP\r\nExcessão: "))) << e.what();
    }
}

TEST_F(ProbesTest, EachDatabaseNameAsksItsOwnDatabase) {
    Exec(TBanco::Log, {QStringLiteral("CREATE TABLE LOG (A INTEGER)")});
    auto &a = Novo();
    // LOG was created in one database of the three, so the same name must be found there and
    // missed in the other two.
    EXPECT_TRUE(a.EXISTETABELA(QStringLiteral("LOG"), FBancos.Log));
    EXPECT_FALSE(a.EXISTETABELA(QStringLiteral("LOG"), FBancos.Principal));
    EXPECT_FALSE(a.EXISTETABELA(QStringLiteral("LOG"), FBancos.Imagens));
}

// The table executor runs any table's statement: a key it was not told about is no reason to
// skip the statement and report success.
TEST_F(ProbesTest, TableExecutorRunsEveryKey) {
    // Called for its effect on the fixture: it sets FReal and FArq, which are used directly below.
    Novo();
    TExecutor e;
    e.Tabela = true;
    e.Nome = QStringLiteral("NAOCATALOGADA");
    FReal->Executa(QString(), e, QStringLiteral("CREATE TABLE NAOCATALOGADA (A INTEGER)"));
    EXPECT_TRUE(FArq->EXISTETABELA(QStringLiteral("NAOCATALOGADA"), QString()));
    e.Nome.clear();
    // Tabela is still true here, so an empty key must throw. The probe that follows confirms that
    // the statement was not run before the refusal.
    EXPECT_THROW(FReal->Executa(QString(), e, QStringLiteral("CREATE TABLE SEMCHAVE (A INTEGER)")), Exception);
    EXPECT_FALSE(FArq->EXISTETABELA(QStringLiteral("SEMCHAVE"), QString()));
    // every visit of the schema names a key or a query
    for (const auto &t : ErpTabelas()) {
        EXPECT_FALSE(t.Criacao.Nome.isEmpty()) << t.Nome.toStdString();
        EXPECT_FALSE(t.Alteracao.Nome.isEmpty()) << t.Nome.toStdString();
    }
}

// With logging on, the SQL log gets each probe's and each statement's text.
TEST_F(ProbesTest, TheSqlLogGetsProbesAndStatements) {
    auto &a = Novo();
    QStringList log;
    FReal->DefineLogSQL([&log](const QString &s) { log.append(s); });
    EXPECT_FALSE(a.EXISTETABELA(QStringLiteral("GRU"), QString()));
    // The table is picked by its position in ErpTabelas(), so a table inserted before GRU would
    // make this line visit another one.
    a.VerificaTabela(ErpTabelas().at(4));  // GRU, missing: created
    // Only statements passed to Executa are counted here, so the probes leave Comandos alone and
    // the CREATE is its single entry. Stopping on a wrong size also keeps first() below from being
    // called on an empty list.
    ASSERT_EQ(FBanco->Comandos.size(), 1);
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.first(), QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME = 'GRU'"));
    EXPECT_TRUE(log.contains(FBanco->Comandos.first()));
}
