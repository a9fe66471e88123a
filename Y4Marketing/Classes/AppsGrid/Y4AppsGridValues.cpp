/*
 * Turns loosely typed JSON members and texts into numbers, strings and shared documents. Two
 * scanners carry the number conversions: integerOf with leadingInteger for whole numbers, and
 * leadingDecimal for fractions; the public functions narrow their results to the wanted type. Text
 * without a leading number gives zero. The functions keep no state between calls, but
 * arrayMemberRef returns a pointer into its arguments.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"

namespace y4grid {

namespace {

// The leading integer of a text, saturated at the 64-bit limits.
std::int64_t leadingInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // This is 2^63, one above the largest positive value, so that the magnitude of the smallest
    // negative value fits too.
    constexpr std::uint64_t kMaxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    bool saturated = false;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        // The remaining digits are only skipped once the limit is reached.
        if (saturated)
            continue;
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Tested before multiplying, so magnitude * 10 + digit cannot pass 2^63. With
        // 922337203685477580 read so far, a digit 8 is accepted and gives exactly 2^63, while a 9
        // saturates.
        if (magnitude > (kMaxMagnitude - digit) / 10) {
            saturated = true;
            magnitude = kMaxMagnitude;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    // A magnitude of 2^63 does not fit the signed type, so it is mapped to the minimum directly
    // instead of being cast and negated. Without a minus sign it becomes the maximum.
    if (negative)
        return magnitude >= kMaxMagnitude ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
    return magnitude >= kMaxMagnitude ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
}

std::int64_t integerOf(const nlohmann::json& value) {
    if (value.is_string())
        return leadingInteger(value.get_ref<const std::string&>());
    if (value.is_number())
        return *pf::integerFromJson<std::int64_t>(value);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return 0;
}

// The leading decimal number of a text; no hexadecimal, infinity or NaN forms.
double leadingDecimal(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers while "-" and "."
    // give 0.
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // Looks ahead with a second index: the exponent is taken only when a digit follows, so
        // "2e" and "2e+" read as 2 and "2e3" as 2000.
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            i = j;
        }
    }
    // Only the scanned piece is converted. "0x10" stops at the x and gives 0.
    const std::string number = s.substr(start, i - start);
    return pf::doubleFromText(number).value_or(0);
}

} // namespace

// Saturates twice, first at 64 bits and then at int, so "3000000000" gives 2147483647 instead of
// wrapping.
int intValue(const nlohmann::json& value) {
    return pf::clampToInteger<int>(integerOf(value));
}

std::int64_t longLongValue(const nlohmann::json& value) {
    return integerOf(value);
}

float floatValue(const nlohmann::json& value) {
    double d = 0;
    if (value.is_string())
        d = leadingDecimal(value.get_ref<const std::string&>());
    else if (value.is_number())
        d = value.get<double>();
    else if (value.is_boolean())
        d = value.get<bool>() ? 1 : 0;
    if (!std::isfinite(d))
        return 0;
    // Converting a double beyond the float range is undefined, so it is clamped first; 1e39
    // becomes the largest float.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    return static_cast<float>(d);
}

std::optional<std::string> stringMember(const nlohmann::json& dict, const char* key) {
    return Y4JSONArrayExt::getStringFromJSONDictForKey(dict, key);
}

// The comparison is exact: "True" and "1" count as false.
bool flagMember(const nlohmann::json& dict, const char* key) {
    const auto s = stringMember(dict, key);
    return s && *s == "true";
}

int intOfStringMember(const nlohmann::json& dict, const char* key) {
    const auto s = stringMember(dict, key);
    return s ? intValue(nlohmann::json(*s)) : 0;
}

// The result points into dict or into holder, so both must stay alive and unchanged while it is
// used. A member holding JSON null counts as present and gives [null].
const nlohmann::json* arrayMemberRef(const nlohmann::json& dict, const char* key, nlohmann::json& holder) {
    if (!dict.is_object())
        return nullptr;
    auto it = dict.find(key);
    if (it == dict.end())
        return nullptr;
    if (it->is_array())
        return &*it;
    holder = nlohmann::json::array({*it});
    return &holder;
}

std::shared_ptr<const nlohmann::json> objectMember(const nlohmann::json& dict, const char* key) {
    auto v = Y4JSONArrayExt::getDictionaryFromJSONDictForKey(dict, key);
    return v ? std::make_shared<const nlohmann::json>(std::move(*v)) : nullptr;
}

std::shared_ptr<const nlohmann::json> arrayMember(const nlohmann::json& dict, const char* key) {
    auto v = Y4JSONArrayExt::getArrayFromJSONDictForKey(dict, key);
    return v ? std::make_shared<const nlohmann::json>(std::move(*v)) : nullptr;
}

// Inserted arguments are not scanned again, so a "%@" inside one stays. "%@ of %@" with the single
// argument "3" gives "3 of %@".
std::string fillFormat(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@' && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out.push_back(format[i]);
        }
    }
    return out;
}

// A url ending in "/" gives an empty text.
std::string lastPathComponent(const std::string& url) {
    const auto slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

double doubleValue(const std::string& text) {
    return leadingDecimal(text);
}

// The system's zone name is one short line.
constexpr std::size_t kMaxTimezoneFileBytes = 4096;

// Tries the TZ variable, then /etc/timezone, then the target of the /etc/localtime link; the first
// usable name wins. A leading ":" in TZ is dropped, and an absolute path is passed over because it
// names a file, not a zone.
std::string localTimeZoneName() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        if (!name.empty() && name[0] != '/')
            return name;
    }
    if (auto text = pf::readFileText("/etc/timezone", kMaxTimezoneFileBytes)) {
        const auto end = text->find_first_of(" \t\r\n");
        std::string name = text->substr(0, end);
        if (!name.empty())
            return name;
    }
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/etc/localtime", error).string();
    const auto at = target.find("zoneinfo/");
    // "zoneinfo/" has 9 characters, so "/usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin".
    // The size test rejects a target that ends right after the slash.
    if (!error && at != std::string::npos && at + 9 < target.size())
        return target.substr(at + 9);
    return "UTC";
}

// The format must take exactly one double. Results longer than 63 characters are cut off.
std::string formatNumber(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

double now() {
    return pf::Date::now().secondsSinceReference;
}

} // namespace y4grid
