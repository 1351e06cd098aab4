/*
 * Runs the updater's table steps over empty, older and broken databases and checks both the
 * statements sent and the catalogue that results. A test prepares tables with Exec or CriaAntiga,
 * neither of which is counted, then calls VerificaTabela for one table or VERIFICA_TABELAS1 for
 * the whole sequence. FBanco holds the statements with their executor keys, Avisos() holds the
 * notices about what could not be changed, and Diferencas compares the outcome with the schema
 * data. Novo() stands for a new program start and begins with empty records, so runs are repeated
 * until one sends nothing. That last empty run is how the tests show that the steps converge.
 */
#include "SchemaFixture.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ErpSchema;

namespace {

// The loop doesn't stop at the first match, because a table can be visited more than once, as OLF
// is, and the last entry is the one wanted. An unknown name throws, so a misspelt table can't be
// taken for one that needs no work.
const TTabela &Ultima(const QString &nome) {
    const TTabela *r = nullptr;
    for (const auto &t : ErpTabelas())
        if (t.Nome == nome) r = &t;
    if (!r) throw Exception(QStringLiteral("sem tabela ") + nome);
    return *r;
}

// Gives an SQL literal for row i that suits the column's type, chosen by Firebird's field type
// code. The date and time patterns have room for a single digit, so i has to stay between 1 and 9.
QString Valor(const TTipoCatalogo &t, int i) {
    switch (t.FieldType) {
    // The text is cut to the column's length: row 2 gives 'X2' in a VARCHAR(20) but 'X' in a
    // column of one character, where the rows then share a value.
    case 37: case 14: return QStringLiteral("'%1'").arg(QStringLiteral("X%1").arg(i).left(std::max(1, t.Length)));
    case 12: return QStringLiteral("'2020-01-0%1'").arg(i);
    case 13: return QStringLiteral("'10:00:0%1'").arg(i);
    case 35: return QStringLiteral("'2020-01-01 10:00:0%1'").arg(i);
    case 261: return QStringLiteral("'texto'");
    default: return QString::number(i);
    }
}

}  // namespace

