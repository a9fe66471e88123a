/*
 * Answers for the whole process which device the program acts as, and which languages, country and
 * number style apply. The device facts are an unchanging set behind an atomic pointer, so reading
 * them takes no lock once a first set is in place, and a change swaps the pointer to another kept
 * set. Locale answers come from an override where one was set, otherwise from the environment
 * variables. Numbers go to ICU first, and to a small table of separators when ICU gives nothing.
 */
#include "Platform/Core/Device.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <unicode/uloc.h>
#include <unicode/unumberformatter.h>
#include <unicode/ustring.h>

#include "Platform/Core/NotificationCenter.h"

namespace pf {

namespace {
std::mutex g_deviceMutex;
// Every set of facts ever made current is kept for the process (a test switches among a few), so a
// reader on another thread keeps a valid set while the facts change.
std::atomic<const DeviceFacts*> g_facts{nullptr};

// Under g_deviceMutex.
const DeviceFacts* keptFacts(const DeviceFacts& facts) {
    // Allocated and never deleted, so threads still running at exit can read their facts. The list
    // holds pointers, so a set stays at its address when the list grows.
    static auto& g_factsKept = *new std::vector<std::unique_ptr<const DeviceFacts>>;
    for (const auto& kept : g_factsKept)
        if (*kept == facts)
            return kept.get();
    g_factsKept.push_back(std::make_unique<const DeviceFacts>(facts));
    return g_factsKept.back().get();
}
std::vector<std::string> g_languages;
std::string g_country;
// Lets an empty country be set on purpose; for g_languages and g_numberLocale empty means no
// override.
bool g_countrySet = false;
std::string g_numberLocale;

// The first of the locale variables that is set (LC_ALL, then the category's, then LANG).
std::string localeEnv(const char* category = "LC_MESSAGES") {
    for (const char* name : {"LC_ALL", category, "LANG"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return {};
}

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the plain C locale.
std::string bareLocale(std::string s) {
    // Cut before the comparison below, so that C.UTF-8 counts as the plain C locale too.
    if (auto dot = s.find_first_of(".@"); dot != std::string::npos)
        s = s.substr(0, dot);
    return s == "C" || s == "POSIX" ? std::string() : s;
}

// "de_DE.UTF-8" -> "de"; "zh_TW" -> "zh-Hant"; "pt_BR" -> "pt-BR"
std::string languageFromLocale(std::string s) {
    s = bareLocale(std::move(s));
    if (s.empty())
        return {};
    std::string lang = s, region;
    if (auto us = s.find('_'); us != std::string::npos) {
        lang = s.substr(0, us);
        region = s.substr(us + 1);
    }
    if (lang == "zh")
        return region == "TW" || region == "HK" ? "zh-Hant" : "zh-Hans";
    if (lang == "pt" && region == "BR")
        return "pt-BR";
    return lang;
}
} // namespace

DeviceFacts Device::factsFor(DeviceProfile profile) {
    DeviceFacts f;
    f.profile = profile;
    switch (profile) {
    // Tablet is DeviceFacts as constructed by default. The phones below override only some fields,
    // so a changed default reaches them wherever they don't set the field.
    case DeviceProfile::Tablet:
        break;
    case DeviceProfile::Phone:
        f.isPad = false;
        f.screenWidth = 320;
        f.screenHeight = 480;
        f.scale = 1.0;
        f.model = "iPhone";
        f.machine = "iPhone2,1";
        f.name = "Corvo Phone";
        f.canEncodeVideo = false;
        break;
    case DeviceProfile::RetinaPhone:
        f.isPad = false;
        f.screenWidth = 320;
        f.screenHeight = 480;
        f.scale = 2.0;
        f.model = "iPhone";
        f.machine = "iPhone4,1";
        f.name = "Corvo Phone";
        break;
    case DeviceProfile::TallPhone:
        f.isPad = false;
        f.screenWidth = 320;
        f.screenHeight = 568;
        f.scale = 2.0;
        f.model = "iPhone";
        f.machine = "iPhone6,1";
        f.name = "Corvo Phone";
        break;
    }
    return f;
}

const DeviceFacts& Device::current() {
    // The acquire pairs with the release in setFacts, so a reader that sees the pointer also sees
    // the finished set behind it.
    if (const auto* facts = g_facts.load(std::memory_order_acquire))
        return *facts;
    std::lock_guard lock(g_deviceMutex);
    // Looked at again under the lock: another thread may have stored a set since the first look,
    // and the default must not replace one that setFacts chose.
    if (!g_facts.load())
        g_facts.store(keptFacts(factsFor(DeviceProfile::Tablet)), std::memory_order_release);
    return *g_facts.load();
}

void Device::setProfile(DeviceProfile profile) {
    setFacts(factsFor(profile));
}

void Device::setFacts(const DeviceFacts& facts) {
    std::lock_guard lock(g_deviceMutex);
    g_facts.store(keptFacts(facts), std::memory_order_release);
}

namespace {
std::atomic<int> g_orientation{1};
}

int Device::orientation() {
    return g_orientation.load();
}

void Device::setOrientation(int orientation) {
    // The exchange stores the value and returns the old one in a single step, so setting the same
    // orientation again posts nothing, and the new value is in place before observers are told.
    if (g_orientation.exchange(orientation) != orientation)
        NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification);
}

bool Device::parseProfile(const std::string& name, DeviceProfile& out) {
    if (name == "tablet")
        out = DeviceProfile::Tablet;
    else if (name == "phone")
        out = DeviceProfile::Phone;
    else if (name == "retina-phone")
        out = DeviceProfile::RetinaPhone;
    else if (name == "tall-phone")
        out = DeviceProfile::TallPhone;
    else
        return false;
    return true;
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        std::lock_guard lock(g_deviceMutex);
        // An empty list given to setPreferredLanguages falls through here, which puts the
        // environment back in charge.
        if (!g_languages.empty())
            return g_languages;
    }
    std::vector<std::string> out;
    if (const char* l = std::getenv("LANGUAGE"); l && *l) {
        std::string s = l;
        size_t start = 0;
        // The <= lets a trailing colon yield one last empty part, which is skipped like any part
        // that names no language: de:C:pt_BR gives de, then pt-BR.
        while (start <= s.size()) {
            size_t end = s.find(':', start);
            std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (auto lang = languageFromLocale(part); !lang.empty())
                out.push_back(lang);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    // The message locale is asked only when LANGUAGE gave nothing, and en ends the chain, so the
    // result is never empty.
    if (out.empty())
        if (auto lang = languageFromLocale(localeEnv()); !lang.empty())
            out.push_back(lang);
    if (out.empty())
        out.push_back("en");
    return out;
}

void Locale::setPreferredLanguages(const std::vector<std::string>& languages) {
    std::lock_guard lock(g_deviceMutex);
    g_languages = languages;
}

std::string Locale::countryCode() {
    {
        std::lock_guard lock(g_deviceMutex);
        if (g_countrySet)
            return g_country;
    }
    const std::string s = bareLocale(localeEnv());
    auto us = s.find('_');
    return us == std::string::npos ? std::string() : s.substr(us + 1);
}

void Locale::setCountryCode(const std::string& code) {
    std::lock_guard lock(g_deviceMutex);
    g_country = code;
    g_countrySet = true;
}

std::string Locale::numberLocale() {
    {
        std::lock_guard lock(g_deviceMutex);
        if (!g_numberLocale.empty())
            return g_numberLocale;
    }
    // Numbers may follow another locale than messages do. The C locale comes out empty, which
    // makes decimalString skip ICU and group with commas.
    return bareLocale(localeEnv("LC_NUMERIC"));
}

void Locale::setNumberLocale(const std::string& identifier) {
    std::lock_guard lock(g_deviceMutex);
    g_numberLocale = identifier;
}

namespace {

std::mutex g_numberFormatMutex;

// The languages whose number formats the system's locale data (ICU's) holds.
bool deviceHasNumberFormatFor(const std::string& language) {
    // Built once, on the first call, with each identifier cut to its language: de_AT and de_CH
    // both leave de.
    static const std::set<std::string> kLanguages = [] {
        std::set<std::string> out;
        for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
            const std::string id = uloc_getAvailable(i);
            out.insert(id.substr(0, id.find('_')));
        }
        return out;
    }();
    return kLanguages.count(language) != 0;
}

// The number in the locale's own decimal style (grouping sizes, the least digits that group, the
// separator, the digits themselves); nothing when the locale data has no format for the language.
std::optional<std::string> deviceLocaleDecimalString(std::string locale, long long value) {
    if (locale == "C" || locale == "POSIX")
        locale = "en_US_POSIX";
    // Makes pt-BR and pt_BR share one formatter, and lets the cut at the underscore find the
    // language.
    std::replace(locale.begin(), locale.end(), '-', '_');
    // Asked first because ICU doesn't fail on a locale it lacks: it falls back to default data,
    // and the caller's table would never be used.
    if (!deviceHasNumberFormatFor(locale.substr(0, locale.find('_'))))
        return std::nullopt;
    std::lock_guard lock(g_numberFormatMutex);
    // One formatter per locale for the process: making one reads the locale data.
    static std::map<std::string, std::unique_ptr<UNumberFormatter, void (*)(UNumberFormatter*)>> formatters;
    auto it = formatters.find(locale);
    if (it == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        UNumberFormatter* made = unumf_openForSkeletonAndLocale(u"", 0, locale.c_str(), &status);
        if (U_FAILURE(status)) {
            unumf_close(made);
            return std::nullopt;
        }
        it = formatters
                 .emplace(locale, std::unique_ptr<UNumberFormatter, void (*)(UNumberFormatter*)>(made, unumf_close))
                 .first;
    }
    // ICU calls do nothing once status holds a failure, so the single check after the last one
    // covers them all. A result too long for its buffer is such a failure.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UFormattedNumber, void (*)(UFormattedNumber*)> result(unumf_openResult(&status), unumf_closeResult);
    unumf_formatInt(it->second.get(), value, result.get(), &status);
    UChar text[64];
    const int32_t length = unumf_resultToString(result.get(), text, 64, &status);
    char utf8[256];
    int32_t utf8Length = 0;
    u_strToUTF8(utf8, sizeof utf8, &utf8Length, text, length, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return std::string(utf8, std::size_t(utf8Length));
}

} // namespace

std::string Locale::decimalString(long long value) {
    const std::string locale = numberLocale();
    if (!locale.empty())
        if (auto text = deviceLocaleDecimalString(locale, value))
            return *text;
    // Where the locale data knows nothing of the language (or none is named): the separators of
    // the common languages in groups of three.
    const std::string language = locale.substr(0, locale.find_first_of("_-"));
    static const std::map<std::string, std::string> kSeparators = {
        {"de", "."},      {"es", "."},      {"it", "."},      {"nl", "."},      {"pt", "."},
        {"da", "."},      {"id", "."},      {"tr", "."},      {"el", "."},      {"ro", "."},
        {"hr", "."},      {"sl", "."},      {"sr", "."},      {"vi", "."},      {"fr", "\u202F"},
        {"ru", "\u00A0"}, {"pl", "\u00A0"}, {"cs", "\u00A0"}, {"sk", "\u00A0"}, {"sv", "\u00A0"},
        {"nb", "\u00A0"}, {"fi", "\u00A0"}, {"uk", "\u00A0"}, {"hu", "\u00A0"}, {"bg", "\u00A0"}};
    const auto found = kSeparators.find(language);
    const std::string separator = found == kSeparators.end() ? "," : found->second;
    // Negating the smallest long long would overflow, so one is added first and given back as
    // unsigned: -5 becomes -4, then 4, then 5.
    const std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<unsigned long long>(value));
    std::string out = value < 0 ? "-" : "";
    // A separator goes in where the digits still to come are a multiple of three: in 1234567
    // before index 1 (six left) and index 4 (three left), giving 1,234,567. The sign is already in
    // `out` and isn't counted.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace pf
