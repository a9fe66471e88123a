/*
 * Keeps the process's current backend behind one mutex and makes the default on first request.
 */
#include "Platform/Audio/AudioBackend.h"

#include <mutex>

#include "Platform/Audio/FileAudioBackend.h"

namespace pf {

namespace {
std::mutex s_mutex;
std::shared_ptr<AudioBackend> s_current;
} // namespace

std::string AudioBackend::routeName() const {
    return hasInputDevice() ? "SpeakerAndMicrophone" : "Speaker";
}

std::shared_ptr<AudioBackend> AudioBackend::current() {
    std::lock_guard lock(s_mutex);
    if (!s_current)
        s_current = FileAudioBackend::create({});
    return s_current;
}

void AudioBackend::setCurrent(std::shared_ptr<AudioBackend> backend) {
    // Declared before the lock, so a replaced backend whose last owner this was is destroyed after
    // the mutex is released.
    std::shared_ptr<AudioBackend> old;
    std::lock_guard lock(s_mutex);
    old = std::move(s_current);
    s_current = std::move(backend);
}

} // namespace pf