class TableStepsTest : public SchemaTest {
protected:
    // A table as an older program left it: the schema's columns with some left out (empty type)
    // or of another type, and rows in it.
    void CriaAntiga(const QString &nome, const std::map<QString, QString> &muda, int linhas) {
        const TTabela &t = Ultima(nome);
        QStringList cols, ins;
        std::vector<TTipoCatalogo> tipos;
        for (const auto &c : t.Colunas) {
            // The keys of muda are names as the catalogue stores them, while the SQL below uses
            // c.Nome, which may carry quotes.
            const QString n = NomeCatalogo(c.Nome);
            QString tipo = c.Tipo;
            const auto it = muda.find(n);
            if (it != muda.end()) {
                // An empty type leaves the column out of the table; any other text takes the place
                // of the schema's type.
                if (it->second.isEmpty()) continue;
                tipo = it->second;
            }
            cols.append(c.Nome + QLatin1Char(' ') + tipo);
            const auto tc = TipoDoTexto(tipo);
            // Values are written only for columns that demand one or whose type was changed, the
            // latter so that a conversion has data to work on. The first column kept is included
            // too, so the INSERT never has an empty column list. The remaining columns stay NULL.
            if (tc.NotNull || it != muda.end() || ins.isEmpty()) {
                ins.append(c.Nome);
                tipos.push_back(tc);
            }
        }
        std::vector<QString> sql{QStringLiteral("CREATE TABLE ") + nome + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')')};
        for (int i = 1; i <= linhas; ++i) {
            QStringList vals;
            for (const auto &tc : tipos) vals.append(Valor(tc, i));
            sql.push_back(QStringLiteral("INSERT INTO ") + nome + QStringLiteral(" (") + ins.join(QStringLiteral(", "))
                          + QStringLiteral(") VALUES (") + vals.join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
        Exec(t.Banco, sql);
    }
    std::vector<QString> Coluna(TBanco b, const QString &sql) { return TestFb::QueryColumn(Conn(b), sql, FBancos.Senha); }
};

TEST_F(TableStepsTest, FreshDatabasesGetEveryTableAndColumnThenNoStatementAtAll) {
    // Covers three starts on the same databases: the first creates the tables, the second adds the
    // columns that are listed only as additions, and the third finds nothing to change.
    auto &a = Novo();
    a.VERIFICA_TABELAS1();
    // one CREATE per table (OLF's second visit finds it) and the first row of EMPSPED
    EXPECT_EQ(FBanco->Comandos.filter(QRegularExpression(QStringLiteral("^CREATE TABLE "))).size(), 305);
    // The count is the 305 CREATE TABLE statements plus the INSERT into EMPSPED. Probes don't
    // enter Comandos.
    EXPECT_EQ(FBanco->Comandos.size(), 306);
    EXPECT_EQ(FBanco->Executores.count(QStringLiteral("T:TR")), 1);  // TRV is created under the key TR
    EXPECT_TRUE(a.Avisos().isEmpty());
    EXPECT_EQ(a.WNOMETABELA, QStringLiteral("PARF100"));
    EXPECT_EQ(FStatus.last(), QStringLiteral("Verificando tabela PARF100..."));
    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log})
        EXPECT_EQ(Diferencas(CatalogoEsperado(b, false), LeCatalogoTeste(Conn(b), FBancos.Senha)), QStringList());
    // The INSERT was sent but wrote no row, because it selects from EMP and that table has just
    // been created empty.
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM EMPSPED")), std::vector<QString>{QStringLiteral("0")});

    // The columns only listed to be added come with the next run, and then nothing is left to do.
    Novo().VERIFICA_TABELAS1();
    const QStringList adicoes{
        QStringLiteral("ALTER TABLE PAR\r\nADD TEXTO2VIABOLETO BLOB SUB_TYPE 1"),
        QStringLiteral("ALTER TABLE PAR\r\nADD DESATIVABONIFICACAO VARCHAR(03)"),
        QStringLiteral("ALTER TABLE GRC\r\nADD APLICADOR VARCHAR(03)"),
        QStringLiteral("ALTER TABLE ANOMOD\r\nADD USRNOME VARCHAR(20)"),
        QStringLiteral("ALTER TABLE PROAPL\r\nADD USRNOME VARCHAR(20)"),
        QStringLiteral("ALTER TABLE PROAPLANOMOD\r\nADD USRNOME VARCHAR(20)"),
        QStringLiteral("ALTER TABLE DENFI\r\nADD CONCREDVAREJO VARCHAR(03)"),
    };
    // The whole list is compared, so both the order of the additions and the absence of any other
    // statement are checked.
    EXPECT_EQ(FBanco->Comandos, adicoes);
    EXPECT_EQ(FBanco->Executores.at(0), QStringLiteral("T:PAR"));
    EXPECT_EQ(FBanco->Executores.at(2), QStringLiteral("T:GRC"));
    // The additions are now expected in the catalogue too, hence true where the comparison after
    // the first run had false.
    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log})
        EXPECT_EQ(Diferencas(CatalogoEsperado(b, true), LeCatalogoTeste(Conn(b), FBancos.Senha)), QStringList());

    Novo().VERIFICA_TABELAS1();
    EXPECT_EQ(FBanco->Comandos, QStringList());
    // every table is still probed
    EXPECT_EQ(FStatus.count(QStringLiteral("Verificando tabela PAR...")), 1);
    // OLF is listed twice and is probed on both visits, even when nothing has to be done.
    EXPECT_EQ(FStatus.count(QStringLiteral("Verificando tabela OLF...")), 2);
}

