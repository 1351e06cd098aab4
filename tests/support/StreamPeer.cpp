/*
 * Serves scripted HTTP replies through httplib, handing each body out piece by piece from a
 * content provider. The responder records the request and picks its reply under Mutex, then works
 * on its own copy, so a script may change while an answer is under way. Providers run after the
 * responder has returned and go by the offset httplib gives them to send, pause, stall or drop the
 * connection. Stopping and Stop wake the sleeping ones when the peer is destroyed.
 */
#include "StreamPeer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

struct StreamPeer::Impl {
    httplib::Server Server;
    std::thread Thread;
    int Port = 0;
    mutable std::mutex Mutex;
    std::condition_variable Stop;
    bool Stopping = false;
    std::map<std::string, StreamReply> Replies;
    std::map<std::string, std::deque<StreamReply>> Next;
    std::map<std::string, size_t> Sent;
    std::vector<HttpRecordedRequest> Recorded;

    // Sleeps unless the peer is being stopped; false once it is.
    bool Sleep(int ms)
    {
        std::unique_lock lock(Mutex);
        // The wait releases Mutex, so other requests go on meanwhile, and it ends early when the
        // destructor sets Stopping.
        return !Stop.wait_for(lock, std::chrono::milliseconds(ms), [&] { return Stopping; });
    }
};

StreamPeer::StreamPeer() : FImpl(std::make_unique<Impl>())
{
    Impl &d = *FImpl;
    const auto responder = [&d](const httplib::Request &req, httplib::Response &res) {
        HttpRecordedRequest r;
        r.Method = req.method;
        r.Path = req.path;
        for (const auto &[k, v] : req.headers) r.Headers.emplace(k, v);
        r.Version = req.version;
        StreamReply reply;
        {
            std::lock_guard lock(d.Mutex);
            // Recorded before the lookup, so requests that end in 404 are listed too.
            d.Recorded.push_back(r);
            auto proxima = d.Next.find(req.path);
            auto it = d.Replies.find(req.path);
            // The queue goes first and needs no Script for the path; once it is empty the
            // repeating reply, or 404, applies.
            if (proxima != d.Next.end() && !proxima->second.empty()) {
                reply = std::move(proxima->second.front());
                proxima->second.pop_front();
            } else if (it == d.Replies.end()) {
                res.status = 404;
                return;
            } else {
                reply = it->second;
            }
        }
        // Called without Mutex, since it may block for long while the test still uses Script and
        // Requests.
        if (reply.BeforeAnswer) reply.BeforeAnswer();
        res.status = reply.Status;
        for (const auto &[k, v] : reply.Headers) res.set_header(k, v);
        // With no body there is no provider: the pauses, the limits and Endless have no effect.
        if (reply.Body.empty()) {
            res.set_content(std::string(), reply.ContentType);
            return;
        }
        // Shared because the provider outlives this call; moved out first, so that copying reply
        // into the lambda does not copy the bytes.
        auto body = std::make_shared<std::string>(std::move(reply.Body));
        const std::string path = req.path;
        if (reply.Endless) {
            res.set_chunked_content_provider(reply.ContentType, [&d, body, reply, path](size_t offset, httplib::DataSink &sink) {
                // Tested before each whole copy of the body, so the total can pass EndlessCap by
                // less than one body.
                if (offset >= reply.EndlessCap) return false;
                if (!sink.write(body->data(), body->size())) return false;
                std::lock_guard lock(d.Mutex);
                d.Sent[path] += body->size();
                return true;
            });
            return;
        }
        res.set_content_provider(
            body->size(), reply.ContentType,
            [&d, body, reply, path](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset >= reply.CloseAfter) return false;  // drops the connection mid-body
                if (offset >= reply.StallAfter) {
                    while (d.Sleep(50)) {}
                    return false;
                }
                if (reply.PauseEachPieceMs > 0 && offset > 0 && !d.Sleep(reply.PauseEachPieceMs)) return false;
                size_t n = std::min(reply.Piece, body->size() - offset);
                // Both limits lie beyond offset here, so the subtraction cannot wrap. With a body
                // of 40000, Piece 16384 and CloseAfter 20000 the writes are 16384 and 3616 bytes,
                // and the next call drops the connection.
                n = std::min(n, std::min(reply.CloseAfter, reply.StallAfter) - offset);
                if (!sink.write(body->data() + offset, n)) return false;
                std::lock_guard lock(d.Mutex);
                d.Sent[path] += n;
                return true;
            });
    };
    d.Server.Get(R"(.*)", responder);
    d.Server.Post(R"(.*)", responder);
    d.Port = d.Server.bind_to_any_port("127.0.0.1");
    if (d.Port <= 0) throw std::runtime_error("StreamPeer: no port");
    d.Thread = std::thread([&d] { d.Server.listen_after_bind(); });
    while (!d.Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StreamPeer::~StreamPeer()
{
    {
        // Stopping comes before the server's stop: a stalled provider leaves its loop only on this
        // flag, and the join waits for it.
        std::lock_guard lock(FImpl->Mutex);
        FImpl->Stopping = true;
    }
    FImpl->Stop.notify_all();
    FImpl->Server.stop();
    if (FImpl->Thread.joinable()) FImpl->Thread.join();
}

std::string StreamPeer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FImpl->Port); }
int StreamPeer::Port() const { return FImpl->Port; }

void StreamPeer::Script(const std::string &path, StreamReply reply)
{
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Replies[path] = std::move(reply);
}

void StreamPeer::ScriptNext(const std::string &path, StreamReply reply)
{
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Next[path].push_back(std::move(reply));
}

std::vector<HttpRecordedRequest> StreamPeer::Requests(const std::string &path) const
{
    std::lock_guard lock(FImpl->Mutex);
    if (path.empty()) return FImpl->Recorded;
    std::vector<HttpRecordedRequest> r;
    for (const auto &q : FImpl->Recorded)
        if (q.Path == path) r.push_back(q);
    return r;
}

size_t StreamPeer::BytesSent(const std::string &path) const
{
    std::lock_guard lock(FImpl->Mutex);
    auto it = FImpl->Sent.find(path);
    return it == FImpl->Sent.end() ? 0 : it->second;
}
