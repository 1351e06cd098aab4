/*
 * Writes and reads whole files in the test's temporary folder.
 */
#include "TempDir.h"
#include <QFile>

QString TempDirTest::WriteFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = TempFile(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(bytes);
    return path;
}

QByteArray TempDirTest::ReadFile(const QString &name) const
{
    QFile f(TempFile(name));
    // A file that cannot be opened reads as empty, without failing the test.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