TEST_F(TableStepsTest, TheCreateStatementHasOneLinePerColumn) {
    auto &a = Novo();
    a.VerificaTabela(Ultima(QStringLiteral("GRU")));
    ASSERT_EQ(FBanco->Comandos.size(), 1);
    EXPECT_EQ(FBanco->Comandos[0], QStringLiteral("CREATE TABLE GRU\r\n(\r\nTR  VARCHAR(45),\r\nID  INTEGER NOT NULL,\r\n"
                                                  "EMPCODIGO  INTEGER,\r\nNOME  VARCHAR(20) NOT NULL\r\n);"));
    EXPECT_EQ(FBanco->Executores[0], QStringLiteral("T:GRU"));
    // Clearing the record makes the MENU statement the first entry, so index 0 below refers to it.
    FBanco->Zera();
    a.VerificaTabela(Ultima(QStringLiteral("MENU")));  // a delimited column name keeps its quotes
    EXPECT_TRUE(FBanco->Comandos[0].contains(QStringLiteral("\"ACTION\"")));
    // The quotes belong to the SQL only; the catalogue key has the bare name.
    EXPECT_EQ(LeCatalogoTeste(FBancos.Principal).count(QStringLiteral("MENU.ACTION")), 1u);
}

// An older database: tables that lack columns, with narrower or other types, and rows in them.
TEST_F(TableStepsTest, AnOlderDatabaseConvergesToTheSameCatalogue) {
    const QString v = QString();
    // The first of several older shapes. PROCC lacks its key column and has CODIGOCOMPRA at 20
    // characters instead of 60; the three rows are there to be numbered and to keep their text
    // through the widening.
    CriaAntiga(QStringLiteral("PROCC"), {{QStringLiteral("CONTROLE"), v}, {QStringLiteral("USRNOME"), v},
                                         {QStringLiteral("CODIGOCOMPRA"), QStringLiteral("VARCHAR(20) NOT NULL")}}, 3);
    // PROAPL and CONPER lack the company code, which can be filled for existing rows from the code
    // that Novo() sets, 1.
    CriaAntiga(QStringLiteral("PROAPL"), {{QStringLiteral("EMPCODIGO"), v}}, 2);
    CriaAntiga(QStringLiteral("CONPER"), {{QStringLiteral("EMPCODIGO"), v}}, 2);
    // CRTCODIGO has no value that could be filled in for the two existing rows, so the column
    // arrives but can't become NOT NULL.
    CriaAntiga(QStringLiteral("CFOP"), {{QStringLiteral("CRTCODIGO"), v}}, 2);
    // Here the type itself changes: the INTEGER values 1 and 2 have to come out as text.
    CriaAntiga(QStringLiteral("MVS"), {{QStringLiteral("TPPOPCCAPELIDO"), QStringLiteral("INTEGER")},
                                       {QStringLiteral("LIBERACONFERE"), QStringLiteral("VARCHAR(8)")}}, 2);
    // NFEI joins two cases: a missing key that must be numbered and a column whose old type can't
    // be converted without loss.
    CriaAntiga(QStringLiteral("NFEI"), {{QStringLiteral("ID"), v}, {QStringLiteral("PFCPST"), QStringLiteral("NUMERIC(13,2)")}}, 3);
    CriaAntiga(QStringLiteral("PWP"), {{QStringLiteral("CHAVEPED"), v}, {QStringLiteral("PROCODIGO"), v}}, 1);
    CriaAntiga(QStringLiteral("PFENOTIF"), {{QStringLiteral("RESOURCEHASH"), QStringLiteral("VARCHAR(80)")}}, 1);
    CriaAntiga(QStringLiteral("IMG"), {{QStringLiteral("ID"), v}}, 2);
    CriaAntiga(QStringLiteral("CORREIO"), {{QStringLiteral("PRIORIDADE"), v}, {QStringLiteral("RESOURCEHASH"), v},
                                           {QStringLiteral("EXPIRADO"), v}}, 2);
    // a trigger that refuses updates must not stop the numbering of a new key
    Exec(TBanco::Principal, {QStringLiteral("CREATE EXCEPTION E_FECHADO 'fechado'"),
                             QStringLiteral("CREATE TRIGGER NFEI_FECHADO FOR NFEI ACTIVE BEFORE UPDATE POSITION 5 AS BEGIN EXCEPTION E_FECHADO; END")});

    auto &a = Novo();
    a.VERIFICA_TABELAS1();
    // PROCC: the key comes in nullable, is numbered, then made NOT NULL; the width check sits between
    const QStringList procc = FBanco->Comandos.filter(QRegularExpression(QStringLiteral("PROCC")));
    const QStringList esperado{
        QStringLiteral("ALTER TABLE PROCC\r\nADD CONTROLE INTEGER"),
        QStringLiteral("CREATE SEQUENCE SEQ_PROCCCONTROLE"),
        QStringLiteral("UPDATE PROCC\r\nSET CONTROLE = GEN_ID(SEQ_PROCCCONTROLE, 1)\r\nWHERE CONTROLE IS NULL"),
        QStringLiteral("ALTER TABLE PROCC\r\nALTER CONTROLE SET NOT NULL"),
        QStringLiteral("ALTER TABLE PROCC\r\nALTER CODIGOCOMPRA TYPE VARCHAR(60)"),
        QStringLiteral("ALTER TABLE PROCC\r\nADD USRNOME VARCHAR(20)"),
    };
    EXPECT_EQ(procc, esperado);
    // Comandos and Executores are appended together for each statement, so a position found in one
    // is valid in the other.
    EXPECT_EQ(FBanco->Executores.at(FBanco->Comandos.indexOf(esperado[4])), QStringLiteral("Q:F_DM.PROCC"));
    EXPECT_TRUE(FBanco->Comandos.contains(QStringLiteral("UPDATE PROAPL SET EMPCODIGO = 1")));
    EXPECT_TRUE(FBanco->Comandos.contains(QStringLiteral("ALTER TABLE MVS\r\nALTER TPPOPCCAPELIDO TYPE VARCHAR(25)")));
    // the width checks: a missing column is added, a wider one is left alone
    EXPECT_TRUE(FBanco->Comandos.contains(QStringLiteral("ALTER TABLE PWP\r\nADD CHAVEPED VARCHAR(40)")));
    // the mail polls filter on EXPIRADO: an older CORREIO gets it
    EXPECT_TRUE(FBanco->Comandos.contains(QStringLiteral("ALTER TABLE CORREIO\r\nADD EXPIRADO VARCHAR(03)")));

    // PFCPST shows why a conversion is refused: NUMERIC(13,2) allows eleven digits before the
    // point and NUMERIC(6,4) only two, so existing values might not fit.
    const QStringList avisos{
        QStringLiteral("Campo CRTCODIGO da tabela CFOP ficou sem NOT NULL: há registros sem valor para ele."),
        QStringLiteral("Campo PFCPST da tabela NFEI mantido como NUMERIC(13,2) (esperado NUMERIC(6,4)): a conversão perderia dados."),
        QStringLiteral("Campo RESOURCEHASH da tabela PFENOTIF mantido como VARCHAR(80) (esperado VARCHAR(50)): não se reduz sem perder dados."),
    };
    EXPECT_EQ(a.Avisos(), avisos);
    // A notice has to reach three places: the updater's own list, the status line and the SQL log.
    for (const auto &m : avisos) {
        EXPECT_TRUE(FStatus.contains(m));
        EXPECT_TRUE(FBanco->Log.contains(m));
    }

    Novo().VERIFICA_TABELAS1();  // the columns that only come to tables that exist
    Novo().VERIFICA_TABELAS1();
    // FBanco belongs to the last Novo(), so this looks at the third run alone. The columns left
    // with a notice must not lead to a new attempt on each start.
    EXPECT_EQ(FBanco->Comandos, QStringList());  // nothing left, though the notices stand
    EXPECT_EQ(FArq->Avisos(), avisos);

    // Same catalogue as fresh databases, but for what the notices name.
    auto esperadoPrincipal = CatalogoEsperado(TBanco::Principal, true);
    // The column was added but stayed nullable, so the expected text loses its NOT NULL.
    esperadoPrincipal[QStringLiteral("CFOP.CRTCODIGO")] = QStringLiteral("INTEGER");
    esperadoPrincipal[QStringLiteral("NFEI.PFCPST")] = QStringLiteral("NUMERIC(13,2)");
    esperadoPrincipal[QStringLiteral("PFENOTIF.RESOURCEHASH")] = QStringLiteral("VARCHAR(80)");
    EXPECT_EQ(Diferencas(esperadoPrincipal, LeCatalogoTeste(FBancos.Principal)), QStringList());
    EXPECT_EQ(Diferencas(CatalogoEsperado(TBanco::Imagens, true), LeCatalogoTeste(FBancos.Imagens)), QStringList());
    EXPECT_EQ(Diferencas(CatalogoEsperado(TBanco::Log, true), LeCatalogoTeste(FBancos.Log)), QStringList());

    // the rows kept their data and got their values
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT CONTROLE FROM PROCC ORDER BY 1")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT ID FROM NFEI ORDER BY 1")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT DISTINCT EMPCODIGO FROM PROAPL")), std::vector<QString>{QStringLiteral("1")});
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT DISTINCT EMPCODIGO FROM CONPER")), std::vector<QString>{QStringLiteral("1")});
    // The numbers written while the column was INTEGER are still there, now as text.
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT TPPOPCCAPELIDO FROM MVS ORDER BY 1")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Coluna(TBanco::Imagens, QStringLiteral("SELECT ID FROM IMG ORDER BY 1")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2")}));
    // An RDB$TRIGGER_INACTIVE of 0 means active. The rows were numbered although this trigger
    // refuses updates, and it must be in force again afterwards.
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'NFEI_FECHADO'")),
              std::vector<QString>{QStringLiteral("0")});
}

