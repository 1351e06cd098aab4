/*
 * Runs an HTTP server on a loopback port in a thread of its own, recording each request it serves
 * and answering from replies or handlers that the test registers by method and path. The test's
 * thread and the server's threads share the routes and the recorded requests, both guarded by one
 * mutex. Construction returns once the server listens; destruction stops it and joins its thread.
 */
#include "HttpPeer.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

// Names match whatever their case: "content-type" finds "Content-Type". An absent header and an
// empty one both give an empty string.
std::string HttpRecordedRequest::Header(const std::string &name) const
{
    for (const auto &[k, v] : Headers) {
        if (k.size() == name.size() &&
            std::equal(k.begin(), k.end(), name.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            return v;
    }
    return {};
}

struct HttpPeer::Impl {
    httplib::Server Server;
    std::thread Thread;
    mutable std::mutex Mutex;
    std::vector<HttpRecordedRequest> Requests;
    // Holds either replies or a handler; `Next` counts the replies already given.
    struct Route { std::vector<HttpReply> Replies; size_t Next = 0; Handler Fn; };
    std::map<std::pair<std::string, std::string>, Route> Routes;

    void Serve(const httplib::Request &req, httplib::Response &res)
    {
        HttpRecordedRequest rec;
        rec.Method = req.method;
        rec.Path = req.path;
        // The query is cut from the raw target, so its percent escapes stay as sent: "/a?x=1%202"
        // records "x=1%202".
        const auto q = req.target.find('?');
        if (q != std::string::npos) rec.Query = req.target.substr(q + 1);
        for (const auto &[k, v] : req.headers) rec.Headers.emplace(k, v);
        rec.Body = req.body;
        rec.Version = req.version;
        for (const auto &[name, f] : req.files) rec.Parts.push_back({f.name, f.filename, f.content_type, f.content});

        // Stands when no route matches, or when a route has neither a handler nor replies.
        HttpReply reply{404, "not scripted", "text/plain", {}};
        Handler fn;
        {
            std::lock_guard lock(Mutex);
            Requests.push_back(rec);
            auto it = Routes.find({req.method, req.path});
            if (it != Routes.end()) {
                Route &r = it->second;
                if (r.Fn) fn = r.Fn;
                else if (!r.Replies.empty()) {
                    // The last reply repeats. With two replies, requests one to three take indexes
                    // 0, 1 and min(2, 1) = 1.
                    reply = r.Replies[std::min(r.Next, r.Replies.size() - 1)];
                    ++r.Next;
                }
            }
        }
        // Called after the lock is released, so a handler may itself call Script or Requests,
        // which take the same mutex.
        if (fn) reply = fn(rec);
        res.status = reply.Status;
        for (const auto &[k, v] : reply.Headers) res.set_header(k, v);
        res.set_content(reply.Body, reply.ContentType);
    }
};

HttpPeer::HttpPeer() : FImpl(std::make_unique<Impl>())
{
    auto serve = [this](const httplib::Request &req, httplib::Response &res) { FImpl->Serve(req, res); };
    const char *any = R"(.*)";
    FImpl->Server.Get(any, serve);
    FImpl->Server.Post(any, serve);
    FImpl->Server.Put(any, serve);
    FImpl->Server.Delete(any, serve);
    FImpl->Server.Patch(any, serve);
    // Binding before the thread starts makes the port known to the constructor, and BaseUrl valid
    // from then on.
    FPort = FImpl->Server.bind_to_any_port("127.0.0.1");
    if (FPort <= 0)
        throw std::runtime_error("HttpPeer: cannot bind 127.0.0.1");
    FImpl->Thread = std::thread([this] { FImpl->Server.listen_after_bind(); });
    // Polls about once a millisecond for some five seconds, so that no test connects, or stops the
    // server, before it runs.
    for (int i = 0; !FImpl->Server.is_running(); ++i) {
        if (i > 5000)
            throw std::runtime_error("HttpPeer: server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpPeer::~HttpPeer()
{
    // Stopping makes the listening call return; without it the join would not end.
    FImpl->Server.stop();
    if (FImpl->Thread.joinable()) FImpl->Thread.join();
}

std::string HttpPeer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }

void HttpPeer::Script(const std::string &method, const std::string &path, std::vector<HttpReply> replies)
{
    std::lock_guard lock(FImpl->Mutex);
    // Replaces the whole route: an earlier handler goes and the count restarts at the first reply.
    FImpl->Routes[{method, path}] = Impl::Route{std::move(replies), 0, {}};
}

void HttpPeer::Handle(const std::string &method, const std::string &path, Handler handler)
{
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Routes[{method, path}] = Impl::Route{{}, 0, std::move(handler)};
}

std::vector<HttpRecordedRequest> HttpPeer::Requests() const
{
    std::lock_guard lock(FImpl->Mutex);
    // Returns a copy made under the lock, which the caller can read while more requests arrive.
    return FImpl->Requests;
}

void HttpPeer::ClearRequests()
{
    std::lock_guard lock(FImpl->Mutex);
    // Routes and their reply positions stay as they are.
    FImpl->Requests.clear();
}

int PortaFechada()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // The bind asked for port 0, so the system picked a free one, read back here. The socket never
    // listens, so a connection to that port is refused while nobody else takes it.
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}
