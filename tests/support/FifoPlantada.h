#pragma once
// A FIFO that another person of a shared folder put at a file's name (`mkfifo`), and the watch over a
// call that must not wait on it: an open for writing waits there until someone reads.
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestFifo {

// A FIFO at `caminho` that anyone may write, another account's (daemon's) where root runs the test,
// the test's own otherwise. False with errno.
inline bool Planta(const QString &caminho)
{
    const QByteArray nome = QFile::encodeName(caminho);
    if (::mkfifo(nome.constData(), 0600) != 0 || ::chmod(nome.constData(), 0666) != 0) return false;
    if (::geteuid() != 0) return true;
    const passwd *outro = ::getpwnam("daemon");
    if (!outro) {
        errno = ENOENT;
        return false;
    }
    return ::lchown(nome.constData(), outro->pw_uid, outro->pw_gid) == 0;
}

// Runs `chamada`. Where it is still inside after `prazo`, each of `fifos` is opened for reading (which
// lets an open for writing waiting there go on, so the call ends) and the answer is false: the call
// waited on a FIFO.
inline bool SemEsperar(const QStringList &fifos, const std::function<void()> &chamada,
                       std::chrono::milliseconds prazo = std::chrono::seconds(60))
{
    std::mutex m;
    std::condition_variable cv;
    bool feito = false, esperou = false;
    std::vector<int> leitores;
    std::thread vigia([&] {
        std::unique_lock<std::mutex> l(m);
        if (cv.wait_for(l, prazo, [&] { return feito; })) return;
        esperou = true;
        for (const QString &f : fifos)
            if (const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                leitores.push_back(fd);
    });
    chamada();
    {
        std::lock_guard<std::mutex> l(m);
        feito = true;
    }
    cv.notify_one();
    vigia.join();
    for (const int fd : leitores) ::close(fd);
    return !esperou;
}

}  // namespace TestFifo
