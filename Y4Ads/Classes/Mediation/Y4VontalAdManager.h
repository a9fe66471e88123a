#pragma once
// Ties the app to the ads library: builds the app's per-network ids for the device's idiom and hands
// them to the ad manager, and derives the age-gate answer from the age chosen on the age screen when
// none is stored. Class operations; main thread.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class Y4VontalAdManager {
public:
    static constexpr const char* kUserSelectedAgeKey = "user_selected_age";

    static void initAds();
    static bool didInitAds();
    static nlohmann::json getAdsIdsConfig();
    static nlohmann::json getTestAdsIdsConfig();
    // The house ad's built-in images for this device.
    static std::optional<std::vector<std::string>> getY4AdDefaultImageNames();

    // Tests only: never set up.
    static void resetForTests();
};
