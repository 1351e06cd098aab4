#pragma once
// An HTTP/1.1 listener on 127.0.0.1 that keeps the bytes of each request exactly as they arrived
// (header lines in order, values untouched) and answers every one with the same reply, or with the
// one chosen for it. For tests of what goes on the wire (a status line of the peer's making among
// them); HttpPeer is the scripted peer for everything else.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RawHttpPeer {
public:
    struct Request;
    // The raw reply to a request, chosen on the peer's thread.
    using Chooser = std::function<std::string(const Request &)>;
    explicit RawHttpPeer(std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        : RawHttpPeer(std::move(reply), Chooser())
    {
    }
    explicit RawHttpPeer(Chooser choose) : RawHttpPeer(std::string(), std::move(choose)) {}
    ~RawHttpPeer();
    RawHttpPeer(const RawHttpPeer &) = delete;
    RawHttpPeer &operator=(const RawHttpPeer &) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    // Each request's head (request line and header lines, without the blank line) and body.
    struct Request {
        std::string RequestLine;
        std::vector<std::string> HeaderLines;
        std::string Body;
    };
    std::vector<Request> Requests() const;

private:
    RawHttpPeer(std::string reply, Chooser choose);
    void Serve();
    int FSocket = -1;
    int FPort = 0;
    std::string FReply;
    Chooser FChoose;
    bool FStop = false;
    mutable std::mutex FMutex;
    std::vector<Request> FRequests;
    std::thread FThread;
};
