/*
 * Collects the settings of an HTTP call through chained setters and runs it, blocking, on a fresh
 * libcurl handle. Execute checks whatever goes into header lines, sets the handle up and performs
 * the call, while curl hands header lines, body blocks and progress ticks to three callbacks. The
 * callbacks share one TTransfer with Execute: they store the answer there and, when they stop the
 * call, leave a flag saying why. Execute then turns curl's result and those flags into a response
 * or an exception. An HTTP error status is a response, not an exception.
 */
#include "Http.Request.h"

#include "Http.Errors.h"

#include <QUrl>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Program-wide stop test, null when there is none. It is atomic because one thread may set it
// while others start calls; a call reads it once, at its start.
std::atomic<bool (*)()> interruptAll{nullptr};

void InitCurlOnce()
{
    // curl's global set-up has to come before the first handle, and call_once keeps two threads
    // from running it together. The constructor of TCurlRequest calls this.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TMultipartPart {
    QString Name;
    QByteArray Content;
    QString FileName;     // empty for a plain field
    QString ContentType;  // files only
    bool IsFile = false;
};

// Decides which of FBody and FParts holds the content, and the Content-Type used when the caller
// gives none.
enum class TBodyKind { None, Json, Text, Bytes, Multipart };

bool HasLineBreak(const QString &s)
{
    // A zero character counts as a break too: curl takes these texts as C strings and would cut
    // them there.
    for (const QChar c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) return true;
    return false;
}

bool ValidHeaderName(const QString &name)
{
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        // Only visible ASCII, 33 to 126, gets past this test, so "X-Id" is a valid name while "X
        // Id" and accented letters are not.
        const char16_t u = c.unicode();
        // RFC 9110 token characters.
        if (u > 126 || u <= 32) return false;
        if (QStringLiteral("\"(),/:;<=>?@[\\]{}").contains(c)) return false;
    }
    return true;
}

// Replaces ":name" only where the name ends there, so ":cnpj" does not eat part of ":cnpjx".
QString ReplaceColonSegment(const QString &path, const QString &name, const QString &value)
{
    // With name "id" and value "7", "/a/:id/:idx" becomes "/a/7/:idx". The result is built in a
    // separate string, so an inserted value is not searched again.
    const QString key = QLatin1Char(':') + name;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = path.indexOf(key, from, Qt::CaseInsensitive);
        if (at < 0) break;
        const qsizetype end = at + key.size();
        // The name ends at the end of the path or before anything but a letter, a digit or '_'.
        const bool boundary = end >= path.size() || !(path[end].isLetterOrNumber() || path[end] == QLatin1Char('_'));
        out += path.mid(from, at - from);
        out += boundary ? value : path.mid(at, key.size());
        // Moves past the match whether or not it was replaced; otherwise ":idx" would be found
        // again forever.
        from = end;
    }
    out += path.mid(from);
    return out;
}

// The libcurl implementation of IRequest. Execute only reads the settings, so they stay in place
// after a call and the same object can be sent again. No lock guards the fields: one request must
// not be changed by a thread while another is running it.
class TCurlRequest : public IRequest {
public:
    TCurlRequest() { InitCurlOnce(); }

    IRequest &BaseURL(const QString &url) override { FBaseUrl = url; return *this; }
    QString BaseURL() const override { return FBaseUrl; }
    IRequest &Resource(const QString &resource) override { FResource = resource; return *this; }
    QString Resource() const override { return FResource; }
    IRequest &ResourceSuffix(const QString &suffix) override { FSuffix = suffix; return *this; }
    IRequest &AddUrlSegment(const QString &name, const QString &value) override
    {
        // A repeated name, compared without case, takes the new value but keeps its old place in
        // the order of replacement.
        for (auto &s : FSegments)
            if (s.first.compare(name, Qt::CaseInsensitive) == 0) { s.second = value; return *this; }
        FSegments.emplace_back(name, value);
        return *this;
    }
    IRequest &AddParam(const QString &name, const QString &value) override
    {
        // Unlike segments and headers, parameters may repeat: adding "id" twice sends both, in the
        // order given.
        FParams.emplace_back(name, value);
        return *this;
    }
    IRequest &ClearParams() override { FParams.clear(); return *this; }

