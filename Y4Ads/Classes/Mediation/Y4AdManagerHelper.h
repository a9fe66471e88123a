#pragma once
// Helpers of the ad configuration: the user's age and gender from the server configuration's user
// data (only while age-gate ads are allowed), per-network ids gathered from the provider lists, and
// the per-provider load timeout of a dynamic placement. Class operations only; main thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"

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
    static std::optional<nlohmann::json> getPlacementIDFromDict(const nlohmann::json& dict);
    static std::optional<nlohmann::json> getAppIDFromDict(const nlohmann::json& dict);
    // The parameters' "_c"."t" in whole seconds, 0 when absent.
    static int getCustomProviderTimeoutFromDynamicParams(const nlohmann::json* params);

    // This platform is never below the systems the networks supported.
    static bool isiOS7() { return false; }
    static bool isiOSVersionBelowSupported(double) { return false; }
};
