#include "MailDataFixture.h"
#include "ErpAtualizador.h"
#include "EsquemaPronto.h"
#include "USplash.h"
#include "uAtualizadorErp.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <set>

namespace {

// "TABLE.COLUMN" of every user column of a database.
std::set<QString> Colunas(const QString &conexao, const QString &senha = {})
{
    std::set<QString> r;
    for (const auto &c : TestFb::QueryColumn(conexao,
                                             QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                                             senha))
        r.insert(c);
    return r;
}

// Ostravelkin's start-up with the real schema updater, on the server terminal, against a folder
// of the server that holds no database yet.
class InicioPrograma : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        Variaveis().VersaoSistema = VersaoCompilada();
        DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
        // New databases get the schema built once per program (the chain tests build it from empty
        // over the server); the start-up's runs then check it and add what a first run leaves.
        TestErp::EsquemaPronto();  // before the seam: it creates its own databases
        ErpSchema::DefineAposCriarBanco([](const QString &arquivo, const QString &) { TestErp::PoeEsquemaPronto(arquivo); });
        PreparaPastaNova(QStringLiteral("ostravelkin-XXXXXX"), QStringLiteral("ERP.FDB"));
        // No link is cut here: straight to the server, one hop less for every statement of the chain.
        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    }
    void TearDown() override
    {
        Modulos.reset();
        DefineAtualizadorEsquema(nullptr);
        ErpSchema::DefineAposCriarBanco({});
        MailDbTest::TearDown();
    }
    std::vector<QString> Sql(const QString &sql, const QString &banco = QStringLiteral("ERP.FDB")) const
    {
        return TestFb::QueryColumn(Servidor->Connection(PastaNova + banco), sql, Servidor->Password);
    }
    QString EscritaForcada(const QString &banco) const
    {
        return Sql(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), banco).at(0);
    }
};

TEST(VersaoPrograma, TheVersionDateIsCompiledIn)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$")).match(VersaoCompilada()).hasMatch())
        << VersaoCompilada().toStdString();
    EXPECT_GT(TextoParaData(VersaoCompilada()), 0);
}

TEST_F(InicioPrograma, FirstStartCreatesTheDatabasesAndTheSchemaAndTheNextDoesNothing)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracao(QStringLiteral("001")));
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_TRUE(QFileInfo::exists(PastaNova + QString::fromLatin1(n))) << n;
    QStringList textos;
    for (const auto &m : Servicos->Mensagens()) textos << m.Texto;
    // the question, three creations, the new version, the passwords, the end of the check
    ASSERT_EQ(textos.size(), 7) << textos.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(textos[0].startsWith(PastaNova + QStringLiteral("ERP.FDB")));
    EXPECT_TRUE(textos[0].endsWith(QStringLiteral("Banco de dados não encontrado, deseja criá-lo agora?")));
    EXPECT_TRUE(textos[2].endsWith(QStringLiteral("ERPIMG.FDB")));
    EXPECT_TRUE(textos[1].startsWith(QStringLiteral("Banco de dados criado com sucesso: ")));
    EXPECT_TRUE(textos[1].endsWith(QStringLiteral("ERP.FDB")));
    EXPECT_TRUE(textos[3].endsWith(QStringLiteral("ERPLOG.FDB")));
    EXPECT_TRUE(textos[4].startsWith(QStringLiteral("Nova versão constatada!\rData versão anterior: \r")));
    // the built-in users' passwords are told once
    EXPECT_TRUE(textos[5].contains(QStringLiteral("SUPERVISOR: ")));
    EXPECT_EQ(textos.last(), QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")).at(0), QStringLiteral("302"));
    // the chain ran over the new databases: it added the columns a first run leaves for the next
    std::set<QString> acrescidas;
    const auto prontas = Colunas(TestErp::EsquemaPronto() + QStringLiteral("ERP.FDB"));
    for (const auto &c : Colunas(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), Servidor->Password))
        if (!prontas.count(c)) acrescidas.insert(c);
    EXPECT_EQ(acrescidas, (std::set<QString>{"ANOMOD.USRNOME", "DENFI.CONCREDVAREJO", "GRC.APLICADOR", "PAR.DESATIVABONIFICACAO",
                                              "PAR.TEXTO2VIABOLETO", "PROAPL.USRNOME", "PROAPLANOMOD.USRNOME"}));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CAD_ATUCADCON'")).at(0), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR WHERE SENHA IS NOT NULL")).at(0), QStringLiteral("2"));
    const QDate versao = QDate::fromString(VersaoCompilada(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT EXTRACT(DAY FROM DATACONTROLEVERSAO) || '/' || EXTRACT(MONTH FROM DATACONTROLEVERSAO) || '/' || "
                                 "EXTRACT(YEAR FROM DATACONTROLEVERSAO) FROM PAR")).at(0),
              versao.toString(QStringLiteral("d/M/yyyy")));
    // built without forced writes, which are on once the start-up lets anyone in
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    // the splash shows what was checked last
    ASSERT_NE(FSplash(), nullptr);
    EXPECT_TRUE(FSplash()->Status().startsWith(QStringLiteral("Verificando"))) << FSplash()->Status().toStdString();

    // a later start: up to date, nothing to ask or check
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracao(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty());

    // a newer program runs the check again, and writes no second set of rows
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1")}, Servidor->Password);
    ASSERT_TRUE(LeConfiguracao(QStringLiteral("001")));
    ASSERT_EQ(Servicos->Mensagens().size(), 2u);
    EXPECT_EQ(Servicos->Mensagens()[1].Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("2"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM SEQ")).at(0), QStringLiteral("73"));
}

// A database that existed before the first start keeps its forced writes as they were (here off);
// only the ones the start-up made get theirs switched on.
TEST_F(InicioPrograma, ADatabaseThatExistedKeepsItsForcedWrites)
{
    const QString imagens = Servidor->Connection(PastaNova + QStringLiteral("ERPIMG.FDB"));
    TestFb::CreateDatabase(imagens, Servidor->Password);
    TestErp::PoeEsquemaPronto(imagens);
    ASSERT_EQ(EscritaForcada(QStringLiteral("ERPIMG.FDB")), QStringLiteral("0"));
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracao(QStringLiteral("001")));
    QStringList criados;
    for (const auto &m : Servicos->Mensagens())
        if (m.Texto.startsWith(QStringLiteral("Banco de dados criado com sucesso: "))) criados << m.Texto.section(QLatin1Char('/'), -1);
    EXPECT_EQ(criados, (QStringList{QStringLiteral("ERP.FDB"), QStringLiteral("ERPLOG.FDB")}));
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERP.FDB")), QStringLiteral("1"));
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERPLOG.FDB")), QStringLiteral("1"));
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERPIMG.FDB")), QStringLiteral("0"));
}

}  // namespace
