/*
 * Turns a configuration dictionary into typed fields, putting a default in place of values that
 * are missing or of the wrong type. The constructor does this once, through the static read
 * helpers. Event groups and reward strategies arrive as names and are handled as their index in
 * the tables below, so table order is part of the contract. The icon helpers are not used by the
 * constructor; they return corrected copies and leave their input alone.
 */
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
// A group's number is its position here: REWARD is 0 and NOTIFICATIONS is 11. Reordering would
// change what existing numbers mean, and a name added at the end also needs the bound in
// PlumoEventGroupName raised.
const char* const kGroupNames[] = {"REWARD",
                                   "CLIENT_SERVICE",
                                   "OFFERING",
                                   "CLICK_URL",
                                   "PUBLISHER_SESSION",
                                   "ADVERTISER_SESSION",
                                   "VIDEO_PREQUALIFICATION",
                                   "VIDEO_PREQUALIFICATION_EXTRAS",
                                   "BANNER_NOTIFICATION",
                                   "OFFERING_EXTRAS_1",
                                   "OFFERING_EXTRAS_2",
                                   "NOTIFICATIONS"};
// Numbered by position as well, from LOCAL_SYNC as 0 to LOCAL_REWARDING_CLICK as 3.
const char* const kStrategyNames[] = {"LOCAL_SYNC", "LOCAL_ASYNC", "SERVER_ASYNC", "LOCAL_REWARDING_CLICK"};

// The outer loop walks the table and the inner one the input, so the result is in table order, and
// unknown names or entries that are not strings drop out. With the group table, OFFERING, REWARD,
// OFFERING gives 0 and 2. Null or a value that is not an array gives an empty list.
template <size_t N> std::vector<int> parseNames(const nlohmann::json* names, const char* const (&table)[N]) {
    std::vector<int> out;
    if (!names || !names->is_array())
        return out;
    for (size_t i = 0; i < N; ++i)
        for (const auto& n : *names)
            if (n.is_string() && n.get<std::string>() == table[i]) {
                out.push_back(static_cast<int>(i));
                // Without this break, a name listed twice would be added twice.
                break;
            }
    return out;
}
} // namespace

// Numbers outside 0 to 11 read as REWARD, so -1 and 12 give the same text as 0 and the table is
// not read past its ends.
std::string PlumoEventGroupName(int group) {
    if (group < 0 || group > 11)
        return "REWARD";
    return kGroupNames[group];
}

// Booleans count as 1 or 0. A string such as "5", a JSON null or a missing key gives the fallback.
std::int64_t PlumoAbstractConfiguration::readInt(const nlohmann::json& d, const char* key, std::int64_t fallback) {
    if (!d.is_object() || !d.contains(key))
        return fallback;
    // The const lookup of nlohmann::json requires the key to exist, so the contains check has to
    // stay in front of it.
    const auto& v = d[key];
    if (v.is_number())
        return *pf::integerFromJson<std::int64_t>(v);
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    return fallback;
}

// Follows the rules of readInt but keeps fractions, so 0.5 stays 0.5.
double PlumoAbstractConfiguration::readDouble(const nlohmann::json& d, const char* key, double fallback) {
    if (!d.is_object() || !d.contains(key))
        return fallback;
    const auto& v = d[key];
    if (v.is_number())
        return v.get<double>();
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    return fallback;
}

bool PlumoAbstractConfiguration::readBool(const nlohmann::json& d, const char* key, bool fallback) {
    return pf::booleanMember(d, key, fallback);
}

// An empty string counts as a value; a missing key or another type gives none.
std::optional<std::string> PlumoAbstractConfiguration::readString(const nlohmann::json& d, const char* key) {
    if (!d.is_object() || !d.contains(key) || !d[key].is_string())
        return std::nullopt;
    return d[key].get<std::string>();
}

PlumoAbstractConfiguration::PlumoAbstractConfiguration(const nlohmann::json* dictionary, std::int64_t fetchTimestamp,
                                                       bool /*urlFallbackEnabled*/)
    : m_fetchTimestamp(fetchTimestamp) {
    // A null dictionary is read as an empty object, so the reads below need no null test and take
    // their fallbacks.
    static const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& d = dictionary ? *dictionary : empty;
    m_plumoSdkLibVersion = readString(d, "plumoSdkLibVersion");
    m_enabled = readBool(d, "enabled");
    m_configurationTimestamp = readInt(d, "lastResponseTs");
    // Narrowed from 64 to 32 bits by clamping, as a plain cast would turn 4294967296 into 0.
    m_refreshIntervalSeconds = pf::clampToInteger<std::uint32_t>(readInt(d, "refreshInterval"));
    m_eventsEnabled = readBool(d, "eventsEnabled");
    m_eventsIntervalSeconds = pf::clampToInteger<std::uint32_t>(readInt(d, "eventsIntervalSeconds"));
    m_eventsReportingId = readString(d, "reportingId");
    m_refreshIntervalDays = pf::clampToInteger<std::uint32_t>(readInt(d, "refreshIntervalOverrideDays", 0));
    // The fallbacks are 50 events per batch here and, for the HTTP retry interval below, 86400
    // seconds, which is 24 * 3600 or one day.
    m_eventsBatchSize = pf::clampToInteger<std::uint32_t>(readInt(d, "eventsBatchSize", 50));
    m_defaultHttpRetryIntervalSecs =
        pf::clampToInteger<std::uint32_t>(readInt(d, "defaultHttpRetryIntervalSecs", 86400));
    // A disabled configuration keeps its initial group set, even if the dictionary lists groups.
    if (m_enabled) {
        const nlohmann::json* groups = d.contains("activeEventGroups") ? &d["activeEventGroups"] : nullptr;
        const auto numbers = parseEventGroups(groups);
        m_activeEventGroups = std::set<int>(numbers.begin(), numbers.end());
    }
    // Only string values are taken over. An object with none still stores an empty map, while a
    // missing key or another type leaves the field untouched.
    if (d.contains("passThrough") && d["passThrough"].is_object()) {
        std::map<std::string, std::string> pt;
        for (auto it = d["passThrough"].begin(); it != d["passThrough"].end(); ++it)
            if (it.value().is_string())
                pt[it.key()] = it.value().get<std::string>();
        m_passThrough = std::move(pt);
    }
    m_testMode = readBool(d, "testMode", false);
    m_eventsBaseUrl = readString(d, "eventsBaseUrl");
}

