/*
 * Checks that probes answered from a catalogue read once per step agree with probes that query
 * Firebird each time, and counts queries to show that the reads are really saved. The fixture
 * builds a small schema; the first test puts a table of questions to both modes, the second
 * compares a catalogue updater with a directly asking one while statements change the schema, and
 * the third follows when the catalogue is given up and read again. Novo starts each run, because
 * the expected query counts begin at zero there.
 */
#include "SchemaFixture.h"
#include "U_ARQUIVOS.Objetos.h"
#include <gtest/gtest.h>

using namespace ErpSchema;

namespace {

// The probes as a chain run asks them (the catalogue read once per step) beside the probes that
// ask the database one object at a time.
class CatalogoSondagensTest : public SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // Order matters: the view, index and foreign key need CLI, and the foreign key also needs
        // its primary key. The objects cover edge cases: a check constraint without an index,
        // quoted names that keep their lower-case letters, and a trigger that belongs to the
        // database instead of a table.
        Exec(TBanco::Principal, {
            QStringLiteral("CREATE TABLE CLI (CODIGO INTEGER NOT NULL, NOME VARCHAR(60), \"Minha\" INTEGER)"),
            QStringLiteral("CREATE VIEW VCLI AS SELECT CODIGO, NOME FROM CLI"),
            QStringLiteral("CREATE INDEX CLII01 ON CLI (NOME)"),
            QStringLiteral("ALTER TABLE CLI ADD CONSTRAINT PK_CLI PRIMARY KEY (CODIGO)"),
            QStringLiteral("ALTER TABLE CLI ADD CONSTRAINT CLI_CK CHECK (CODIGO > 0)"),
            QStringLiteral("CREATE TABLE \"minúscula\" (ID INTEGER, CLICODIGO INTEGER)"),
            QStringLiteral("ALTER TABLE \"minúscula\" ADD CONSTRAINT MINFK01 FOREIGN KEY (CLICODIGO) REFERENCES CLI (CODIGO)"),
            QStringLiteral("CREATE SEQUENCE SEQ_CLICODIGO"),
            QStringLiteral("CREATE TABLE OUTRA (A INTEGER)"),
            QStringLiteral("CREATE TRIGGER CLI_BI FOR CLI ACTIVE BEFORE INSERT POSITION 0 AS BEGIN END"),
            QStringLiteral("CREATE TRIGGER AO_CONECTAR ACTIVE ON CONNECT AS BEGIN END"),
            QStringLiteral("CREATE PROCEDURE SP_SALDO RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END"),
        });
    }
    // The mode is set on the fresh updater before the probe object is built over it. FObj owns the
    // result, so a second call destroys the object an earlier reference points to; collect one
    // mode's answers before asking for the other.
    TVerificaObjetos &Obj(bool catalogo) {
        Novo().DefineCatalogoPorPasso(catalogo);
        FObj = std::make_unique<TVerificaObjetos>(*FArq, *FBanco);
        return *FObj;
    }
    std::unique_ptr<TVerificaObjetos> FObj;
};

// Turns a raised Exception into an answer, so a failing probe can be compared like the others,
// message included. Other exception types escape and fail the test.
QString Resposta(const std::function<bool()> &pergunta) {
    try {
        return pergunta() ? QStringLiteral("sim") : QStringLiteral("não");
    } catch (const Exception &e) {
        return QStringLiteral("erro: ") + e.Message();
    }
}

// Esperado is matched as a prefix, so "erro" accepts any error message. Faz takes both objects
// because the not-null probe belongs to TVerificaObjetos and the others to TF_ARQUIVOS.
struct TCaso {
    const char *Pergunta;
    std::function<bool(TF_ARQUIVOS &, TVerificaObjetos &)> Faz;
    const char *Esperado;
};

const QString N;  // the main database

