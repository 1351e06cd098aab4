// A test program's LeakSanitizer suppressions hold whatever the path of the checkout: the block it keeps
// on purpose, which no pointer reaches at its end, is not reported; and the folders the suite names in
// its environment reach it whole.
#include <QDir>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

__attribute__((noinline)) void *SupressoesGuardado(std::size_t n) { return std::malloc(n); }
void *volatile guardado;

}  // namespace

TEST(Supressoes, ABlockKeptOnPurposeIsNotReportedAtTheEnd)
{
    guardado = SupressoesGuardado(64);
    guardado = nullptr;
    ASSERT_TRUE(guardado == nullptr);
}

TEST(Supressoes, TheFoldersTheSuiteNamesReachTheProgramWhole)
{
    EXPECT_TRUE(QDir(QString::fromUtf8(qgetenv("TV_SOURCE_DIR"))).exists(QStringLiteral("CMakeLists.txt")))
        << qgetenv("TV_SOURCE_DIR").constData();
    EXPECT_TRUE(QDir(QString::fromUtf8(qgetenv("TV_BINARY_DIR"))).exists(QStringLiteral("CMakeCache.txt")))
        << qgetenv("TV_BINARY_DIR").constData();
}
