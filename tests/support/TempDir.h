#pragma once
#include "QtPrinters.h"
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FTempDir.isValid()); }
    QString TempPath() const { return FTempDir.path(); }
    QString TempFile(const QString &name) const { return FTempDir.filePath(name); }
    // Writes bytes to a file in the temporary folder and returns its path.
    QString WriteFile(const QString &name, const QByteArray &bytes) const;
    QByteArray ReadFile(const QString &name) const;

private:
    QTemporaryDir FTempDir;
};
