#pragma once
// Entry point only, until ad mediation is built: the app's ad set-up as the launch sequence calls it.
// It notes that the ad layer was set up; the per-network ids and the age-gate answer come with the
// ad mediation. Class operations; main thread.
#include <optional>
#include <string>
#include <vector>

class Y4VontalAdManager {
public:
    static void initAds();
    static bool didInitAds();
    // The offline house-ad image names: none yet.
    static std::optional<std::vector<std::string>> getY4AdDefaultImageNames() { return std::nullopt; }

    // Tests only: never set up.
    static void resetForTests();
};
