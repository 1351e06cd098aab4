#pragma once
// An SNTP server on 127.0.0.1 (a free UDP port) for tests: answers each request as scripted and
// counts the requests. Nothing here touches the machine's clock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class SntpPeer {
public:
    enum class Modo {
        Responder,        // a valid server answer carrying Tempo
        Silencio,         // no answer
        OutraOrigem,      // a server answer whose originate stamp is not the request's
        NaoSincronizado,  // leap indicator 3 (clock not synchronised), stratum 0
        Curto             // 20 bytes
    };

    SntpPeer();
    ~SntpPeer();
    SntpPeer(const SntpPeer &) = delete;
    SntpPeer &operator=(const SntpPeer &) = delete;

    int Port() const { return FPort; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(FPort); }
    void SetModo(Modo m) { FModo = m; }
    // The time the server reports, ms since 1970 UTC.
    void SetTempo(int64_t utcMs) { FTempo = utcMs; }
    int Pedidos() const { return FPedidos; }

private:
    void Servir();
    int FSocket = -1;
    int FPort = 0;
    std::atomic<Modo> FModo{Modo::Responder};
    std::atomic<int64_t> FTempo{0};
    std::atomic<int> FPedidos{0};
    std::atomic<bool> FParar{false};
    std::thread FThread;
};
