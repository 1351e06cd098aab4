/*
 * Answers SNTP requests over loopback UDP from one thread, with a reply built from the request and
 * the scripted mode and time. The constructor binds before it starts the thread, so the port is
 * final by the time a test can read it. The script, the counter and the stop flag are atomics, so
 * a test may change the mode or the time while requests come in.
 */
#include "SntpPeer.h"

#include <arpa/inet.h>
#include <array>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Writes an NTP stamp, big-endian: seconds since 1900 in the high 32 bits, the fraction of a
// second in units of 2^-32 in the low ones. For utcMs 1500 the seconds are 2208988801 and the
// fraction is 500 * 2^32 / 1000 = 0x80000000.
void WriteStamp(unsigned char *p, int64_t utcMs)
{
    const uint64_t seconds = static_cast<uint64_t>(utcMs / 1000 + 2208988800LL) & 0xFFFFFFFFULL;
    const uint64_t fraction = (static_cast<uint64_t>(utcMs % 1000) << 32) / 1000;
    const uint64_t stamp = (seconds << 32) | fraction;
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(stamp >> (56 - 8 * i));
}

}  // namespace

SntpPeer::SntpPeer()
{
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0) throw std::runtime_error("SntpPeer: socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) throw std::runtime_error("SntpPeer: bind");
    socklen_t len = sizeof a;
    ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Servir(); });
}

SntpPeer::~SntpPeer()
{
    FParar = true;
    if (FThread.joinable()) FThread.join();
    ::close(FSocket);
}

void SntpPeer::Servir()
{
    while (!FParar) {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        std::array<unsigned char, 512> in{};
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(FSocket, in.data(), in.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
        // Anything shorter than the 48-byte SNTP header is neither counted nor answered.
        if (n < 48) continue;
        ++FPedidos;
        // Read once, so that a SetModo during the reply cannot mix two modes in it.
        const Modo modo = FModo;
        if (modo == Modo::Silencio) continue;
        std::array<unsigned char, 48> out{};
        out[0] = (0 << 6) | (4 << 3) | 4;  // no warning, version 4, server
        out[1] = 2;                       // stratum
        for (int i = 0; i < 8; ++i) out[24 + i] = in[40 + i];  // originate = the request's transmit stamp
        WriteStamp(out.data() + 32, FTempo);
        WriteStamp(out.data() + 40, FTempo);
        // Flipping every bit of one byte makes the stamp differ whatever the request sent.
        if (modo == Modo::OutraOrigem) out[24] ^= 0xFF;
        if (modo == Modo::NaoSincronizado) { out[0] = (3 << 6) | (4 << 3) | 4; out[1] = 0; }
        const size_t size = modo == Modo::Curto ? 20 : out.size();
        ::sendto(FSocket, out.data(), size, 0, reinterpret_cast<sockaddr *>(&from), fromLen);
    }
}
