#pragma once
// A fluent REST request over libcurl: base address, resource, suffix and named URL segments, query
// parameters in order, headers sent as given, bearer or basic authentication, a JSON, text, byte or
// multipart body, a time limit per call, gzip, HTTP/1.1. Calls block; every call makes its own curl
// handle, so a request object may be used from any one thread at a time and two objects never
// share anything. TLS checks the peer against the system's CA store and is never switched off.
#include "Http.Response.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

class IRequest {
public:
    virtual ~IRequest() = default;

    virtual IRequest &BaseURL(const QString &url) = 0;
    virtual QString BaseURL() const = 0;
    // Path after the base; "{name}" and ":name" in it are replaced by the URL segments.
    virtual IRequest &Resource(const QString &resource) = 0;
    virtual QString Resource() const = 0;
    // Appended to the resource after a "/" when not empty.
    virtual IRequest &ResourceSuffix(const QString &suffix) = 0;
    // The value is percent-encoded, so it stays one path segment whatever it holds.
    virtual IRequest &AddUrlSegment(const QString &name, const QString &value) = 0;
    // Query parameters, sent in the order added, names and values percent-encoded.
    virtual IRequest &AddParam(const QString &name, const QString &value) = 0;
    virtual IRequest &ClearParams() = 0;

    // Sent without any encoding (UTF-8 bytes), in the order added; a second header of the same
    // name replaces the value of the first. A name or value with a line break is refused when sent.
    virtual IRequest &AddHeader(const QString &name, const QString &value) = 0;
    virtual QString Header(const QString &name) const = 0;
    virtual IRequest &ClearHeaders() = 0;
    // "Authorization: Bearer <token>"; an empty token sends no Authorization header.
    virtual IRequest &TokenBearer(const QString &token) = 0;
    virtual QString TokenBearer() const = 0;
    virtual IRequest &BasicAuthentication(const QString &user, const QString &password) = 0;
    virtual IRequest &Accept(const QString &value) = 0;
    // Asks for a compressed answer ("gzip") and undoes the compression of the body.
    virtual IRequest &AcceptEncoding(const QString &value) = 0;
    virtual IRequest &ContentType(const QString &value) = 0;

    // A body replaces the one set before. JSON is sent as UTF-8 with "application/json", text as
    // UTF-8 with "text/plain; charset=UTF-8", unless ContentType names another type.
    virtual IRequest &AddBody(const nlohmann::json &body) = 0;
    virtual IRequest &AddBody(const QString &text) = 0;
    virtual IRequest &AddBody(const QByteArray &bytes) = 0;
    // Multipart form data: fields and files in the order added.
    virtual IRequest &AddField(const QString &name, const QString &value) = 0;
    virtual IRequest &AddFile(const QString &field, const QString &fileName, const QByteArray &content,
                              const QString &contentType = {}) = 0;
    virtual IRequest &ClearBody() = 0;

    // Milliseconds for the whole call; 0 or less: no limit. A new request has 30000.
    virtual IRequest &Timeout(int milliseconds) = 0;
    virtual int Timeout() const = 0;
    // Milliseconds in which no byte of the answer's body arrives (from the start of the call until
    // the first) before the call gives up with EHttpTimeout, whatever Timeout says; 0 or less: no
    // such limit, the default. Checked about once a second.
    virtual IRequest &StallTimeout(int milliseconds) = 0;
    virtual int StallTimeout() const = 0;
    // A floor rate for the answer's body: once its first byte has arrived, a call that receives
    // fewer than bytesPerSecond bytes a second over `seconds` seconds gives up with EHttpTimeout,
    // whatever Timeout says. 0 in either: no floor, the default. Checked about once a second.
    virtual IRequest &LowSpeedLimit(qint64 bytesPerSecond, int seconds) = 0;
    virtual qint64 LowSpeedBytesPerSecond() const = 0;
    virtual int LowSpeedSeconds() const = 0;
    // Asked about once a second during a call and as data arrives: true stops the call within
    // that time with EHttpInterrupted. The way another thread ends a call that blocks this one.
    virtual IRequest &Interruption(std::function<bool()> interrupted) = 0;
    // Whether a redirect answer is followed (http and https only, at most 10 in a row); off by
    // default, so a redirect is itself the answer.
    virtual IRequest &FollowRedirects(bool follow) = 0;
    virtual bool FollowRedirects() const = 0;
    // Charset for an answer whose Content-Type names none; "raw" keeps one character per byte.
    virtual IRequest &FallbackCharsetEncoding(const QString &charset) = 0;
    // Hands the body to the sink chunk by chunk instead of keeping it in the answer.
    virtual IRequest &BodySink(std::function<void(const char *data, size_t size)> sink) = 0;
    // Bytes the answer's body may have (with gzip undone), kept or handed to the sink: past them
    // the call stops receiving and fails with EHttpTooLarge naming the URL. A new request has
    // DefaultMaxBodySize.
    virtual IRequest &MaxBodySize(qint64 bytes) = 0;
    virtual qint64 MaxBodySize() const = 0;

    // The address the next call goes to.
    virtual QString FullUrl() const = 0;

    // Raise EHttpConnection, EHttpTimeout or EHttpInvalidRequest; any status is an answer.
    virtual IResponsePtr Get() = 0;
    virtual IResponsePtr Post() = 0;
    virtual IResponsePtr Put() = 0;
    virtual IResponsePtr Delete() = 0;
    virtual IResponsePtr Patch() = 0;
};
using IRequestPtr = std::shared_ptr<IRequest>;

class TRequest {
public:
    static IRequestPtr New();
    // Asked as an Interruption is, from now on, during every call of a request that has none of its
    // own: true stops the call with EHttpInterrupted. How a program's end reaches a call that nobody
    // else stops, one that blocks the very thread that would end it included; a request with a stop
    // of its own is left to whoever holds that stop. Null: none, the default.
    static void InterruptAllWhen(bool (*interrupted)());
    static constexpr int DefaultTimeout = 30000;
    // Enough for any JSON or text answer; a download of a large file sets its own.
    static constexpr qint64 DefaultMaxBodySize = 32ll * 1024 * 1024;
};
