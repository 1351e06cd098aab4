#include "EsquemaPronto.h"
#include "SchemaFixture.h"
#include <QDir>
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

}  // namespace
