/*
 * Checks the test support itself: the process environment, the temporary-folder fixture, a
 * Firebird database opened by path and one reached through a server, the loopback HTTP peer and
 * the table-row runner. Each test drives one helper and compares what comes out with fixed values,
 * and none leaves state for another. The server test needs a server already running and stops at
 * once without one; the HTTP test plays the client with libcurl against a peer it makes itself.
 */
#include "FbTestDb.h"
#include "HttpPeer.h"
#include "LinhaTest.h"
#include "Rtl.Exception.h"
#include "TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <clocale>
#include <vector>

TEST(Harness, RunsOffscreenInCLocaleWithThrowAwayHome)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // The C locale's numbers and dates, with UTF-8 characters.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
    const QString home = QDir::homePath();
    EXPECT_TRUE(home.startsWith(QDir::tempPath())) << home.toStdString();
    EXPECT_NE(home, QStringLiteral("/root"));
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(getenv("FIREBIRD_LOCK"))).isWritable());
}

class TempDirFixture : public TempDirTest {};

TEST_F(TempDirFixture, WritesAndReadsBackInAFreshFolder)
{
    EXPECT_TRUE(QDir(TempPath()).isEmpty());
    WriteFile(QStringLiteral("a.txt"), "abc");
    EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("abc"));
}

