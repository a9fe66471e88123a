/*
 * Holds the ads library's settings in memory and derives from them the answers adapters need:
 * whether ads may be requested, which id to use and what a provider name carries. Switches and
 * site ids live in one static struct, the logging switches in atomics, and the age answer and
 * tracking opt-out in user defaults, so those two outlast the process. Ids must be registered with
 * setAdsSiteIds before a lookup can find them. Provider names are split into a name and
 * parameters, and those parameters take precedence over the app's ids.
 */
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Platform/Core/JsonInteger.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"

#include <atomic>
#include <cctype>

#include "Platform/Core/UserDefaults.h"
#include "Y4Ads/BannerAds/TarvoltAdView.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4FingerprintUtil.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridInstalls.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// adsSiteIds stays empty until the first setAdsSiteIds call. The two started flags make later init
// calls return without starting the library again.
struct AdManagerState {
    bool debugMode = false;
    bool debugViewEnabled = false;
    bool debugModeAdProvidersEnabled = true;
    bool landscapeApp = false;
    bool accelerometerEnabled = true;
    std::optional<nlohmann::json> adsSiteIds;
    bool inMobiStarted = false;
    bool leadboltStarted = false;
};

AdManagerState& st() {
    static AdManagerState s;
    return s;
}

// Read by the ad log from any thread.
std::atomic<bool> s_adLoggingEnabled{false};
std::atomic<std::uint32_t> s_adLoggingLevel{0};

// An empty string counts as blank. The loop uses unsigned char because std::isspace is undefined
// for negative char values, which non-ASCII bytes can give.
bool isBlank(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isspace(c))
            return false;
    return true;
}

} // namespace

std::string Y4AdManager::getAdLibVersion() {
    return std::string(kAdLibVersion) + " (VH: " + kPromoLibVersion + ")";
}

std::string Y4AdManager::getS2SVersion() {
    return Y4S2SInterface::getS2SVersion();
}

void Y4AdManager::setDebugMode(bool v) {
    st().debugMode = v;
}
bool Y4AdManager::isDebugMode() {
    return st().debugMode;
}
void Y4AdManager::setDebugViewEnabled(bool v) {
    st().debugViewEnabled = v;
}
bool Y4AdManager::isDebugViewEnabled() {
    return st().debugViewEnabled;
}
void Y4AdManager::setDebugModeAdProvidersEnabled(bool v) {
    st().debugModeAdProvidersEnabled = v;
}
bool Y4AdManager::areDebugModeAdProvidersEnabled() {
    return st().debugModeAdProvidersEnabled;
}
void Y4AdManager::setAdLoggingEnabled(bool v) {
    s_adLoggingEnabled = v;
}
bool Y4AdManager::isAdLoggingEnabled() {
    return s_adLoggingEnabled;
}
void Y4AdManager::setAdLoggingLevel(std::uint32_t level) {
    s_adLoggingLevel = level;
}
std::uint32_t Y4AdManager::getAdLoggingLevel() {
    return s_adLoggingLevel;
}
void Y4AdManager::setIsLandscapeApp(bool v) {
    st().landscapeApp = v;
}
bool Y4AdManager::isLandscapeApp() {
    return st().landscapeApp;
}
void Y4AdManager::setAccelerometerEnabled(bool v) {
    st().accelerometerEnabled = v;
}
bool Y4AdManager::isAccelerometerEnabled() {
    return st().accelerometerEnabled;
}

int Y4AdManager::getAgeGateResponse() {
    return pf::clampToInteger<int>(pf::UserDefaults::standard().integerForKey(kAgeGateResponseKey));
}

// An unchanged answer is not rewritten. With 1 stored, a 3 is ignored but a 2 replaces it; with 3
// stored, a 1 or 2 still replaces it.
void Y4AdManager::setAgeGateResponse(int response) {
    const int stored = getAgeGateResponse();
    if (response == stored || (response == 3 && stored > 0))
        return;
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kAgeGateResponseKey, response);
    defaults.synchronize();
}

// Without a grid the answer is false, which selects the looser rule in areAgeGateAdsEnabled.
bool Y4AdManager::getAgeGateExplicitOptinEnabled() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    return grid && grid->adsAgeGateOptInEnabled();
}