TEST_F(CatalogoSondagensTest, AnswersStatusAndSharedTextAreThoseOfTheProbesThatAsk) {
    using A = TF_ARQUIVOS;
    using O = TVerificaObjetos;
    // The expected answers pin down different matching rules. Column probes ignore case in
    // unquoted names, but a quoted table must match exactly, and an unknown table is an error
    // instead of "não". Index, key, sequence and not-null probes are case-sensitive, though index
    // and not-null ones accept trailing blanks. The sequence probe finds SEQ_CLICODIGO whatever
    // table it is given. A missing column and a nullable one both give "não" from the not-null
    // probe.
    const std::vector<TCaso> casos{
        {"column", [](A &a, O &) { return a.EXISTECAMPO("nome", "CLI", N); }, "sim"},
        {"column missing", [](A &a, O &) { return a.EXISTECAMPO("FONE", "CLI", N); }, "não"},
        {"column, table in lower case", [](A &a, O &) { return a.EXISTECAMPO("NOME", "cli", N); }, "sim"},
        {"quoted column", [](A &a, O &) { return a.EXISTECAMPO("MINHA", "CLI", N); }, "sim"},
        {"quoted table", [](A &a, O &) { return a.EXISTECAMPO("clicodigo", "\"minúscula\"", N); }, "sim"},
        {"quoted table, other case", [](A &a, O &) { return a.EXISTECAMPO("ID", "\"MINÚSCULA\"", N); }, "erro"},
        {"view column", [](A &a, O &) { return a.EXISTECAMPO("CODIGO", "VCLI", N); }, "sim"},
        {"system table column", [](A &a, O &) { return a.EXISTECAMPO("RDB$RELATION_NAME", "RDB$RELATIONS", N); }, "sim"},
        {"no such table", [](A &a, O &) { return a.EXISTECAMPO("A", "NAOEXISTE", N); }, "erro"},
        {"index", [](A &a, O &) { return a.EXISTEINDICE("CLI", "CLII01", N); }, "sim"},
        {"index of another table", [](A &a, O &) { return a.EXISTEINDICE("OUTRA", "CLII01", N); }, "não"},
        {"index, trailing blanks", [](A &a, O &) { return a.EXISTEINDICE("CLI ", "CLII01  ", N); }, "sim"},
        {"index, lower case", [](A &a, O &) { return a.EXISTEINDICE("cli", "CLII01", N); }, "não"},
        {"primary key", [](A &a, O &) { return a.EXISTECHAVE("PK_CLI", N); }, "sim"},
        {"foreign key", [](A &a, O &) { return a.EXISTECHAVE("MINFK01", N); }, "sim"},
        {"check (no index)", [](A &a, O &) { return a.EXISTECHAVE("CLI_CK", N); }, "não"},
        {"key, lower case", [](A &a, O &) { return a.EXISTECHAVE("pk_cli", N); }, "não"},
        {"key missing", [](A &a, O &) { return a.EXISTECHAVE("PK_OUTRA", N); }, "não"},
        {"sequence", [](A &a, O &) { return a.EXISTESEQUENCIA("SEQ_CLICODIGO", "QUALQUER", N); }, "sim"},
        {"sequence, lower case", [](A &a, O &) { return a.EXISTESEQUENCIA("seq_clicodigo", "CLI", N); }, "não"},
        {"system sequence", [](A &a, O &) { return a.EXISTESEQUENCIA("RDB$SECURITY_CLASS", "", N); }, "não"},
        {"trigger", [](A &a, O &) { return a.EXISTETRIGGER("CLI_BI", "CLI", N); }, "sim"},
        {"trigger of another table", [](A &a, O &) { return a.EXISTETRIGGER("CLI_BI", "OUTRA", N); }, "não"},
        {"database trigger", [](A &a, O &) { return a.EXISTETRIGGER("AO_CONECTAR", "", N); }, "não"},
        {"procedure", [](A &a, O &) { return a.EXISTEPROCEDURE(" sp_saldo ", N); }, "sim"},
        {"procedure prefix", [](A &a, O &) { return a.EXISTEPROCEDURE("SP_SAL", N); }, "não"},
        {"view", [](A &a, O &) { return a.EXISTEVIEW("vcli", N); }, "sim"},
        {"table is no view", [](A &a, O &) { return a.EXISTEVIEW("CLI", N); }, "não"},
        {"not null", [](A &, O &o) { return o.TestaCampoNulo("CODIGO", "CLI", N); }, "sim"},
        {"not null, trailing blank", [](A &, O &o) { return o.TestaCampoNulo("CODIGO ", "CLI", N); }, "sim"},
        {"nullable", [](A &, O &o) { return o.TestaCampoNulo("NOME", "CLI", N); }, "não"},
        {"not null, lower case", [](A &, O &o) { return o.TestaCampoNulo("codigo", "CLI", N); }, "não"},
        {"not null, no column", [](A &, O &o) { return o.TestaCampoNulo("NADA", "CLI", N); }, "não"},
    };
    // Respostas and Textos hold one entry per case in the order of casos, so the same index means
    // the same case in both runs.
    struct TVista {
        QStringList Respostas, Textos;
        QStringList Status;
        int Consultas = 0;
    };
    auto pergunta = [&](bool catalogo) {
        TVista v;
        auto &o = Obj(catalogo);
        for (const auto &c : casos) {
            v.Respostas << Resposta([&] { return c.Faz(*FArq, o); });
            v.Textos << FArq->MemoCOMANDO().join(QStringLiteral("\r\n"));
        }
        v.Status = FStatus;
        v.Consultas = FBanco->Consultas;
        return v;
    };
    const TVista porObjeto = pergunta(false), porPasso = pergunta(true);
    for (size_t i = 0; i < casos.size(); ++i) {
        const QString esperado = QString::fromUtf8(casos[i].Esperado);
        // Only the asking run is held against the fixed expectation. The catalogue run must then
        // equal it in full, so even the error text after "erro: " may not differ.
        EXPECT_TRUE(porObjeto.Respostas[int(i)].startsWith(esperado)) << casos[i].Pergunta << ": " << porObjeto.Respostas[int(i)].toStdString();
        EXPECT_EQ(porPasso.Respostas[int(i)], porObjeto.Respostas[int(i)]) << casos[i].Pergunta;
        EXPECT_EQ(porPasso.Textos[int(i)], porObjeto.Textos[int(i)]) << casos[i].Pergunta;
    }
    EXPECT_EQ(porPasso.Status, porObjeto.Status);
    // one question per probe, against one per kind of object (the two failing probes still ask)
    EXPECT_EQ(porObjeto.Consultas, int(casos.size()));
    // Of the 33 cases, 31 are answered from seven reads and the two on unknown tables ask for
    // themselves, giving 9 queries instead of 33. The cases call eight probe methods, so two of
    // them share a read.
    EXPECT_EQ(porPasso.Consultas, 7 + 2);
}

