#pragma once
// What a run killed at any moment (or an older version of it) may have left at the name of its
// instance lock, for the next start to find.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <functional>
#include <vector>

namespace RestosDeTrava {

// A live process of another user (the tests run as root, who may start one): the PID that a dead
// holder wrote may belong to such a process by the time of the next start.
class TProcessoDeOutro {
public:
    TProcessoDeOutro()
    {
        FProcesso.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                    QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                    QStringLiteral("echo pronto; exec sleep 600")});
        // Running as that user once it says so.
        QByteArray saida;
        while (!saida.contains('\n') && FProcesso.waitForReadyRead(20000)) saida += FProcesso.readAll();
        Pronto = saida == "pronto\n";
    }
    ~TProcessoDeOutro()
    {
        FProcesso.kill();
        FProcesso.waitForFinished(10000);
    }
    qint64 Pid() const { return FProcesso.processId(); }
    bool Pronto = false;

private:
    QProcess FProcesso;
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

// pidDeOutro: a live process of another user's (TProcessoDeOutro).
inline std::vector<TResto> Restos(qint64 pidDeOutro)
{
    return {
        // A kill between the lock's creation and its write.
        {"an empty lock", [](const QString &t) { return Escrever(t, {}); }},
        {"garbage", [](const QString &t) { return Escrever(t, QByteArray("\x00\xff lixo\n\n\n", 10)); }},
        {"a folder with a file in it", [](const QString &t) {
             return QDir().mkpath(t + QStringLiteral("/dentro")) && Escrever(t + QStringLiteral("/dentro/f"), "fica");
         }},
        {"a link to nowhere", [](const QString &t) { return QFile::link(t + QStringLiteral(".nada"), t); }},
        {"a dead holder whose PID is now another user's live process", [pidDeOutro](const QString &t) {
             const QByteArray c = TravaAntiga(t + QStringLiteral(".modelo"), pidDeOutro);
             return !c.isEmpty() && Escrever(t, c);
         }},
    };
}

}  // namespace RestosDeTrava