PlumoAbstractConfiguration::~PlumoAbstractConfiguration() {
    PlumoLogger::logDealloc("PlumoAbstractConfiguration", this);
}

// Flags print as 1 or 0, because std::to_string takes a bool as an int.
std::string PlumoAbstractConfiguration::description() const {
    return "<PlumoAbstractConfiguration: enabled=" + std::to_string(m_enabled) +
           ", fetchTimestamp=" + std::to_string(m_fetchTimestamp) +
           ", configurationTimestamp=" + std::to_string(m_configurationTimestamp) +
           ", refreshIntervalSeconds=" + std::to_string(m_refreshIntervalSeconds) +
           ", refreshIntervalDays=" + std::to_string(m_refreshIntervalDays) +
           ", eventsEnabled=" + std::to_string(m_eventsEnabled) +
           ", eventsIntervalSeconds=" + std::to_string(m_eventsIntervalSeconds) +
           ", eventsBatchSize=" + std::to_string(m_eventsBatchSize) + ", testMode=" + std::to_string(m_testMode) + ">";
}

std::vector<int> PlumoAbstractConfiguration::parseRewardStrategies(const nlohmann::json* names) {
    return parseNames(names, kStrategyNames);
}

std::vector<int> PlumoAbstractConfiguration::parseEventGroups(const nlohmann::json* names) {
    return parseNames(names, kGroupNames);
}

std::optional<std::string> PlumoAbstractConfiguration::correctHttpUrl(const std::optional<std::string>& url) {
    return PlumoUtils::correctHttpUrl(url);
}

// Must not end in a slash: correctIconsHostUrl expects the slash of the path right after it and
// would otherwise find no match for an icon URL.
const char* PlumoAbstractConfiguration::cloudStorageOrigin() {
    return "https://icons.plumo-storage.example";
}

const char* PlumoAbstractConfiguration::stagingProxyOrigin() {
    return "https://plumoproxy.plumo-sdk.example/icons";
}

// Corrects the string values one by one and copies the others. A missing value or one that is not
// an object comes back unchanged.
std::optional<nlohmann::json>
PlumoAbstractConfiguration::correctIconsHostHttpUrl(const std::optional<nlohmann::json>& icons) {
    if (!icons || !icons->is_object())
        return icons;
    nlohmann::json out = nlohmann::json::object();
    for (auto it = icons->begin(); it != icons->end(); ++it)
        out[it.key()] = it.value().is_string()
                            ? nlohmann::json(PlumoUtils::correctHttpUrl(it.value().get<std::string>()))
                            : it.value();
    return out;
}

// Swaps the storage origin for the proxy origin and keeps the path, so the storage origin plus
// /a.png becomes the proxy origin plus /a.png. Other values are copied as they are.
std::optional<nlohmann::json>
PlumoAbstractConfiguration::correctIconsHostUrl(const std::optional<nlohmann::json>& icons) {
    if (!icons || !icons->is_object())
        return icons;
    const std::string origin = cloudStorageOrigin();
    nlohmann::json out = nlohmann::json::object();
    for (auto it = icons->begin(); it != icons->end(); ++it) {
        const auto& v = it.value();
        // Only the origin itself, not a longer host that merely starts with the same letters.
        if (v.is_string()) {
            const std::string url = v.get<std::string>();
            // For a URL shorter than the origin, compare reports a difference, so the character
            // after the origin is read only when there is one.
            if (url.compare(0, origin.size(), origin) == 0 &&
                (url.size() == origin.size() || url[origin.size()] == '/')) {
                out[it.key()] = stagingProxyOrigin() + url.substr(origin.size());
                continue;
            }
        }
        out[it.key()] = v;
    }
    return out;
}

// A key that holds JSON null returns that null as a value, which differs from the empty optional
// for a missing key.
std::optional<nlohmann::json> PlumoAbstractConfiguration::readValue(const nlohmann::json& d, const char* key) {
    if (!d.is_object() || !d.contains(key))
        return std::nullopt;
    return d[key];
}

// Returns a reference: one into the argument lives only as long as the argument, while the empty
// object is static. A null key asks for the whole object.
const nlohmann::json& PlumoAbstractConfiguration::objectOrEmpty(const nlohmann::json* d, const char* key) {
    static const nlohmann::json empty = nlohmann::json::object();
    if (!d || !d->is_object())
        return empty;
    if (!key)
        return *d;
    if (!d->contains(key) || !(*d)[key].is_object())
        return empty;
    return (*d)[key];
}
