// Attachments through a loopback server: a server of the test's own that the test kills.
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "FbPrivateServer.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <thread>

using namespace Fb;

namespace {

TFbConnectOptions ServerOptions(const TestFb::TPrivateServer &server, const QString &path)
{
    TFbConnectOptions o;
    o.Server = QStringLiteral("localhost");
    o.Port = server.Info().Port;
    o.Database = path;
    o.UserName = QStringLiteral("SYSDBA");
    o.Password = server.Info().Password;
    o.OpenOrCreate = true;
    return o;
}

}  // namespace

// The server dies in the middle of a batch: the batches committed before stay, the one in flight is
// gone, the error says the server is gone, the connection says it is no longer connected, and
// closing and opening again works once the server is back.
TEST(FbServer, LostConnectionInTheMiddleOfABatch)
{
    TestFb::TPrivateServer server;
    ASSERT_TRUE(server.Started()) << server.Log().toStdString();
    const QString path = server.DataPath(QStringLiteral("lost.fdb"));
    TFbConnection c(ServerOptions(server, path));
    c.ExecSQL(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))"));
    const QString insert = QStringLiteral("INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)");
    auto rows = [](int first, int n) {
        TFbParams p;
        p.Add(QStringLiteral("ID"));
        p.Add(QStringLiteral("NOME"));
        p.SetArraySize(n);
        for (int i = 0; i < n; ++i) {
            p[0].SetValue(TFbValue::FromInt(first + i), i);
            p[1].SetValue(TFbValue::FromString(QStringLiteral("linha %1").arg(first + i)), i);
        }
        return p;
    };
    for (int batch = 0; batch < 3; ++batch) EXPECT_EQ(c.ExecuteArray(insert, rows(batch * 100 + 1, 100)), 100);

    const TFbParams big = rows(1000, 400000);
    std::optional<EFbError> failure;
    std::atomic<bool> started = false, finished = false;
    std::thread worker([&] {
        started = true;
        try {
            c.ExecuteArray(insert, big);
            finished = true;
        } catch (const EFbError &e) {
            failure.emplace(e);
        }
    });
    // The kill lands once the server holds rows of the batch in flight (the 300 committed ones
    // before it count in the same attachment's totals).
    const QString emCurso = QStringLiteral(
        "SELECT COUNT(*) FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
        "WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND A.MON$SYSTEM_FLAG = 0 AND R.MON$RECORD_INSERTS > 300");
    for (int i = 0; i < 3000 && !finished; ++i) {
        if (started && TestFb::QueryColumn(server.Info().Connection(path), emCurso, server.Info().Password).at(0) != QLatin1String("0"))
            break;
        QThread::msleep(10);
    }
    server.Kill();
    worker.join();
    ASSERT_FALSE(finished) << "the batch ended before the server was killed";
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Kind(), TFbErrorKind::ServerGone) << failure->what();
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(c.InTransaction());

    c.Close();
    ASSERT_TRUE(server.Restart()) << server.Log().toStdString();
    c.Open();
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(c.OpenQuery(QStringLiteral("SELECT COUNT(*), MAX(ID) FROM T")).Rows.at(0),
              (TFbRow{TFbValue::FromInt(300), TFbValue::FromInt(300)}));
}

// Through a server Auto packs rows into blocks, and every mode gives the exact count of rows.
TEST(FbServer, ArrayExecutionCountsRowsInEveryMode)
{
    const auto server = TestFb::RunningServer();
    ASSERT_TRUE(server.has_value()) << "the loopback Firebird server is not running";
    QTemporaryDir dir(server->Root + QStringLiteral("/data/fb-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    TFbConnectOptions o;
    o.Server = QStringLiteral("localhost");
    o.Port = server->Port;
    o.Database = dir.filePath(QStringLiteral("array.fdb"));
    o.UserName = QStringLiteral("SYSDBA");
    o.Password = server->Password;
    o.OpenOrCreate = true;
    TFbConnection c(o);
    c.ExecSQL(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), OBS BLOB SUB_TYPE TEXT)"));
    EXPECT_EQ(c.ArrayModeInUse(), TFbArrayMode::Block);
    const int n = 700;
    int first = 0;
    for (TFbArrayMode mode : {TFbArrayMode::Auto, TFbArrayMode::PerRow, TFbArrayMode::Block}) {
        c.SetArrayMode(mode);
        TFbParams p;
        p.Add(QStringLiteral("ID"));
        p.Add(QStringLiteral("NOME"));
        p.Add(QStringLiteral("OBS"));
        p.SetArraySize(n);
        for (int i = 0; i < n; ++i) {
            p[0].SetValue(TFbValue::FromInt(first + i), i);
            p[1].SetValue(TFbValue::FromString(QStringLiteral("nome %1").arg(i)), i);
            if (i % 3 == 0) p[2].SetValue(TFbValue::FromString(QStringLiteral("observação %1").arg(i)), i);
        }
        EXPECT_EQ(c.ExecuteArray(QStringLiteral("INSERT INTO T VALUES (:ID, :NOME, :OBS)"), p), n);
        // Updates that match only some rows count only those.
        TFbParams u;
        u.Add(QStringLiteral("ID"));
        u.SetArraySize(n);
        for (int i = 0; i < n; ++i) u[0].SetValue(TFbValue::FromInt(i % 2 ? first + i : -1 - i), i);
        EXPECT_EQ(c.ExecuteArray(QStringLiteral("UPDATE T SET NOME = 'x' WHERE ID = :ID"), u), n / 2);
        first += 10000;
    }
    EXPECT_EQ(c.OpenQuery(QStringLiteral("SELECT COUNT(*), COUNT(OBS), SUM(IIF(NOME = 'x', 1, 0)) FROM T")).Rows.at(0),
              (TFbRow{TFbValue::FromInt(3 * n), TFbValue::FromInt(3 * 234), TFbValue::FromInt(3 * n / 2)}));
}