TEST_F(TableStepsTest, AFailureStopsTheRunAndTheNextRunGoesOn) {
    // A view in the place of a table: the server refuses the column the step adds to it.
    Exec(TBanco::Principal, {QStringLiteral("CREATE VIEW SEQ AS SELECT 1 AS A FROM RDB$DATABASE")});
    auto &a = Novo();
    try {
        a.VERIFICA_TABELAS1();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: "))) << e.what();
    }
    // TBancoContado records a statement before passing it on, so one that the server refuses is
    // still the last entry.
    EXPECT_EQ(FBanco->Comandos.last(), QStringLiteral("ALTER TABLE SEQ\r\nADD SEQUENCIALBIG BIGINT"));
    EXPECT_EQ(a.WNOMETABELA, QStringLiteral("SEQ"));
    // The catalogue is read through a separate connection, which sees only what was committed.
    auto cat = LeCatalogoTeste(FBancos.Principal);
    EXPECT_EQ(cat.count(QStringLiteral("PAR.TR")), 1u);     // done before the failure, committed
    EXPECT_EQ(cat.count(QStringLiteral("CFGREL.TR")), 0u);  // after it: not reached

    // The query executor names its query.
    Exec(TBanco::Principal, {QStringLiteral("DROP VIEW SEQ"),
                             QStringLiteral("CREATE VIEW MDECTE AS SELECT 1 AS A FROM RDB$DATABASE")});
    try {
        Novo().VERIFICA_TABELAS1();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: "))) << e.what();
    }
    // This run starts over from the first table. PAR was created by the failed run, so its turn
    // now brings the column that is added only to a table that already exists.
    EXPECT_EQ(FBanco->Comandos.first(), QStringLiteral("ALTER TABLE PAR\r\nADD TEXTO2VIABOLETO BLOB SUB_TYPE 1"));

    // A failure in a later step: the steps before it are done, those after it are not.
    Exec(TBanco::Principal, {QStringLiteral("DROP VIEW MDECTE")});
    Novo();
    // The line break after NFE is part of the match, so tables whose names merely begin with NFE,
    // such as NFEI, are not stopped. The simulated failure is thrown before the statement is
    // recorded or sent.
    FBanco->Falha = [](const QString &sql) { return sql.startsWith(QStringLiteral("CREATE TABLE NFE\r\n")); };
    EXPECT_THROW(FArq->VERIFICA_TABELAS1(), Exception);
    cat = LeCatalogoTeste(FBancos.Principal);
    EXPECT_EQ(cat.count(QStringLiteral("MVSTOTVENDA.TR")), 1u);  // last table of step 3
    EXPECT_EQ(cat.count(QStringLiteral("NFE.TR")), 0u);
    EXPECT_EQ(cat.count(QStringLiteral("MVEI.TR")), 0u);        // step 5

    // Two runs are needed: the first creates the tables that are still missing, and the second
    // adds the columns that new tables don't get at creation.
    for (int i = 0; i < 2; ++i) Novo().VERIFICA_TABELAS1();
    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log})
        EXPECT_EQ(Diferencas(CatalogoEsperado(b, true), LeCatalogoTeste(Conn(b), FBancos.Senha)), QStringList());
    Novo().VERIFICA_TABELAS1();
    EXPECT_EQ(FBanco->Comandos, QStringList());
}

