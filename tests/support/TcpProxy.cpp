/*
 * Relays TCP bytes between loopback clients and a target server, and breaks links on command, so
 * that a test can place a connection failure at a chosen point. One thread, in Run, owns the links
 * and does the relaying; the public methods leave their orders as flags under Lock. Cut and
 * CutClients also wake the thread through a pipe and wait until it has carried them out. The armed
 * cuts need no wake-up, as they take effect when the next data passes.
 */
#include "TcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

struct TTcpProxy::TImpl {
    struct TLink {
        int Client = -1;  // -1 once the client's end is gone and the server's is left open
        int Server = -1;
    };

    std::string Host;
    int TargetPort = 0;
    int Listen = -1;
    int Port = 0;
    // A pipe whose read end is polled with the sockets: a byte written to it gets Run out of a
    // poll that has no timeout.
    int Wake[2] = {-1, -1};
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Done;
    bool Stop = false;
    bool CutRequested = false;
    bool CutClientsRequested = false;
    bool Refusing = false;
    bool Silent = false;
    std::vector<int> Held;  // silent links, never polled
    std::atomic<int> HeldCount{0};
    int Armed = 0;  // 0 none, 1 drop the data, 2 pass it on, then cut
    bool ArmedServer = false;  // drop the server's next data and cut every link
    std::atomic<int> Accepted{0};
    std::atomic<int> Open{0};
    std::vector<TLink> Links;

    static void CloseLink(TLink &l)
    {
        if (l.Client >= 0) {
            shutdown(l.Client, SHUT_RDWR);
            close(l.Client);
        }
        if (l.Server >= 0) {
            shutdown(l.Server, SHUT_RDWR);
            close(l.Server);
        }
        l.Client = l.Server = -1;
    }

    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer come
    // back as false instead of a SIGPIPE that would end the process.
    static bool WriteAll(int fd, const char *p, ssize_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= w;
        }
        return true;
    }

    int ConnectTarget() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(TargetPort));
        // Host has to be a numeric IPv4 address, as inet_pton resolves no names.
        inet_pton(AF_INET, Host.c_str(), &a.sin_addr);
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(s);
            return -1;
        }
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return s;
    }

    void Run()
    {
        char buf[65536];
        for (;;) {
            // Link i sits at 2 + 2i (client) and 3 + 2i (server), so link 1 is at 4 and 5. The
            // relaying below counts on Links not having changed since, which is why each branch
            // that changes it polls again.
            std::vector<pollfd> fds;
            fds.push_back({Wake[0], POLLIN, 0});
            fds.push_back({Listen, POLLIN, 0});
            for (const TLink &l : Links) {
                fds.push_back({l.Client, POLLIN, 0});  // poll skips a negative descriptor
                fds.push_back({l.Server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            {
                std::lock_guard g(Lock);
                // The bytes carry no meaning, the flags do: several pokes may be drained by one
                // read, and a leftover one only costs an extra pass.
                if (fds[0].revents) {
                    char c[64];
                    (void)!::read(Wake[0], c, sizeof c);
                }
                // Held connections end with Cut or the destructor; CutClients leaves them alone.
                // HeldCount is not lowered, so it stays a total.
                if (Stop || CutRequested) {
                    for (int h : Held) close(h);
                    Held.clear();
                }
                if (Stop) {
                    for (TLink &l : Links) CloseLink(l);
                    Links.clear();
                    Open = 0;
                    Done.notify_all();
                    return;
                }
                if (CutRequested) {
                    for (TLink &l : Links) CloseLink(l);
                    Links.clear();
                    Open = 0;
                    CutRequested = false;
                    Done.notify_all();
                    // The descriptors in fds are closed by now and their numbers may be reused, so
                    // this poll's results are not looked at further.
                    continue;
                }
                // Only the client ends go. The links stay in the list and in Open until the
                // server's end sends data or closes.
                if (CutClientsRequested) {
                    for (TLink &l : Links)
                        if (l.Client >= 0) {
                            shutdown(l.Client, SHUT_RDWR);
                            close(l.Client);
                            l.Client = -1;
                        }
                    CutClientsRequested = false;
                    Done.notify_all();
                    continue;
                }
            }
            if (fds[1].revents & POLLIN) {
                const int c = ::accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    // Copied under Lock, which is then released, so that the setters do not wait
                    // for the connection to the target.
                    bool refuse, silent;
                    {
                        std::lock_guard g(Lock);
                        refuse = Refusing;
                        silent = Silent;
                    }
                    // A refused client is still accepted and then closed at once, so its connect
                    // succeeds and the link ends right after. With both flags set, silence wins.
                    const int s = refuse || silent ? -1 : ConnectTarget();
                    if (silent) {
                        std::lock_guard g(Lock);
                        Held.push_back(c);
                        ++HeldCount;
                    } else if (s < 0) {
                        shutdown(c, SHUT_RDWR);
                        close(c);
                    } else {
                        int one = 1;
                        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        Links.push_back({c, s});
                        // Refused, silent and failed connections are not counted here, only those
                        // that reached the target.
                        ++Accepted;
                        Open = int(Links.size());
                    }
                }
                continue;  // the link list changed: poll again
            }
            std::vector<size_t> dead;
            bool cutAll = false;
            for (size_t i = 0; i < Links.size() && !cutAll; ++i) {
                TLink &l = Links[i];
                const pollfd &pc = fds[2 + 2 * i], &ps = fds[3 + 2 * i];
                bool ok = true;
                if (pc.revents) {
                    // A hang-up or an error also sets revents; recv then returns 0 or less, once
                    // pending data is read, and the link ends.
                    const ssize_t n = ::recv(l.Client, buf, sizeof buf, 0);
                    int armed;
                    {
                        std::lock_guard g(Lock);
                        // Only real data uses up the order, so a client that merely closes leaves
                        // it armed for the next data on whichever link.
                        armed = n > 0 ? Armed : 0;
                        if (armed) Armed = 0;
                    }
                    if (n <= 0) ok = false;
                    else if (armed == 1) ok = false;
                    else if (armed == 2) {
                        WriteAll(l.Server, buf, n);
                        // Let the server read the request before its link goes.
                        shutdown(l.Client, SHUT_RDWR);
                        ok = false;
                    } else ok = WriteAll(l.Server, buf, n);
                }
                // Skipped when the client's side has just ended the link, so an answer already
                // waiting is not relayed after an armed cut.
                if (ok && ps.revents) {
                    const ssize_t n = ::recv(l.Server, buf, sizeof buf, 0);
                    {
                        std::lock_guard g(Lock);
                        // The data just read is dropped and the loop stops here; the links not yet
                        // visited are closed with the rest, their pending data unread.
                        cutAll = n > 0 && ArmedServer;
                        if (cutAll) ArmedServer = false;
                    }
                    // A link whose client is gone ends at the server's next data, which nobody hears.
                    ok = !cutAll && n > 0 && l.Client >= 0 && WriteAll(l.Client, buf, n);
                }
                if (!ok) dead.push_back(i);
            }
            if (cutAll) {
                for (TLink &l : Links) CloseLink(l);
                Links.clear();
                Open = 0;
                continue;
            }
            // Removed from the highest index down, so the remaining indexes stay right: for 1 and
            // 3, removing 1 first would move link 3 to place 2.
            for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
                CloseLink(Links[*it]);
                Links.erase(Links.begin() + long(*it));
            }
            Open = int(Links.size());
        }
    }

    void Poke() { (void)!::write(Wake[1], "x", 1); }
};

