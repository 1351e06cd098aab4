#pragma once
// Typed reads of the members of a JSON object from an answer. A missing member, or one of another
// type, raises EHttpReply naming the member and the address the answer came from.
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace HttpJson {

const nlohmann::json &Member(const nlohmann::json &object, std::string_view name, const QString &url);
QString Text(const nlohmann::json &object, std::string_view name, const QString &url);
int64_t Integer(const nlohmann::json &object, std::string_view name, const QString &url);
double Number(const nlohmann::json &object, std::string_view name, const QString &url);
bool Boolean(const nlohmann::json &object, std::string_view name, const QString &url);

// A JSON string as text (UTF-8).
inline QString ToQString(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace HttpJson
