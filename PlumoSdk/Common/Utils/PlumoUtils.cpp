/*
 * Gathers small operations over the platform layer, most of them holding no state of their own.
 * Three results are kept between calls, the two app ids and the upgrade flag, and one mutex guards
 * them. The JSON helpers funnel into two calls, one for reading and one for writing, which apply
 * the same nesting limit. The development switch works through user defaults: isDevBackendEnabled
 * writes the derived addresses and getBackendUrl then reads them back. Calls to the application
 * object are posted to the main thread and waited for, so a worker blocks until the main thread
 * has answered.
 */
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

#include <algorithm>
#include <cctype>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "Platform/Core/Base64.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/Crypto.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoKeychainItemWrapper.h"

namespace {

// The selected instance name is stored under this key. The three keys after it hold addresses that
// isDevBackendEnabled derives from that name, so a value put there by hand lasts only until its
// next call with a name set.
constexpr const char* kDevInstanceKey = "plumo_dgaeeee";
constexpr const char* kDevEventKey = "plumo_dgaeeeeEvt";
constexpr const char* kDevPublisherKey = "plumo_dgaeeeePub";
constexpr const char* kDevAdvertiserKey = "plumo_dgaeeeeAdv";
constexpr const char* kUpgradeFlagKey = "plumoUGFlag";

// Guards the three cached values below. It is not recursive, so a method holding it must not call
// getAppId, getPromoAppId, isAppUpgraded or resetCachesForTests.
std::mutex g_cacheMutex;
// Both are filled together by computeIds; a set g_appId is the sign that the work is done.
std::optional<std::string> g_appId, g_promoAppId;
// 0 means not decided yet, 1 not upgraded, 2 upgraded.
int g_upgradeFlag = 0;

pf::Error jsonError(const std::string& message) {
    return pf::Error{"pf.json", 3840, message};
}

const std::string plumoUtilsTooDeep =
    "JSON nested deeper than " + std::to_string(PlumoUtils::kMaxJsonDepth) + " levels";

// The first entry of the Info list's URL types: (SDK id, promotion id), either possibly empty.
std::pair<std::string, std::string> schemesFromInfo() {
    std::string sdk, promo;
    const auto info = pf::Sandbox::infoDictionary();
    if (info) {
        const pf::Plist& types = (*info)["CFBundleURLTypes"];
        // The array must be checked for entries before front() is called, which is undefined on an
        // empty one.
        if (types.isArray() && !types.asArray().empty()) {
            const pf::Plist& schemes = types.asArray().front()["CFBundleURLSchemes"];
            if (schemes.isArray())
                for (const pf::Plist& s : schemes.asArray()) {
                    if (!s.isString())
                        continue;
                    // The first match wins for either id: the schemes "abc", "plumo12", "y4x",
                    // "plumo9" give "plumo12" and "y4x".
                    if (sdk.empty() && NSString_PlumoUtils::startsWith(s.asString(), "plumo"))
                        sdk = s.asString();
                    if (promo.empty() && NSString_PlumoUtils::startsWith(s.asString(), "y4"))
                        promo = s.asString();
                }
        }
    }
    return {sdk, promo};
}

// The caller must hold g_cacheMutex; locking here as well would deadlock getAppId and
// getPromoAppId.
void computeIds() {
    if (g_appId)
        return;
    auto [sdk, promo] = schemesFromInfo();
    // Without a matching scheme the SDK id falls back to the bundle identifier, and the promotion
    // id falls back to whatever the SDK id became. The order matters, as the second line reads the
    // result of the first.
    g_appId = sdk.empty() ? pf::Sandbox::bundleIdentifier() : sdk;
    g_promoAppId = promo.empty() ? *g_appId : promo;
}

// Gives 0 when no number can be read. The version gates then answer as for a very old system:
// isCanOpenUrlSupported is true, the other two are false.
int systemMajorVersion() {
    std::size_t used = 0;
    return pf::integerFromText<int>(pf::Device::current().systemVersion, &used).value_or(0);
}

// Seconds since 1970, with fractions dropped, or nullopt when the time cannot be had.
std::optional<double> fileTime(const std::string& path, bool creation) {
    struct statx stx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0)
        return std::nullopt;
    if (creation) {
        // statx can succeed on a file system that records no creation time, so the mask has to be
        // checked; otherwise a zero would pass for a real date.
        if (!(stx.stx_mask & STATX_BTIME))
            return std::nullopt;
        return stx.stx_btime.tv_sec;
    }
    return stx.stx_mtime.tv_sec;
}

} // namespace