// With explicit opt-in, just answer 1 opens the gate, so 0 and 3 keep it closed. Without it, 0, 1
// and 3 open it and 2 closes it.
bool Y4AdManager::areAgeGateAdsEnabled() {
    const int answer = getAgeGateResponse();
    if (getAgeGateExplicitOptinEnabled())
        return answer == 1;
    return answer != 2;
}

// The age gate, the tracking permission and the absence of an opt-out must hold together; any one
// of them failing closes this gate.
bool Y4AdManager::are13PlusAdsEnabled() {
    return areAgeGateAdsEnabled() && Y4Utils::isAdvertisingTrackingEnabled() && !Y4Utils::isAdTrackingDisabled();
}

void Y4AdManager::setAdTrackingDisabled(bool disabled) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool(kAdTrackingDisabledKey, disabled);
    defaults.synchronize();
}

bool Y4AdManager::isAdTrackingDisabled() {
    return Y4Utils::isAdTrackingDisabled();
}

// Non-string values are skipped, so a null or number under a known key leaves the earlier id in
// place. Keys missing from ids are kept as well.
void Y4AdManager::setAdsSiteIds(const nlohmann::json& ids) {
    auto& stored = st().adsSiteIds;
    if (!stored)
        stored = nlohmann::json::object();
    if (!ids.is_object())
        return;
    for (auto it = ids.begin(); it != ids.end(); ++it)
        if (it.value().is_string())
            (*stored)[it.key()] = it.value();
}