    IRequest &AddHeader(const QString &name, const QString &value) override
    {
        // Replacing keeps the spelling of the name given first, so a header goes out once even if
        // added as "X-Id" and then "x-id".
        for (auto &h : FHeaders)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) { h.second = value; return *this; }
        FHeaders.emplace_back(name, value);
        return *this;
    }
    QString Header(const QString &name) const override
    {
        // An absent header and one with an empty value look the same to the caller. Values set
        // through Accept, ContentType or TokenBearer are not found here.
        for (const auto &h : FHeaders)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
    // Removes only what AddHeader stored; the bearer token, the basic credentials and the Accept
    // and Content-Type settings stay.
    IRequest &ClearHeaders() override { FHeaders.clear(); return *this; }
    IRequest &TokenBearer(const QString &token) override { FBearer = token; return *this; }
    QString TokenBearer() const override { return FBearer; }
    IRequest &BasicAuthentication(const QString &user, const QString &password) override
    {
        FBasicUser = user;
        FBasicPassword = password;
        // A flag of its own, so that an empty user name still turns authentication on.
        FBasic = true;
        return *this;
    }
    IRequest &Accept(const QString &value) override { FAccept = value; return *this; }
    IRequest &AcceptEncoding(const QString &value) override { FAcceptEncoding = value; return *this; }
    IRequest &ContentType(const QString &value) override { FContentType = value; return *this; }

    IRequest &AddBody(const nlohmann::json &body) override
    {
        ClearBody();
        FBodyKind = TBodyKind::Json;
        // The JSON is written out now, so later changes to the caller's object do not reach the
        // request.
        FBody = QByteArray::fromStdString(body.dump());
        return *this;
    }
    IRequest &AddBody(const QString &text) override
    {
        ClearBody();
        FBodyKind = TBodyKind::Text;
        FBody = text.toUtf8();
        return *this;
    }
    IRequest &AddBody(const QByteArray &bytes) override
    {
        ClearBody();
        FBodyKind = TBodyKind::Bytes;
        FBody = bytes;
        return *this;
    }
    IRequest &AddField(const QString &name, const QString &value) override
    {
        // Drops a body of another kind but keeps the parts added so far, so fields and files pile
        // up in order of the calls.
        ToMultipart();
        FParts.push_back({name, value.toUtf8(), {}, {}, false});
        return *this;
    }
    IRequest &AddFile(const QString &field, const QString &fileName, const QByteArray &content,
                      const QString &contentType) override
    {
        ToMultipart();
        FParts.push_back({field, content, fileName, contentType, true});
        return *this;
    }
    IRequest &ClearBody() override
    {
        // Resets kind, bytes and parts together, which keeps at most one of FBody and FParts
        // filled. FContentType survives and applies to the next body.
        FBodyKind = TBodyKind::None;
        FBody.clear();
        FParts.clear();
        return *this;
    }

    // Limits the whole call, in milliseconds; zero or less means no limit.
    IRequest &Timeout(int milliseconds) override { FTimeout = milliseconds; return *this; }
    int Timeout() const override { return FTimeout; }
    // Longest silence allowed between blocks of the body, counted from the start of the call until
    // the first one; zero or less turns it off.
    IRequest &StallTimeout(int milliseconds) override { FStallTimeout = milliseconds; return *this; }
    int StallTimeout() const override { return FStallTimeout; }
    // Takes effect only when both numbers are above zero.
    IRequest &LowSpeedLimit(qint64 bytesPerSecond, int seconds) override
    {
        FLowSpeedBytes = bytesPerSecond;
        FLowSpeedSeconds = seconds;
        return *this;
    }
    qint64 LowSpeedBytesPerSecond() const override { return FLowSpeedBytes; }
    int LowSpeedSeconds() const override { return FLowSpeedSeconds; }
    IRequest &Interruption(std::function<bool()> interrupted) override
    {
        FInterrupted = std::move(interrupted);
        return *this;
    }
    IRequest &FollowRedirects(bool follow) override { FFollowRedirects = follow; return *this; }
    bool FollowRedirects() const override { return FFollowRedirects; }
    IRequest &FallbackCharsetEncoding(const QString &charset) override { FFallbackCharset = charset; return *this; }
    // With a sink set, the body goes to it block by block and the response's own body stays empty.
    // The sink gets the body of an error status as well.
    IRequest &BodySink(std::function<void(const char *, size_t)> sink) override
    {
        FSink = std::move(sink);
        return *this;
    }
    // Zero does not mean unlimited: it refuses the first byte of a body.
    IRequest &MaxBodySize(qint64 bytes) override { FMaxBodySize = bytes; return *this; }
    qint64 MaxBodySize() const override { return FMaxBodySize; }

    QString FullUrl() const override;

    IResponsePtr Get() override { return Execute("GET"); }
    IResponsePtr Post() override { return Execute("POST"); }
    IResponsePtr Put() override { return Execute("PUT"); }
    IResponsePtr Delete() override { return Execute("DELETE"); }
    IResponsePtr Patch() override { return Execute("PATCH"); }

private:
    void ToMultipart()
    {
        // Clearing only on a change of kind is what lets the second AddField keep the first.
        if (FBodyKind != TBodyKind::Multipart) {
            ClearBody();
            FBodyKind = TBodyKind::Multipart;
        }
    }
    IResponsePtr Execute(const char *method);

    QString FBaseUrl, FResource, FSuffix;
    std::vector<std::pair<QString, QString>> FSegments, FParams, FHeaders;
    QString FBearer, FBasicUser, FBasicPassword;
    bool FBasic = false;
    QString FAccept, FAcceptEncoding, FContentType;
    TBodyKind FBodyKind = TBodyKind::None;
    QByteArray FBody;
    std::vector<TMultipartPart> FParts;
    int FTimeout = TRequest::DefaultTimeout;
    int FStallTimeout = 0;
    qint64 FLowSpeedBytes = 0;
    int FLowSpeedSeconds = 0;
    std::function<bool()> FInterrupted;
    bool FFollowRedirects = false;
    QString FFallbackCharset;
    std::function<void(const char *, size_t)> FSink;
    qint64 FMaxBodySize = TRequest::DefaultMaxBodySize;
};

