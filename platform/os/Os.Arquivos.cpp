/*
 * Tries the exact path first and lists the folder only when that misses.
 */
#include "Os.Arquivos.h"

#include <QDir>
#include <QFileInfo>

namespace Os {

QString ArquivoExistente(const QString &aCaminho)
{
    const QFileInfo info(aCaminho);
    if (info.isFile()) return aCaminho;
    const QString nome = info.fileName();
    // Empty for a path ending in a slash.
    if (nome.isEmpty()) return {};
    const QDir pasta = info.dir();
    // Without Hidden, names starting with a dot would be missed.
    const QStringList entradas = pasta.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &e : entradas)
        if (e.compare(nome, Qt::CaseInsensitive) == 0) return pasta.filePath(e);
    return {};
}

}  // namespace Os
