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
    TVerificaObjetos &Obj(bool catalogo) {
        Novo().DefineCatalogoPorPasso(catalogo);
        FObj = std::make_unique<TVerificaObjetos>(*FArq, *FBanco);
        return *FObj;
    }
    std::unique_ptr<TVerificaObjetos> FObj;
};

QString Resposta(const std::function<bool()> &pergunta) {
    try {
        return pergunta() ? QStringLiteral("sim") : QStringLiteral("não");
    } catch (const Exception &e) {
        return QStringLiteral("erro: ") + e.Message();
    }
}

struct TCaso {
    const char *Pergunta;
    std::function<bool(TF_ARQUIVOS &, TVerificaObjetos &)> Faz;
    const char *Esperado;
};

const QString N;  // the main database

TEST_F(CatalogoSondagensTest, AnswersStatusAndSharedTextAreThoseOfTheProbesThatAsk) {
    using A = TF_ARQUIVOS;
    using O = TVerificaObjetos;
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
        EXPECT_TRUE(porObjeto.Respostas[int(i)].startsWith(esperado)) << casos[i].Pergunta << ": " << porObjeto.Respostas[int(i)].toStdString();
        EXPECT_EQ(porPasso.Respostas[int(i)], porObjeto.Respostas[int(i)]) << casos[i].Pergunta;
        EXPECT_EQ(porPasso.Textos[int(i)], porObjeto.Textos[int(i)]) << casos[i].Pergunta;
    }
    EXPECT_EQ(porPasso.Status, porObjeto.Status);
    // one question per probe, against one per kind of object (the two failing probes still ask)
    EXPECT_EQ(porObjeto.Consultas, int(casos.size()));
    EXPECT_EQ(porPasso.Consultas, 7 + 2);
}

// Once a statement ran, no answer comes from the catalogue read before it, until the next step.
TEST_F(CatalogoSondagensTest, AStatementSendsTheProbesToTheDatabaseUntilTheNextStep) {
    auto &a = Novo();
    a.DefineCatalogoPorPasso(true);
    auto existe = [&a] { return a.EXISTESEQUENCIA(QStringLiteral("SEQ_NOVA"), QString(), QString()); };
    EXPECT_FALSE(existe());
    EXPECT_FALSE(existe());
    EXPECT_EQ(FBanco->Consultas, 1);
    a.Executa(QString(), TExecutor::Parse(QStringLiteral("Q:F_DM.TMP")), QStringLiteral("CREATE SEQUENCE SEQ_NOVA"));
    EXPECT_TRUE(existe());
    EXPECT_TRUE(existe());
    EXPECT_EQ(FBanco->Consultas, 3);
    a.NovoPasso();
    EXPECT_TRUE(existe());
    EXPECT_TRUE(existe());
    EXPECT_EQ(FBanco->Consultas, 4);
    // and a probe alone asks every time
    a.DefineCatalogoPorPasso(false);
    EXPECT_TRUE(existe());
    EXPECT_EQ(FBanco->Consultas, 5);
    EXPECT_EQ(FBanco->Comandos, QStringList{QStringLiteral("CREATE SEQUENCE SEQ_NOVA")});
}

}  // namespace