TTcpProxy::TTcpProxy(const QString &host, int port) : FImpl(std::make_unique<TImpl>())
{
    TImpl &d = *FImpl;
    d.Host = host.toStdString();
    d.TargetPort = port;
    if (::pipe2(d.Wake, O_CLOEXEC) != 0) throw std::runtime_error("proxy: pipe");
    d.Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(d.Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(d.Listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(d.Listen, 16) != 0)
        throw std::runtime_error("proxy: cannot listen");
    socklen_t len = sizeof a;
    getsockname(d.Listen, reinterpret_cast<sockaddr *>(&a), &len);
    d.Port = ntohs(a.sin_port);
    // Started last: Run uses the pipe and the listener without checking them.
    d.Thread = std::thread([&d] { d.Run(); });
}

TTcpProxy::~TTcpProxy()
{
    TImpl &d = *FImpl;
    {
        std::lock_guard g(d.Lock);
        d.Stop = true;
    }
    d.Poke();
    // Run polls the descriptors closed below, so they must outlive it.
    d.Thread.join();
    close(d.Listen);
    close(d.Wake[0]);
    close(d.Wake[1]);
}

int TTcpProxy::Port() const { return FImpl->Port; }

void TTcpProxy::Cut()
{
    TImpl &d = *FImpl;
    std::unique_lock g(d.Lock);
    d.CutRequested = true;
    // Poked with Lock still held; Run cannot act before the wait releases it, so the notification
    // cannot be missed.
    d.Poke();
    d.Done.wait(g, [&d] { return !d.CutRequested; });
}

void TTcpProxy::CutClients()
{
    TImpl &d = *FImpl;
    std::unique_lock g(d.Lock);
    d.CutClientsRequested = true;
    d.Poke();
    d.Done.wait(g, [&d] { return !d.CutClientsRequested; });
}

void TTcpProxy::SetRefusing(bool refusing)
{
    // No poke: the flag is read as each connection is accepted, and links already open go on.
    std::lock_guard g(FImpl->Lock);
    FImpl->Refusing = refusing;
}

void TTcpProxy::CutOnNextClientData(bool forwardFirst)
{
    std::lock_guard g(FImpl->Lock);
    // One order at a time: a second call before any data comes replaces the first.
    FImpl->Armed = forwardFirst ? 2 : 1;
}

void TTcpProxy::CutOnNextServerData()
{
    std::lock_guard g(FImpl->Lock);
    FImpl->ArmedServer = true;
}

void TTcpProxy::SetSilent(bool silent)
{
    std::lock_guard g(FImpl->Lock);
    FImpl->Silent = silent;
}

int TTcpProxy::LinksHeld() const { return FImpl->HeldCount; }

int TTcpProxy::LinksAccepted() const { return FImpl->Accepted; }
int TTcpProxy::LinksOpen() const { return FImpl->Open; }
