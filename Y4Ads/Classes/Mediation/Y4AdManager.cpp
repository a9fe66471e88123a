#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

#include "Platform/Core/UserDefaults.h"

namespace {
bool s_adTrackingDisabled = false; // main thread only
}

void Y4AdManager::setAdTrackingDisabled(bool disabled) {
    s_adTrackingDisabled = disabled;
}

bool Y4AdManager::isAdTrackingDisabled() {
    return s_adTrackingDisabled;
}

int Y4AdManager::getAgeGateResponse() {
    return static_cast<int>(pf::UserDefaults::standard().integerForKey(kAgeGateResponseKey));
}

void Y4AdManager::setAgeGateResponse(int response) {
    const int stored = getAgeGateResponse();
    if (response == stored || (response == 3 && stored > 0))
        return;
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kAgeGateResponseKey, response);
    defaults.synchronize();
}