std::optional<std::string> Y4AdManager::getAdsSiteId(const std::string& key) {
    const auto& stored = st().adsSiteIds;
    if (!stored)
        return std::nullopt;
    auto it = stored->find(key);
    if (it == stored->end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// For "s2s:abc:5", n = 2 and ":", the separators are found at 3 and 7, pos ends at 8, and the
// first 7 characters, "s2s:abc", are returned. An n of 0 gives an empty string.
std::string Y4AdManager::substringOfStringUntilNthOccurrenceOfString(const std::string& text, int n,
                                                                     const std::string& separator) {
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        const auto found = text.find(separator, pos);
        if (found == std::string::npos) {
            // Fewer separators than asked: the whole text.
            return text;
        }
        pos = found + separator.size();
    }
    return text.substr(0, pos >= separator.size() ? pos - separator.size() : 0);
}

std::string Y4AdManager::lowercased(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Server-to-server names keep their first two fields, so "s2s:abc:5" and "s2s:abc:9" both become
// "s2s:abc". The prefix test is case-sensitive, so callers must lowercase first if case may vary.
std::string Y4AdManager::normalizeProviderName(const std::optional<std::string>& name) {
    if (!name)
        return "unknown";
    if (name->rfind("s2s:", 0) == 0)
        return substringOfStringUntilNthOccurrenceOfString(*name, 2, ":");
    return *name;
}

// erase returns the next iterator, so the loop advances by itself only when it keeps an entry.
// Only top-level strings are examined; blanks inside nested objects stay.
void Y4AdManager::cleanDictionaryOfEmptyStrings(nlohmann::json& dict) {
    if (!dict.is_object())
        return;
    for (auto it = dict.begin(); it != dict.end();) {
        if (it.value().is_string() && isBlank(it.value().get<std::string>()))
            it = dict.erase(it);
        else
            ++it;
    }
}

// The split is at the first colon, since the JSON after it has colons of its own:
// mopub:{"id":"7","x":" "} gives the provider mopub and the parameters {"id":"7"}. If the text
// yields no dictionary, or cleaning empties it, the parameters key is left out.
nlohmann::json Y4AdManager::extractDynamicPlacements(const std::string& name) {
    nlohmann::json record = nlohmann::json::object();
    // For these two prefixes the text after the colon belongs to the name, so it is kept whole and
    // not parsed.
    if (name.rfind("tarvolt:", 0) == 0 || name.rfind("tarvoltp:", 0) == 0) {
        record[kProviderKey] = name;
        return record;
    }
    const auto colon = name.find(':');
    if (colon == std::string::npos) {
        record[kProviderKey] = name;
        return record;
    }
    record[kProviderKey] = name.substr(0, colon);
    if (auto params = Y4JSONArrayExt::getDictionaryFromJSONStr(name.substr(colon + 1))) {
        cleanDictionaryOfEmptyStrings(*params);
        if (params->is_object() && !params->empty())
            record[kParamsKey] = *params;
    }
    return record;
}

// The presence of the stored string is what counts; its content is not read.
bool Y4AdManager::areHarcodedPlacementsDisabled() {
    return pf::UserDefaults::standard().stringForKey(kDisableHardcodedIdsKey).has_value();
}

// Unlike idFromParamsOr, this accepts strings only and returns an empty one as it is; a number
// falls through to the app's id. An empty appKey means there is no app id to fall back on.
std::optional<std::string> Y4AdManager::siteIdFromParamsOrApp(const nlohmann::json* dynamicParams,
                                                              const std::string& paramKey, const std::string& appKey) {
    if (dynamicParams && dynamicParams->is_object()) {
        auto it = dynamicParams->find(paramKey);
        if (it != dynamicParams->end() && it->is_string())
            return it->get<std::string>();
    }
    if (areHarcodedPlacementsDisabled() || appKey.empty())
        return std::nullopt;
    return getAdsSiteId(appKey);
}

// Keys not already starting with "y4" get that prefix, so uid is sent as y4uid while a key such as
// y4x stays unchanged. Installed apps are added afterwards under their own names with the value
// "1", without the prefix. The joined list of apps is built for the log line alone.
nlohmann::ordered_json Y4AdManager::getAdRequestParams() {
    nlohmann::ordered_json source = TarvoltAdView::getParametersForRequest(true);
    source["uid"] = Y4Utils::appUUID();
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (auto it = source.begin(); it != source.end(); ++it) {
        const std::string key = it.key().rfind("y4", 0) == 0 ? it.key() : "y4" + it.key();
        params[key] = it.value();
        Y4AdLogSystem::logToFile("getAdRequestParams adding custom parameter: " + key + "=" +
                                 (it.value().is_string() ? it.value().get<std::string>() : it.value().dump()));
    }
    std::string installed;
    if (auto installs = Y4AppsGridInstalls::sharedInstalls()) {
        for (const auto& app : installs->getInstalledAppsArray()) {
            params[app] = "1";
            installed += (installed.empty() ? "" : ",") + app;
        }
    }
    Y4AdLogSystem::logToFile("getAdRequestParams WithCustomParametersIA: " + installed);
    return params;
}

// Strings go in without JSON quotes and other values as JSON text, so y4uid "ab" and n 3 give
// "y4uid:ab,n:3". The last comma is removed only if there is text, because pop_back on an empty
// string is undefined.
std::string Y4AdManager::getKeywordsWithParams(const nlohmann::ordered_json& params) {
    std::string text;
    text.reserve(500);
    for (auto it = params.begin(); it != params.end(); ++it)
        text += it.key() + ":" + (it.value().is_string() ? it.value().get<std::string>() : it.value().dump()) + ",";
    if (!text.empty())
        text.pop_back();
    return text;
}

// The first call decides the account id; a later call with another id returns true and changes
// nothing.
bool Y4AdManager::initInMobiWithAccountId(const std::optional<std::string>& accountId) {
    if (st().inMobiStarted)
        return true;
    st().inMobiStarted = true;
    auto& lib = Y4SimulatedAdNetwork::library("inmobi");
    lib.appId = accountId.value_or(kDefaultInMobiAccountId);
    lib.started = true;
    ++lib.starts;
    return true;
}

// The started check precedes the key check, so once running, a call without a key still returns
// true. A missing key leaves the flag unset, and a later call with a key can start the library.
bool Y4AdManager::initLeadbolt(const std::optional<std::string>& appKey) {
    if (st().leadboltStarted)
        return true;
    if (!appKey)
        return false;
    st().leadboltStarted = true;
    auto lib = Y4SimulatedRewardedLibrary::forNetwork("leadbolt");
    lib->start(*appKey);
    // Crashes are the app's to report, not the ad library's.
    lib->setCrashHandlerEnabled(false);
    return true;
}

std::optional<std::string> Y4AdManager::carrierName() {
    // A desktop has no cellular provider.
    return std::nullopt;
}

std::shared_ptr<pf::View> Y4AdManager::fingerprintForViewWithIndexForType(const pf::View* view, int index, int type) {
    return Y4FingerprintUtil::legacyFingerprintForViewWithIndexForType(view, index, type);
}

// The logging atomics sit outside AdManagerState and need their own reset. Values in user
// defaults, such as the age answer, are not cleared here, and with the started flags false the
// next init calls start the libraries again.
void Y4AdManager::resetForTests() {
    st() = AdManagerState{};
    s_adLoggingEnabled = false;
    s_adLoggingLevel = 0;
}
