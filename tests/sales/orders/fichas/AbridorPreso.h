#pragma once
// A desktop whose opener never answers: a stand-in for GLib's "gio", first on PATH while this
// lives, notes the file it was given and then holds until released, as an opener stuck on a
// program of the desktop does. Released, it ends with status 4 (no program took the file). Its
// own backstop ends it after 60 s, so that a window that waits for it gets back and fails its
// test instead of hanging it.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TAbridorPreso {
public:
    explicit TAbridorPreso(const QString &aPasta) : FPasta(aPasta + QLatin1Char('/'))
    {
        EXPECT_TRUE(QDir().mkpath(FPasta + QStringLiteral("bin")));
        EXPECT_EQ(::mkfifo(QFile::encodeName(FPasta + QStringLiteral("fila")).constData(), 0600), 0);
        QFile gio(FPasta + QStringLiteral("bin/gio"));
        EXPECT_TRUE(gio.open(QIODevice::WriteOnly));
        const QByteArray pasta = QFile::encodeName(FPasta);
        // The note is written under another name and then renamed: a note that is there is whole.
        gio.write("#!/bin/sh\nprintf '%s\\n' \"$2\" > '" + pasta + "aberto.tmp' && mv '" + pasta + "aberto.tmp' '" + pasta +
                  "aberto'\ntimeout 60 cat '" + pasta + "fila' > /dev/null\necho fim > '" + pasta + "fim'\nexit 4\n");
        gio.close();
        gio.setPermissions(gio.permissions() | QFileDevice::ExeOwner);
        FPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FPasta + QStringLiteral("bin")) + ':' + FPath);
    }
    ~TAbridorPreso()
    {
        if (!Terminou()) Soltar();
        qputenv("PATH", FPath);
    }
    TAbridorPreso(const TAbridorPreso &) = delete;
    TAbridorPreso &operator=(const TAbridorPreso &) = delete;

    // The opener has been started and has noted its file.
    bool Iniciado() const { return QFile::exists(FPasta + QStringLiteral("aberto")); }
    QString Aberto() const
    {
        QFile f(FPasta + QStringLiteral("aberto"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    bool Terminou() const { return QFile::exists(FPasta + QStringLiteral("fim")); }

    // Lets it end: its read of the queue gets the end of input (once it has opened the queue).
    void Soltar()
    {
        const QByteArray fila = QFile::encodeName(FPasta + QStringLiteral("fila"));
        QElapsedTimer relogio;
        relogio.start();
        while (!Terminou() && relogio.elapsed() < 30000) {
            const int fd = ::open(fila.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            QThread::msleep(10);
        }
    }

private:
    QString FPasta;
    QByteArray FPath;
};