void PlumoUtils::ensureMainThread() {
    if (!pf::RunLoop::main().isMainThread())
        throw PlumoException(plumo::kInternalInconsistencyException, "Must be run on main thread");
}

std::string PlumoUtils::encodeToSha1(const std::string& s) {
    return pf::crypto::hexString(pf::crypto::sha1(s));
}

std::string PlumoUtils::sha1StringWithData(const std::vector<std::uint8_t>& data) {
    return pf::crypto::hexString(pf::crypto::sha1(data));
}

std::string PlumoUtils::encodeToBase64(const std::string& s) {
    return pf::base64Encode(s, true, false);
}

std::optional<std::string> PlumoUtils::decodeFromBase64(const std::string& s) {
    const auto bytes = pf::base64Decode(s);
    if (!bytes)
        return std::nullopt;
    // Built from the iterators, so zero bytes inside the decoded data are kept.
    return std::string(bytes->begin(), bytes->end());
}

// Walks the value with its own stack, so hostile or accidental nesting cannot exhaust the call
// stack. For {"a":[1]} the object is popped at depth 0 and sets deepest to 1, then the array at
// depth 1 sets it to 2. An empty array counts as 1.
int PlumoUtils::jsonDepth(const nlohmann::json& json) {
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&json, 0}};
    int deepest = 0;
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        // Past the limit the exact depth no longer matters, so the result is at most kMaxJsonDepth
        // + 1.
        if (deepest > kMaxJsonDepth)
            return deepest;
        for (const auto& child : *value)
            if (child.is_structured())
                pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// The error is written on failure and left untouched on success, so callers should go by the
// returned optional and not by an error that may date from an earlier call.
std::optional<nlohmann::json> PlumoUtils::convertStringToJson(const std::string& text,
                                                              std::optional<pf::Error>& error) {
    std::string problem;
    auto json = pf::parseBoundedJson(text, kMaxJsonBytes, kMaxJsonDepth, &problem);
    if (!json)
        error = jsonError("JSON refused: " + problem);
    return json;
}

std::optional<nlohmann::json> PlumoUtils::convertDataToJson(const std::vector<std::uint8_t>& data,
                                                            std::optional<pf::Error>& error) {
    return convertStringToJson(std::string(data.begin(), data.end()), error);
}

