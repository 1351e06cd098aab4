#include "EsquemaPronto.h"
#include "SchemaFixture.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ErpSchema;

namespace {

// The suite's prepared schema: built once per run into the folder TV_ERP_PRONTO names (the CTest
// fixture of the programs whose tests start from a built schema), with every table and column
// the schema's data gives a first run.
TEST(EsquemaProntoDaSuite, IsBuiltWithEveryTableAndColumn) {
    QTemporaryDir propria;
    QString pasta = qEnvironmentVariable("TV_ERP_PRONTO");
    if (pasta.isEmpty()) pasta = propria.path();
    TestErp::ConstroiEsquemaPronto(pasta);
    const std::pair<TBanco, const char *> bancos[] = {{TBanco::Principal, "ERP.FDB"}, {TBanco::Imagens, "ERPIMG.FDB"}, {TBanco::Log, "ERPLOG.FDB"}};
    for (const auto &[banco, nome] : bancos) {
        const auto cat = LeCatalogoTeste(QDir(pasta).filePath(QLatin1String(nome)));
        for (const auto &[coluna, tipo] : CatalogoEsperado(banco, false)) EXPECT_EQ(cat.count(coluna), 1u) << nome << ' ' << coluna.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("PRONTO"))));
}

// They are rebuilt while other programs copy them when a second CTest run in the same tree runs
// its fixture: copies taken while the new ones are being built are whole, and nothing is left aside.
TEST(EsquemaProntoTroca, CopiesTakenWhileTheDatabasesAreRebuiltAreWhole) {
    QTemporaryDir pasta, copias;
    TestErp::ConstroiEsquemaPronto(pasta.path());
    const std::pair<TBanco, QString> bancos[] = {{TBanco::Principal, QStringLiteral("ERP.FDB")},
                                                 {TBanco::Imagens, QStringLiteral("ERPIMG.FDB")},
                                                 {TBanco::Log, QStringLiteral("ERPLOG.FDB")}};
    bool copiado = false;
    TestErp::ConstroiEsquemaPronto(pasta.path(), [&] {
        ASSERT_TRUE(QFileInfo::exists(QDir(pasta.path()).filePath(QStringLiteral("PRONTO"))));
        for (const auto &[banco, nome] : bancos) {
            const QString copia = copias.filePath(nome);
            ASSERT_TRUE(QFile::copy(QDir(pasta.path()).filePath(nome), copia)) << nome.toStdString();
            const auto cat = LeCatalogoTeste(copia);
            for (const auto &[coluna, tipo] : CatalogoEsperado(banco, false))
                EXPECT_EQ(cat.count(coluna), 1u) << nome.toStdString() << ' ' << coluna.toStdString();
        }
        copiado = true;
    });
    EXPECT_TRUE(copiado);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB"), QStringLiteral("ERPLOG.FDB"), QStringLiteral("PRONTO")}));
}

}  // namespace
