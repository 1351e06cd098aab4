// Attachments through a loopback server: a server of the test's own that the test kills.
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "FbPrivateServer.h"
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
    while (!started) QThread::msleep(5);
    QThread::msleep(300);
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
