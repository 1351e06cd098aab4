#include "ChainFixture.h"
#include "ErpPassos.h"
#include "ErpTriggers.h"
#include "EsquemaPronto.h"
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ErpSchema;

namespace {

// The whole chain, with every step.
class ChainRunTest : public ChainTest {
protected:
    TAtualizadorErp &Cadeia() {
        auto &d = Driver();
        FObjetos = std::make_unique<TVerificaObjetos>(*FArq, *FBanco);
        FObjetos->DefineCodigoEmpresa(QStringLiteral("1"));
        FObjetos->DefineMensagem([this](const QString &t, const QString &) { FMensagens << t; });
        LigaPassosObjetos(d, *FObjetos);
        return d;
    }
    void TearDown() override {
        FDriver.reset();
        FObjetos.reset();
        ChainTest::TearDown();
    }
    std::unique_ptr<TVerificaObjetos> FObjetos;
};

class ChainServerTest : public ChainRunTest {
protected:
    ChainServerTest() { FServidor = true; }
    // The location prefix of the test's databases on the server, as the configuration gives it.
    QString Caminho() const { return FBancos.Principal.left(FBancos.Principal.size() - int(qstrlen("ERP.FDB"))); }
};

// The test makes the databases itself.
class ChainServerCriaTest : public ChainServerTest {
protected:
    ChainServerCriaTest() { FCriaBancos = false; }
};

// The three databases are made on the server and the chain builds the whole schema in them.
TEST_F(ChainServerCriaTest, CreatesTheThreeDatabasesAndBuildsTheSchemaFromEmpty) {
    auto &d = Driver();
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_TRUE(d.CriaBanco(Caminho(), QString::fromLatin1(n), QStringLiteral("SYSDBA"), FBancos.Senha));
    EXPECT_EQ(FMensagens.size(), 3);
    EXPECT_EQ(FMensagens.value(0), QStringLiteral("Banco de dados criado com sucesso: ") + Caminho() + QStringLiteral("ERP.FDB"));
    for (const auto &b : {FBancos.Principal, FBancos.Imagens, FBancos.Log}) {
        const auto r = TestFb::QueryColumn(
            b, QStringLiteral("SELECT M.MON$PAGE_SIZE || ' ' || M.MON$SQL_DIALECT || ' ' || TRIM(D.RDB$CHARACTER_SET_NAME) "
                              "FROM MON$DATABASE M CROSS JOIN RDB$DATABASE D"), FBancos.Senha);
        EXPECT_EQ(r, std::vector<QString>{QStringLiteral("4096 3 WIN1252")});
        // built without a forced write per commit; the start-up switches them on afterwards
        EXPECT_EQ(TestFb::QueryColumn(b, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), FBancos.Senha),
                  std::vector<QString>{QStringLiteral("0")});
    }

    Cadeia().VERIFICA_TABELAS1();  // right after creating
    EXPECT_TRUE(FMensagens.size() == 3) << FMensagens.join(QLatin1Char('\n')).toStdString();
    ConfereObjetos();
    const QStringList ordem = FDriver->Executados();
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("VERIFICA_SEQUENCIAS"), QStringLiteral("VERIFICA_TABELAS"),
                                  QStringLiteral("VERIFICA_EXCECOES"), QStringLiteral("VERIFICA_VIEWS"),
                                  QStringLiteral("VERIFICA_CHAVES_PRIMARIAS ") + FBancos.Principal,
                                  QStringLiteral("VERIFICA_CHAVES_PRIMARIAS ") + FBancos.Imagens,
                                  QStringLiteral("VERIFICA_CHAVES_PRIMARIAS ") + FBancos.Log,
                                  QStringLiteral("VERIFICA_CHAVES_ESTRANGEIRAS"), QStringLiteral("VERIFICA_INDICES"),
                                  QStringLiteral("VERIFICA_TRIGGERS"), QStringLiteral("VERIFICA_PROCEDURES")}));
}