// Statements of the forms the updater runs keep the answers those of the database without asking
// it again: after each, every probe answers as the probe that asks.
TEST_F(CatalogoSondagensTest, KnownStatementsKeepTheAnswersThoseOfTheDatabase) {
    using A = TF_ARQUIVOS;
    using O = TVerificaObjetos;
    // No expected values are listed, because the directly asking updater supplies them after each
    // statement. PK_CLI belongs to a table whose keys no statement touches, so it shows that
    // unrelated entries survive the updates.
    const std::vector<std::pair<const char *, std::function<bool(A &, O &)>>> perguntas{
        {"sequence", [](A &a, O &) { return a.EXISTESEQUENCIA("SEQ_NOVA", "", N); }},
        {"quoted sequence", [](A &a, O &) { return a.EXISTESEQUENCIA("Seq Minha", "", N); }},
        {"trigger", [](A &a, O &) { return a.EXISTETRIGGER("OUTRA_BI", "OUTRA", N); }},
        {"index", [](A &a, O &) { return a.EXISTEINDICE("OUTRA", "OUTRAI01", N); }},
        {"index of the key", [](A &a, O &) { return a.EXISTEINDICE("OUTRA", "PK_OUTRA", N); }},
        {"index of the foreign key", [](A &a, O &) { return a.EXISTEINDICE("OUTRA", "OUTRAFK01", N); }},
        {"primary key", [](A &a, O &) { return a.EXISTECHAVE("PK_OUTRA", N); }},
        {"foreign key", [](A &a, O &) { return a.EXISTECHAVE("OUTRAFK01", N); }},
        {"key of another table", [](A &a, O &) { return a.EXISTECHAVE("PK_CLI", N); }},
        {"new column", [](A &a, O &) { return a.EXISTECAMPO("ID", "OUTRA", N); }},
        {"new column, quoted table", [](A &a, O &) { return a.EXISTECAMPO("NOVA", "\"minúscula\"", N); }},
        {"new column, quoted", [](A &a, O &) { return a.EXISTECAMPO("Nova", "OUTRA", N); }},
        {"not null, new column", [](A &, O &o) { return o.TestaCampoNulo("ID", "OUTRA", N); }},
        {"not null, old column", [](A &, O &o) { return o.TestaCampoNulo("A", "OUTRA", N); }},
    };
    // The statements build on one another, so their order counts. UPDATE gives the inserted row an
    // ID (11, as the sequence was set to 10), without which SET NOT NULL would meet a null, and
    // the primary key needs that column not null. DELETE empties OUTRA before the foreign key is
    // added, since A = 1 has no match in the empty CLI. Unquoted seq_nova is stored as SEQ_NOVA,
    // while "Seq Minha" keeps its case.
    const char *const comandos[] = {
        "CREATE SEQUENCE seq_nova",
        "CREATE SEQUENCE \"Seq Minha\"",
        "SET GENERATOR SEQ_NOVA TO 10",
        "ALTER TABLE OUTRA\r\nADD ID INTEGER",
        "ALTER TABLE outra ADD \"Nova\" SMALLINT",
        "INSERT INTO OUTRA (A) VALUES (1)",
        "UPDATE OUTRA\r\nSET ID = GEN_ID(SEQ_NOVA, 1)",
        "ALTER TABLE OUTRA\r\nALTER ID SET NOT NULL",
        "ALTER TABLE OUTRA ALTER A SET NOT NULL",
        "ALTER TABLE OUTRA ALTER A DROP NOT NULL",
        "DELETE FROM OUTRA",
        "CREATE TRIGGER outra_bi FOR OUTRA\r\nACTIVE BEFORE INSERT POSITION 0\r\nAS\r\nBEGIN\r\nEND",
        "ALTER TRIGGER \"OUTRA_BI\" INACTIVE",
        "ALTER TABLE OUTRA\r\nADD CONSTRAINT PK_OUTRA PRIMARY KEY(ID)",
        "ALTER TABLE \"minúscula\"\r\nADD NOVA INTEGER",
        "ALTER TABLE OUTRA ADD CONSTRAINT OUTRAFK01 FOREIGN KEY(A)  REFERENCES CLI(CODIGO)\r\nON UPDATE CASCADE",
        "CREATE UNIQUE INDEX OUTRAI01 ON OUTRA (A)",
        "ALTER TABLE OUTRA\r\nDROP CONSTRAINT OUTRAFK01",
        "ALTER TABLE OUTRA\r\nDROP CONSTRAINT PK_OUTRA",
        "CREATE OR ALTER EXCEPTION E_NOVA 'nova'",
    };
    auto &a = Novo();
    a.DefineCatalogoPorPasso(true);
    O o(a, *FBanco);
    // A separate counter over the same real database: both sides see the same schema, but the
    // direct queries stay out of FBanco->Consultas, which is checked at the end.
    TBancoContado direto(*FReal);  // asks the database every time
    A ad(direto);
    O od(ad, direto);
    auto respostas = [&](A &arq, O &obj) {
        QStringList r;
        for (const auto &[nome, p] : perguntas) r << QString::fromUtf8(nome) + QStringLiteral(": ") + Resposta([&] { return p(arq, obj); });
        return r;
    };
    // Asking before the first statement fills the catalogue, so the loop tests how answers already
    // read are kept up to date, not a first read made after the change.
    EXPECT_EQ(respostas(a, o), respostas(ad, od));
    for (const char *c : comandos) {
        a.Executa(N, TExecutor::Parse(QStringLiteral("Q:F_DM.TMP")), QString::fromUtf8(c));
        EXPECT_EQ(respostas(a, o), respostas(ad, od)) << c;
    }
    // each kind read once; the indexes again after each key statement
    EXPECT_EQ(FBanco->Consultas, 5 + 4);
    EXPECT_EQ(FBanco->Comandos.size(), std::size(comandos));
}

