/*
 * Builds publisher test data in layers: advertiserEntry makes one advertiser record,
 * publisherConfigJson places four of them in a configuration, and claimJson signs a claim that
 * claimUrl wraps in a link. Configuration and claims share kClaimSecret, so a claim made with the
 * default arguments is signed with the secret that the configuration carries. eventTypes reads
 * back what a test left in the event store.
 */
#pragma once
// Shared pieces of the publisher tests: a publisher configuration with two installed advertisers
// ("plumoalpha", "plumodelta"), one offer ("plumobeta") and one installed advertiser that is gone
// from the device ("plumogamma"); a signed claim URL; and the event types a worker stored.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlumoSdk/Common/Events/PlumoTrackingEventHelper.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"

namespace plumo::test {

// Used on both sides: publisherConfigJson hands it out as claimSecret and claimJson signs with it
// unless a test passes another one.
inline constexpr const char* kClaimSecret = "s3cret";
// The host's promotion id (the test Info.plist's "y4corvo" scheme) and its SDK app id.
inline constexpr const char* kPromoAppId = "y4corvo";

inline nlohmann::json advertiserEntry(const std::string& id, const std::string& clickUrl) {
    // nlohmann::json makes a braced list an object only when each element is a pair that starts
    // with a string. The outer list therefore becomes an object, while the two plain strings of
    // rewardStrategies stay an array.
    return {{"applicationId", id},
            {"name", "App " + id},
            {"shortName", id},
            {"clickUrl", clickUrl},
            {"startURI", id + "://start"},
            {"customData", "cd"},
            {"storeId", "123"},
            {"servingId", "srv-" + id},
            {"campaignId", 7},
            {"rewardStrategies", {"LOCAL_SYNC", "LOCAL_REWARDING_CLICK"}},
            {"clickRewardMinTimeSecs", 1},
            {"clickRewardMaxTimeSecs", 10},
            {"clickRewardMinValue", 10},
            {"clickRewardMaxValue", 100},
            {"assets", {{"sizeIconUrls", {{"large", "https://127.0.0.1:9/" + id + ".png"}}}}},
            {"videoPrequalConfig",
             {{"videoUrl", "https://127.0.0.1:9/" + id + ".mp4"},
              {"creativeUrl", "https://127.0.0.1:9/" + id + ".html"},
              {"videoReward", 20}}}};
}

// A test that wants to see clicks passes its own server's address as clickBase; plumoalpha's link
// is then that base plus "/alpha".
inline nlohmann::json publisherConfigJson(const std::string& clickBase = "https://127.0.0.1:9/clicks") {
    return {{"enabled", true},
            {"lastResponseTs", 1000},
            {"refreshInterval", 3600},
            {"plumoSdkLibVersion", "2.14.8"},
            {"maxCappedAmount", 100},
            {"exchangeRate", 1.5},
            {"claimSecret", kClaimSecret},
            {"eventsEnabled", true},
            {"eventsIntervalSeconds", 3600},
            {"activeEventGroups",
             {"REWARD", "CLIENT_SERVICE", "OFFERING", "CLICK_URL", "PUBLISHER_SESSION", "ADVERTISER_SESSION",
              "VIDEO_PREQUALIFICATION", "VIDEO_PREQUALIFICATION_EXTRAS", "BANNER_NOTIFICATION", "OFFERING_EXTRAS_1",
              "OFFERING_EXTRAS_2", "NOTIFICATIONS"}},
            {"rewardStrategies", {"LOCAL_SYNC", "LOCAL_REWARDING_CLICK"}},
            {"sessionMinTimeoutSecs", 30},
            {"installedAdvertisers",
             {advertiserEntry("plumoalpha", clickBase + "/alpha"), advertiserEntry("plumodelta", clickBase + "/delta"),
              advertiserEntry("plumogamma", clickBase + "/gamma")}},
            {"advertisers", {advertiserEntry("plumobeta", clickBase + "/beta")}},
            {"videoAdUnitConfig", {{"offersType", "ANY"}, {"totalDailyCap", 3}, {"offerDailyCap", 2}}}};
}

// The publisher id goes into the signature but not into the JSON. A claim signed for another id or
// with another secret therefore differs from a good one in its signature alone.
inline std::string claimJson(const std::string& source, std::uint32_t points, std::int64_t timestamp,
                             const std::string& secret = kClaimSecret, const std::string& publisherId = kPromoAppId) {
    return nlohmann::json{{"source", source},
                          {"timestamp", timestamp},
                          {"amount", points},
                          {"signature", PlumoClaimData::signature(secret, source, publisherId, timestamp, points)}}
        .dump();
}

// Takes finished JSON text, not claim fields, so that a test can also wrap altered text in a
// well-formed link.
inline std::string claimUrl(const std::string& json) {
    return std::string(kPromoAppId) + "://publisher?plumoclaimdata=" + PlumoUtils::encodeToBase64(json);
}

inline std::vector<std::string> eventTypes(PlumoTrackingEventHelper& helper) {
    std::vector<std::string> types;
    // No stored list counts as an empty one, and an event without a type still takes its place as
    // "", so positions match the stored events.
    for (const auto& e : helper.getAllEvents().value_or(std::vector<PlumoTrackingEvent>{}))
        types.push_back(e.type.value_or(""));
    return types;
}

} // namespace plumo::test