QString TCurlRequest::FullUrl() const
{
    // Placeholders are filled before base and path are joined, so one written in the base address
    // is left as it is.
    QString path = FResource;
    if (!FSuffix.isEmpty()) path += QLatin1Char('/') + FSuffix;
    for (const auto &[name, value] : FSegments) {
        // The encoding also covers '/', ':' and braces: "a/b" becomes "a%2Fb" and stays one path
        // segment, and no inserted value can be mistaken for the placeholder of a later segment.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
        path.replace(QLatin1Char('{') + name + QLatin1Char('}'), encoded, Qt::CaseInsensitive);
        path = ReplaceColonSegment(path, name, encoded);
    }
    QString url = FBaseUrl;
    if (!path.isEmpty()) {
        // Joins with exactly one slash: "api/" and "/itens", "api" and "itens", or any mix of them
        // give "api/itens". An empty path leaves the base untouched.
        const bool baseSlash = url.endsWith(QLatin1Char('/'));
        const bool pathSlash = path.startsWith(QLatin1Char('/'));
        if (baseSlash && pathSlash) url.chop(1);
        else if (!baseSlash && !pathSlash && !url.isEmpty()) url += QLatin1Char('/');
        url += path;
    }
    if (!FParams.empty()) {
        // A query already written into the base or the resource is continued with '&' instead of
        // starting a second one.
        url += url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        bool first = true;
        for (const auto &[name, value] : FParams) {
            if (!first) url += QLatin1Char('&');
            first = false;
            url += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
    }
    return url;
}

// Why a call failed, in the user's language for the failures users meet; curl's own text otherwise.
QString Detail(CURLcode rc, const char *errorText)
{
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("endereço não encontrado");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("conexão recusada ou servidor fora do ar");
    case CURLE_GOT_NOTHING: return QStringLiteral("o servidor fechou a conexão sem responder");
    case CURLE_RECV_ERROR: return QStringLiteral("a conexão caiu enquanto se esperava a resposta");
    case CURLE_SEND_ERROR: return QStringLiteral("a conexão caiu durante o envio");
    case CURLE_PARTIAL_FILE: return QStringLiteral("a conexão caiu antes do fim da resposta");
    // curl may leave its error buffer empty, in which case the general text for the code is used.
    default: return QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
    }
}

