/*
 * Builds signed tokens in memory: ParaUsuario fills in the claims, Emitir serialises and signs
 * them, and Base64Url encodes each of the three segments.
 */
#include "JwtIssuer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>

namespace TestJwt {

std::string Base64Url(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::string Emitir(const nlohmann::json &claims)
{
    const std::string cabecalho = Base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const std::string corpo = Base64Url(claims.dump());
    const std::string assinado = cabecalho + "." + corpo;
    // The MAC covers the encoded text with its dot, not the JSON, so the string signed must be the
    // one returned. Its raw bytes are encoded, not a hex form.
    const QByteArray mac = QMessageAuthenticationCode::hash(QByteArray::fromStdString(assinado),
                                                            QByteArrayLiteral("chave-de-teste"),
                                                            QCryptographicHash::Sha256);
    return assinado + "." + Base64Url(mac.toStdString());
}

std::string ParaUsuario(int id, bool validado, long long segundosAteExpirar)
{
    const long long agora = QDateTime::currentSecsSinceEpoch();
    // A negative segundosAteExpirar gives an expired token: -60 puts exp a minute before iat.
    return Emitir({{"sub", std::to_string(id)}, {"validated_user", validado}, {"iat", agora},
                   {"exp", agora + segundosAteExpirar}});
}

}  // namespace TestJwt
