#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// An environment variable as it was, put back when the scope ends.
class TVariavel {
public:
    explicit TVariavel(const char *nome) : FNome(nome), FHavia(qEnvironmentVariableIsSet(nome)), FValor(qgetenv(nome)) {}
    ~TVariavel()
    {
        if (FHavia) qputenv(FNome, FValor);
        else qunsetenv(FNome);
    }
    TVariavel(const TVariavel &) = delete;
    TVariavel &operator=(const TVariavel &) = delete;

private:
    const char *FNome;
    bool FHavia;
    QByteArray FValor;
};

// Every entry under the folder, by its path from the folder, in order.
inline QStringList EntradasSob(const QString &pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) r << QDir(pasta).relativeFilePath(it.next());
    r.sort();
    return r;
}
