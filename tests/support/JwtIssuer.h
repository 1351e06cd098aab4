#pragma once
// Compact JWTs for the loopback backend: a JSON claims object, HS256-signed with a test key.
#include <nlohmann/json.hpp>
#include <string>

namespace TestJwt {
std::string Base64Url(const std::string &bytes);
// header.claims.signature
std::string Emitir(const nlohmann::json &claims);
// A token for a user: sub (text, as the standard has it), validated_user and exp = now + seconds.
std::string ParaUsuario(int id, bool validado, long long segundosAteExpirar);
}  // namespace TestJwt
