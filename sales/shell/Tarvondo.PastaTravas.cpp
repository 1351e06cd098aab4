#include "Tarvondo.PastaTravas.h"

#include "Os.Entradas.h"
#include "Os.PastaExecucao.h"
#include "Os.Processo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace PastaTravas {

namespace {

constexpr char Variavel[] = "FIREBIRD_LOCK";
// A folder being made for a run carries this after the prefix until its lock is held.
constexpr char Nascente[] = "nova-";

// The process id in the name of a folder made for a run (with `aNascente`, one being made); 0 when
// the name is not one.
int64_t PidDaPasta(const QString &aNome, bool aNascente = false)
{
    const QString prefixo = QString::fromLatin1(Prefixo) + (aNascente ? QString::fromLatin1(Nascente) : QString());
    if (!aNome.startsWith(prefixo)) return 0;
    const QString resto = aNome.mid(prefixo.size());
    const qsizetype traco = resto.indexOf(QLatin1Char('-'));
    if (traco <= 0 || resto.size() - traco - 1 != 6) return 0;
    bool ok = false;
    const qint64 pid = resto.left(traco).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// The engine takes its folder from the environment; a folder chosen here is this run's alone.
void Usar(const QByteArray &aPasta)
{
    qputenv(Variavel, aPasta);
    Os::SoDestaExecucao(Variavel);
}

bool FeitaParaExecucao(const QString &aNome) { return PidDaPasta(aNome) != 0 || PidDaPasta(aNome, true) != 0; }

QMutex GMutexDaExecucao;
QString GDaExecucao;
// The lock each folder made here holds, by the folder's path, until the folder is removed.
QHash<QString, int> GTravas;

// What the sweep makes of a folder made for a run.
struct TExame {
    bool Encerrada = false;  // no run holds it: it may go
    int Trava = -1;          // the lock taken over from the ended run, kept while the folder goes
};

// Whether an engine holds its lock files in the folder (open at `pasta`): each engine holds a shared
// flock on its files ("fb_lock_...", "fb12_monitor_...", "fb12_trace") for as long as it runs. The
// lock is tried, never waited for, and let go at once: a live engine's own locks are never touched.
bool TravadaPorMotor(int pasta)
{
    const int copia = ::fcntl(pasta, F_DUPFD_CLOEXEC, 0);
    if (copia < 0) return true;
    DIR *dir = ::fdopendir(copia);
    if (!dir) {
        ::close(copia);
        return true;
    }
    bool presa = false;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, "fb", 2) != 0) continue;
        const int f = ::openat(pasta, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f < 0) continue;
        struct stat st {};
        if (::fstat(f, &st) == 0 && S_ISREG(st.st_mode) && ::flock(f, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) presa = true;
        ::close(f);
        if (presa) break;
    }
    ::closedir(dir);
    return presa;
}

