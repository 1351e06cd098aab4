#pragma once
// The search connection on the loopback server with two look-up tables: CLI, per company and with
// a STATUS column, and MARCA, shared by every company. The current company is 1; settings files go
// to the test's folder.
#include "MailDataFixture.h"
#include "U_DMZ.h"
#include <memory>

class FormsDbTest : public MailDbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TF_DMZ> DMZ;
};
