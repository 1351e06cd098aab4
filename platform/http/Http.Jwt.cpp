/*
 * Turns the middle part of a token into a JSON object once, in Read, and answers typed questions
 * about it afterwards. Since the constructor is private and Read refuses anything but an object,
 * the getters can search the claims without checking their shape again. A bad token or claim ends
 * in EJwtInvalid.
 */
#include "Http.Jwt.h"

#include <QByteArray>
#include <QStringList>

namespace {

[[noreturn]] void Fail(std::string_view claim, const char *why)
{
    throw EJwtInvalid(QStringLiteral("Token inválido: a declaração \"%1\" %2")
                          .arg(QString::fromUtf8(claim.data(), static_cast<qsizetype>(claim.size())),
                               QString::fromUtf8(why)));
}

}  // namespace

TJwtClaims TJwtClaims::Read(const QString &token)
{
    const QStringList parts = token.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[1].isEmpty())
        throw EJwtInvalid(QStringLiteral("Token inválido: não tem as três partes de um JWT"));
    const QByteArray middle = parts[1].toLatin1();
    // A character outside Latin-1 became '?' in the conversion above, so this loop refuses it as
    // well.
    for (const char c : middle) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '=';
        if (!ok) throw EJwtInvalid(QStringLiteral("Token inválido: as declarações não estão em base64url"));
    }
    const auto decoded = QByteArray::fromBase64Encoding(middle, QByteArray::Base64UrlEncoding |
                                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw EJwtInvalid(QStringLiteral("Token inválido: as declarações não estão em base64url"));
    // With exceptions turned off, the parser marks bad JSON as discarded, and the caller sees
    // EJwtInvalid rather than a parser error.
    nlohmann::json claims = nlohmann::json::parse(decoded.decoded.constData(),
                                                  decoded.decoded.constData() + decoded.decoded.size(), nullptr,
                                                  false);
    if (claims.is_discarded() || !claims.is_object())
        throw EJwtInvalid(QStringLiteral("Token inválido: as declarações não são um objeto JSON"));
    return TJwtClaims(std::move(claims));
}

int64_t TJwtClaims::Integer(std::string_view claim) const
{
    const auto it = FClaims.find(claim);
    if (it == FClaims.end()) Fail(claim, "está ausente");
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_string()) {
        bool ok = false;
        // "42" gives 42; "4x", an empty text or a number beyond 64 bits clears ok and falls
        // through to Fail. So does a JSON float such as 3.0, which HttpJson::Integer would accept.
        const qlonglong v = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
        if (ok) return v;
    }
    Fail(claim, "não é um número inteiro");
}

bool TJwtClaims::Boolean(std::string_view claim) const
{
    const auto it = FClaims.find(claim);
    if (it == FClaims.end()) Fail(claim, "está ausente");
    if (!it->is_boolean()) Fail(claim, "não é um valor lógico");
    return it->get<bool>();
}

QString TJwtClaims::Text(std::string_view claim) const
{
    const auto it = FClaims.find(claim);
    if (it == FClaims.end()) Fail(claim, "está ausente");
    if (!it->is_string()) Fail(claim, "não é um texto");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<double> TJwtClaims::Expiration() const
{
    // Absence is a normal result here, unlike in the other getters; a claim that is present but
    // not a number still raises.
    const auto it = FClaims.find("exp");
    if (it == FClaims.end()) return std::nullopt;
    if (!it->is_number()) Fail("exp", "não é um número");
    return it->get<double>();
}