// Once any other statement ran, or one failed, no answer comes from the catalogue read before it,
// until the next step.
TEST_F(CatalogoSondagensTest, AnyOtherStatementSendsTheProbesToTheDatabaseUntilTheNextStep) {
    struct TCaso {
        const char *Comando;
        bool Falha;
    };
    // The last statement fails because SetUp already created SEQ_CLICODIGO. Only the first one
    // creates SEQ_NOVA, so only there does the answer turn true.
    for (const auto &[comando, falha] : {TCaso{"CREATE GENERATOR SEQ_NOVA", false}, TCaso{"CREATE TABLE NOVA (X INTEGER)", false},
                                         TCaso{"ALTER TABLE OUTRA ADD B VARCHAR(10)", false},
                                         TCaso{"CREATE SEQUENCE SEQ_CLICODIGO", true}}) {
        SCOPED_TRACE(comando);
        auto &a = Novo();
        a.DefineCatalogoPorPasso(true);
        auto existe = [&a] { return a.EXISTESEQUENCIA(QStringLiteral("SEQ_NOVA"), QString(), QString()); };
        EXPECT_FALSE(existe());
        EXPECT_FALSE(existe());
        EXPECT_EQ(FBanco->Consultas, 1);
        const auto executa = [&] { a.Executa(QString(), TExecutor::Parse(QStringLiteral("Q:F_DM.TMP")), QString::fromUtf8(comando)); };
        if (falha) EXPECT_THROW(executa(), Exception);
        else executa();
        const bool nova = QString::fromUtf8(comando).contains(QStringLiteral("SEQ_NOVA"));
        EXPECT_EQ(existe(), nova);
        EXPECT_EQ(existe(), nova);
        // The first two calls cost one query together. After the statement each call asks for
        // itself, 1 + 2 = 3; NovoPasso then allows one new read that serves both following calls,
        // making 4.
        EXPECT_EQ(FBanco->Consultas, 3);
        a.NovoPasso();
        EXPECT_EQ(existe(), nova);
        EXPECT_EQ(existe(), nova);
        EXPECT_EQ(FBanco->Consultas, 4);
        // and a probe alone asks every time
        a.DefineCatalogoPorPasso(false);
        EXPECT_EQ(existe(), nova);
        EXPECT_EQ(FBanco->Consultas, 5);
        // All passes share one database, and each begins by expecting SEQ_NOVA to be absent.
        if (nova) Exec(TBanco::Principal, {QStringLiteral("DROP SEQUENCE SEQ_NOVA")});
    }
}

}  // namespace
