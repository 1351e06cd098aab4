#pragma once
// A company directory's groups and accounts, as sssd or winbind answer by default: each is found when
// looked up by its number or name, and a listing of the groups or the accounts holds none of them. The
// answers come from the suite's account service nss/tvgrupos.c, loaded by a program run in a mount
// namespace of its own where a test nsswitch.conf stands over /etc/nsswitch.conf; nothing outside that
// program sees them. Root only (a mount namespace and a mount); header only.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

class TDiretorioDeContas {
public:
    // The folder of the service's files has a path without ':' (LD_LIBRARY_PATH is a list).
    TDiretorioDeContas() : FPasta(QStringLiteral("/var/tmp/tv-diretorio-XXXXXX")) {}

    // The suite's account service: named by TV_NSS_TVGRUPOS_MODULO, or, in a program built knowing
    // where the build puts it (TV_NSS_TVGRUPOS_CONSTRUIDO), found there however the program is run.
    static QString Modulo()
    {
        const QString modulo = QString::fromLocal8Bit(qgetenv("TV_NSS_TVGRUPOS_MODULO"));
#ifdef TV_NSS_TVGRUPOS_CONSTRUIDO
        if (modulo.isEmpty()) return QString::fromUtf8(TV_NSS_TVGRUPOS_CONSTRUIDO);
#endif
        return modulo;
    }

    // Why a program cannot be run with the directory here; empty where it can.
    QString Impedimento()
    {
        if (::geteuid() != 0) return QStringLiteral("only root runs a program in a mount namespace with its own nsswitch.conf");
        const QString modulo = Modulo();
        if (modulo.isEmpty()) return QStringLiteral("TV_NSS_TVGRUPOS_MODULO names no account service");
        for (const char *p : {"unshare", "mount", "sh"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                return QStringLiteral("no %1 here").arg(QString::fromLatin1(p));
        // Every account the program may act as reads the service's files.
        if (!FPasta.isValid() || !QFile::copy(modulo, FPasta.filePath(QStringLiteral("libnss_tvgrupos.so.2"))) ||
            ::chmod(QFile::encodeName(FPasta.path()).constData(), 0755) != 0)
            return QStringLiteral("the account service could not be put in ") + FPasta.path();
        Escreve(QStringLiteral("nsswitch.conf"), "passwd: files tvgrupos\ngroup: files tvgrupos\nshadow: files\n");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        Prepara(p, QStringLiteral("true"), {});
        p.waitForFinished(60000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("a mount namespace cannot be made here: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
        return {};
    }

    // A group number and an account number that nothing on this machine has, from `de` on.
    static gid_t GidLivre(gid_t de)
    {
        while (::getgrgid(de)) ++de;
        return de;
    }
    static uid_t UidLivre(uid_t de)
    {
        while (::getpwuid(de)) ++de;
        return de;
    }

    void Grupo(const QString &nome, gid_t gid, const QStringList &membros = {})
    {
        FGrupos += QStringLiteral("%1:x:%2:%3\n").arg(nome).arg(gid).arg(membros.join(QLatin1Char(','))).toLocal8Bit();
        Escreve(QStringLiteral("group"), FGrupos);
    }
    void Conta(const QString &nome, uid_t uid, gid_t gid)
    {
        FContas += QStringLiteral("%1:x:%2:%3::/nonexistent:/usr/sbin/nologin\n").arg(nome).arg(uid).arg(gid).toLocal8Bit();
        Escreve(QStringLiteral("passwd"), FContas);
    }

    // `p` set to run `programa` with the directory (and `extra` in its environment), and started; it
    // ends with the test's process.
    void Prepara(QProcess &p, const QString &programa, const QStringList &argumentos, const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), FPasta.path());
        env.insert(QStringLiteral("TV_NSS_TVGRUPOS"), FPasta.path());
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        p.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("--"),
                            QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("mount --bind \"$1\" /etc/nsswitch.conf && shift && exec \"$@\""), QStringLiteral("sh"),
                            FPasta.filePath(QStringLiteral("nsswitch.conf")), programa} +
                    argumentos);
    }

private:
    void Escreve(const QString &nome, const QByteArray &texto)
    {
        QFile f(FPasta.filePath(nome));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(texto);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }

    QTemporaryDir FPasta;
    QByteArray FGrupos, FContas;
};
