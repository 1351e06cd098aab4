// Main block of the sales-order program.
#include "Enum.h"
#include "Infra.SysInfo.h"
#include "Rtl.Exception.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        // Unit start-up order: system facts first, then the label arrays, before any window.
        InitSystemInfo();
        RegistrarRotulosEnumeracoes();
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%s %s on %s (%s), user %s, %d cores, pid %u\n",
                 SystemInfo.fAppName.toUtf8().constData(), SystemInfo.fAppVersion.toUtf8().constData(),
                 SystemInfo.fHostName.toUtf8().constData(), SystemInfo.fOSVersion.toUtf8().constData(),
                 SystemInfo.fUserName.toUtf8().constData(), SystemInfo.fCPUCores, SystemInfo.fProcessId);
    QApplication::setApplicationName(SystemInfo.fAppName);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("App.Tarvondo"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
