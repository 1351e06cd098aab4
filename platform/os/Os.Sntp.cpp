/*
 * Measures how far the local clock is from a time server over UDP and returns the corrected time.
 * Connect parses the host text, resolves it and keeps the first address that accepts a socket in
 * FSocket; Query sends on that socket and Disconnect closes it. Connect reports failure by
 * throwing, while Query returns nothing and leaves the socket open, so it can be called again
 * without reconnecting.
 */
#include "Os.Sntp.h"

#include "Rtl.Exception.h"

#include <QRandomGenerator>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Os {

namespace {

constexpr int PacketSize = 48;
// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr int64_t NtpToUnix = 2208988800LL;

int64_t NowUnixMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

uint64_t ReadU64(const unsigned char *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

// An NTP stamp (32.32 fixed point since 1900) as microseconds since 1970. Stamps with the top bit
// clear belong to era 1 (from 2036 on).
int64_t StampToUnixMicros(uint64_t stamp)
{
    int64_t seconds = static_cast<int64_t>(stamp >> 32);
    // Second 0 becomes 4294967296, which less NtpToUnix is 2085978496, in February 2036.
    if (seconds < 0x80000000LL) seconds += 0x100000000LL;
    // The low 32 bits count 1/2^32 of a second: 0x80000000 gives 500000. The product stays below
    // 2^52, so it cannot overflow.
    const int64_t fraction = static_cast<int64_t>(((stamp & 0xFFFFFFFFULL) * 1000000ULL) >> 32);
    return (seconds - NtpToUnix) * 1000000LL + fraction;
}

bool SplitHost(const QString &text, QString &name, QString &port)
{
    const QString t = text.trimmed();
    port = QStringLiteral("123");
    if (t.isEmpty()) return false;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        name = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) return false;
            port = rest.mid(1);
        }
    } else if (t.count(QLatin1Char(':')) == 1) {
        name = t.section(QLatin1Char(':'), 0, 0);
        port = t.section(QLatin1Char(':'), 1);
    } else {
        // No colon, or two and more: a bare IPv6 address such as "::1" is taken whole, so it needs
        // brackets to carry a port.
        name = t;
    }
    bool ok = false;
    const int p = port.toInt(&ok);
    // An empty port, as in "host:", fails the conversion and is refused rather than replaced by
    // 123.
    return ok && p > 0 && p < 65536 && !name.isEmpty();
}

}  // namespace

TSntpClient::TSntpClient(int receiveTimeoutMs) : FTimeoutMs(receiveTimeoutMs) {}

TSntpClient::~TSntpClient() { Disconnect(); }

void TSntpClient::Disconnect()
{
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
}

void TSntpClient::Connect(const QString &host)
{
    // Resets FSocket to -1 first: the check after the loop reads a negative value as no address
    // having worked, and a failed call leaves the client disconnected.
    Disconnect();
    FHost = host;
    QString name, port;
    if (!SplitHost(host, name, port)) throw Exception(QStringLiteral("Endereço de servidor inválido: %1").arg(host));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(name.toUtf8().constData(), port.toLatin1().constData(), &hints, &found);
    if (rc != 0) throw Exception(QString::fromUtf8(::gai_strerror(rc)));
    QString lastError = QStringLiteral("nenhum endereço");
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) { lastError = QString::fromLocal8Bit(std::strerror(errno)); continue; }
        // A connected UDP socket has a local port and only takes datagrams from its server.
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) { FSocket = s; break; }
        lastError = QString::fromLocal8Bit(std::strerror(errno));
        ::close(s);
    }
    ::freeaddrinfo(found);
    if (FSocket < 0) throw Exception(lastError);
}

std::optional<int64_t> TSntpClient::Query()
{
    if (FSocket < 0) return std::nullopt;
    std::array<unsigned char, PacketSize> request{};
    request[0] = (0 << 6) | (4 << 3) | 3;  // no warning, version 4, client
    // A random transmit stamp: the answer must echo it, and it tells nothing about the local clock.
    const uint64_t nonce = QRandomGenerator::system()->generate64();
    // Most significant byte first, the order in which ReadU64 reads the echo back.
    for (int i = 0; i < 8; ++i) request[40 + i] = static_cast<unsigned char>(nonce >> (56 - 8 * i));

    const int64_t t1 = NowUnixMicros();
    const auto start = std::chrono::steady_clock::now();
    if (::send(FSocket, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) return std::nullopt;

    // Fixed once, before the loop, so that rejected datagrams and interrupted waits do not extend
    // the time-out.
    const auto deadline = start + std::chrono::milliseconds(FTimeoutMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{FSocket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        std::array<unsigned char, 512> answer{};
        const ssize_t n = ::recv(FSocket, answer.data(), answer.size(), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;  // for example an ICMP "port unreachable"
        }
        // The arrival time is t1 plus elapsed steady time, not a second reading of the system
        // clock: a clock step during the wait would otherwise enter the offset.
        const int64_t t4 = t1 + std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start).count();
        if (n < PacketSize) continue;
        const int leap = answer[0] >> 6, version = (answer[0] >> 3) & 7, mode = answer[0] & 7;
        const int stratum = answer[1];
        // Only a server's answer (mode 4) counts. Leap 3 and a stratum outside 1 to 15 mark a
        // server without usable time; the wait then goes on until the deadline.
        if (mode != 4 || version < 3 || version > 4 || leap == 3 || stratum < 1 || stratum > 15) continue;
        if (ReadU64(answer.data() + 24) != nonce) continue;  // not the answer to this request
        const uint64_t receive = ReadU64(answer.data() + 32), transmit = ReadU64(answer.data() + 40);
        if (receive == 0 || transmit == 0) continue;
        const int64_t t2 = StampToUnixMicros(receive), t3 = StampToUnixMicros(transmit);
        // The mean of both directions cancels the network delay when it is equal each way. With
        // t1=1000, t2=1600, t3=1610 and t4=1050, it is (600 + 560) / 2 = 580.
        const int64_t offset = ((t2 - t1) + (t3 - t4)) / 2;
        return (t4 + offset) / 1000;
    }
}

}  // namespace Os
