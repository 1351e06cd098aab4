/*
 * Drives a TTcpProxy over real loopback sockets and checks what each end sees when links pass, are
 * cut or are refused. In the first three tests an echo server sits behind the proxy, so a reply
 * equal to the text sent proves that both directions work. The last test holds the server's
 * sockets itself, because it must see what that end notices. Conecta opens the client side, and
 * Troca turns an exchange into one string to compare. The echo server is declared before the
 * proxy, so the proxy is destroyed first; the echo thread can be joined only once its current link
 * has ended.
 */
#include "TcpProxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <string>
#include <thread>

namespace {

// An echo server on 127.0.0.1 that serves one link at a time.
class TEco {
public:
    // The socket is bound and listening before the thread starts, so a test may connect as soon as
    // the constructor returns: the kernel queues the link until accept takes it.
    TEco()
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FListen, 8);
        // The address was bound with port 0, which lets the kernel pick a free port; reading it
        // back is the only way to learn which.
        socklen_t len = sizeof a;
        getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        Port = ntohs(a.sin_port);
        FThread = std::thread([this] {
            for (;;) {
                const int c = ::accept(FListen, nullptr, nullptr);
                // A negative result means the destructor shut the listening socket; FStop also
                // catches a link that arrives just as it stops.
                if (c < 0 || FStop) break;
                char buf[256];
                ssize_t n;
                while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) {
                    // Counted before the echo is sent, so a test that has its reply can read the
                    // count without waiting.
                    Recebidos += int(n);
                    ::send(c, buf, size_t(n), MSG_NOSIGNAL);
                }
                ::close(c);
            }
        });
    }
    ~TEco()
    {
        // The flag is set before the shutdown that wakes a blocked accept, so the thread finds it
        // set when it looks. On Linux close alone would leave accept waiting, and the join below
        // would hang.
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FThread.join();
    }
    int Port = 0;
    std::atomic<int> Recebidos{0};

private:
    int FListen = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

int Conecta(int porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. After a failure the
    // socket is still returned, and the caller closes it.
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    return s;
}

// What comes back within a second: the text, or "<fechado>" when the link ended.
std::string Troca(int s, const std::string &texto)
{
    ::send(s, texto.data(), texto.size(), MSG_NOSIGNAL);
    // The send result is not looked at: on a cut link the outcome shows in the read below. A
    // timeout gives "<nada>", which keeps a silent link apart from an ended one.
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return "<nada>";
    char buf[256];
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    // Zero is an orderly end and a negative value a reset; a cut may show as either.
    return n <= 0 ? "<fechado>" : std::string(buf, size_t(n));
}

}  // namespace

TEST(TcpProxy, PassesDataAndCutsEveryLink)
{
    TEco eco;
    TTcpProxy proxy(QStringLiteral("127.0.0.1"), eco.Port);
    const int s = Conecta(proxy.Port());
    EXPECT_EQ(Troca(s, "ola"), "ola");
    EXPECT_EQ(proxy.LinksOpen(), 1);
    proxy.Cut();
    // Read with no wait, so Cut must have brought the count to zero by the time it returns.
    EXPECT_EQ(proxy.LinksOpen(), 0);
    EXPECT_EQ(Troca(s, "x"), "<fechado>");
    ::close(s);

    const int t = Conecta(proxy.Port());
    EXPECT_EQ(Troca(t, "de novo"), "de novo");
    // The count goes on across a cut: the link that was cut and the new one make 2.
    EXPECT_EQ(proxy.LinksAccepted(), 2);
    ::close(t);
}

TEST(TcpProxy, RefusesNewLinksWhileAsked)
{
    TEco eco;
    TTcpProxy proxy(QStringLiteral("127.0.0.1"), eco.Port);
    proxy.SetRefusing(true);
    // The connect itself still succeeds while refusing, as Conecta expects; the refusal shows as a
    // link that ends at the first exchange.
    const int s = Conecta(proxy.Port());
    EXPECT_EQ(Troca(s, "x"), "<fechado>");
    ::close(s);
    proxy.SetRefusing(false);
    const int t = Conecta(proxy.Port());
    EXPECT_EQ(Troca(t, "y"), "y");
    ::close(t);
}

TEST(TcpProxy, CutsAtTheNextRequestWithOrWithoutPassingItOn)
{
    TEco eco;
    TTcpProxy proxy(QStringLiteral("127.0.0.1"), eco.Port);
    int s = Conecta(proxy.Port());
    EXPECT_EQ(Troca(s, "ab"), "ab");
    proxy.CutOnNextClientData(false);
    EXPECT_EQ(Troca(s, "cd"), "<fechado>");
    ::close(s);
    // Still the 2 bytes of "ab": "cd" set off the cut and was not passed on.
    EXPECT_EQ(eco.Recebidos, 2) << "dropped before the server";

    s = Conecta(proxy.Port());
    proxy.CutOnNextClientData(true);
    EXPECT_EQ(Troca(s, "efg"), "<fechado>");
    ::close(s);
    // The client can see its end close before the echo thread has read the bytes, so this polls
    // for up to a second (100 times 10 ms) for 2 + 3 = 5.
    for (int i = 0; i < 100 && eco.Recebidos < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(eco.Recebidos, 5) << "passed on, then cut";
}

// The client's end goes at once; the server's end stays open (the server hears nothing) until the
// server next sends, which nobody receives. New links pass as before.
TEST(TcpProxy, CutClientsLeavesTheServerEndUntilItSends)
{
    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(escuta, 8), 0);
    socklen_t len = sizeof a;
    getsockname(escuta, reinterpret_cast<sockaddr *>(&a), &len);
    TTcpProxy proxy(QStringLiteral("127.0.0.1"), ntohs(a.sin_port));

    const int s = Conecta(proxy.Port());
    const int servidor = ::accept(escuta, nullptr, nullptr);
    ASSERT_GE(servidor, 0);
    ::send(s, "pedido", 6, MSG_NOSIGNAL);
    char buf[64];
    // Reading all 6 bytes here proves the link is joined end to end before it is cut, and leaves
    // nothing unread to upset the poll below.
    ASSERT_EQ(::recv(servidor, buf, sizeof buf, 0), 6);

    proxy.CutClients();
    EXPECT_EQ(Troca(s, "x"), "<fechado>");
    ::close(s);
    pollfd p{servidor, POLLIN, 0};
    // A zero timeout only looks. A closed link would also count as readable, so 0 means neither
    // data nor an end has arrived, and the "x" was not passed on.
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the server's end is still open and quiet";

    // The server answers: dropped, and its end closed.
    ::send(servidor, "resposta", 8, MSG_NOSIGNAL);
    p.revents = 0;
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    // The poll woke for the end of the link, not for data; a reset (-1) is accepted as well as an
    // orderly end (0).
    EXPECT_LE(::recv(servidor, buf, sizeof buf, 0), 0);
    ::close(servidor);

    const int t = Conecta(proxy.Port());
    const int servidor2 = ::accept(escuta, nullptr, nullptr);
    ::send(servidor2, "nova", 4, MSG_NOSIGNAL);
    pollfd q{t, POLLIN, 0};
    ASSERT_EQ(::poll(&q, 1, 5000), 1);
    EXPECT_EQ(::recv(t, buf, sizeof buf, 0), 4);
    ::close(t);
    ::close(servidor2);
    ::close(escuta);
}