// A size as people read it: whole MiB when it is a number of them.
QString Bytes(qint64 n)
{
    constexpr qint64 mib = 1024 * 1024;
    // 2097152 gives "2 MiB", 1500 gives "1500 bytes", and zero stays "0 bytes".
    return n > 0 && n % mib == 0 ? QStringLiteral("%1 MiB").arg(n / mib) : QStringLiteral("%1 bytes").arg(n);
}

// Whether the request, body included, had been written out when the call failed.
bool RequestWentOut(CURL *c, qsizetype bodySize)
{
    long head = 0;
    curl_off_t body = 0;
    // The counters live in the handle, so they must be read after the call and before the handle
    // is freed. A request without a body counts as sent once its header bytes are out.
    curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &head);
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &body);
    return head > 0 && body >= bodySize;
}

// State of one call, on the stack of Execute and shared with the callbacks, which curl runs inside
// curl_easy_perform on the same thread. The pointers lead to members of the request, which must
// stay alive and unchanged until the call ends.
struct TTransfer {
    int Status = 0;
    QString StatusText;
    THttpHeaders Headers;
    QByteArray Body;
    const std::function<void(const char *, size_t)> *Sink = nullptr;
    bool SinkFailed = false;
    qint64 MaxBody = 0;
    // Bytes accepted so far, also when they went to the sink and Body is empty.
    qint64 Received = 0;
    bool TooLarge = false;
    // The stall limit: when a byte of the body last arrived (the start of the call before the first).
    int StallMs = 0;
    // Set when the struct is made, so connecting and uploading count towards the stall limit too.
    std::chrono::steady_clock::time_point LastByte = std::chrono::steady_clock::now();
    bool Stalled = false;
    // The floor rate: bytes of the body seen at moments of the last window, oldest first.
    qint64 FloorBytes = 0;
    int FloorSeconds = 0;
    // Pairs of time and running byte count as curl reports it; BelowFloor keeps just enough of
    // them to look back one window.
    std::deque<std::pair<std::chrono::steady_clock::time_point, curl_off_t>> Samples;
    bool TooSlow = false;
    const std::function<bool()> *Interrupted = nullptr;
    bool (*InterruptedAll)() = nullptr;
    bool Aborted = false;
};

// Whether the body came slower than the floor over the last window. Samples are kept a fraction of
// the window apart, so that a long window costs no more memory than a short one.
bool BelowFloor(TTransfer &t, std::chrono::steady_clock::time_point now, curl_off_t received)
{
    // Before the first byte there is no rate to judge; that wait belongs to the stall and total
    // limits.
    if (t.FloorBytes <= 0 || t.FloorSeconds <= 0 || received <= 0) return false;
    const std::chrono::milliseconds window(qint64{t.FloorSeconds} * 1000);
    // A window of 10 s gives 100 ms, raised to 250 ms; one of 60 s gives 600 ms. The deque
    // therefore holds about a hundred samples at most, however long the window.
    const auto spacing = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(250), window / 100);
    // A count that went back belongs to another body.
    if (!t.Samples.empty() && received < t.Samples.back().second) t.Samples.clear();
    // The first sample opens the window, so no verdict is possible until a full window has passed
    // since then.
    if (t.Samples.empty() || now - t.Samples.back().first >= spacing) t.Samples.emplace_back(now, received);
    // The front becomes the newest sample that is still a whole window old.
    while (t.Samples.size() > 1 && now - t.Samples[1].first >= window) t.Samples.pop_front();
    const auto &[since, bytes] = t.Samples.front();
    // At 1000 bytes per second over 10 s, fewer than 10000 new bytes since the front sample is too
    // slow. The front may be slightly older than the window, which errs in favour of the transfer.
    return now - since >= window && received - bytes < t.FloorBytes * t.FloorSeconds;
}

