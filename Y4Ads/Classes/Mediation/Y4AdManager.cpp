#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

namespace {
bool s_adTrackingDisabled = false; // main thread only
}

void Y4AdManager::setAdTrackingDisabled(bool disabled) {
    s_adTrackingDisabled = disabled;
}

bool Y4AdManager::isAdTrackingDisabled() {
    return s_adTrackingDisabled;
}
