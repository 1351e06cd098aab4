/*
 * Small text helpers, a search for running programs and the removal of files by mask. The process
 * search takes its list from ProcessosEmExecucao, which calls the installed function if there is
 * one and otherwise reads /proc, then compares each entry's executable and argv[0] with the wanted
 * name.
 */
#include "U_FUNCOES.Gerais.h"

#include "Rtl.Exception.h"
#include "Rtl.StrUtils.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unistd.h>
#include <utility>

bool TextoEmBranco(const QString &texto)
{
    // Just the space counts as blank: a tab or line break makes the text not blank, while an empty
    // text is blank.
    for (const QChar c : texto)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

QString ExtraiNumeros(const QString &texto, bool zeroQuandoVazio) { return Rtl::ExtraiNumeros(texto, zeroQuandoVazio); }

QString ExtraiLetras(const QString &texto)
{
    QString r;
    // Plain A to Z in either case; accented letters are dropped, so "São 12" gives "So".
    for (const QChar c : texto)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            r += c;
    return r;
}

void SeparaTextoDelimitado(QChar delimitador, const QString &texto, QStringList &lista)
{
    Rtl::SeparaTextoDelimitado(delimitador, texto, lista);
}

QString EmbaralhaSenha(const QString &texto, const QString &chave)
{
    if (chave.isEmpty())
        throw EArgumentException(QStringLiteral("EmbaralhaSenha: chave vazia"));
    QString r = texto;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t t = texto.at(i).unicode();
        const char16_t k = chave.at(i % chave.size()).unicode();
        // Equal characters stay as they are, since their XOR would put a null character in the
        // text. The same call with the same key restores the text: 0x41 with key 0x42 gives 0x03,
        // and 0x03 with 0x42 gives 0x41 again. This holds for text without null characters.
        if (t != k)
            r[i] = QChar(static_cast<char16_t>(t ^ k));
    }
    return r;
}

QVariant IIfVariant(bool condicao, const QVariant &seVerdadeiro, const QVariant &seFalso)
{
    return condicao ? seVerdadeiro : seFalso;
}

namespace {

// argv[0] of a process, when it can be read.
QString Argumento0(const QString &pid)
{
    QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.read(4096);
    // The arguments are separated by null bytes, so the first one ends at the first null, or at
    // the end of what was read.
    return QString::fromLocal8Bit(b.left(b.indexOf('\0') < 0 ? b.size() : b.indexOf('\0')));
}

// The real user id of a process; -1 when it cannot be read.
qint64 UidProcesso(const QString &pid)
{
    QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray l = f.readLine(); !l.isEmpty(); l = f.readLine())
        if (l.startsWith("Uid:")) {
            const QList<QByteArray> partes = l.mid(4).simplified().split(' ');
            bool ok = false;
            const qint64 uid = partes.value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    return -1;
}

std::vector<TProcessoSistema> LeProc()
{
    std::vector<TProcessoSistema> r;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // A process may end while the list is being read. Its fields then come back empty and its Uid
    // as -1, which matches no program.
    for (const QString &pid : pids) {
        bool numero = false;
        pid.toLongLong(&numero);
        if (!numero)
            continue;
        // The executable's path; the processes of other users only show their command line.
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
        // Linux adds this suffix when the file of a running program has been removed or replaced,
        // as after an update; with it the name would no longer match.
        exe.remove(QStringLiteral(" (deleted)"));
        r.push_back({exe, Argumento0(pid), UidProcesso(pid)});
    }
    return r;
}

TListaProcessos &ListaInstalada()
{
    static TListaProcessos l;
    return l;
}

// A compatibility layer for Windows programs shows their Windows path ("C:\ERP\ERP.exe") as argv[0].
QString NomeBase(const QString &caminho)
{
    // Without a separator both searches give -1 and the whole text is returned. "C:\ERP\ERP.exe"
    // gives "ERP.exe".
    const qsizetype i = std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
    return caminho.mid(i + 1);
}

bool Confere(const QString &caminho, const QString &programa)
{
    if (caminho.isEmpty())
        return false;
    return caminho.compare(programa, Qt::CaseInsensitive) == 0 ||
           NomeBase(caminho).compare(programa, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Returns the previous function so the caller can put it back; installing an empty one goes back
// to /proc.
TListaProcessos DefineListaProcessos(TListaProcessos lista) { return std::exchange(ListaInstalada(), std::move(lista)); }

std::vector<TProcessoSistema> ProcessosEmExecucao() { return ListaInstalada() ? ListaInstalada()() : LeProc(); }

bool ProcessoEmExecucao(const QString &programa, bool soDoUsuario)
{
    if (programa.isEmpty())
        return false;
    const qint64 eu = static_cast<qint64>(getuid());
    for (const TProcessoSistema &p : ProcessosEmExecucao()) {
        // An unreadable owner is -1 and differs from every user id, so such a process is skipped
        // when the search is limited to the user.
        if (soDoUsuario && p.Uid != eu)
            continue;
        if (Confere(p.Executavel, programa) || Confere(p.Argumento0, programa))
            return true;
    }
    return false;
}

void ApagaArquivos(const QString &pasta, const QString &mascara)
{
    QString local = pasta;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder name means the current directory to QDir, so callers must pass a real
    // folder.
    QDir dir(local);
    dir.setNameFilters({mascara});
    // Subfolders are not entered. Hidden files must be asked for, or names starting with a point
    // would stay behind.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    // The result of each removal is ignored: a file that cannot be deleted stays, and the loop
    // goes on.
    for (const QString &nome : dir.entryList())
        QFile::remove(dir.filePath(nome));
}

int VersaoWindows() { return 0; }
