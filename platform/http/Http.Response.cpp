/*
 * Holds one finished HTTP answer and interprets its bytes only when a reader asks. The text
 * readers look up Content-Type among the headers, take its charset or else the fallback, and
 * decode the stored body anew on each call. The JSON readers skip the charset and parse the raw
 * bytes, keeping the resulting tree, the one piece of state that changes after construction.
 */
#include "Http.Response.h"

#include "Http.Errors.h"
#include "Rtl.Cp1252.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

TResponse::TResponse(QString url, int status, QString statusText, THttpHeaders headers, QByteArray body,
                     QString fallbackCharset)
    : FUrl(std::move(url)),
      FStatusCode(status),
      FStatusText(std::move(statusText)),
      FHeaders(std::move(headers)),
      FBody(std::move(body)),
      FFallbackCharset(std::move(fallbackCharset))
{
}

QString TResponse::Header(const QString &name) const
{
    for (const auto &[k, v] : FHeaders)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Tells a header sent with an empty value from an absent one, which Header answers alike.
bool TResponse::HasHeader(const QString &name) const
{
    for (const auto &h : FHeaders)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TResponse::CharsetOf(const QString &contentType)
{
    const QStringList parts = contentType.split(QLatin1Char(';'));
    // Starts at 1 because part 0 is the media type. From `text/html; Charset="ISO-8859-1"`, part 1
    // splits at its "=", loses the quotes and gives iso-8859-1.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq < 0 || p.left(eq).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0) continue;
        QString v = p.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) v = v.mid(1, v.size() - 2);
        return v.toLower();
    }
    return {};
}

QString TResponse::Decode(const QByteArray &bytes, const QString &charset)
{
    // CharsetOf already gives lower case, but a fallback charset arrives in whatever case the
    // caller wrote.
    const QString cs = charset.toLower();
    if (cs.isEmpty() || cs == QLatin1String("utf-8") || cs == QLatin1String("utf8"))
        return QString::fromUtf8(bytes);
    if (cs == QLatin1String("raw") || cs == QLatin1String("iso-8859-1") || cs == QLatin1String("latin1") ||
        cs == QLatin1String("us-ascii"))
        return QString::fromLatin1(bytes);
    if (cs == QLatin1String("windows-1252") || cs == QLatin1String("cp1252"))
        return Rtl::FromCp1252(bytes);
    QStringDecoder decoder(cs.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(bytes);
    return QString::fromUtf8(bytes);
}

QString TResponse::Content() const
{
    QString cs = CharsetOf(ContentType());
    if (cs.isEmpty()) cs = FFallbackCharset;
    return Decode(FBody, cs);
}

QString TResponse::ContentStart(qsizetype maxBytes) const
{
    if (FBody.size() <= maxBytes) return Content();
    QString cs = CharsetOf(ContentType());
    if (cs.isEmpty()) cs = FFallbackCharset;
    cs = cs.toLower();
    // A negative limit counts as 0 and gives empty text.
    const QByteArray inicio = FBody.left(std::max<qsizetype>(maxBytes, 0));
    // One byte per character: no cut can split one.
    if (cs == QLatin1String("raw") || cs == QLatin1String("iso-8859-1") || cs == QLatin1String("latin1") ||
        cs == QLatin1String("us-ascii") || cs == QLatin1String("windows-1252") || cs == QLatin1String("cp1252"))
        return Decode(inicio, cs);
    // A stateful decoder keeps a sequence cut at the end to itself instead of showing it as a
    // replacement character.
    QStringDecoder decoder(cs.toLatin1().constData());
    // An empty or unknown name reads as UTF-8, as in Decode, so the start matches what Content
    // shows.
    if (cs.isEmpty() || !decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    // With a limit of 4, the UTF-8 body "abcé" (5 bytes) is cut inside the "é" and gives "abc".
    return decoder.decode(inicio);
}

const nlohmann::json &TResponse::JSONValue() const
{
    // Parsed once; later calls return the same tree, and the reference lives as long as this
    // response. A failed parse, an empty body included, stores nothing, so the next call parses
    // and throws again.
    if (!FJson) {
        try {
            FJson = std::make_unique<nlohmann::json>(
                nlohmann::json::parse(FBody.constData(), FBody.constData() + FBody.size()));
        } catch (const nlohmann::json::parse_error &e) {
            // The parser's own text quotes the body; only the position goes into the message.
            throw EHttpReply(QStringLiteral("Resposta inesperada de %1: o conteúdo não é JSON válido (byte %2)")
                                 .arg(FUrl)
                                 .arg(static_cast<qulonglong>(e.byte)),
                             FUrl);
        }
    }
    return *FJson;
}

const nlohmann::json &TResponse::JSONObject() const
{
    const nlohmann::json &v = JSONValue();
    // A body such as [1] passes JSONValue but is refused here.
    if (!v.is_object())
        throw EHttpReply(QStringLiteral("Resposta inesperada de %1: o conteúdo não é um objeto JSON").arg(FUrl), FUrl);
    return v;
}
