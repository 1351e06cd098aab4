#include "U_FUNCOES.Gerais.h"

#include "Rtl.Exception.h"
#include "Rtl.StrUtils.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool TextoEmBranco(const QString &texto)
{
    for (const QChar c : texto)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

QString ExtraiNumeros(const QString &texto, bool zeroQuandoVazio) { return Rtl::ExtraiNumeros(texto, zeroQuandoVazio); }

QString ExtraiLetras(const QString &texto)
{
    QString r;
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
    return QString::fromLocal8Bit(b.left(b.indexOf('\0') < 0 ? b.size() : b.indexOf('\0')));
}

bool Confere(const QString &caminho, const QString &programa)
{
    if (caminho.isEmpty())
        return false;
    return caminho.compare(programa, Qt::CaseInsensitive) == 0 ||
           QFileInfo(caminho).fileName().compare(programa, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool ProcessoEmExecucao(const QString &programa)
{
    if (programa.isEmpty())
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numero = false;
        pid.toLongLong(&numero);
        if (!numero)
            continue;
        // The executable's path; the processes of other users only show their command line.
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
        exe.remove(QStringLiteral(" (deleted)"));
        if (Confere(exe, programa) || Confere(Argumento0(pid), programa))
            return true;
    }
    return false;
}

void ApagaArquivos(const QString &pasta, const QString &mascara)
{
    QString local = pasta;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDir dir(local);
    dir.setNameFilters({mascara});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &nome : dir.entryList())
        QFile::remove(dir.filePath(nome));
}

int VersaoWindows() { return 0; }
