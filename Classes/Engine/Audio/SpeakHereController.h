#pragma once
// The game screen's audio controller: sets up the audio session, owns the listening recorder
// (AQRecorder) and the output player (AQPlayer), follows interruptions and microphone changes, and
// keeps the voice processor's end-of-speech silence in step with the setting
// "longer_silence_listen". The game screen owns one for the life of its scene and calls it on the
// main thread; session notices arrive on the thread that causes them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Engine/Audio/AudioSessionListener.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Subscription.h"

namespace pf {
struct Notification;
} // namespace pf

class AQPlayer;
class AQRecorder;
class SpeakHereController;

class SpeakHereControllerDelegate {
public:
    virtual ~SpeakHereControllerDelegate() = default;
    // A microphone came or went.
    virtual void audioInputChanged(SpeakHereController& /*controller*/) {}
};

// How the controller reaches the user settings and the analytics facade. The default reads the
// setting through the settings registry (the stored value when the registry has no such item),
// takes the changed setting's key from the notification's item, and logs nothing until the
// analytics facade is installed in its place.
class SpeakHereSettings {
public:
    virtual ~SpeakHereSettings() = default;
    virtual bool boolSetting(const std::string& key) const;
    virtual std::optional<std::string> changedSettingKey(const pf::Notification& notification) const;
    // The app's analytics events (Y4CatAnalitics).
    virtual void logEvent(const std::string& eventId, const std::string& groupId, const std::string& p1,
                          const std::string& p2, bool onDemand);

    static std::shared_ptr<SpeakHereSettings> shared();
    static void setShared(std::shared_ptr<SpeakHereSettings> settings);
};

class SpeakHereController : public AudioSessionListenerDelegate {
public:
    // init: the session, the recorder and the player.
    SpeakHereController();
    // initOnlyAudioSession: the session only (at 44100 Hz), no recorder and no player.
    static std::unique_ptr<SpeakHereController> initOnlyAudioSession();
    ~SpeakHereController() override;
    SpeakHereController(const SpeakHereController&) = delete;
    SpeakHereController& operator=(const SpeakHereController&) = delete;

    void stopPlayQueue();
    void pausePlayQueue();
    static std::string dataFilePath(const std::string& fileName);
    void setupPlayerWithRecordBuffer();
    void stopRecord();
    // Starts, resumes or stops the player (the sender is not used).
    void play();
    // Stops a running recorder, else starts it.
    void record();
    void asInterruptionListener(std::uint32_t state) override;
    void activateAudioSessionDoSetActive(bool active, bool doSetActive);
    void activateAudioSession(bool active) { activateAudioSessionDoSetActive(active, true); }
    void setCorrectSessionType(bool force);
    void appSettingChange(const pf::Notification& notification);
    void setSilenceListeningTimeFromSettings();
    void setPreferredSampleRate(double rate);
    void resetPreferredSampleRate();
    void initAudioSession(double rate);
    void initAudio();

    AQPlayer* player() const { return m_player.get(); }
    AQRecorder* recorder() const { return m_recorder.get(); }
    bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    void setPlaybackWasInterrupted(bool v) { m_playbackWasInterrupted = v; }
    bool recordingWasInterrupted() const { return m_recordingWasInterrupted; }
    void setRecordingWasInterrupted(bool v) { m_recordingWasInterrupted = v; }
    bool playbackWasPaused() const { return m_playbackWasPaused; }
    bool audioInputAvailable() const { return m_audioInputAvailable; }
    void setAudioInputAvailable(bool v) { m_audioInputAvailable = v; }
    SpeakHereControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(SpeakHereControllerDelegate* delegate) { m_delegate = delegate; }

private:
    struct OnlySession {};
    explicit SpeakHereController(OnlySession);
    static void interruptionCallback(void* user, std::uint32_t state);
    static void propertyCallback(void* user, pf::AudioSession::Property property, std::uint32_t value);
    void onSessionProperty(pf::AudioSession::Property property, std::uint32_t value);

    // The player plays through the recorder it points to: it goes first.
    std::unique_ptr<AQRecorder> m_recorder;
    std::unique_ptr<AQPlayer> m_player;
    bool m_recordingWasInterrupted = false;
    bool m_playbackWasInterrupted = false;
    bool m_playbackWasPaused = false;
    bool m_audioInputAvailable = false;
    SpeakHereControllerDelegate* m_delegate = nullptr;
    pf::Subscription m_settingObserver;
    pf::Subscriptions m_sessionListeners;
};
