#include "ChainFixture.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ErpSchema;

namespace {

class DefaultRowsTest : public ChainTest {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (IsSkipped()) return;
        Modelo(QStringLiteral("registros"), [this] {
            CriaTabelas({"PAR", "SEQ", "GRU", "USR"});
            Numera({"GRU", "USR"});
        });
    }
};

TEST_F(DefaultRowsTest, EmptyTablesGetTheirRowsOnceAndTheUsersAPasswordEach) {
    Driver().CRIA_REGISTROS_PADROES();
    EXPECT_EQ(Valor(QStringLiteral("SELECT EMPCODIGO || '/' || PVMARKUPCUSTO FROM PAR")), QStringLiteral("1/1"));
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM SEQ WHERE EMPCODIGO = 1 AND SEQUENCIAL = 0")), 73);
    EXPECT_EQ(Valor(QStringLiteral("SELECT FIRST 1 IDSEQ FROM SEQ ORDER BY IDSEQ")), QStringLiteral("CONTAUT"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT EMPCODIGO || NOME FROM GRU")), QStringLiteral("1SUPERVISAO"));
    const auto usuarios = TestFb::QueryColumn(FBancos.Principal, QStringLiteral("SELECT NOME || ' ' || GRUNOME || ' ' || EMPCODIGO FROM USR ORDER BY ID"), FBancos.Senha);
    EXPECT_EQ(usuarios, (std::vector<QString>{QStringLiteral("SUPERVISOR SUPERVISAO 1"), QStringLiteral("VYRSISTEMAS SUPERVISAO 1")}));

    // Fault: the built-in accounts had no password. Each now has one of its own, told once,
    // stored as the login reads it and written to no log.
    ASSERT_EQ(FAvisos.size(), 1u);
    ASSERT_EQ(FAvisos[0].size(), 2u);
    const QRegularExpression forma(QStringLiteral("^[A-Z0-9]{10}$"));
    for (const auto &s : FAvisos[0]) {
        EXPECT_TRUE(forma.match(s.Senha).hasMatch()) << s.Senha.toStdString();
        EXPECT_EQ(Valor(QStringLiteral("SELECT SENHA FROM USR WHERE NOME = '%1'").arg(s.Usuario)), s.Senha);
        for (const auto &l : FBanco->Log + FBanco->Comandos + FMensagens) EXPECT_FALSE(l.contains(s.Senha));
    }
    EXPECT_NE(FAvisos[0][0].Senha, FAvisos[0][1].Senha);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR WHERE SENHA IS NULL OR SENHA = ''")), 0);

    FBanco->Zera();
    Driver().CRIA_REGISTROS_PADROES();
    EXPECT_EQ(FBanco->Comandos, QStringList());
    EXPECT_EQ(FAvisos.size(), 1u);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM PAR")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM SEQ")), 73);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM GRU")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 2);
}

TEST_F(DefaultRowsTest, RowsOfAnyCompanyOrCaseCountAsPresent) {
    Exec(TBanco::Principal, {QStringLiteral("INSERT INTO PAR (EMPCODIGO) VALUES (3)"),
                             QStringLiteral("INSERT INTO SEQ (IDSEQ, EMPCODIGO, SEQUENCIAL) VALUES ('contcad', 1, 9)"),
                             QStringLiteral("INSERT INTO SEQ (IDSEQ, EMPCODIGO, SEQUENCIAL) VALUES ('CONTPRO', 2, 4)"),
                             QStringLiteral("INSERT INTO GRU (EMPCODIGO, NOME) VALUES (2, 'VENDAS')"),
                             QStringLiteral("INSERT INTO USR (EMPCODIGO, NOME, SENHA) VALUES (2, 'JOANA', 'X')")});
    Driver().CRIA_REGISTROS_PADROES();
    EXPECT_EQ(FBanco->Comandos.size(), 71);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM PAR")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM SEQ WHERE UPPER(IDSEQ) IN ('CONTCAD', 'CONTPRO')")), 2);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM GRU")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 1);
    EXPECT_TRUE(FAvisos.empty());
    EXPECT_EQ(FArq->WNOMETABELA, QStringLiteral("USR"));
}

// The passwords are told before the users are stored: while they are told nothing of USR is
// committed, and a run that ends there (here the telling fails) stores nothing, so that the next
// run tells new ones; stored passwords nobody saw would lock everyone out of both accounts. So too
// when the telling returns with nobody having read them (the program was ended meanwhile).
TEST_F(DefaultRowsTest, ThePasswordsAreToldBeforeTheUsersAreStored) {
    auto &d = Driver();
    QStringList vistos;
    d.DefineAvisoSenhas([&](const std::vector<TSenhaCriada> &) -> bool {
        vistos << Valor(QStringLiteral("SELECT COUNT(*) FROM USR"));
        throw Exception(QStringLiteral("encerrado ao mostrar as senhas"));
    });
    EXPECT_THROW(d.CRIA_REGISTROS_PADROES(), Exception);
    EXPECT_EQ(vistos, QStringList{QStringLiteral("0")});
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 0);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM GRU")), 1);

    d.DefineAvisoSenhas([&](const std::vector<TSenhaCriada> &) {
        vistos << Valor(QStringLiteral("SELECT COUNT(*) FROM USR"));
        return false;
    });
    EXPECT_FALSE(d.CRIA_USUARIOS_PADROES());
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 0);

    d.DefineAvisoSenhas([this](const std::vector<TSenhaCriada> &s) {
        FAvisos.push_back(s);
        return true;
    });
    EXPECT_TRUE(d.CRIA_USUARIOS_PADROES());
    ASSERT_EQ(FAvisos.size(), 1u);
    ASSERT_EQ(FAvisos[0].size(), 2u);
    for (const auto &s : FAvisos[0])
        EXPECT_EQ(Valor(QStringLiteral("SELECT SENHA FROM USR WHERE NOME = '%1'").arg(s.Usuario)), s.Senha);
    EXPECT_FALSE(d.CRIA_USUARIOS_PADROES());
    EXPECT_EQ(FAvisos.size(), 1u);
}

// Where nobody is told the passwords (a terminal other than the server's), the other rows are
// written and USR is left as it is.
TEST_F(DefaultRowsTest, WithoutATellerTheDefaultUsersAreLeftAlone) {
    auto &d = Driver();
    d.DefineAvisoSenhas({});
    d.CRIA_REGISTROS_PADROES();
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM PAR")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM SEQ")), 73);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM GRU")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 0);
    EXPECT_FALSE(d.CRIA_USUARIOS_PADROES());
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 0);
}

// Without a way to write the password apart from the logged statements, no account is made.
TEST_F(DefaultRowsTest, NoAccountWithoutAPassword) {
    auto &d = Driver();
    d.DefineConexaoDireta({});
    EXPECT_THROW(d.CRIA_REGISTROS_PADROES(), Exception);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 0);
}

}  // namespace
