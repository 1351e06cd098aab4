#pragma once
// A fresh embedded database made by the fixture's own statements, and one embedded connection
// to it as SYSDBA.
#include "Fb.Connection.h"
#include "FbTestDb.h"
#include <memory>
#include <vector>

class FbConnectedTest : public FbDatabaseTest {
protected:
    // The tables and rows each test starts from, each statement committed on its own.
    virtual std::vector<QString> Schema() const = 0;

    void SetUp() override
    {
        FbDatabaseTest::SetUp();
        TestFb::Exec(DbPath(), Schema());
        Fb::TFbConnectOptions o;
        o.Database = DbPath();
        o.UserName = QStringLiteral("SYSDBA");
        o.Embedded = true;
        Conn = std::make_unique<Fb::TFbConnection>(o);
    }
    void TearDown() override { Conn.reset(); }

    std::unique_ptr<Fb::TFbConnection> Conn;
};
