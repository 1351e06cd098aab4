#pragma once
// The process's own memory as the kernel counts it: a line of /proc/self/status, and its peak
// started again from what it holds now.
#include <QByteArray>
#include <QFile>

namespace Bench {

// A "VmRSS:"/"VmHWM:"-style line of /proc/self/status in kB; -1 when it cannot be read.
inline long KbDe(const char *aChave)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(aChave)) return l.mid(static_cast<int>(qstrlen(aChave))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak resident memory (VmHWM) starts again from what the process holds now.
inline void ZeraPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

}  // namespace Bench
