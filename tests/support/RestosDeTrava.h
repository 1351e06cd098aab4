#pragma once
// What a run killed at any moment (or an older version of it) may have left at the name of its
// instance lock, for the next start to find.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <cerrno>
#include <functional>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace RestosDeTrava {

// A live process of another user's: the PID that a dead holder wrote may belong to such a process
// by the time of the next start. Root starts one; anyone else takes one that is already running
// (PID 1 where it is someone else's), which this user may not signal nor look into.
class TProcessoDeOutro {
public:
    TProcessoDeOutro()
    {
        if (::geteuid() != 0) {
            FPid = Alheio();
            Pronto = FPid > 0;
            if (!Pronto) Falta = "no live process of another user's can be seen here, and only root can start one";
            return;
        }
        FProcesso.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                    QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                    QStringLiteral("echo pronto; exec sleep 600")});
        // Running as that user once it says so.
        QByteArray saida;
        while (!saida.contains('\n') && FProcesso.waitForReadyRead(20000)) saida += FProcesso.readAll();
        Pronto = saida == "pronto\n";
        FPid = FProcesso.processId();
    }
    ~TProcessoDeOutro()
    {
        if (FProcesso.state() == QProcess::NotRunning) return;
        FProcesso.kill();
        FProcesso.waitForFinished(10000);
    }
    qint64 Pid() const { return FPid; }
    bool Pronto = false;
    // Why there is none, where that is no fault of the test's.
    const char *Falta = nullptr;

private:
    // Alive, and not this user's to signal.
    static bool DeOutro(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == EPERM; }
    static qint64 Alheio()
    {
        if (DeOutro(1)) return 1;
        qint64 menor = 0;
        for (const QString &n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            const qint64 pid = n.toLongLong(&ok);
            if (ok && (menor == 0 || pid < menor) && DeOutro(pid)) menor = pid;
        }
        return menor;
    }
    QProcess FProcesso;
    qint64 FPid = 0;
};

struct TResto {
    const char *Nome;
    // Puts it at the lock's name; false when it could not.
    std::function<bool(const QString &trava)> Deixar;
};

inline bool Escrever(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An older version's lock file (Qt's lock file: its holder's PID, name and host) with another PID.
inline QByteArray TravaAntiga(const QString &modelo, qint64 pid)
{
    QByteArray conteudo;
    {
        QLockFile trava(modelo);
        if (!trava.tryLock(0)) return {};
        QFile f(modelo);
        if (f.open(QIODevice::ReadOnly)) conteudo = f.readAll();
        trava.unlock();
    }
    return QByteArray::number(pid) + conteudo.mid(conteudo.indexOf('\n'));
}

// What any user can leave there.
inline std::vector<TResto> Restos()
{
    return {
        // A kill between the lock's creation and its write.
        {"an empty lock", [](const QString &t) { return Escrever(t, {}); }},
        {"garbage", [](const QString &t) { return Escrever(t, QByteArray("\x00\xff lixo\n\n\n", 10)); }},
        {"a folder with a file in it", [](const QString &t) {
             return QDir().mkpath(t + QStringLiteral("/dentro")) && Escrever(t + QStringLiteral("/dentro/f"), "fica");
         }},
        {"a link to nowhere", [](const QString &t) { return QFile::link(t + QStringLiteral(".nada"), t); }},
    };
}

// A dead holder's lock of an older version whose PID is now another user's live process
// (TProcessoDeOutro).
inline TResto TravaComPidDeOutro(qint64 pidDeOutro)
{
    return {"a dead holder whose PID is now another user's live process", [pidDeOutro](const QString &t) {
                const QByteArray c = TravaAntiga(t + QStringLiteral(".modelo"), pidDeOutro);
                return !c.isEmpty() && Escrever(t, c);
            }};
}

}  // namespace RestosDeTrava
