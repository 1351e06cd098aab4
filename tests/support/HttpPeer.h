#pragma once
// A real HTTP peer on 127.0.0.1 for tests: binds a free port, records every request and answers
// with scripted replies (per method and path, or a default). cpp-httplib percent-decodes header
// values and does not keep their order: RawHttpPeer shows the bytes as sent.
#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpRecordedPart {
    std::string Name;
    std::string FileName;
    std::string ContentType;
    std::string Content;
};

struct HttpRecordedRequest {
    std::string Method;
    std::string Path;    // without the query
    std::string Query;   // raw query text after '?', empty when none
    std::multimap<std::string, std::string> Headers;  // names as sent
    std::string Body;
    std::string Version;  // "HTTP/1.1"
    std::vector<HttpRecordedPart> Parts;  // multipart form data (Body is then empty)
    std::string Header(const std::string &name) const;  // case-insensitive, empty when absent
};

struct HttpReply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> Headers;
};

class HttpPeer {
public:
    using Handler = std::function<HttpReply(const HttpRecordedRequest &)>;
    HttpPeer();
    ~HttpPeer();
    HttpPeer(const HttpPeer &) = delete;
    HttpPeer &operator=(const HttpPeer &) = delete;

    int Port() const { return FPort; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"

    // Replies in the order given for METHOD PATH; the last one repeats. Unscripted paths get 404.
    void Script(const std::string &method, const std::string &path, std::vector<HttpReply> replies);
    void Handle(const std::string &method, const std::string &path, Handler handler);
    std::vector<HttpRecordedRequest> Requests() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    int FPort = 0;
};

// A loopback port that nobody listens on.
int PortaFechada();
