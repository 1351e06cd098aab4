/*
 * Runs a loopback listener whose single thread either answers a connection at once or keeps it
 * open without a word. The constructor binds and listens before it starts that thread, so a client
 * can connect as soon as the object exists. Serve alone handles the held sockets while the thread
 * runs, and the destructor closes the rest after the join. FMutex guards the predicate, while
 * atomics carry the counts and settings between threads.
 */
#include "SilentPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

// FSilent looks at FReply, since reply has been moved from by then; this needs FReply declared
// before FSilent.
SilentPeer::SilentPeer(std::string reply) : FReply(std::move(reply)), FSilent(FReply.empty())
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FSocket, 64) != 0)
        throw std::runtime_error("SilentPeer: cannot listen on 127.0.0.1");
    socklen_t len = sizeof a;
    ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Serve(); });
}

SilentPeer::~SilentPeer()
{
    // The thread sees the flag once its current pass ends, an idle poll lasting at most 50 ms; the
    // sockets may be closed only after the join.
    FStop = true;
    FThread.join();
    for (const THeld &h : FHeldSockets) ::close(h.Socket);
    ::close(FSocket);
}

void SilentPeer::SilentWhen(std::function<bool()> when)
{
    std::lock_guard lock(FMutex);
    FWhen = std::move(when);
}

void SilentPeer::Answer(int c)
{
    // The whole head of the request first, so that the answer is not taken for an early one.
    std::string data;
    char buf[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        // Two seconds without data end the wait, and the reply goes out even to an incomplete
        // head.
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    // Counted before it is sent: a client that has the answer finds it counted.
    ++FAnswered;
    ::send(c, FReply.data(), FReply.size(), MSG_NOSIGNAL);
    ::close(c);
}

void SilentPeer::Serve()
{
    while (!FStop) {
        std::vector<pollfd> p{{FSocket, POLLIN, 0}};
        for (const THeld &h : FHeldSockets) p.push_back({h.Socket, POLLIN, 0});
        const int prontos = ::poll(p.data(), p.size(), 50);
        // Held connections: what the client sends is dropped; a closed one is counted once.
        for (size_t i = 1; prontos > 0 && i < p.size(); ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            if (::recv(p[i].fd, buf, sizeof buf, 0) > 0) continue;
            ::close(p[i].fd);
            // Matched by descriptor, not by index: p keeps its positions while earlier removals in
            // this loop shift FHeldSockets.
            std::erase_if(FHeldSockets, [&](const THeld &h) { return h.Socket == p[i].fd; });
            ++FAbandoned;
        }
        // Those still open past the delay are answered, late.
        if (const int ms = FAnswerHeldAfterMs; ms > 0)
            std::erase_if(FHeldSockets, [&](const THeld &h) {
                if (std::chrono::steady_clock::now() - h.Since < std::chrono::milliseconds(ms)) return false;
                ++FAnswered;
                ::send(h.Socket, FReply.data(), FReply.size(), MSG_NOSIGNAL);
                ::close(h.Socket);
                return true;
            });
        if (prontos <= 0) continue;
        if (!(p[0].revents & POLLIN)) continue;
        const int c = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        {
            std::lock_guard lock(FMutex);
            // Once silent, the predicate is not asked again. It runs under FMutex, so it must not
            // call SilentWhen itself.
            if (!FSilent && FWhen && FWhen()) FSilent = true;
        }
        if (FSilent) {
            FHeldSockets.push_back({c, std::chrono::steady_clock::now()});
            ++FHeld;
        } else {
            Answer(c);
        }
    }
}