std::optional<std::string> PlumoUtils::convertJsonToString(const nlohmann::json& json,
                                                           std::optional<pf::Error>& error) {
    // Must come before dump, which recurses once per level.
    if (jsonDepth(json) > kMaxJsonDepth) {
        error = jsonError(plumoUtilsTooDeep);
        return std::nullopt;
    }
    try {
        // Compact output with non-ASCII text left as UTF-8. The strict handler throws on a string
        // that is not valid UTF-8, and the catch turns that into an error for the caller.
        return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const std::exception& e) {
        error = jsonError(e.what());
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> PlumoUtils::convertJsonToData(const nlohmann::json& json,
                                                                       std::optional<pf::Error>& error) {
    const auto text = convertJsonToString(json, error);
    if (!text)
        return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool PlumoUtils::isOnline() {
    return pf::Reachability::internet().currentStatus() != pf::NetworkStatus::NotReachable;
}

bool PlumoUtils::isBroadbandNetwork() {
    return pf::Reachability::internet().currentStatus() == pf::NetworkStatus::ReachableViaWiFi;
}

int PlumoUtils::networkValue() {
    // Read once, so that both comparisons judge the same status even if the network changes
    // meanwhile.
    const auto status = pf::Reachability::internet().currentStatus();
    return status == pf::NetworkStatus::NotReachable ? 0 : status == pf::NetworkStatus::ReachableViaWiFi ? 2 : 1;
}

std::string PlumoUtils::getPlatform() {
    return pf::Device::isPad() ? "IPAD" : "IPHONE";
}

std::string PlumoUtils::getAppId() {
    std::lock_guard lock(g_cacheMutex);
    computeIds();
    // Returned as a copy made under the lock, so a later reset cannot affect the caller.
    return *g_appId;
}

std::string PlumoUtils::getPromoAppId() {
    std::lock_guard lock(g_cacheMutex);
    computeIds();
    return *g_promoAppId;
}

// Cuts the first preferred language to two characters, "pt-BR" to "pt", and answers "en" when
// there is none.
std::string PlumoUtils::getLanguageCode() {
    const auto languages = pf::Locale::preferredLanguages();
    if (languages.empty() || languages.front().empty())
        return "en";
    const std::string& first = languages.front();
    return first.size() > 2 ? first.substr(0, 2) : first;
}

std::string PlumoUtils::localizedText(const std::optional<nlohmann::json>& l10n,
                                      const std::optional<std::string>& fallback) {
    if (l10n && l10n->is_object()) {
        const auto it = l10n->find(getLanguageCode());
        // An entry that is not text counts as missing, because get<std::string>() would throw on
        // it.
        if (it != l10n->end() && it->is_string())
            return it->get<std::string>();
    }
    return fallback.value_or("");
}

std::optional<std::string> PlumoUtils::sizeIconUrl(const std::optional<nlohmann::json>& urls, unsigned size) {
    const char* key = size == 0 ? "small" : size == 1 ? "large" : nullptr;
    if (!key || !urls || !urls->is_object())
        return std::nullopt;
    const auto it = urls->find(key);
    if (it == urls->end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// Needs the whole language tag, since getLanguageCode cuts it to "zh" and loses the script.
bool PlumoUtils::isZhSimple() {
    const auto languages = pf::Locale::preferredLanguages();
    return !languages.empty() && NSString_PlumoUtils::startsWith(languages.front(), "zh-Hans");
}

std::string PlumoUtils::getCountryCode() {
    return pf::Locale::countryCode();
}

std::optional<std::string> PlumoUtils::getAdvertisingId() {
    if (!pf::DeviceIdentifiers::hasAdvertisingService())
        return std::nullopt;
    const auto id = pf::DeviceIdentifiers::advertisingIdentifier();
    if (!id)
        return std::nullopt;
    return NSString_PlumoUtils::toUpper(*id);
}

// Also false when the advertising service is absent, so false alone does not show that tracking is
// allowed.
bool PlumoUtils::getAdvertisingOptOut() {
    if (!pf::DeviceIdentifiers::hasAdvertisingService())
        return false;
    return !pf::DeviceIdentifiers::isAdvertisingTrackingEnabled();
}

std::int64_t PlumoUtils::currentTimeMillis() {
    // Multiplied before the cast, which keeps the milliseconds; 12.3456 seconds become 12345. The
    // result needs 64 bits, as present-day values far exceed a 32-bit integer.
    return static_cast<std::int64_t>(pf::Date::now().timeIntervalSince1970() * 1000.0);
}

// Answers false without asking the application where isCanOpenUrlSupported is false. The
// two-argument form has no such gate.
bool PlumoUtils::isAppInstalled(const std::string& scheme) {
    if (!isCanOpenUrlSupported())
        return false;
    return isAppInstalled(std::optional<std::string>(scheme), std::nullopt);
}

bool PlumoUtils::isAppInstalled(const std::optional<std::string>& scheme, const std::optional<std::string>& startUrl) {
    // The application object lives on the main thread; the workers ask it there.
    bool result = false;
    // The block writes to a local by reference, which holds only because this call waits for it.
    // The start URL is tried first, and the scheme is asked about only if that fails; with neither
    // given the answer is false.
    pf::RunLoop::main().postAndWait([&] {
        if (startUrl)
            result = pf::Application::shared().canOpenURL(*startUrl);
        if (!result && scheme)
            result = pf::Application::shared().canOpenURL(*scheme + "://");
    });
    return result;
}

// The name goes unchanged into the first label of the host, so it must consist of characters a
// host name allows.
std::string PlumoUtils::devEventUrlForInstance(const std::string& name) {
    return "https://" + name + "-events.plumo-dev.example";
}
std::string PlumoUtils::devPublisherUrlForInstance(const std::string& name) {
    return "https://" + name + "-publisher.plumo-dev.example";
}
std::string PlumoUtils::devAdvertiserUrlForInstance(const std::string& name) {
    return "https://" + name + "-advertiser.plumo-dev.example";
}

// More than a query: with an instance name set, each call rewrites the three derived addresses and
// synchronizes the defaults. Without a name, addresses written earlier stay stored, but
// getBackendUrl returns before reading them.
bool PlumoUtils::isDevBackendEnabled() {
    auto& defaults = pf::UserDefaults::standard();
    const auto name = defaults.stringForKey(kDevInstanceKey);
    if (!name || name->empty())
        return false;
    defaults.setString(kDevEventKey, devEventUrlForInstance(*name));
    defaults.setString(kDevPublisherKey, devPublisherUrlForInstance(*name));
    defaults.setString(kDevAdvertiserKey, devAdvertiserUrlForInstance(*name));
    defaults.synchronize();
    return true;
}

std::string PlumoUtils::getBackendUrl(const std::string& defaultUrl, const std::string& prodUrl, bool isEventUrl,
                                      bool isPublisher) {
    // This call has to come first, because it refreshes the addresses read below.
    if (!isDevBackendEnabled())
        return prodUrl;
    auto& defaults = pf::UserDefaults::standard();
    // An event request with no stored event address falls through to the publisher or advertiser
    // one, and reaches defaultUrl only when that is missing too.
    if (isEventUrl)
        if (auto url = defaults.stringForKey(kDevEventKey); url && !url->empty())
            return *url;
    if (auto url = defaults.stringForKey(isPublisher ? kDevPublisherKey : kDevAdvertiserKey); url && !url->empty())
        return *url;
    return defaultUrl;
}

bool PlumoUtils::openUrl(const std::string& url) {
    bool opened = false;
    pf::RunLoop::main().postAndWait([&] { opened = pf::Application::shared().openURL(url); });
    return opened;
}

// Items are joined without escaping, so one that contains a comma comes back from
// commaDelimitedStringToArray as two.
std::string PlumoUtils::collectionToCommaDelimitedString(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out;
}

// Keeps empty parts: "a,,b" gives three entries, and an empty text gives one empty entry rather
// than an empty list.
std::vector<std::string> PlumoUtils::commaDelimitedStringToArray(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// Turns a machine name such as "iPhone8,1" into "iphone8.1", so the result contains no comma.
std::string PlumoUtils::deviceModel() {
    std::string machine = pf::Device::current().machine;
    for (char& c : machine)
        if (c == ',')
            c = '.';
    return NSString_PlumoUtils::toLower(machine);
}

std::string PlumoUtils::osVersion() {
    return pf::Device::current().systemVersion;
}

bool PlumoUtils::isCanOpenUrlSupported() {
    return systemMajorVersion() < 9;
}
bool PlumoUtils::isUserNotificationsSupported() {
    return systemMajorVersion() > 7;
}
bool PlumoUtils::isVendorIdSupported() {
    return systemMajorVersion() > 9;
}

// Decides once whether the app was there before, then answers from the cached flag, or in later
// runs from the stored one.
bool PlumoUtils::isAppUpgraded() {
    std::lock_guard lock(g_cacheMutex);
    if (g_upgradeFlag)
        return g_upgradeFlag == 2;
    auto& defaults = pf::UserDefaults::standard();
    // A stored flag wins over the file times, so the comparison is not repeated on later launches.
    if (defaults.objectForKey(kUpgradeFlagKey)) {
        g_upgradeFlag = pf::clampToInteger<int>(defaults.integerForKey(kUpgradeFlagKey));
        return g_upgradeFlag == 2;
    }
    const auto created = fileTime(pf::Sandbox::libraryPath(), true);
    const auto modified = fileTime(pf::Sandbox::preferencesPath(), false);
    if (!created || !modified) {
        // Cached for this run but not stored, so the next launch tries the file times again.
        g_upgradeFlag = 1;
        return false;
    }
    const double diff = *modified - *created;
    // Times within an hour of each other, either way and with exactly 3600 seconds included, count
    // as a fresh install. A difference of 7200 seconds gives 2, an upgrade.
    g_upgradeFlag = (diff <= 3600 && diff >= -3600) ? 1 : 2;
    defaults.setInteger(kUpgradeFlagKey, g_upgradeFlag);
    defaults.synchronize();
    return g_upgradeFlag == 2;
}

std::string PlumoUtils::createNewUID() {
    return pf::crypto::randomUUIDString();
}

// The four accessors below all pass this group; a getter finds what its setter wrote only while
// both use the same group and item name.
std::string PlumoUtils::getKeychainAccessGroup() {
    return "P7LM2Q9XKE.com.plumo.sdk.accounts";
}
std::string PlumoUtils::getKeychainServiceId() {
    return "com.plumo.sdk.kc";
}

std::string PlumoUtils::getKeychainBaseID() {
    return PlumoKeychainItemWrapper::getKeychainStringForId("plumoBase", getKeychainAccessGroup());
}
bool PlumoUtils::setKeychainBaseID(const std::string& id) {
    return PlumoKeychainItemWrapper::setKeychainStringForId(id, "plumoBase", getKeychainAccessGroup());
}
std::string PlumoUtils::getKeychainConnections() {
    return PlumoKeychainItemWrapper::getKeychainStringForId("plumoConnections", getKeychainAccessGroup());
}
bool PlumoUtils::setKeychainConnections(const std::string& text) {
    return PlumoKeychainItemWrapper::setKeychainStringForId(text, "plumoConnections", getKeychainAccessGroup());
}

std::string PlumoUtils::correctHttpUrl(const std::string& url) {
    // "http:" is five characters long, so substr(5) keeps everything from the slashes on. An
    // address starting with "https:" does not match and is returned as it is.
    return NSString_PlumoUtils::startsWith(url, "http:") ? "https:" + url.substr(5) : url;
}

bool PlumoUtils::isWebUrl(const std::string& url) {
    const auto colon = url.find(':');
    // compare stops at the end of the text, so a colon in last place is simply a mismatch.
    if (colon == std::string::npos || url.compare(colon, 3, "://") != 0)
        return false;
    std::string scheme = url.substr(0, colon);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // non-ASCII bytes can be.
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && url.size() > colon + 3;
}

std::optional<std::string> PlumoUtils::correctHttpUrl(const std::optional<std::string>& url) {
    if (!url)
        return std::nullopt;
    return correctHttpUrl(*url);
}

// Lets callers treat a single value and a list alike: for key "k", {"k":5} gives [5] and
// {"k":[5,6]} gives [5,6]. A null under the key is present and gives [null].
std::optional<nlohmann::json> PlumoUtils::getArrayFromJSONDict(const nlohmann::json& dict, const std::string& key) {
    // The key must be known to exist, as operator[] on a const object may not be used with a
    // missing one.
    if (!dict.is_object() || !dict.contains(key))
        return std::nullopt;
    const auto& v = dict[key];
    if (v.is_array())
        return v;
    return nlohmann::json::array({v});
}

std::string PlumoUtils::appVersion() {
    const auto info = pf::Sandbox::infoDictionary();
    if (info && (*info)["CFBundleShortVersionString"].isString())
        return (*info)["CFBundleShortVersionString"].asString();
    return pf::Sandbox::bundleVersion();
}

// Clears memory only. An upgrade flag already in user defaults stays and is read again by the next
// isAppUpgraded.
void PlumoUtils::resetCachesForTests() {
    std::lock_guard lock(g_cacheMutex);
    g_appId.reset();
    g_promoAppId.reset();
    g_upgradeFlag = 0;
}
