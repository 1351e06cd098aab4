#include "MailDataFixture.h"
#include "VariavelAmbiente.h"
#include "uDmBase.h"
#include "uModulosDados.h"
#include <cstdlib>

namespace {
// Made before any connection exists, so it goes away after the registry would have.
std::unique_ptr<TModulosDados> GModulosAteOFim;
}  // namespace

using RegistroConexoes = MailDbTest;

// Modules kept until the process ends still forget their connections in the registry on the way out.
TEST_F(RegistroConexoes, ModulesHeldUntilExitEndCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ConfiguraGlobais();
    // The death test's process ends without removing its folders (its home, its temporary ones):
    // made in this test's own folder, they go with it.
    TVariavel tmpdir("TMPDIR");
    const QString doFilho = TempFile(QStringLiteral("filho"));
    ASSERT_TRUE(QDir().mkpath(doFilho));
    qputenv("TMPDIR", QFile::encodeName(doFilho));
    EXPECT_EXIT(
        {
            if (!dmBase()->GetConnection(QString())) std::exit(2);
            GModulosAteOFim = std::move(Modulos);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