// On databases as the first run leaves them (built once per program and put in place of the
// server's new files), the next run adds the late columns, the default rows are written once, and
// a start after that finds nothing to do.
TEST_F(ChainServerTest, TheNextRunAddsTheLateColumnsAndALaterStartFindsNothingToDo) {
    Fecha();
    for (const auto &b : {FBancos.Principal, FBancos.Imagens, FBancos.Log}) TestErp::PoeEsquemaPronto(b);
    auto &v = Cadeia();  // the version check of the first start
    v.VERIFICA_TABELAS1();
    // the columns that only come to tables that exist, and the exceptions, always written again
    QStringList alteracoes;
    for (const auto &c : FBanco->Comandos)
        if (!c.startsWith(QLatin1String("CREATE OR ALTER EXCEPTION "))) alteracoes << c.section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_EQ(alteracoes, (QStringList{"ALTER TABLE PAR", "ALTER TABLE PAR", "ALTER TABLE GRC", "ALTER TABLE ANOMOD",
                                       "ALTER TABLE PROAPL", "ALTER TABLE PROAPLANOMOD", "ALTER TABLE DENFI"}));
    EXPECT_EQ(FBanco->Comandos.size(), 7 + 9);
    v.CRIA_REGISTROS_PADROES();
    EXPECT_EQ(FAvisos.size(), 1u);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$TRIGGER_NAME NOT LIKE '%AUTOINC%'")),
              int(ErpGatilhos().size()));
    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log}) {
        const auto cat = LeCatalogoTeste(Conn(b), FBancos.Senha);
        for (const auto &[coluna, tipo] : CatalogoEsperado(b, true)) EXPECT_EQ(cat.count(coluna), 1u) << coluna.toStdString();
    }

    FBanco->Zera();
    auto &s = Cadeia();  // a later start
    s.VERIFICA_TABELAS1();
    s.CRIA_REGISTROS_PADROES();
    // only the exceptions, which are always written again
    EXPECT_EQ(FBanco->Comandos.size(), 9);
    for (const auto &c : FBanco->Comandos) EXPECT_TRUE(c.startsWith(QStringLiteral("CREATE OR ALTER EXCEPTION "))) << c.toStdString();
    EXPECT_EQ(FAvisos.size(), 1u);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM USR")), 2);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM SEQ")), 73);
}

// A creation that fails says why, names the database, and raises nothing.
TEST_F(ChainServerTest, AFailedCreationIsReportedAndTheStartGoesOn) {
    auto &d = Driver();
    EXPECT_FALSE(d.CriaBanco(Caminho(), QStringLiteral("ERP.FDB"), QStringLiteral("SYSDBA"), FBancos.Senha));  // exists
    EXPECT_FALSE(d.CriaBanco(QStringLiteral("127.0.0.1/1:/nenhum/"), QStringLiteral("X.FDB"), QStringLiteral("SYSDBA"), FBancos.Senha));
    ASSERT_EQ(FMensagens.size(), 2);
    for (const auto &m : FMensagens) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao executar o script de criação do banco de dados.\r\nPath do banco de dados: "))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("\r\nMotivo: ")));
        EXPECT_FALSE(m.contains(FBancos.Senha));
    }
    EXPECT_TRUE(FMensagens[1].contains(QStringLiteral("127.0.0.1/1:/nenhum/X.FDB")));
}

// The chain stops at the first failing step: nothing after it runs and the cursor stays busy.
TEST_F(ChainRunTest, TheFirstErrorEndsTheChain) {
    auto &d = Cadeia();
    QStringList cursor;
    d.DefineCursor([&](bool ocupado) { cursor << (ocupado ? QStringLiteral("ocupado") : QStringLiteral("normal")); });
    d.DefinePasso(TEtapa::Sequencias, [](TF_ARQUIVOS &, const QString &) { throw Exception(QStringLiteral("falha da sequência")); });
    bool procedimentos = false;
    d.DefinePasso(TEtapa::Procedures, [&](TF_ARQUIVOS &, const QString &) { procedimentos = true; });
    EXPECT_THROW(d.VERIFICA_TABELAS1(), Exception);
    EXPECT_EQ(d.Executados(), QStringList{QStringLiteral("VERIFICA_SEQUENCIAS")});
    EXPECT_FALSE(procedimentos);
    EXPECT_EQ(cursor, QStringList{QStringLiteral("ocupado")});
    EXPECT_EQ(FBanco->Comandos, QStringList());
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0")), 0);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0")), 0);
}

}  // namespace
