/*
 * Holds one process-wide time-out that callers may lengthen but not take below the minimum.
 */
#include "Y4Ads/Classes/RichMedia/Kit/Y4VASTSettings.h"

#include <algorithm>

namespace {
double s_vastVideoLoadTimeout = Y4VASTSettings::kMinimumVideoLoadTimeout;
}

double Y4VASTSettings::vastVideoLoadTimeout() {
    return s_vastVideoLoadTimeout == 0 ? kMinimumVideoLoadTimeout : s_vastVideoLoadTimeout;
}

void Y4VASTSettings::setVastVideoLoadTimeout(double seconds) {
    if (seconds == s_vastVideoLoadTimeout)
        return;
    // Asking for 4 stores 10; asking for 25 stores 25.
    s_vastVideoLoadTimeout = std::max(seconds, kMinimumVideoLoadTimeout);
}
