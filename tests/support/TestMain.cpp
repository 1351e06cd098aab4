// Shared main of every test binary: offscreen Qt set up as the programs set it up, in Qt's own look,
// C locale (with UTF-8 characters: file names beyond ASCII reach the database engine whole), a
// throw-away HOME and Firebird lock folder, removed however the program ends.
#include "ProcessoDeTeste.h"
#include "Ui.Application.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    // The program's watcher, forked while it is small, and outside the mount namespace below (which
    // it would keep alive): the folders the program makes for its whole run go with it however it
    // ends, killed too.
    TesteProcessos::TVigia vigia(qgetenv("TV_SOURCE_DIR") + "/scripts/firebird-server.sh");
    if (!vigia.Ativo()) {
        fprintf(stderr, "cannot start the program's watcher\n");
        return 2;
    }
    // As root, in a mount namespace of its own, made while no other thread shares the process: a
    // small file system a test mounts to fill (DiscoPequeno.h) goes with the program however it ends.
    // The namespace is named in the environment for the tests to find it theirs.
    struct stat ns {};
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::stat("/proc/self/ns/mnt", &ns) == 0)
        setenv("TV_MONTAGEM_PROPRIA", std::to_string(ns.st_ino).c_str(), 1);
    else
        unsetenv("TV_MONTAGEM_PROPRIA");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // Every HTTP exchange of the tests stays on 127.0.0.1: no proxy of the environment may carry it.
    for (const char *v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(v);
    // Nor does a notice reach the desktop's session bus: a test that wants one starts its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus", 1);
    // Widgets drawn as Qt draws them offscreen with no desktop around (the Fusion style, the
    // platform's own palette and fonts, no scaling), whatever desktop the suite runs in: the pixels
    // and sizes the tests read are those. A desktop's platform theme named in the environment would
    // be loaded even offscreen, and GTK's reaches for a display (ending the program where none is).
    for (const char *v : {"QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                          "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI"})
        unsetenv(v);
    // A test of a smaller screen or of a scale factor runs its binary again with these set.
    if (const char *escala = getenv("TV_TESTE_ESCALA")) setenv("QT_SCALE_FACTOR", escala, 1);
    setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
    std::setlocale(LC_ALL, "C.UTF-8");

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tv-home-XXXXXX"));
    if (!home.isValid()) {
        fprintf(stderr, "cannot create a temporary HOME\n");
        return 2;
    }
    if (!vigia.Pasta(QFile::encodeName(home.path()))) {
        fprintf(stderr, "cannot have the temporary HOME removed should the program be cut\n");
        return 2;
    }
    const QByteArray homePath = home.path().toUtf8();
    // One screen of 1920×1080 pixels, on which every window of the programs fits as it was built;
    // TV_TESTE_TELA ("1280x1024") gives another, TV_TESTE_DISPLAY a real X display (with a window
    // manager) instead.
    if (const char *display = getenv("TV_TESTE_DISPLAY")) {
        setenv("DISPLAY", display, 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        const QByteArray pedida = qgetenv("TV_TESTE_TELA");
        const QList<QByteArray> medidas = (pedida.isEmpty() ? QByteArray("1920x1080") : pedida).split('x');
        QFile config(home.filePath(QStringLiteral("tela-offscreen.json")));
        if (medidas.size() != 2 || !config.open(QIODevice::WriteOnly) ||
            config.write("{\"screens\": [{\"name\": \"tela\", \"x\": 0, \"y\": 0, \"width\": " + medidas[0] +
                         ", \"height\": " + medidas[1] + "}]}") < 0) {
            fprintf(stderr, "cannot describe the offscreen screen\n");
            return 2;
        }
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + QFile::encodeName(config.fileName())).constData(), 1);
    }
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    // Embedded Firebird keeps its lock files here; the default folder is the firebird user's.
    const QByteArray lockPath = homePath + "/fblock";
    QDir().mkpath(QString::fromUtf8(lockPath));
    setenv("FIREBIRD_LOCK", lockPath.constData(), 1);

    QApplication app(argc, argv);
    Ui::PrepareApplication();  // the keys every window of the programs shares
    std::setlocale(LC_ALL, "C.UTF-8");  // QApplication may have picked the environment's locale
    ::testing::InitGoogleTest(&argc, argv);
    TesteProcessos::VigiaDoPrograma = &vigia;
    const int r = RUN_ALL_TESTS();
    TesteProcessos::VigiaDoPrograma = nullptr;
    return r;
}