TEST_F(TableStepsTest, EmpspedTakesTheCompanysSettingsOnlyWhenCreated) {
    auto &a = Novo();
    a.VerificaTabela(Ultima(QStringLiteral("EMP")));
    // Exec bypasses FBanco, so this INSERT isn't among the statements counted below.
    Exec(TBanco::Principal, {QStringLiteral("INSERT INTO EMP (CODIGO, CRT, DTCRC) VALUES (7, '3', '2015-05-06')")});
    // The code has to be set before EMPSPED is visited, since it goes into the WHERE clause of the
    // statement that fills the new table.
    a.DefineCodigoEmpresa(QStringLiteral("7"));
    a.VerificaTabela(Ultima(QStringLiteral("EMPSPED")));
    // The three are the CREATE for EMP, the CREATE for EMPSPED and the INSERT that fills it.
    ASSERT_EQ(FBanco->Comandos.size(), 3);
    EXPECT_TRUE(FBanco->Comandos[2].startsWith(QStringLiteral("INSERT INTO EMPSPED(\r\nID,\r\nEMPCODIGO,\r\nDATAINICIAL,\r\n")));
    EXPECT_TRUE(FBanco->Comandos[2].endsWith(QStringLiteral("EMP.DTCRC\r\nFROM EMP\r\nWHERE EMP.CODIGO = 7")));
    EXPECT_EQ(FBanco->Executores[2], QStringLiteral("Q:F_DM.TMP"));
    // Code 7, CRT 3 and the date 2015-05-06 come from the EMP row inserted above; the ID and the
    // two period dates were not given there and come from the updater's statement.
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT ID || '/' || EMPCODIGO || '/' || DATAINICIAL || '/' || DATAFINAL || '/' || CRT || '/' || DTCRC FROM EMPSPED")),
              std::vector<QString>{QStringLiteral("1/7/2012-10-01/2019-12-31/3/2015-05-06")});
    a.VerificaTabela(Ultima(QStringLiteral("EMPSPED")));  // exists: never filled again
    EXPECT_EQ(FBanco->Comandos.size(), 3);
}

