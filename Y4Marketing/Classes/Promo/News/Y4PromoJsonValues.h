#pragma once
// How the promo parsers read one key of a server node: texts only as texts, integers from a number
// or the leading digits of a text, booleans from a boolean or a number (non-zero is true). A
// missing key reads as none, 0 or false.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Error.h"

namespace pf {
struct Notification;
}

namespace y4promo {

std::optional<std::string> textForKey(const nlohmann::json& node, const char* key);
std::int64_t integerForKey(const nlohmann::json& node, const char* key);
bool booleanForKey(const nlohmann::json& node, const char* key);
bool hasKey(const nlohmann::json& node, const char* key);
// The number a parser name stands for in a number -> name table; none for an unknown name.
std::optional<std::int64_t> typeForName(const std::map<std::int64_t, std::string>& table, const std::string& name);
// The log forms write a missing text as "(null)"; the analytics forms leave its key out.
std::string textOrNull(const std::optional<std::string>& text);
// A date as the log forms write it, in UTC: "2026-01-31 18:05:09 +0000".
std::string logDate(pf::Date date);
void putIfSet(nlohmann::json& j, const char* key, const std::optional<std::string>& text);
// Posts a promo notification carrying an error: "errorKey" in the user info holds its domain and
// code, and the payload the error itself.
void postWithError(const std::string& name, const void* poster, nlohmann::json userInfo, const pf::Error& error);
// The parse-error notification every promo parser posts: {"jsonNodeKey", "errorKey"}.
void postParseError(const std::string& name, const void* poster, const nlohmann::json& node, const pf::Error& error);
// The error such a notification carries; an empty error when it carries none.
pf::Error errorOf(const pf::Notification& notification);

} // namespace y4promo
