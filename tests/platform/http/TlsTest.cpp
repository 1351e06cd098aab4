// TLS checks the peer: a server with a certificate no CA signed is refused before any request.
#include "Http.Errors.h"
#include "Http.Request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A TLS listener on 127.0.0.1 with a fresh self-signed certificate for "127.0.0.1"; it counts the
// handshakes that completed and the bytes of application data it received.
class TlsPeer {
public:
    // Builds the key, certificate and listening socket first and starts the thread last, because
    // Serve uses FCtx and FSocket from its first iteration.
    TlsPeer()
    {
        FCtx = SSL_CTX_new(TLS_server_method());
        EVP_PKEY *key = EVP_RSA_gen(2048);
        X509 *cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Validity starts 60 seconds in the past and lasts an hour from now, so the dates give the
        // client no reason to refuse.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject and the signature below uses the certificate's own key, which is
        // what makes it self-signed.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
        SSL_CTX_use_certificate(FCtx, cert);
        SSL_CTX_use_PrivateKey(FCtx, key);
        // The context holds its own references to both objects, so the local ones can be released
        // here.
        X509_free(cert);
        EVP_PKEY_free(key);

        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialising leaves the port at 0, so the kernel picks a free one at bind;
        // getsockname then reads it back for Port().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FSocket, 4);
        socklen_t len = sizeof a;
        ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TlsPeer()
    {
        // The flag must be set before the join, or the join would never return. The socket and
        // context are released only afterwards, since Serve may still be using them.
        FStop = true;
        FThread.join();
        ::close(FSocket);
        SSL_CTX_free(FCtx);
    }
    int Port() const { return FPort; }
    int Handshakes() const { return FHandshakes; }
    int BytesReceived() const { return FBytes; }

private:
    void Serve()
    {
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            // The 50 ms limit lets an idle loop look at FStop again instead of blocking in accept4
            // forever.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            SSL *ssl = SSL_new(FCtx);
            SSL_set_fd(ssl, c);
            // SSL_accept returns 1 only for a completed handshake. A client that rejects the
            // certificate breaks it off, so neither counter moves.
            if (SSL_accept(ssl) == 1) {
                ++FHandshakes;
                char buf[1024];
                const int n = SSL_read(ssl, buf, sizeof buf);
                if (n > 0) FBytes += n;
                const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                // The minus 1 keeps the string's terminating NUL off the wire.
                SSL_write(ssl, reply, sizeof reply - 1);
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(c);
        }
    }
    SSL_CTX *FCtx = nullptr;
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    // Atomic because the server thread and the test thread share them without a lock.
    std::atomic<int> FHandshakes{0}, FBytes{0};
    std::thread FThread;
};

}  // namespace

TEST(HttpTls, ACertificateNoTrustedAuthoritySignedIsRefused)
{
    TlsPeer peer;
    const QString url = QStringLiteral("https://127.0.0.1:%1/tarvondo/login").arg(peer.Port());
    IRequestPtr r = TRequest::New();
    // The bearer value holds a recognisable word, so a leak into the error message can be searched
    // for below.
    r->BaseURL(url).TokenBearer(QStringLiteral("segredo.do.usuario")).Timeout(5000);
    try {
        r->Get();
        ADD_FAILURE() << "the self-signed peer was accepted";
    } catch (const EHttpConnection &e) {
        EXPECT_EQ(e.Url(), url);
        EXPECT_TRUE(e.Message().contains(url)) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("segredo"))) << e.Message().toStdString();
    }
    EXPECT_EQ(peer.Handshakes(), 0);
    EXPECT_EQ(peer.BytesReceived(), 0);  // neither the request nor its token left the client
}