TEST_F(TableStepsTest, ACompanyCodeThatIsNoNumberWritesNoValue) {
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE EMP (CODIGO INTEGER)")});
    auto &a = Novo();
    CriaAntiga(QStringLiteral("PROAPL"), {{QStringLiteral("EMPCODIGO"), QString()}}, 1);
    // The text starts with a digit but isn't a number as a whole, so the update must write NULL
    // and nothing of the text may reach the SQL. The row is then left without a value, which is
    // why the column can't be made NOT NULL and a notice follows.
    a.DefineCodigoEmpresa(QStringLiteral("1 OR 1=1"));
    a.VerificaTabela(Ultima(QStringLiteral("PROAPL")));
    EXPECT_TRUE(FBanco->Comandos.contains(QStringLiteral("UPDATE PROAPL SET EMPCODIGO = NULL")));
    EXPECT_EQ(a.Avisos(), QStringList{QStringLiteral("Campo EMPCODIGO da tabela PROAPL ficou sem NOT NULL: há registros sem valor para ele.")});
}

TEST(FormataCodigoSQL, NumbersOnly) {
    // Blanks around the number are dropped. In the next case the dot separates thousands and the
    // comma marks the decimals, so 1.234,5 becomes 1234.5. Empty text and text that is no number
    // both give NULL.
    EXPECT_EQ(FormataCodigoSQL(QStringLiteral(" 12 ")), QStringLiteral("12"));
    EXPECT_EQ(FormataCodigoSQL(QStringLiteral("1.234,5")), QStringLiteral("1234.5"));
    EXPECT_EQ(FormataCodigoSQL(QString()), QStringLiteral("NULL"));
    EXPECT_EQ(FormataCodigoSQL(QStringLiteral("1; DELETE FROM EMP")), QStringLiteral("NULL"));
}

