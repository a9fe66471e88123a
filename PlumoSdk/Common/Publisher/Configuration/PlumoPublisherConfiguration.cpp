/*
 * Turns the publisher's JSON into typed settings and keeps a persistent record of cross-promotion
 * apps. The constructor reads top-level values itself and passes nested objects to the section
 * classes; advertiser lists go through parseAdvertisers, where one bad entry rejects the whole
 * configuration. syncConnectedAdvertisers is a separate step after construction: it merges the
 * installed entries into UserDefaults and rebuilds the connected list from there, skipping entries
 * that fail to parse.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

namespace {
// The record outlives the process under this key; with another key, the apps remembered so far
// would no longer be found.
constexpr const char* kConnectedAdvertisersKey = "plumoConnectedAdvertisers";
} // namespace

PlumoPublisherConfiguration::PlumoPublisherConfiguration(const nlohmann::json* dictionary, std::int64_t fetchTimestamp,
                                                         bool urlFallbackEnabled, std::optional<pf::Error>& error)
    : PlumoAbstractConfiguration(dictionary, fetchTimestamp, urlFallbackEnabled) {
    // A disabled configuration keeps the in-class initialisers and not the fallbacks below:
    // section pointers stay null and sessionMinTimeout stays 0, not 30000. Check enabled() or the
    // pointer before using a section.
    if (!enabled())
        return;
    const nlohmann::json& d = objectOrEmpty(dictionary);
    // The optional separates a missing list (nullopt) from an empty one. Entries that are not
    // strings are skipped, and the set collapses duplicates.
    if (d.contains("disabledAdvertisers") && d["disabledAdvertisers"].is_array()) {
        m_disabledAdvertisers.emplace();
        for (const auto& id : d["disabledAdvertisers"])
            if (id.is_string())
                m_disabledAdvertisers->insert(id.get<std::string>());
    }
    // After a rejected entry the constructor stops, so all later fields keep their initialisers.
    // The test looks only at error, so one left set by the caller would also end the parsing here.
    if (d.contains("advertisers")) {
        m_advertisers = parseAdvertisers(d["advertisers"], urlFallbackEnabled, error);
        if (error)
            return;
    }
    if (d.contains("installedAdvertisers")) {
        m_installedAdvertisers = parseAdvertisers(d["installedAdvertisers"], urlFallbackEnabled, error);
        if (error)
            return;
    }
    // A plain cast to 32 bits would wrap, turning 4294967296 into 0, hence the clamping helper.
    m_maxPointsPerReward = pf::clampToInteger<std::uint32_t>(readInt(d, "maxCappedAmount"));
    m_exchangeRate = pf::clampToFloat(readDouble(d, "exchangeRate"));
    m_serverRewardsEnabled = readBool(d, "serverRewardsEnabled");
    const nlohmann::json* strategies = d.contains("rewardStrategies") ? &d["rewardStrategies"] : nullptr;
    m_rewardStrategies = parseRewardStrategies(strategies);
    m_appStoreManagerEnabled = readBool(d, "appStoreManagerEnabled");
    m_appStoreManagerTimeout = pf::clampToInteger<int>(readInt(d, "appStoreManagerTimeoutSeconds", 10));

    // Each section object is created even when its key is missing, so these pointers are non-null
    // once the constructor has run to its end.
    m_queryAdvertisers = std::make_shared<PlumoPublisherConfigurationQuery>(&objectOrEmpty(&d, "advertisersQuery"));
    m_gameWallConfig = std::make_shared<PlumoPublisherConfigurationGameWall>(&objectOrEmpty(&d, "gameWallConfig"));

    // A missing key still leaves the optional engaged, unlike in a disabled configuration, where
    // it stays nullopt.
    m_reportingId = d.contains("reportingId") ? readString(d, "reportingId") : std::optional<std::string>("");
    m_reportingIdTs = readInt(d, "reportingIdTs", 0);
    m_reportingIdChanged = readBool(d, "reportingIdChanged", false);
    m_gameWallFallback = readBool(d, "gameWallFallback", false);
    // The received value is multiplied by 1000: 120 becomes 120000. The fallback is already in the
    // stored unit and matches a received 600. A received 0 stays 0 and does not select the
    // fallback.
    m_initAfterClickInterval = d.contains("clickRefreshInterval")
                                   ? pf::multiplyClamped<std::int64_t>(readInt(d, "clickRefreshInterval"), 1000)
                                   : 600000;
    m_clickResolveEnabled = readBool(d, "clickResolveEnabled", true);
    m_clickResolveUserAgentEnabled = readBool(d, "clickResolveUserAgentEnabled", false);

    m_notificationConfig =
        std::make_shared<PlumoPublisherBannerNotificationConfig>(&objectOrEmpty(&d, "bannerNotificationConfig"));
    // Must follow the creation of m_notificationConfig; it overwrites whatever the section's own
    // constructor left in that flag.
    m_notificationConfig->setPendingNBREnabled(readBool(d, "pendingNBREnabled", true));
    m_videoAdUnitConfig = std::make_shared<PlumoPublisherVideoAdUnitConfig>(&objectOrEmpty(&d, "videoAdUnitConfig"));
    m_reengageConfig = std::make_shared<PlumoPublisherReengageConfig>(&objectOrEmpty(&d, "reengagementConfig"));

    // Seconds to milliseconds: 45 becomes 45000, and a missing key means 30 seconds.
    m_sessionMinTimeout = d.contains("sessionMinTimeoutSecs")
                              ? pf::multiplyClamped<std::int64_t>(readInt(d, "sessionMinTimeoutSecs"), 1000)
                              : 30000;
    m_customNotificationsMargin = pf::clampToInteger<int>(readInt(d, "customNotificationsOffset", 10));
    m_extCrossPromoEnabled = readBool(d, "extCrossPromoEnabled", false);
    m_claimSecret = readString(d, "claimSecret");
    m_claimTimeout = d.contains("claimTimeoutSecs")
                         ? pf::multiplyClamped<std::int64_t>(readInt(d, "claimTimeoutSecs"), 1000)
                         : 86400000;
}

std::shared_ptr<PlumoPublisherConfiguration> PlumoPublisherConfiguration::emptyConfiguration() {
    // The constructor needs an error to refer to, but without a dictionary there are no advertiser
    // entries that could set it.
    std::optional<pf::Error> unused;
    return std::make_shared<PlumoPublisherConfiguration>(nullptr, 0, false, unused);
}

std::optional<PlumoPublisherConfiguration::Advertisers>
PlumoPublisherConfiguration::parseAdvertisers(const nlohmann::json& list, bool urlFallbackEnabled,
                                              std::optional<pf::Error>& error) {
    Advertisers out;
    // A value that is not an array gives an empty list and no error.
    if (list.is_array())
        for (const auto& element : list) {
            auto entry = std::make_shared<PlumoPublisherConfigurationAdvertiser>(element, urlFallbackEnabled, error);
            // The entry's constructor always yields an object, so error is the only sign of
            // rejection. Entries parsed before it are dropped with out.
            if (error)
                return std::nullopt;
            out.push_back(std::move(entry));
        }
    return out;
}

// Works in three steps: load the stored map, add the cross-promotion entries of root, then save it
// and parse the whole map. Entries are never removed, so an app that root no longer lists stays
// connected.
void PlumoPublisherConfiguration::syncConnectedAdvertisers(const nlohmann::json& root) {
    auto& defaults = pf::UserDefaults::standard();
    nlohmann::json stored = nlohmann::json::object();
    if (const auto dict = defaults.dictionaryForKey(kConnectedAdvertisersKey))
        stored = pf::Plist(*dict).toJson();
    const auto& r = objectOrEmpty(&root);
    if (r.contains("installedAdvertisers") && r["installedAdvertisers"].is_array())
        for (const auto& element : r["installedAdvertisers"]) {
            // A missing offerType compares unequal too, so such entries are skipped.
            if (readString(element, "offerType") != std::optional<std::string>("CROSS_PROMO"))
                continue;
            // Keyed by application id, so an app received again replaces its older entry instead
            // of appearing twice. Entries without an id cannot be stored.
            if (const auto id = readString(element, "applicationId"))
                stored[*id] = element;
        }
    // The raw JSON is saved before parsing, so an entry that fails below still stays in the
    // record.
    defaults.setObject(kConnectedAdvertisersKey, pf::Plist::fromJson(stored));
    defaults.synchronize();

    // Starts from an empty list, so a repeated call replaces the earlier result instead of
    // appending to it.
    m_connectedAdvertisers.emplace();
    // nlohmann::json iterates objects in key order, so the list is sorted by application id and
    // not in the order received.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // A fresh error for each entry; a shared one would make every entry after the first
        // failure look rejected.
        std::optional<pf::Error> error;
        auto entry = std::make_shared<PlumoPublisherConfigurationAdvertiser>(it.value(), false, error);
        if (error) {
            PlumoLogger::debug("Failed to parse connected advertiser " + it.key());
            continue;
        }
        m_connectedAdvertisers->push_back(std::move(entry));
    }
}

bool PlumoPublisherConfiguration::isRewardStrategySupported(int strategy) const {
    // Covers a configuration whose constructor returned before the strategies were read.
    if (!m_rewardStrategies)
        return false;
    for (int s : *m_rewardStrategies)
        if (s == strategy)
            return true;
    return false;
}

std::string PlumoPublisherConfiguration::description() const {
    // Prints "nil" for a list that was never set and "0" for an empty one.
    auto count = [](const std::optional<Advertisers>& a) { return a ? std::to_string(a->size()) : std::string("nil"); };
    return "<PlumoPublisherConfiguration: " + PlumoAbstractConfiguration::description() +
           ", advertisers=" + count(m_advertisers) + ", installedAdvertisers=" + count(m_installedAdvertisers) +
           ", connectedAdvertisers=" + count(m_connectedAdvertisers) +
           ", maxPointsPerReward=" + std::to_string(m_maxPointsPerReward) +
           ", exchangeRate=" + std::to_string(m_exchangeRate) +
           ", appStoreManagerEnabled=" + std::to_string(m_appStoreManagerEnabled) +
           ", reportingId=" + m_reportingId.value_or("nil") +
           ", gameWallFallback=" + std::to_string(m_gameWallFallback) +
           ", initAfterClickInterval=" + std::to_string(m_initAfterClickInterval) +
           ", sessionMinTimeout=" + std::to_string(m_sessionMinTimeout) +
           ", extCrossPromoEnabled=" + std::to_string(m_extCrossPromoEnabled) + ">";
}
