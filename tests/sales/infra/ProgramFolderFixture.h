#pragma once
// The program's folder and name (SystemInfo) pointed at a fresh temporary folder for each test,
// and put back afterwards.
#include "Infra.SysInfo.h"
#include "TempDir.h"

class ProgramFolderTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        FSavedSystemInfo = SystemInfo;
        SystemInfo.fAppPath = TempPath() + QLatin1Char('/');
        SystemInfo.fAppName = QStringLiteral("App.Tarvondo");
    }
    void TearDown() override { SystemInfo = FSavedSystemInfo; }

private:
    TSystemInfo FSavedSystemInfo;
};
