#pragma once
// An HTTP/1.1 listener on 127.0.0.1 that keeps the bytes of each request exactly as they arrived
// (header lines in order, values untouched) and answers every one with the same reply. For tests
// of what goes on the wire; HttpPeer is the scripted peer for everything else.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RawHttpPeer {
public:
    explicit RawHttpPeer(std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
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
    void Serve();
    int FSocket = -1;
    int FPort = 0;
    std::string FReply;
    bool FStop = false;
    mutable std::mutex FMutex;
    std::vector<Request> FRequests;
    std::thread FThread;
};
