/*
 * Keeps one process-wide listener whose delegate receives interruption states, and wraps the
 * platform session's category, route, input and volume calls. The delegate sits in an atomic slot,
 * so callDelegate reads it once and uses that copy for both the test and the call.
 */
#include "Classes/Engine/Audio/AudioSessionListener.h"

#include "Classes/Game/Utils/UIDeviceHardware.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Log.h"

AudioSessionListener& AudioSessionListener::sharedListener() {
    static AudioSessionListener* s = new AudioSessionListener(); // lives for the process
    return *s;
}

void AudioSessionListener::callDelegate(std::uint32_t state) {
    if (AudioSessionListenerDelegate* d = sharedListener().delegate())
        d->asInterruptionListener(state);
}

void AudioSessionListener::setSharedDelegate(AudioSessionListenerDelegate* delegate) {
    sharedListener().setDelegate(delegate);
}

void AudioSessionListener::setCorrectSessionType(bool force) {
    auto& session = pf::AudioSession::shared();
    pf::AudioSession::Category current;
    // Without a readable category there is nothing to compare with, and current would be used
    // unset, so the method stops here.
    if (session.getCategory(current) != pf::kAudioNoError) {
        pf::Log::error("couldn't set audio category!");
        return;
    }
    // The condition groups as (force || hasAudioInput()), since ?: binds more loosely than ||;
    // when forced, the microphone is not queried.
    const auto wanted = force || hasAudioInput() ? pf::AudioSession::Category::PlayAndRecord
                                                 : pf::AudioSession::Category::MediaPlayback;
    if (wanted != current && session.setCategory(wanted) != pf::kAudioNoError)
        pf::Log::error("couldn't set audio category!");
}

bool AudioSessionListener::isPodTouch() {
    const int kind = UIDeviceHardware::platformString();
    return kind >= 5 && kind <= 7;
}

std::optional<std::string> AudioSessionListener::getAudioRoute() {
    std::string route;
    if (pf::AudioSession::shared().getAudioRoute(route) != pf::kAudioNoError)
        return std::nullopt;
    return route;
}

void AudioSessionListener::fixAudioRouteIfNeeded() {
    pf::AudioSession::shared().overrideCategoryDefaultToSpeaker(1);
}

bool AudioSessionListener::hasAudioInput() {
    std::uint32_t available = 0;
    // A failed query counts as having no input.
    return pf::AudioSession::shared().getInputAvailable(available) == pf::kAudioNoError && available != 0;
}

float AudioSessionListener::getVolume() {
    return pf::AudioSession::shared().outputVolume();
}