// A run holds the lock on the file in its folder for as long as it lives, whatever its name; the
// lock is tried, never waited for. A folder that is not the user's own, or whose file cannot be
// looked at, is never taken for an ended run's, nor one whose engine's lock files an engine holds
// (its run's lock file removed under it by a cleaner of old files).
TExame Examinar(const QString &aPasta)
{
    TExame r;
    const int pasta = ::open(QFile::encodeName(aPasta).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pasta < 0) return r;
    struct stat st {};
    if (::fstat(pasta, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
        const int trava = ::openat(pasta, ArquivoDaTrava, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (trava < 0) {
            // A run's folder has the file from the moment it has its name.
            r.Encerrada = errno == ENOENT && !TravadaPorMotor(pasta);
        } else if (::fstat(trava, &st) == 0 && S_ISREG(st.st_mode) && ::flock(trava, LOCK_EX | LOCK_NB) == 0 &&
                   !TravadaPorMotor(pasta)) {
            r.Encerrada = true;
            r.Trava = trava;
        } else {
            ::close(trava);
        }
    }
    ::close(pasta);
    return r;
}

// A folder made new for this run in the temporary folder, holding the lock on its file from the
// moment it bears a run's name: it is made under a name of its own, and renamed once the lock is
// held. Empty (errno set) when none could be made.
QString FazerPastaDaExecucao()
{
    const QString base = QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(Prefixo);
    const QString pid = QString::number(::getpid());
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
        // mkdtemp makes it new, 0700 and the user's, or fails: never a folder someone put there first.
        QByteArray modelo = QFile::encodeName(base + QString::fromLatin1(Nascente) + pid + QStringLiteral("-XXXXXX"));
        if (!::mkdtemp(modelo.data())) return {};
        const QString nascente = QFile::decodeName(modelo);
        int trava = -1;
        const int pasta = ::open(modelo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (pasta >= 0) {
            // Never handed to a program this run starts: the lock would outlive the run in it.
            trava = ::openat(pasta, ArquivoDaTrava, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            ::close(pasta);
        }
        int erro = errno;
        if (trava >= 0 && ::flock(trava, LOCK_EX | LOCK_NB) != 0) {
            erro = errno;
            ::close(trava);
            trava = -1;
        }
        const QString feita = base + pid + QLatin1Char('-') + nascente.right(6);
        if (trava >= 0 && Os::RenomearSemSobrepor(nascente, feita)) {
            const QMutexLocker l(&GMutexDaExecucao);
            GTravas.insert(feita, trava);
            return feita;
        }
        if (trava >= 0) {
            erro = errno;
            ::close(trava);
        }
        Os::RemoverPastaPropria(nascente);
        errno = erro;
        // Only a name already taken is worth another try.
        if (erro != EEXIST) return {};
    }
    return {};
}

}  // namespace

void RemoverDeExecucoesEncerradas()
{
    const QDir temporaria(QDir::tempPath());
    const QStringList nomes = temporaria.entryList({QString::fromLatin1(Prefixo) + QLatin1Char('*')},
                                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &nome : nomes) {
        const QString pasta = temporaria.filePath(nome);
        // Only a folder of the user's own goes; whatever else carries the name stays untouched.
        if (Os::Entrada(pasta) != Os::TEntrada::Pasta) continue;
        if (const int64_t pid = PidDaPasta(nome, true)) {
            // One being made has no lock yet: it goes only once no process at all has its maker's id.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            if (Os::RemoverPastaPropria(pasta))
                spdlog::info("Pasta das travas do banco de dados {} de uma execução encerrada removida.", pasta.toStdString());
            continue;
        }
        if (PidDaPasta(nome) == 0) continue;
        const TExame exame = Examinar(pasta);
        if (!exame.Encerrada) continue;
        if (Os::RemoverPastaPropria(pasta))
            spdlog::info("Pasta das travas do banco de dados {} de uma execução encerrada removida.", pasta.toStdString());
        if (exame.Trava >= 0) ::close(exame.Trava);
    }
}

QString Escolher()
{
    RemoverDeExecucoesEncerradas();
    const QByteArray herdada = qgetenv(Variavel);
    if (!herdada.isEmpty()) {
        const QString pasta = QFile::decodeName(herdada);
        // A folder made for another run is removed at that run's end, and its name is known to all.
        if (!FeitaParaExecucao(QFileInfo(pasta).fileName()) && Os::PastaPropria(pasta)) return {};
        spdlog::warn("Pasta das travas do banco de dados \"{}\" recusada (não é só do usuário, ou é de outra execução).",
                     pasta.toStdString());
    }
    const QString execucao = Os::PastaExecucao();
    const QString propria = execucao + QStringLiteral("/App.Tarvondo/firebird");
    if (!execucao.isEmpty() && Os::PastaPropria(propria)) {
        Usar(QFile::encodeName(propria));
        return {};
    }
    const QString feita = FazerPastaDaExecucao();
    if (feita.isEmpty()) {
        spdlog::warn("Nenhuma pasta própria para as travas do banco de dados, nem uma nova em {} ({}); fica a do motor.",
                     QDir::tempPath().toStdString(), std::strerror(errno));
        // The engine's own folder then, never one refused above.
        qunsetenv(Variavel);
        return {};
    }
    Usar(QFile::encodeName(feita));
    spdlog::info("Nenhuma pasta própria para as travas do banco de dados; usada {}, feita para esta execução.",
                 feita.toStdString());
    return feita;
}

QString Impedimento()
{
    // The engine's shared tables in its lock folder: the lock table, the monitoring table and the
    // users' mapping, each a file of 1 MiB.
    constexpr qint64 Tabela = 1 << 20;
    constexpr qint64 Tabelas = 3 * Tabela;
    const auto kb = [](qint64 n) { return QString::number((n + 1023) / 1024); };
    rlimit limite{};
    if (::getrlimit(RLIMIT_FSIZE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY && limite.rlim_cur < rlim_t(Tabela))
        return QStringLiteral("O programa não pode ser iniciado: este computador limita o tamanho dos arquivos que o programa "
                              "grava a %1 KB (limite de tamanho de arquivo, ulimit -f), e o banco de dados precisa de arquivos "
                              "de %2 KB. Liberar espaço em disco não resolve: aumente esse limite e inicie o programa novamente.")
            .arg(kb(qint64(limite.rlim_cur)), kb(Tabela));
    // The engine's own folder (none of the user's could be had) is the system's to look after.
    const QByteArray pasta = qgetenv(Variavel);
    struct statvfs vfs {};
    if (pasta.isEmpty() || ::statvfs(pasta.constData(), &vfs) != 0) return {};  // the engine tells what it meets there
    // What the tables of an earlier run there already hold needs no more room.
    qint64 ocupado = 0;
    if (DIR *dir = ::opendir(pasta.constData())) {
        while (const dirent *e = ::readdir(dir)) {
            struct stat st {};
            if (std::strncmp(e->d_name, "fb", 2) == 0 && ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                ocupado += qint64(st.st_blocks) * 512;
        }
        ::closedir(dir);
    }
    const qint64 livre = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    const qint64 falta = Tabelas - ocupado;
    if (falta <= 0 || livre >= falta) return {};
    return QStringLiteral("O programa não pode ser iniciado: não há espaço livre no disco da pasta %1, onde o banco de dados "
                          "guarda suas travas (livres %2 KB, necessários %3 KB). Libere espaço nesse disco e inicie o "
                          "programa novamente.")
        .arg(QFile::decodeName(pasta), kb(livre), kb(falta));
}

TPastaDaExecucao::TPastaDaExecucao(QString aCaminho)
{
    if (aCaminho.isEmpty()) return;
    const QMutexLocker l(&GMutexDaExecucao);
    GDaExecucao = std::move(aCaminho);
    static const bool registrada = std::at_quick_exit(&TPastaDaExecucao::Remover) == 0;
    if (!registrada) spdlog::warn("A pasta das travas do banco de dados fica num fim rápido do programa.");
}

TPastaDaExecucao::~TPastaDaExecucao() { Remover(); }

void TPastaDaExecucao::Remover()
{
    const QMutexLocker l(&GMutexDaExecucao);
    if (GDaExecucao.isEmpty()) return;
    if (!Os::RemoverPastaPropria(GDaExecucao))
        spdlog::warn("Pasta das travas do banco de dados {} não removida.", GDaExecucao.toStdString());
    // Let go only once the folder is gone: until then a later start takes it for a live run's.
    if (const auto t = GTravas.constFind(GDaExecucao); t != GTravas.cend()) {
        ::close(t.value());
        GTravas.erase(t);
    }
    GDaExecucao.clear();
}

}  // namespace PastaTravas
