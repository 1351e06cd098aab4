#pragma once
// The answer to one HTTP call: status line, headers and body, with readers for the body as bytes,
// as text in the charset the answer names, and as JSON.
#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

using THttpHeaders = std::vector<std::pair<QString, QString>>;

class IResponse {
public:
    virtual ~IResponse() = default;
    virtual int StatusCode() const = 0;
    // The reason phrase of the status line ("Unauthorized"); empty when the server sent none.
    virtual QString StatusText() const = 0;
    // The body after transfer decoding (gzip undone); empty when it went to the request's sink.
    virtual const QByteArray &RawBytes() const = 0;
    // The body as text: the charset of Content-Type, else the request's fallback, else UTF-8.
    virtual QString Content() const = 0;
    // At most the first maxBytes bytes of the body, read as Content reads them; a character that the
    // limit cuts is left out.
    virtual QString ContentStart(qsizetype maxBytes) const = 0;
    virtual QString ContentType() const = 0;
    // The body parsed as JSON; EHttpReply naming the URL when it does not parse.
    virtual const nlohmann::json &JSONValue() const = 0;
    // JSONValue that must be an object; EHttpReply otherwise.
    virtual const nlohmann::json &JSONObject() const = 0;
    // First header of that name (case-insensitive); empty when absent.
    virtual QString Header(const QString &name) const = 0;
    virtual bool HasHeader(const QString &name) const = 0;
    // Every header of the final answer, in the order received.
    virtual const THttpHeaders &Headers() const = 0;
    // The address the call went to.
    virtual const QString &Url() const = 0;
};
using IResponsePtr = std::shared_ptr<IResponse>;

class TResponse : public IResponse {
public:
    TResponse(QString url, int status, QString statusText, THttpHeaders headers, QByteArray body,
              QString fallbackCharset);

    int StatusCode() const override { return FStatusCode; }
    QString StatusText() const override { return FStatusText; }
    const QByteArray &RawBytes() const override { return FBody; }
    QString Content() const override;
    QString ContentStart(qsizetype maxBytes) const override;
    QString ContentType() const override { return Header(QStringLiteral("Content-Type")); }
    const nlohmann::json &JSONValue() const override;
    const nlohmann::json &JSONObject() const override;
    QString Header(const QString &name) const override;
    bool HasHeader(const QString &name) const override;
    const THttpHeaders &Headers() const override { return FHeaders; }
    const QString &Url() const override { return FUrl; }

    // The charset parameter of a Content-Type value, lower case; empty when none.
    static QString CharsetOf(const QString &contentType);
    // Bytes to text in a named charset; "raw" keeps one character per byte; unknown names read as UTF-8.
    static QString Decode(const QByteArray &bytes, const QString &charset);

private:
    QString FUrl;
    int FStatusCode;
    QString FStatusText;
    THttpHeaders FHeaders;
    QByteArray FBody;
    QString FFallbackCharset;
    mutable std::unique_ptr<nlohmann::json> FJson;
};
