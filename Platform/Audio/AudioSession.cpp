/*
 * Holds the process-wide audio session settings and tells listeners about interruptions, route
 * changes and input availability. The settings sit behind one mutex, and listeners are called
 * after it is released so that they may call the session again. Input availability, route and part
 * of the volume come from the current AudioBackend. Several operations first look for a failure
 * planned by a test, and some also need initialize() to have succeeded before.
 */
#include "Platform/Audio/AudioSession.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"

#include <algorithm>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Core/RunLoop.h"

namespace pf {

AudioSession& AudioSession::shared() {
    static AudioSession* s = new AudioSession(); // lives for the process: audio threads may reach it at exit
    return *s;
}

// Uses up the earliest planned failure for this operation, so two planned for SetActive fail the
// next two setActive calls. The caller holds m_mutex. status is written only when the result is
// true.
bool AudioSession::takeFailure(Operation operation, AudioStatus& status) const {
    auto it = std::find_if(m_failures.begin(), m_failures.end(), [&](const auto& f) { return f.first == operation; });
    if (it == m_failures.end())
        return false;
    status = it->second;
    m_failures.erase(it);
    return true;
}

AudioStatus AudioSession::initialize(InterruptionListener listener, void* userData) {
    std::lock_guard lock(m_mutex);
    AudioStatus status;
    // A planned failure comes before the state check and leaves the session uninitialized, so the
    // call can be tried again.
    if (takeFailure(Operation::Initialize, status))
        return status;
    // A second call fails and keeps the first listener and its user data.
    if (m_initialized)
        return kAudioSessionAlreadyInitializedError;
    m_initialized = true;
    m_interruption = listener;
    m_interruptionUser = userData;
    return kAudioNoError;
}

bool AudioSession::isInitialized() const {
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

// On any error category is left as it was.
AudioStatus AudioSession::getCategory(Category& category) const {
    std::lock_guard lock(m_mutex);
    AudioStatus status;
    if (takeFailure(Operation::GetCategory, status))
        return status;
    if (!m_initialized)
        return kAudioSessionNotInitializedError;
    category = m_category;
    return kAudioNoError;
}

AudioStatus AudioSession::setCategory(Category category) {
    std::lock_guard lock(m_mutex);
    AudioStatus status;
    if (takeFailure(Operation::SetCategory, status))
        return status;
    if (!m_initialized)
        return kAudioSessionNotInitializedError;
    m_category = category;
    return kAudioNoError;
}

// Records the flag only; no backend call is made from here.
AudioStatus AudioSession::setActive(bool active) {
    std::lock_guard lock(m_mutex);
    AudioStatus status;
    if (takeFailure(Operation::SetActive, status))
        return status;
    if (!m_initialized)
        return kAudioSessionNotInitializedError;
    m_active = active;
    return kAudioNoError;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

// Works without initialize(). The rate is only stored for preferredHardwareSampleRate() to return,
// and 0 cannot be set, which is the value after a reset.
AudioStatus AudioSession::setPreferredHardwareSampleRate(double rate) {
    if (rate <= 0)
        return kAudioParamError;
    std::lock_guard lock(m_mutex);
    m_preferredRate = rate;
    return kAudioNoError;
}

double AudioSession::preferredHardwareSampleRate() const {
    std::lock_guard lock(m_mutex);
    return m_preferredRate;
}

AudioStatus AudioSession::overrideCategoryDefaultToSpeaker(std::uint32_t value) {
    std::lock_guard lock(m_mutex);
    m_defaultToSpeaker = value;
    return kAudioNoError;
}

std::uint32_t AudioSession::defaultToSpeaker() const {
    std::lock_guard lock(m_mutex);
    return m_defaultToSpeaker;
}

// Needs no initialize(), unlike the category calls. available is not written when a planned
// failure is returned.
AudioStatus AudioSession::getInputAvailable(std::uint32_t& available) const {
    std::lock_guard lock(m_mutex);
    AudioStatus status;
    if (takeFailure(Operation::GetInputAvailable, status))
        return status;
    available = AudioBackend::current()->hasInputDevice() ? 1 : 0;
    return kAudioNoError;
}

// Takes no lock, since it reads nothing of the session's own state.
AudioStatus AudioSession::getAudioRoute(std::string& route) const {
    route = AudioBackend::current()->routeName();
    return kAudioNoError;
}

float AudioSession::outputVolume() const {
    std::lock_guard lock(m_mutex);
    // The two volumes multiply: 0.5 here and 0.8 from the backend give 0.4.
    return m_volume * AudioBackend::current()->outputVolume();
}

AudioStatus AudioSession::addPropertyListener(Property property, PropertyListener listener, void* userData) {
    std::lock_guard lock(m_mutex);
    AudioStatus status;
    if (takeFailure(Operation::AddListener, status))
        return status;
    if (!listener)
        return kAudioParamError;
    if (!m_initialized)
        return kAudioSessionNotInitializedError;
    // The first listener for input availability records the current state, so
    // inputAvailabilityMayHaveChanged() has something to compare with and does not report an
    // unchanged device.
    if (property == Property::AudioInputAvailable && !m_inputKnown) {
        m_lastInputAvailable = AudioBackend::current()->hasInputDevice();
        m_inputKnown = true;
    }
    m_listeners.push_back({property, listener, userData});
    return kAudioNoError;
}

void AudioSession::removePropertyListener(Property property, PropertyListener listener, void* userData) {
    std::lock_guard lock(m_mutex);
    // Removes every matching entry, so a listener added twice is gone after one call.
    std::erase_if(m_listeners,
                  [&](const Listener& l) { return l.property == property && l.fn == listener && l.user == userData; });
}

// Works on a copy taken under the lock, so listeners may add or remove entries while the round
// goes on. One added during the round is first called in the next.
void AudioSession::notify(Property property, std::uint32_t value) {
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& l : m_listeners)
            if (l.property == property)
                listeners.push_back(l);
    }
    for (const auto& l : listeners) {
        // A listener removed by an earlier one in this round is skipped.
        bool still = false;
        {
            std::lock_guard lock(m_mutex);
            still = std::any_of(m_listeners.begin(), m_listeners.end(), [&](const Listener& x) {
                return x.property == l.property && x.fn == l.fn && x.user == l.user;
            });
        }
        if (still)
            l.fn(l.user, property, value);
    }
}

AudioSession::RecordPermission AudioSession::recordPermission() const {
    std::lock_guard lock(m_mutex);
    return m_permission;
}

// An undetermined permission is settled here from m_permissionAnswer and then stays, so later
// requests repeat the same answer until setRecordPermission or a reset changes it.
void AudioSession::requestRecordPermission(std::function<void(bool)> answer) {
    bool granted;
    {
        std::lock_guard lock(m_mutex);
        if (m_permission == RecordPermission::Undetermined)
            m_permission = m_permissionAnswer ? RecordPermission::Granted : RecordPermission::Denied;
        granted = m_permission == RecordPermission::Granted;
    }
    if (answer)
        RunLoop::main().post([answer = std::move(answer), granted] { answer(granted); });
}

// Calls the listener given to initialize() first and posts the notification second. Beginning an
// interruption makes the session inactive; ending one does not make it active again, so that is
// left to the app.
void AudioSession::simulateInterruption(bool begin, bool shouldResume) {
    InterruptionListener fn;
    void* user;
    {
        std::lock_guard lock(m_mutex);
        if (begin)
            m_active = false;
        fn = m_interruption;
        user = m_interruptionUser;
    }
    if (fn)
        fn(user, begin ? BeginInterruption : EndInterruption);
    nlohmann::json info;
    info["type"] = begin ? 1 : 0;
    // shouldResume counts only at the end of an interruption; at the beginning the option is 0
    // whatever was passed.
    info["option"] = !begin && shouldResume ? 1 : 0;
    NotificationCenter::defaultCenter().post(kInterruptionNotification, this, info);
}

// Property listeners hear of the change before the notification is posted.
void AudioSession::simulateRouteChange(std::uint32_t reason) {
    notify(Property::AudioRouteChange, reason);
    nlohmann::json info;
    info["reason"] = reason;
    NotificationCenter::defaultCenter().post(kRouteChangeNotification, this, info);
}

// Notifies only when the state differs from the last known one. If none was recorded yet, the
// first call notifies whatever it finds.
void AudioSession::inputAvailabilityMayHaveChanged() {
    const bool now = AudioBackend::current()->hasInputDevice();
    {
        std::lock_guard lock(m_mutex);
        if (m_inputKnown && now == m_lastInputAvailable)
            return;
        // Recorded before the lock is released, so a second call that finds the same state returns
        // early.
        m_inputKnown = true;
        m_lastInputAvailable = now;
    }
    notify(Property::AudioInputAvailable, now ? 1 : 0);
}

void AudioSession::setRecordPermission(RecordPermission permission) {
    std::lock_guard lock(m_mutex);
    m_permission = permission;
}

void AudioSession::setRecordPermissionAnswer(bool grant) {
    std::lock_guard lock(m_mutex);
    m_permissionAnswer = grant;
}

void AudioSession::setOutputVolume(float volume) {
    std::lock_guard lock(m_mutex);
    // Keeps the factor between 0 and 1, so 1.5 is stored as 1.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

// Failures add up in order, and each is used by one matching call.
void AudioSession::failNextForTests(Operation operation, AudioStatus status) {
    std::lock_guard lock(m_mutex);
    m_failures.emplace_back(operation, status);
}

void AudioSession::resetForTests() {
    std::lock_guard lock(m_mutex);
    m_initialized = false;
    m_interruption = nullptr;
    m_interruptionUser = nullptr;
    m_category = Category::SoloAmbientSound;
    m_active = false;
    m_preferredRate = 0;
    m_defaultToSpeaker = 0;
    m_volume = 1.0f;
    // Makes m_lastInputAvailable count as unknown, which is why that value itself needs no reset.
    m_inputKnown = false;
    m_listeners.clear();
    m_permission = RecordPermission::Undetermined;
    m_permissionAnswer = true;
    m_failures.clear();
}

} // namespace pf
