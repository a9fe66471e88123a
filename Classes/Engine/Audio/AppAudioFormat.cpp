/*
 * Holds the process-wide sample rate in an atomic and builds the stream description from the rate
 * current at each call.
 */
#include "Classes/Engine/Audio/AppAudioFormat.h"

#include <atomic>

namespace {
std::atomic<int> s_appSampleRate{22050};
} // namespace

int appSampleRate() {
    return s_appSampleRate.load(std::memory_order_relaxed);
}

void setAppSampleRate(int rate) {
    // Zero and negative rates are ignored and the previous one stays.
    if (rate > 0)
        s_appSampleRate.store(rate, std::memory_order_relaxed);
}

void setAppAudioUpSampleFactor(int) {}

pf::AudioStreamDescription getRecordFormat() {
    return pf::AudioStreamDescription::linearPCM16(appSampleRate(), 1);
}

std::string formatAudioError(std::int32_t status) {
    return pf::describeAudioStatus(status);
}
