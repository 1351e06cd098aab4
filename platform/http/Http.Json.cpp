/*
 * Reads members of a JSON answer with a type check, giving either a value of the requested type or
 * an EHttpReply. The typed readers go through Member, which settles absence first, then test the
 * type themselves; only Integer bends, taking a whole-valued float.
 */
#include "Http.Json.h"

#include "Http.Errors.h"

namespace HttpJson {

namespace {

[[noreturn]] void Fail(std::string_view name, const QString &url, const char *why)
{
    // The three-argument arg fills its places in one pass, so a "%2" inside a percent-encoded URL
    // is not taken for a place.
    throw EHttpReply(QStringLiteral("Resposta inesperada de %1: o membro \"%2\" %3")
                         .arg(url, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                              QString::fromUtf8(why)),
                     url);
}

}  // namespace

const nlohmann::json &Member(const nlohmann::json &object, std::string_view name, const QString &url)
{
    if (!object.is_object()) throw EHttpReply(QStringLiteral("Resposta inesperada de %1: o conteúdo não é um objeto JSON").arg(url), url);
    const auto it = object.find(name);
    if (it == object.end()) Fail(name, url, "está ausente");
    return *it;
}

QString Text(const nlohmann::json &object, std::string_view name, const QString &url)
{
    const nlohmann::json &v = Member(object, name, url);
    if (!v.is_string()) Fail(name, url, "não é um texto");
    return ToQString(v.get_ref<const std::string &>());
}

int64_t Integer(const nlohmann::json &object, std::string_view name, const QString &url)
{
    const nlohmann::json &v = Member(object, name, url);
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The range test comes first because casting a double outside int64_t is undefined; NaN
        // fails it too. 3.0 gives 3, while 3.5 is cut to 3 by the cast, differs and is refused.
        if (d >= -9.0e18 && d <= 9.0e18 && d == static_cast<double>(static_cast<int64_t>(d)))
            return static_cast<int64_t>(d);
    }
    Fail(name, url, "não é um número inteiro");
}

double Number(const nlohmann::json &object, std::string_view name, const QString &url)
{
    const nlohmann::json &v = Member(object, name, url);
    if (!v.is_number()) Fail(name, url, "não é um número");
    return v.get<double>();
}

bool Boolean(const nlohmann::json &object, std::string_view name, const QString &url)
{
    const nlohmann::json &v = Member(object, name, url);
    if (!v.is_boolean()) Fail(name, url, "não é um valor lógico");
    return v.get<bool>();
}

}  // namespace HttpJson