TEST(TempDirFixtureLife, RemovesItsFolderAfterTheTest)
{
    QString path;
    {
        // Made by hand, not by TEST_F, so that its life ends at the inner brace and the folder can
        // be looked for afterwards. gtest does not run it: Path calls SetUp itself, nobody calls
        // TearDown, and the removal must come from destruction. TestBody is pure virtual in gtest
        // and needs a body for the class to be instantiated.
        class Probe : public TempDirTest {
        public:
            void TestBody() override {}
            QString Path() { SetUp(); WriteFile(QStringLiteral("x"), "1"); return TempPath(); }
        } probe;
        path = probe.Path();
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

class EmbeddedDb : public FbDatabaseTest {};

TEST_F(EmbeddedDb, IsDialect3WithWin1252AndTakesWinPtbr)
{
    EXPECT_EQ(TestFb::QueryColumn(DbPath(), QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")),
              std::vector<QString>{QStringLiteral("WIN1252")});
    EXPECT_EQ(TestFb::QueryColumn(DbPath(), QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")),
              std::vector<QString>{QStringLiteral("3")});
    TestFb::Exec(DbPath(), {QStringLiteral("CREATE TABLE T (NOME VARCHAR(20) COLLATE WIN_PTBR)"),
                            QStringLiteral("INSERT INTO T VALUES ('b')"), QStringLiteral("INSERT INTO T VALUES ('A')"),
                            QStringLiteral("INSERT INTO T VALUES ('Ção €')")});
    // WIN_PTBR sorts without regard to case: 'A' before 'b'; text travels as CP1252 both ways.
    EXPECT_EQ(TestFb::QueryColumn(DbPath(), QStringLiteral("SELECT NOME FROM T ORDER BY NOME")),
              (std::vector<QString>{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("Ção €")}));
    // Five characters, one byte each in CP1252. The same text in UTF-8 would take 2+2+1+1+3 = 9
    // bytes, so 5 shows that it was converted on its way in.
    EXPECT_EQ(TestFb::QueryColumn(DbPath(), QStringLiteral("SELECT OCTET_LENGTH(NOME) FROM T WHERE NOME STARTING 'Ç'")),
              std::vector<QString>{QStringLiteral("5")});
}

TEST(LoopbackServer, CreatesATableAndReadsItBack)
{
    const auto server = TestFb::RunningServer();
    ASSERT_TRUE(server.has_value()) << "the firebird_server fixture did not start a server";
    // A folder of this run's own: the server outlives a run that was killed, and keeps its files.
    QTemporaryDir dir(server->Root + QStringLiteral("/data/selftest-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir makes its folder for the owner alone, while the server, which creates the
    // database file in it, may run as another account.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString conn = server->Connection(dir.filePath(QStringLiteral("selftest.fdb")));
    TestFb::CreateDatabase(conn, server->Password);
    TestFb::Exec(conn, {QStringLiteral("CREATE TABLE T (ID INTEGER)"), QStringLiteral("INSERT INTO T VALUES (42)")},
                 server->Password);
    EXPECT_EQ(TestFb::QueryColumn(conn, QStringLiteral("SELECT ID FROM T"), server->Password),
              std::vector<QString>{QStringLiteral("42")});
    // The same query with a wrong password must throw; otherwise the successes above would not
    // show that the password counts.
    EXPECT_THROW(TestFb::QueryColumn(conn, QStringLiteral("SELECT ID FROM T"), QStringLiteral("wrong")),
                 std::runtime_error);
}

namespace {
// A libcurl write callback. It may be called several times for one reply, with data that has no
// terminating zero, hence the append by length; returning any other count than size * n makes curl
// abort the transfer.
size_t Collect(char *data, size_t size, size_t n, void *out)
{
    static_cast<std::string *>(out)->append(data, size * n);
    return size * n;
}
}  // namespace

TEST(LoopbackHttpPeer, RecordsRequestsAndAnswersAsScripted)
{
    HttpPeer peer;
    // Two replies for the three posts below: 201 "first", then 500 "again", which also answers the
    // third.
    peer.Script("POST", "/pedido", {{201, "first"}, {500, "again"}});
    CURL *curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    auto post = [&](const std::string &body, long &status) {
        std::string out;
        curl_slist *headers = curl_slist_append(nullptr, "X-Test: sim");
        const std::string url = peer.BaseUrl() + "/pedido?a=1";
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
        // A 500 reply still gives CURLE_OK, since CURLOPT_FAILONERROR is not set; the status is
        // read separately.
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // curl keeps pointers to the header list, the body and out, not copies, so the list is
        // freed only after the transfer. The handle is reused, and each call sets all of them
        // again before performing.
        curl_slist_free_all(headers);
        return out;
    };
    long status = 0;
    EXPECT_EQ(post("um", status), "first");
    EXPECT_EQ(status, 201);
    EXPECT_EQ(post("dois", status), "again");
    EXPECT_EQ(status, 500);
    EXPECT_EQ(post("tres", status), "again");  // the last reply repeats
    curl_easy_cleanup(curl);

    const auto reqs = peer.Requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].Method, "POST");
    EXPECT_EQ(reqs[0].Path, "/pedido");
    EXPECT_EQ(reqs[0].Query, "a=1");
    EXPECT_EQ(reqs[0].Header("x-test"), "sim");
    EXPECT_EQ(reqs[1].Body, "dois");
}

namespace {
// At namespace scope because EXPECT_FATAL_FAILURE runs its statement in a static function of a
// local class, which cannot use the test's local automatic variables.
constexpr int TresLinhas[] = {1, 2, 3};
}  // namespace

// A row that throws or fails fatally reports under its name, and the rows after it still run.
TEST(TableRow, AThrowingOrFatalRowEndsAloneAndTheNextRowsRun)
{
    std::vector<int> rodadas;
    // Passes only when exactly one non-fatal failure with this text is recorded, so rows 2 and 3
    // must add none.
    EXPECT_NONFATAL_FAILURE(
        {
            for (int i : TresLinhas) TestLinha::Rodar(i, [&] {
                rodadas.push_back(i);
                if (i == 1) throw Exception(QStringLiteral("Falha na linha"));
            });
        },
        "a linha lançou: Falha na linha");
    EXPECT_EQ(rodadas, (std::vector<int>{1, 2, 3}));
    // Static for the same reason as TresLinhas; it is set to 0 separately because it would keep
    // its value if the test were repeated in one process.
    static int aposFatal;
    aposFatal = 0;
    EXPECT_FATAL_FAILURE(
        {
            for (int i : TresLinhas) TestLinha::Rodar(i, [&] {
                // A failed ASSERT returns from the row's lambda only. Row 1 leaves before the
                // increment, and rows 2 and 3 add one each, which gives 2.
                ASSERT_NE(i, 1);
                ++aposFatal;
            });
        },
        "Expected: (i) != (1)");
    EXPECT_EQ(aposFatal, 2);
}
