#pragma once
// The process's audio session: category, activation, preferred hardware rate, the speaker
// override, the current route and whether a microphone is there, record permission, and the
// interruption, route-change and input-availability notices. Linux has no such arbiter, so the
// session keeps the state itself, reads the microphone and route from the current AudioBackend,
// and takes interruptions and route changes from the simulate...() calls (desktop events, headless
// scripts, tests). Listeners run on the thread that causes the notice. Thread-safe; one shared
// instance for the process.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Audio/AudioFormat.h"

namespace pf {

class AudioSession {
public:
    enum class Category : std::uint32_t { AmbientSound, SoloAmbientSound, MediaPlayback, RecordAudio, PlayAndRecord };
    enum InterruptionState : std::uint32_t { EndInterruption = 0, BeginInterruption = 1 };
    enum class Property { AudioRouteChange, AudioInputAvailable };
    enum class RecordPermission { Undetermined, Denied, Granted };
    enum class Operation { Initialize, GetCategory, SetCategory, SetActive, AddListener, GetInputAvailable };
    // Route change reasons.
    static constexpr std::uint32_t kRouteChangeReasonNewDeviceAvailable = 1;
    static constexpr std::uint32_t kRouteChangeReasonOldDeviceUnavailable = 2;
    // Posted on the thread that causes an interruption, besides the listener's call; userInfo "type"
    // (1 began, 0 ended) and "option" (1: playback should resume).
    static constexpr const char* kInterruptionNotification = "pf.audioSession.interruption";
    // Posted on the thread that causes a route change, also before the session is initialised;
    // userInfo "reason".
    static constexpr const char* kRouteChangeNotification = "pf.audioSession.routeChange";

    using InterruptionListener = void (*)(void* userData, std::uint32_t state);
    // value: the route change's reason, or the new input availability (0 or 1).
    using PropertyListener = void (*)(void* userData, Property property, std::uint32_t value);

    static AudioSession& shared();

    // kAudioSessionAlreadyInitializedError when it was initialised before (the listener is kept).
    AudioStatus initialize(InterruptionListener listener, void* userData);
    bool isInitialized() const;
    AudioStatus getCategory(Category& category) const;
    AudioStatus setCategory(Category category);
    AudioStatus setActive(bool active);
    bool isActive() const;
    AudioStatus setPreferredHardwareSampleRate(double rate);
    double preferredHardwareSampleRate() const;
    AudioStatus overrideCategoryDefaultToSpeaker(std::uint32_t value);
    std::uint32_t defaultToSpeaker() const;
    AudioStatus getInputAvailable(std::uint32_t& available) const;
    AudioStatus getAudioRoute(std::string& route) const;
    float outputVolume() const;
    AudioStatus addPropertyListener(Property property, PropertyListener listener, void* userData);
    void removePropertyListener(Property property, PropertyListener listener, void* userData);

    RecordPermission recordPermission() const;
    // Answers on the main run loop; an undetermined permission takes the configured answer.
    void requestRecordPermission(std::function<void(bool granted)> answer);

    // ---- Events from outside (desktop, scripts, tests) -------------------------------------------
    void simulateInterruption(bool begin, bool shouldResume = false);
    void simulateRouteChange(std::uint32_t reason);
    // Re-reads the backend's microphone and tells the listeners when it changed.
    void inputAvailabilityMayHaveChanged();
    void setRecordPermission(RecordPermission permission);
    void setRecordPermissionAnswer(bool grant);
    void setOutputVolume(float volume);
    // The next call of the operation fails with the status.
    void failNextForTests(Operation operation, AudioStatus status);
    void resetForTests();

private:
    AudioSession() = default;
    bool takeFailure(Operation operation, AudioStatus& status) const;
    struct Listener {
        Property property;
        PropertyListener fn;
        void* user;
    };
    void notify(Property property, std::uint32_t value);

    mutable std::recursive_mutex m_mutex;
    bool m_initialized = false;
    InterruptionListener m_interruption = nullptr;
    void* m_interruptionUser = nullptr;
    Category m_category = Category::SoloAmbientSound;
    bool m_active = false;
    double m_preferredRate = 0;
    std::uint32_t m_defaultToSpeaker = 0;
    float m_volume = 1.0f;
    bool m_lastInputAvailable = false;
    bool m_inputKnown = false;
    std::vector<Listener> m_listeners;
    RecordPermission m_permission = RecordPermission::Undetermined;
    bool m_permissionAnswer = true;
    mutable std::vector<std::pair<Operation, AudioStatus>> m_failures;
};

} // namespace pf