// A width check on a column the table lacks adds the column; on a wider column it changes nothing
// and says so; a narrower one is widened and one of the exact width is left alone.
TEST_F(TableStepsTest, WidthChecksAddAMissingColumnAndLeaveAWiderOneAlone) {
    CriaAntiga(QStringLiteral("PWP"), {{QStringLiteral("CHAVEPED"), QString()}}, 1);
    CriaAntiga(QStringLiteral("PFENOTIF"), {{QStringLiteral("RESOURCEHASH"), QStringLiteral("VARCHAR(80)")}}, 1);
    CriaAntiga(QStringLiteral("CORREIO"), {}, 0);
    // PROCC is written by hand with the columns its checks look for, so that the narrow
    // CODIGOCOMPRA is the one thing left to change. MVEI has that column at exactly 60.
    Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE PROCC (CODIGOCOMPRA VARCHAR(20), CONTROLE INTEGER NOT NULL, USRNOME VARCHAR(20), DATAHORA TIMESTAMP)"),
                             QStringLiteral("CREATE TABLE MVEI (CODIGOCOMPRA VARCHAR(60))")});
    auto &a = Novo();
    for (const auto *n : {"PWP", "PFENOTIF", "PROCC"}) EXPECT_NO_THROW(a.VerificaTabela(Ultima(QString::fromLatin1(n)))) << n;
    // PFENOTIF sends nothing between the two, because its column is wider than asked for and gets
    // a notice instead.
    EXPECT_EQ(FBanco->Comandos, (QStringList{QStringLiteral("ALTER TABLE PWP\r\nADD CHAVEPED VARCHAR(40)"),
                                             QStringLiteral("ALTER TABLE PROCC\r\nALTER CODIGOCOMPRA TYPE VARCHAR(60)")}));
    // The key names the query that runs the statement, not the table it changes: the one for PWP
    // also runs under PROCC.
    EXPECT_EQ(FBanco->Executores, (QStringList{QStringLiteral("Q:F_DM.PROCC"), QStringLiteral("Q:F_DM.PROCC")}));
    EXPECT_EQ(a.Avisos(), QStringList{QStringLiteral("Campo RESOURCEHASH da tabela PFENOTIF mantido como VARCHAR(80) (esperado VARCHAR(50)): não se reduz sem perder dados.")});
    const auto cat = LeCatalogoTeste(FBancos.Principal);
    EXPECT_EQ(cat.at(QStringLiteral("PWP.CHAVEPED")), QStringLiteral("VARCHAR(40)"));
    EXPECT_EQ(cat.at(QStringLiteral("PFENOTIF.RESOURCEHASH")), QStringLiteral("VARCHAR(80)"));
    EXPECT_EQ(cat.at(QStringLiteral("PROCC.CODIGOCOMPRA")), QStringLiteral("VARCHAR(60)"));
    // exact width: the MVEI check sends nothing for it (only its missing columns are added)
    FBanco->Zera();
    a.VerificaTabela(Ultima(QStringLiteral("MVEI")));
    EXPECT_TRUE(FBanco->Comandos.filter(QStringLiteral("CODIGOCOMPRA")).isEmpty());
}

