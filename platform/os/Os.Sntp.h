#pragma once
// A simple SNTP client (RFC 4330) over UDP. Connect resolves the server and binds a socket to it
// without sending anything; Query makes one exchange and accepts only a well-formed server answer
// that echoes the request's own transmit stamp, so a stray or forged datagram is ignored.
#include <QString>
#include <cstdint>
#include <optional>

namespace Os {

class TSntpClient {
public:
    explicit TSntpClient(int receiveTimeoutMs = 30000);
    ~TSntpClient();
    TSntpClient(const TSntpClient &) = delete;
    TSntpClient &operator=(const TSntpClient &) = delete;

    // "name", "name:port", "[v6]" or "[v6]:port"; port 123 when none. Exception on a bad host text,
    // a name that does not resolve or a socket that cannot be made.
    void Connect(const QString &host);
    void Disconnect();
    bool Connected() const { return FSocket >= 0; }
    const QString &Host() const { return FHost; }

    // The network time as milliseconds since 1970-01-01 UTC (the local clock corrected by the
    // measured offset), or nothing when no valid answer arrives within the time-out.
    std::optional<int64_t> Query();

private:
    int FTimeoutMs;
    int FSocket = -1;
    QString FHost;
};

}  // namespace Os
