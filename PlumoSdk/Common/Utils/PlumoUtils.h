#pragma once
// The SDK's utility class operations: hashing, Base64, JSON, network state, the app's SDK and
// promotion ids, language, advertising identifier, time, installed-app checks, system-version
// gates, the development-backend switch and the SDK's keychain items. Callable from the main
// thread and from the workers' queues; the cached ids are computed once per process (tests reset
// them through resetCachesForTests).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"

class PlumoUtils {
public:
    // Raises the internal-inconsistency exception "Must be run on main thread" off the main thread.
    static void ensureMainThread();

    static std::string encodeToSha1(const std::string& s);
    static std::string sha1StringWithData(const std::vector<std::uint8_t>& data);
    static std::string encodeToBase64(const std::string& s); // web-safe alphabet, unpadded
    static std::optional<std::string> decodeFromBase64(const std::string& s);

    // Levels of arrays and objects a JSON the SDK reads or writes may nest: its own documents need a
    // few, and writing a value out recurses once per level.
    static constexpr int kMaxJsonDepth = 100;
    // The most JSON text the SDK reads: its answers and stored documents are kilobytes.
    static constexpr std::size_t kMaxJsonBytes = 8u * 1024 * 1024;
    // The nesting of a value (0 for a plain one), counted without recursion; counting stops past
    // kMaxJsonDepth.
    static int jsonDepth(const nlohmann::json& json);

    // Text nested deeper than kMaxJsonDepth, or larger than kMaxJsonBytes, is refused as malformed
    // (pf::parseBoundedJson), before anything is built.
    static std::optional<nlohmann::json> convertStringToJson(const std::string& text, std::optional<pf::Error>& error);
    static std::optional<nlohmann::json> convertDataToJson(const std::vector<std::uint8_t>& data,
                                                           std::optional<pf::Error>& error);
    // A value nested deeper than kMaxJsonDepth is refused with an error.
    static std::optional<std::string> convertJsonToString(const nlohmann::json& json, std::optional<pf::Error>& error);
    static std::optional<std::vector<std::uint8_t>> convertJsonToData(const nlohmann::json& json,
                                                                      std::optional<pf::Error>& error);

    static bool isOnline();
    static bool isBroadbandNetwork();
    // 0 offline, 1 online but not on Wi-Fi, 2 on Wi-Fi.
    static int networkValue();
    static std::string getPlatform(); // "IPAD" or "IPHONE"
    static std::string getAppId();
    static std::string getPromoAppId();
    static std::string getLanguageCode();
    // The entry of a language-code dictionary for getLanguageCode(), else the fallback ("" when none).
    static std::string localizedText(const std::optional<nlohmann::json>& l10n,
                                     const std::optional<std::string>& fallback);
    // The "small" (0) or "large" (1) entry of an icon-URL dictionary; nullopt for other sizes or none.
    static std::optional<std::string> sizeIconUrl(const std::optional<nlohmann::json>& urls, unsigned size);
    static bool isZhSimple();
    static std::string getCountryCode();
    static std::optional<std::string> getAdvertisingId();
    static bool getAdvertisingOptOut();
    static std::int64_t currentTimeMillis();
    static bool isAppInstalled(const std::string& scheme);
    static bool isAppInstalled(const std::optional<std::string>& scheme, const std::optional<std::string>& startUrl);
    static bool isDevBackendEnabled();
    static std::string getBackendUrl(const std::string& defaultUrl, const std::string& prodUrl, bool isEventUrl,
                                     bool isPublisher);
    static bool openUrl(const std::string& url);
    static std::string collectionToCommaDelimitedString(const std::vector<std::string>& items);
    static std::vector<std::string> commaDelimitedStringToArray(const std::string& s);
    static std::string deviceModel();
    static std::string osVersion();
    static bool isCanOpenUrlSupported();
    static bool isUserNotificationsSupported();
    static bool isVendorIdSupported();
    static bool isAppUpgraded();
    static std::string createNewUID();
    static std::string getKeychainBaseID();
    static bool setKeychainBaseID(const std::string& id);
    static std::string getKeychainConnections();
    static bool setKeychainConnections(const std::string& text);
    static std::string getKeychainAccessGroup();
    static std::string getKeychainServiceId();
    static std::optional<std::string> correctHttpUrl(const std::optional<std::string>& url);
    static std::string correctHttpUrl(const std::string& url);
    // Whether an address is an http or https one (scheme in any case): the only media addresses the
    // SDK follows, as its backend names them and is not trusted to name local files.
    static bool isWebUrl(const std::string& url);
    static std::optional<nlohmann::json> getArrayFromJSONDict(const nlohmann::json& dict, const std::string& key);
    // The bundle's "CFBundleShortVersionString".
    static std::string appVersion();

    // The development URLs of one instance and the defaults when none is selected.
    static std::string devEventUrlForInstance(const std::string& name);
    static std::string devPublisherUrlForInstance(const std::string& name);
    static std::string devAdvertiserUrlForInstance(const std::string& name);

    static void resetCachesForTests();
};

// A two- or three-value holder, immutable after creation.
template <class A, class B, class C = std::nullptr_t> struct PlumoPair {
    A first;
    B second;
    C third{};

    static PlumoPair pairWithFirstSecond(A a, B b) { return PlumoPair{std::move(a), std::move(b), C{}}; }
    static PlumoPair pairWithFirstSecondThird(A a, B b, C c) {
        return PlumoPair{std::move(a), std::move(b), std::move(c)};
    }
};