// A column the two kinds of older database got with different types: converted in place where
// every value stays as it is, else left with a notice.
TEST_F(TableStepsTest, TypeChecksBringAColumnToItsOneTypeWithoutLoss) {
    // From NUMERIC(5,2) to NUMERIC(13,2) the decimals stay and the digits before the point grow
    // from 3 to 11, so every old value fits and the column is converted.
    CriaAntiga(QStringLiteral("VENMETAPRE"), {{QStringLiteral("PERCCOMISSAOMETAEQUIPE"), QStringLiteral("NUMERIC(5,2)")}}, 1);
    CriaAntiga(QStringLiteral("MVSV"), {{QStringLiteral("TIPOCARTAO"), QStringLiteral("VARCHAR(8)")}}, 1);
    CriaAntiga(QStringLiteral("CDM"), {{QStringLiteral("ALQSTENT"), QStringLiteral("NUMERIC(13,4)")},
                                       {QStringLiteral("VLRUNITENT"), QStringLiteral("NUMERIC(13,3)")}}, 1);
    auto &a = Novo();
    for (const auto *n : {"VENMETAPRE", "MVSV", "CDM"}) a.VerificaTabela(Ultima(QString::fromLatin1(n)));
    EXPECT_EQ(FBanco->Comandos, (QStringList{QStringLiteral("ALTER TABLE VENMETAPRE\r\nALTER PERCCOMISSAOMETAEQUIPE TYPE NUMERIC(13,2)"),
                                             QStringLiteral("ALTER TABLE MVSV\r\nALTER TIPOCARTAO TYPE VARCHAR(9)")}));
    // Both refusals would lose digits. NUMERIC(13,3) to NUMERIC(13,4) goes from ten digits before
    // the point to nine, and NUMERIC(13,4) to NUMERIC(13,2) drops two decimals.
    EXPECT_EQ(a.Avisos(), (QStringList{
        QStringLiteral("Campo VLRUNITENT da tabela CDM mantido como NUMERIC(13,3) (esperado NUMERIC(13,4)): a conversão perderia dados."),
        QStringLiteral("Campo ALQSTENT da tabela CDM mantido como NUMERIC(13,4) (esperado NUMERIC(13,2)): a conversão perderia dados.")}));
    // The four decimals show that the refused column kept its old scale along with its value.
    EXPECT_EQ(Coluna(TBanco::Principal, QStringLiteral("SELECT ALQSTENT FROM CDM")), std::vector<QString>{QStringLiteral("1.0000")});
    FBanco->Zera();
    for (const auto *n : {"VENMETAPRE", "MVSV", "CDM"}) a.VerificaTabela(Ultima(QString::fromLatin1(n)));
    // The converted columns now match, and the refused ones are not tried again.
    EXPECT_EQ(FBanco->Comandos, QStringList());
}

// Columns are found without regard to case, as the column probe finds them.
TEST_F(TableStepsTest, AColumnMadeWithAnotherCaseCountsAsPresent) {
    CriaAntiga(QStringLiteral("CFEI"), {{QStringLiteral("PREDBCEFET"), QString()}}, 1);
    // The quotes make Firebird keep the mixed case, so the stored name differs from PREDBCEFET,
    // the name the schema uses.
    Exec(TBanco::Principal, {QStringLiteral("ALTER TABLE CFEI ADD \"pRedBCEfet\" NUMERIC(6,4)")});
    auto &a = Novo();
    EXPECT_TRUE(a.EXISTECAMPO(QStringLiteral("pRedBCEfet"), QStringLiteral("CFEI"), QString()));
    a.VerificaTabela(Ultima(QStringLiteral("CFEI")));
    // With a comparison that minded case, the column would count as missing and an ALTER TABLE
    // would appear here, leaving the table with two columns for one value.
    EXPECT_EQ(FBanco->Comandos, QStringList());
}
