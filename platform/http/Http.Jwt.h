#pragma once
// The claims of a compact JWT (header.claims.signature): the middle part, base64url, read as a JSON
// object. The signature is not checked: the program only reads what its own backend issued to it.
#include "Rtl.Exception.h"

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// A text that is not a token, or a claim missing or of another type. The message never holds the token.
class EJwtInvalid : public Exception { using Exception::Exception; };

class TJwtClaims {
public:
    static TJwtClaims Read(const QString &token);

    const nlohmann::json &Json() const { return FClaims; }
    bool Has(std::string_view claim) const { return FClaims.contains(claim); }
    // A claim written as a JSON integer or as a text of decimal digits ("sub" is a text by the standard).
    int64_t Integer(std::string_view claim) const;
    bool Boolean(std::string_view claim) const;
    QString Text(std::string_view claim) const;
    // "exp" as seconds since 1970-01-01 UTC; nothing when absent.
    std::optional<double> Expiration() const;

private:
    explicit TJwtClaims(nlohmann::json claims) : FClaims(std::move(claims)) {}
    nlohmann::json FClaims;
};
