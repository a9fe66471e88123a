#pragma once
// Helpers of the ad configuration: the user's age and gender from the server configuration's user
// data (only while age-gate ads are allowed), per-network ids gathered from the provider lists, and
// the per-provider load timeout of a dynamic placement. Class operations only; main thread.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"

class Y4AdProviderRecord;

class Y4AdManagerHelper {
public:
    static std::optional<int> getUserYearOfBirth();
    static int getUserAge();
    static std::optional<pf::Date> getUserDateOfBirth();
    static pf::Date buildDateFromInt(int year);
    static int getUserGenderInt();
    static std::optional<std::string> getUserGenderString();
    static void addGenderAndAgeToKeywords(std::string& keywords);

    static std::optional<nlohmann::json> getIdsForProviderFromList(const std::string& prefix,
                                                                   const nlohmann::json* list);
    static std::optional<nlohmann::json> getRewardedVideoIDsForProvider(const std::string& prefix);
    static std::optional<nlohmann::json> getInterstitialIDsForProvider(const std::string& prefix);
    // The Vungle and AppOnboard ids of the rewarded and interstitial lists.
    static std::optional<nlohmann::json> getAppOnboardRewardedVideoIDs();
    static std::optional<nlohmann::json> getVungleRewardedVideoIDs();
    static std::optional<nlohmann::json> getAppOnboardInterstitialIDs();
    static std::optional<nlohmann::json> getVungleInterstitialIDs();
    static std::optional<nlohmann::json> getPlacementIDFromDict(const nlohmann::json& dict);
    static std::optional<nlohmann::json> getAppIDFromDict(const nlohmann::json& dict);
    // The parameters' "_c"."t" in whole seconds, 0 when absent.
    static int getCustomProviderTimeoutFromDynamicParams(const nlohmann::json* params);
    // A provider's own load timeout when its parameters give one, else the controller's.
    static int loadTimeoutForProvider(const Y4AdProviderRecord* provider, int controllerTimeout);

    // Mediation reports must run on the main thread: YES there; elsewhere the line is logged, the report
    // is posted to the main thread, and the answer is NO.
    static bool onMainThreadElseRepost(const std::string& logLine, std::function<void()> again);
    // Sends a mediation event of the group with the provider's "p1" carrier, "p2" name, "p4" position
    // and the optional "p3" duration and "p5" reason; answers its description for the ad log.
    static std::string sendProviderEvent(const std::string& eventId, const std::string& group,
                                         const Y4AdProviderRecord& provider, const std::optional<std::string>& p3,
                                         const std::optional<std::string>& p5);

    // System gates, told by the device profile's system version. Below: the Foundation version
    // number's whole part under the given number's; isiOS7 asks it with iOS 8.0's number.
    static bool isiOSVersionBelowSupported(double foundationVersion);
    static bool isiOS7();
    // The system release is at least the given "major.minor" text, compared number by number.
    static bool isSystemVersionAtLeast(const std::string& version);
    // The platform's advertising-identifier manager exists (iOS 6 on).
    static bool hasAdvertisingIdentifierManager();
};
