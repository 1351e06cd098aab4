#pragma once
// A loopback HTTP peer on 127.0.0.1 that sends its bodies in pieces, as a backend streaming a large
// table does: with a length announced up front, and able to stall or to close the connection in the
// middle of a body, or without end. GET and POST are answered alike; paths that were not scripted
// get 404. Every request is recorded.
#include "HttpPeer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct StreamReply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/cbor";
    std::vector<std::pair<std::string, std::string>> Headers;
    size_t Piece = 16384;          // bytes per write
    int PauseEachPieceMs = 0;      // sleep between pieces
    size_t CloseAfter = std::string::npos;  // close the connection once this many body bytes went out
    size_t StallAfter = std::string::npos;  // stop sending (until the peer stops) after this many bytes
    // Body repeated without end and without a length (chunked), until the client goes away; a
    // client that never stops is cut off at EndlessCap, so that a broken one cannot fill the disk.
    bool Endless = false;
    size_t EndlessCap = 256u << 20;
    // Runs on the peer's thread once the request has come and before anything of the answer goes
    // out: a backend that thinks before it answers. It must end on its own deadline.
    std::function<void()> BeforeAnswer;

    // A short plain-text answer, such as a refusal or a server error.
    static StreamReply Text(int status, std::string body)
    {
        StreamReply r;
        r.Status = status;
        r.Body = std::move(body);
        r.ContentType = "text/plain";
        return r;
    }
};

class StreamPeer {
public:
    StreamPeer();
    ~StreamPeer();
    StreamPeer(const StreamPeer &) = delete;
    StreamPeer &operator=(const StreamPeer &) = delete;

    std::string BaseUrl() const;
    int Port() const;
    // The reply for path; it repeats for every later request.
    void Script(const std::string &path, StreamReply reply);
    // A reply for the next request of path only, before the scripted one; several queue up in order.
    void ScriptNext(const std::string &path, StreamReply reply);
    std::vector<HttpRecordedRequest> Requests(const std::string &path = {}) const;
    // Bytes of body sent so far for path, over all requests.
    size_t BytesSent(const std::string &path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};
