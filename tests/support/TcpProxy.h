#pragma once
// A TCP proxy on 127.0.0.1 between a client and a server, for tests that lose a connection: cut
// every link at once, refuse new links for a while, or end a link at the client's next request.
#include <QString>
#include <memory>

class TTcpProxy {
public:
    // Listens on a free port of 127.0.0.1 and passes every link on to host:port.
    TTcpProxy(const QString &host, int port);
    ~TTcpProxy();
    TTcpProxy(const TTcpProxy &) = delete;
    TTcpProxy &operator=(const TTcpProxy &) = delete;

    int Port() const;
    // Closes both ends of every open link; returns once they are closed.
    void Cut();
    // Closes the client's end of every open link; the server's end stays open, its data dropped,
    // until the server next sends something (then it is closed too): a link lost on the way, which
    // the server hears of only when it answers. New links pass as before.
    void CutClients();
    // While refusing, a new link is closed as soon as it is accepted.
    void SetRefusing(bool refusing);
    // While silent, a new link is accepted and then held open, never read, passed on or answered
    // (a host that stopped answering after the handshake), until Cut or the proxy's end.
    void SetSilent(bool silent);
    int LinksHeld() const;  // links held silent so far
    // The next data a client sends ends its link: dropped, or first passed on to the server (which
    // then runs the request while the client never hears the answer).
    void CutOnNextClientData(bool forwardFirst);
    // The next data the server sends is dropped and every link cut: the server has done the
    // request, and the client never hears its answer.
    void CutOnNextServerData();
    int LinksAccepted() const;  // links passed on so far
    int LinksOpen() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