size_t OnHeader(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const size_t len = size * n;
    // curl passes one header line at a time, with its line end and without a closing zero, hence
    // the explicit length.
    QByteArray line(data, static_cast<qsizetype>(len));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new status line (after "100 Continue" or a redirect): only the last answer counts, and
        // the floor's window waits for the first byte of that answer's own body.
        t->Headers.clear();
        t->Samples.clear();
        const QList<QByteArray> parts = line.split(' ');
        t->Status = parts.size() > 1 ? parts[1].toInt() : 0;
        // "HTTP/1.1 404 Not Found" gives status 404 and text "Not Found"; without a second space
        // the text is empty.
        const qsizetype second = line.indexOf(' ', line.indexOf(' ') + 1);
        t->StatusText = second > 0 ? QString::fromLatin1(line.mid(second + 1)).trimmed() : QString();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Only the first colon splits, so a value may contain others. Repeated names are kept as
        // separate entries, and the blank line that ends the headers matches neither branch.
        t->Headers.emplace_back(QString::fromLatin1(line.left(colon)).trimmed(),
                                QString::fromUtf8(line.mid(colon + 1)).trimmed());
    }
    // Any other count would make curl give the transfer up.
    return len;
}

// Any non-zero answer makes curl stop with CURLE_ABORTED_BY_CALLBACK.
int OnProgress(void *user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *t = static_cast<TTransfer *>(user);
    // Interruption is tested before the limits, so a call that is both stopped and stalled is
    // reported as interrupted. When nothing arrives curl calls this only about once a second, so a
    // stop or a limit can take effect that much late.
    if ((t->InterruptedAll && t->InterruptedAll()) || (t->Interrupted && *t->Interrupted && (*t->Interrupted)())) {
        t->Aborted = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    // LastByte moves only in OnBody, so header lines do not restart the stall clock.
    if (t->StallMs > 0 && now - t->LastByte >= std::chrono::milliseconds(t->StallMs)) {
        t->Stalled = true;
        return 1;
    }
    if (BelowFloor(*t, now, received)) {
        t->TooSlow = true;
        return 1;
    }
    return 0;
}

size_t OnBody(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const size_t len = size * n;
    if (t->StallMs > 0) t->LastByte = std::chrono::steady_clock::now();
    // Comparing with what is left avoids adding up to an overflow. With a limit of 100 and 90
    // received, a block of 20 is refused whole and Received stays 90.
    if (static_cast<qint64>(len) > t->MaxBody - t->Received) {
        t->TooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->Received += static_cast<qint64>(len);
    if (t->Sink && *t->Sink) {
        try {
            (*t->Sink)(data, len);
        } catch (...) {
            // An exception must not travel through curl's C code, so it ends here and Execute
            // raises an EHttpConnection in its place.
            t->SinkFailed = true;
            return 0;  // makes curl stop with a write error
        }
    } else {
        t->Body.append(data, static_cast<qsizetype>(len));
    }
    return len;
}

// Owns the curl objects of one call, so that each exit from Execute, a throw included, frees them.
// The header list and the form are only borrowed by the handle and must last until the transfer is
// over.
struct TCurlHandle {
    CURL *Easy = curl_easy_init();
    curl_slist *Headers = nullptr;
    curl_mime *Mime = nullptr;
    ~TCurlHandle()
    {
        if (Mime) curl_mime_free(Mime);
        if (Headers) curl_slist_free_all(Headers);
        if (Easy) curl_easy_cleanup(Easy);
    }
};

IResponsePtr TCurlRequest::Execute(const char *method)
{
    // Built once, so the address checked, the one sent and the one named in errors are the same.
    const QString url = FullUrl();
    const auto invalid = [&](const QString &why) {
        return EHttpInvalidRequest(QStringLiteral("Requisição inválida para %1: %2").arg(url, why), url);
    };

    // Everything that goes into a header line is checked first: no line break may reach the wire.
    std::vector<QByteArray> lines;
    // A header added by name wins over the Accept and ContentType settings; without these flags
    // both lines would be sent.
    bool callerAccept = false, callerContentType = false;
    for (const auto &[name, value] : FHeaders) {
        if (!ValidHeaderName(name)) throw invalid(QStringLiteral("nome de cabeçalho inválido"));
        if (HasLineBreak(value)) throw invalid(QStringLiteral("o cabeçalho %1 contém quebra de linha").arg(name));
        if (name.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0) callerAccept = true;
        if (name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) callerContentType = true;
    }
    // These values become header lines too, so they get the same test; the message does not repeat
    // the value.
    for (const QString *v : {&FBearer, &FAccept, &FAcceptEncoding, &FContentType})
        if (HasLineBreak(*v)) throw invalid(QStringLiteral("valor de cabeçalho com quebra de linha"));
    // Segment and parameter values are percent-encoded, so a space or break here comes from the
    // base, the resource or the suffix.
    if (HasLineBreak(url) || url.contains(QLatin1Char(' '))) throw invalid(QStringLiteral("endereço malformado"));

    // A GET leaves a stored body unsent, and so gets no Content-Type either.
    const bool sendsBody = qstrcmp(method, "GET") != 0 && FBodyKind != TBodyKind::None;
    if (!FAccept.isEmpty() && !callerAccept) lines.push_back("Accept: " + FAccept.toUtf8());
    // For a multipart body curl writes this header itself, because it must carry the boundary curl
    // chooses.
    if (sendsBody && FBodyKind != TBodyKind::Multipart && !callerContentType) {
        QString type = FContentType;
        if (type.isEmpty()) {
            switch (FBodyKind) {
            case TBodyKind::Json: type = QStringLiteral("application/json"); break;
            case TBodyKind::Text: type = QStringLiteral("text/plain; charset=UTF-8"); break;
            default: type = QStringLiteral("application/octet-stream"); break;
            }
        }
        lines.push_back("Content-Type: " + type.toUtf8());
    }
    if (!FBearer.isEmpty()) lines.push_back("Authorization: Bearer " + FBearer.toUtf8());
    for (const auto &[name, value] : FHeaders) lines.push_back(name.toUtf8() + ": " + value.toUtf8());
    lines.push_back("Expect:");  // no "100-continue" round trip before a body

    TCurlHandle h;
    if (!h.Easy) throw EHttpConnection(QStringLiteral("Não foi possível iniciar a conexão com %1").arg(url), url);
    for (const QByteArray &l : lines) {
        // On failure the old list is still valid but the result is null; assigning it directly
        // would lose the list and leak it.
        curl_slist *next = curl_slist_append(h.Headers, l.constData());
        if (!next) throw EHttpConnection(QStringLiteral("Não foi possível preparar a conexão com %1").arg(url), url);
        h.Headers = next;
    }

    // Made just before the transfer because its stall clock starts on construction.
    TTransfer t;
    t.Sink = &FSink;
    t.MaxBody = FMaxBodySize;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray user = FBasicUser.toUtf8(), password = FBasicPassword.toUtf8();
    const QByteArray acceptEncoding = FAcceptEncoding.toUtf8();
    CURL *c = h.Easy;
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    // Another scheme, such as "ftp", fails in curl and comes out below as EHttpInvalidRequest.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Keeps curl from using signals for its timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // When redirects are off, a 302 is handed to the caller as the answer.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, FFollowRedirects ? 1L : 0L);
    if (FFollowRedirects) {
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, FTimeout > 0 ? static_cast<long>(FTimeout) : 0L);
    if (FStallTimeout > 0) t.StallMs = FStallTimeout;
    if (FLowSpeedBytes > 0 && FLowSpeedSeconds > 0) {
        t.FloorBytes = FLowSpeedBytes;
        t.FloorSeconds = FLowSpeedSeconds;
    }
    // The request's own test replaces the program-wide one: a request with an Interruption does
    // not heed InterruptAllWhen.
    if (FInterrupted) t.Interrupted = &FInterrupted;
    else t.InterruptedAll = interruptAll.load();
    if (t.StallMs > 0 || t.FloorSeconds > 0 || t.Interrupted || t.InterruptedAll) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        // curl skips the progress callback unless this option is zero; without it no interruption,
        // stall or floor would be noticed.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.Headers);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Besides sending the header, this makes curl decode the body, so OnBody and the size ceiling
    // count decoded bytes.
    if (!FAcceptEncoding.isEmpty()) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, acceptEncoding.constData());
    if (FBasic) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    if (qstrcmp(method, "GET") == 0) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // Changes only the method word; the body options below still make curl send it like a
        // POST. POST itself needs no override, which would also force the word onto redirected
        // requests.
        if (qstrcmp(method, "POST") != 0) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
        if (FBodyKind == TBodyKind::Multipart) {
            h.Mime = curl_mime_init(c);
            for (const TMultipartPart &p : FParts) {
                curl_mimepart *part = curl_mime_addpart(h.Mime);
                // curl copies the name and the content, so these temporaries may die at once.
                curl_mime_name(part, p.Name.toUtf8().constData());
                curl_mime_data(part, p.Content.constData(), static_cast<size_t>(p.Content.size()));
                if (p.IsFile) {
                    // The file name is what marks the part as a file for the receiver.
                    curl_mime_filename(part, p.FileName.toUtf8().constData());
                    if (!p.ContentType.isEmpty()) curl_mime_type(part, p.ContentType.toUtf8().constData());
                }
            }
            curl_easy_setopt(c, CURLOPT_MIMEPOST, h.Mime);
        } else {
            // An empty body is still a body of length 0, not a read from standard input.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(FBody.size()));
            // curl keeps this pointer without copying, so FBody must not change during the call.
            // The size set before it lets bytes containing zeros go out whole.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, FBody.constData());
        }
    }

    // Zeroed so that Detail can tell when curl wrote no text.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // A stop made by a callback reaches rc only as a general abort or write error, so the
        // flags in t are consulted to name the real cause.
        const QString detail = Detail(rc, errorText);
        const bool sent = RequestWentOut(c, FBody.size() + static_cast<qsizetype>(!FParts.empty()));
        if (t.Aborted) throw EHttpInterrupted(QStringLiteral("A chamada a %1 foi interrompida").arg(url), url, sent);
        if (t.TooSlow)
            throw EHttpTimeout(QStringLiteral("A resposta de %1 ficou abaixo de %2 bytes por segundo durante %3 segundos")
                                   .arg(url)
                                   .arg(FLowSpeedBytes)
                                   .arg(FLowSpeedSeconds),
                               url, sent);
        if (t.Stalled)
            throw EHttpTimeout(
                QStringLiteral("Nenhum dado recebido de %1 em %2 ms").arg(url).arg(FStallTimeout), url, sent);
        if (rc == CURLE_OPERATION_TIMEDOUT)
            throw EHttpTimeout(
                QStringLiteral("Tempo esgotado (%1 ms) aguardando a resposta de %2").arg(FTimeout).arg(url), url, sent);
        if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
            throw invalid(detail);
        // Has to precede the status test below: a status has already arrived by now, and the call
        // would otherwise be reported as a broken connection.
        if (t.TooLarge)
            throw EHttpTooLarge(QStringLiteral("A resposta de %1 passou do limite de %2").arg(url, Bytes(FMaxBodySize)), url, sent);
        if (t.SinkFailed)
            throw EHttpConnection(QStringLiteral("A resposta de %1 não pôde ser gravada").arg(url), url, sent);
        // A status line came: the peer was reached and the reply broke off on the way.
        if (t.Status > 0)
            throw EHttpConnection(QStringLiteral("A resposta de %1 foi interrompida: %2").arg(url, detail), url, sent);
        // The request went out and no answer began: the peer may have done what it was asked.
        if (sent)
            throw EHttpConnection(QStringLiteral("A resposta de %1 não chegou: %2").arg(url, detail), url, sent);
        // Raised without the sent flag, so RequestSent() is false: this is the case where the
        // request did not go out whole.
        throw EHttpConnection(QStringLiteral("Não foi possível conectar a %1: %2").arg(url, detail), url);
    }
    // Reached with any status, 404 and 500 included. The address passed on is the one requested,
    // even after redirects.
    return std::make_shared<TResponse>(url, t.Status, t.StatusText, std::move(t.Headers), std::move(t.Body),
                                       FFallbackCharset);
}

}  // namespace

// Each call gives a separate request with default limits and no settings shared with others.
IRequestPtr TRequest::New() { return std::make_shared<TCurlRequest>(); }

// Affects calls started afterwards; null removes the test. The function runs on whichever thread
// is performing a request, possibly several at once, so it must cope with that.
void TRequest::InterruptAllWhen(bool (*interrupted)()) { interruptAll.store(interrupted); }
