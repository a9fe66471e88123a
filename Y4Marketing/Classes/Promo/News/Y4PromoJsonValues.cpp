/*
 * Reads single values from server nodes leniently: a wrong type or a missing key gives an empty
 * result instead of an exception. The readers go through hasKey() first, except the boolean one,
 * which leaves everything to the platform. The rest writes log texts and carries parse errors:
 * postWithError() packs an error into a notification and errorOf() takes it out again.
 */
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

#include <any>
#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>

#include "Platform/Core/Error.h"
#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NotificationCenter.h"

namespace y4promo {

std::optional<std::int64_t> typeForName(const std::map<std::int64_t, std::string>& table, const std::string& name) {
    // The map runs in ascending order of number, so if two entries share a name the lowest number
    // wins.
    for (const auto& [type, n] : table)
        if (n == name)
            return type;
    return std::nullopt;
}

std::string textOrNull(const std::optional<std::string>& text) {
    return text ? *text : "(null)";
}

std::string logDate(pf::Date date) {
    // Rounds down before 1970 too: -0.5 becomes -1, where the cast alone would give 0.
    const auto t = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buf;
}

void putIfSet(nlohmann::json& j, const char* key, const std::optional<std::string>& text) {
    if (text)
        j[key] = *text;
}

bool hasKey(const nlohmann::json& node, const char* key) {
    if (!node.is_object())
        return false;
    const auto it = node.find(key);
    // An explicit JSON null counts as missing.
    return it != node.end() && !it->is_null();
}

std::optional<std::string> textForKey(const nlohmann::json& node, const char* key) {
    if (!hasKey(node, key))
        return std::nullopt;
    const auto& v = node.at(key);
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}

std::int64_t integerForKey(const nlohmann::json& node, const char* key) {
    if (!hasKey(node, key))
        return 0;
    const auto& v = node.at(key);
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    // Infinity and NaN have no integer value, so they end here and the conversion below gets
    // finite numbers only.
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
        return 0;
    if (v.is_number())
        return *pf::integerFromJson<std::int64_t>(v);
    if (v.is_string()) {
        // Reads blanks, one sign and then digits up to the first other character: " -42px" gives
        // -42, and "abc" gives 0.
        const auto& s = v.get_ref<const std::string&>();
        std::size_t i = 0;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            negative = s[i++] == '-';
        std::int64_t n = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
            // Stops before the multiplication could overflow: twenty nines read as the largest
            // value, and with a minus as the smallest.
            if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
                return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
            n = n * 10 + (s[i] - '0');
        }
        return negative ? -n : n;
    }
    return 0;
}

bool booleanForKey(const nlohmann::json& node, const char* key) {
    return pf::booleanMember(node, key);
}

void postWithError(const std::string& name, const void* poster, nlohmann::json userInfo, const pf::Error& error) {
    pf::Notification n;
    n.name = name;
    n.object = poster;
    n.payload = error;
    // Replaces an "errorKey" the caller may have set. The user info must be an object or null, as
    // other JSON types throw on a text key.
    userInfo["errorKey"] = {{"domain", error.domain}, {"code", error.code}};
    n.info = std::make_shared<const nlohmann::json>(std::move(userInfo));
    pf::NotificationCenter::defaultCenter().post(n);
}

void postParseError(const std::string& name, const void* poster, const nlohmann::json& node, const pf::Error& error) {
    postWithError(name, poster, nlohmann::json{{"jsonNodeKey", node}}, error);
}

pf::Error errorOf(const pf::Notification& notification) {
    // The pointer form of any_cast gives null for an empty or different payload instead of
    // throwing.
    if (const auto* e = std::any_cast<pf::Error>(&notification.payload))
        return *e;
    return pf::Error{};
}

} // namespace y4promo
