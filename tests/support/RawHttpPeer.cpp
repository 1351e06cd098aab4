/*
 * Serves one connection at a time on a thread of its own: Serve reads a request, stores it,
 * replies and closes. The constructor listens before it starts that thread, so a client can
 * connect as soon as the object exists. FMutex guards FStop and FRequests, which both threads use;
 * the destructor sets FStop and joins before it closes the listening socket.
 */
#include "RawHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

RawHttpPeer::RawHttpPeer(std::string reply, Chooser choose) : FReply(std::move(reply)), FChoose(std::move(choose))
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FSocket, 8) != 0)
        throw std::runtime_error("RawHttpPeer: cannot listen on 127.0.0.1");
    // sin_port was left 0, so the kernel chose a free port; it is read back for BaseUrl.
    socklen_t len = sizeof a;
    ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Serve(); });
}

RawHttpPeer::~RawHttpPeer()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FThread.join();
    ::close(FSocket);
}

std::vector<RawHttpPeer::Request> RawHttpPeer::Requests() const
{
    std::lock_guard lock(FMutex);
    return FRequests;
}

void RawHttpPeer::Serve()
{
    while (true) {
        {
            std::lock_guard lock(FMutex);
            if (FStop) return;
        }
        pollfd p{FSocket, POLLIN, 0};
        // The 50 ms limit lets an idle thread see FStop soon, which bounds the destructor's wait.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::string data;
        size_t headEnd = std::string::npos;
        size_t bodyLength = 0;
        char buf[4096];
        while (true) {
            pollfd q{c, POLLIN, 0};
            // Two seconds of silence end the read; a request whose head is complete is still
            // stored, with the body that came.
            if (::poll(&q, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
            // Searched in all the data so far, since the blank line may be split between two
            // reads.
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const std::string head = data.substr(0, headEnd);
                for (size_t pos = 0; (pos = head.find("\r\n", pos)) != std::string::npos;) {
                    pos += 2;
                    const std::string line = head.substr(pos, head.find("\r\n", pos) - pos);
                    if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                        bodyLength = std::stoul(line.substr(15));
                }
            }
            // The 4 is the blank line's CRLFCRLF: a head of 60 bytes and a body of 12 are complete
            // at 76.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) break;
        }
        Request r;
        if (headEnd != std::string::npos) {
            const std::string head = data.substr(0, headEnd);
            size_t start = 0, end;
            bool first = true;
            while (start <= head.size()) {
                end = head.find("\r\n", start);
                const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (first) r.RequestLine = line;
                else r.HeaderLines.push_back(line);
                first = false;
                if (end == std::string::npos) break;
                start = end + 2;
            }
            r.Body = data.substr(headEnd + 4);
            // Stored before the reply goes out, so a client holding its answer finds its request
            // in Requests().
            std::lock_guard lock(FMutex);
            FRequests.push_back(r);
        }
        // The lock is released by now, so a chooser may call Requests(). Without a complete head
        // it gets an empty Request.
        const std::string reply = FChoose ? FChoose(r) : FReply;
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(c);
    }
}
