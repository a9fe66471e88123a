/*
 * Ties one recorder and one player to the app's audio session, and turns play and record calls,
 * session events and a settings change into starts and stops of the two. The full constructor
 * builds recorder and player before it sets up the session; the session-only one leaves both null,
 * so the methods that use them check first. Interruptions reach a controller through the single
 * shared delegate of AudioSessionListener, while route and input changes come through listeners
 * that each controller registers for itself. SpeakHereSettings is a replaceable process-wide
 * bridge to the settings and analytics classes.
 */
#include "Classes/Engine/Audio/SpeakHereController.h"

#include <mutex>

#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"

namespace {

constexpr const char* kLongerSilenceListen = "longer_silence_listen";

// Guards the pointer below, not the calls made on the object it points to.
std::mutex s_settingsMutex;
std::shared_ptr<SpeakHereSettings> s_settings;

using Property = pf::AudioSession::Property;
// onSessionProperty() singles out the route change and treats whatever else arrives as input
// availability, so a property added here needs its own branch there.
constexpr Property kListenedProperties[] = {Property::AudioRouteChange, Property::AudioInputAvailable};

} // namespace

// ---- Settings bridge ---------------------------------------------------------------------------

bool SpeakHereSettings::boolSetting(const std::string& key) const {
    // The cast gives null both for a key without an item and for an item that is not a bool;
    // either way the stored value decides.
    if (auto item = std::dynamic_pointer_cast<Y4SettingsItemBool>(Y4SettingsController::settingForKey(key)))
        return item->value();
    // No item in the product's set: the value stored under the key, as an item would read it.
    return pf::UserDefaults::standard().boolForKey(key);
}

std::optional<std::string> SpeakHereSettings::changedSettingKey(const pf::Notification& notification) const {
    // The pointer form of any_cast returns null on a mismatch instead of throwing. It matches the
    // exact type only: a payload holding a shared_ptr to a derived item class would not be
    // recognised.
    if (const auto* item = std::any_cast<std::shared_ptr<Y4SettingsItem>>(&notification.payload); item && *item)
        return (*item)->settingKey();
    if (const auto* key = std::any_cast<std::string>(&notification.payload))
        return *key;
    // An empty result equals no key, so appSettingChange() ignores such a notification.
    return std::nullopt;
}

void SpeakHereSettings::logEvent(const std::string& eventId, const std::string& groupId, const std::string& p1,
                                 const std::string& p2, bool onDemand) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(eventId, groupId, p1, p2, onDemand);
}

std::shared_ptr<SpeakHereSettings> SpeakHereSettings::shared() {
    std::lock_guard lock(s_settingsMutex);
    // Also true after setShared(nullptr), so the next caller gets a fresh default object. Callers
    // receive their own reference and can go on using it while another thread replaces the shared
    // one.
    if (!s_settings)
        s_settings = std::make_shared<SpeakHereSettings>();
    return s_settings;
}

void SpeakHereSettings::setShared(std::shared_ptr<SpeakHereSettings> settings) {
    std::lock_guard lock(s_settingsMutex);
    s_settings = std::move(settings);
}

// ---- Life ----------------------------------------------------------------------------------------

SpeakHereController::SpeakHereController() {
    initAudio();
}

SpeakHereController::SpeakHereController(OnlySession) {
    initAudioSession(44100.0);
}

std::unique_ptr<SpeakHereController> SpeakHereController::initOnlyAudioSession() {
    return std::unique_ptr<SpeakHereController>(new SpeakHereController(OnlySession{}));
}

SpeakHereController::~SpeakHereController() {
    // A controller activated later may have taken the delegate slot; clearing it unconditionally
    // would cut that one off from interruptions.
    if (AudioSessionListener::sharedListener().delegate() == this)
        AudioSessionListener::setSharedDelegate(nullptr);
}

void SpeakHereController::initAudio() {
    m_recorder = std::make_unique<AQRecorder>();
    m_player = std::make_unique<AQPlayer>();
    // The player gets a plain pointer, so the recorder must stay alive for as long as the player
    // uses it.
    m_player->setRecorder(m_recorder.get());
    // Has to follow the creation of the recorder, since without one it does nothing.
    setSilenceListeningTimeFromSettings();
    m_player->setStreamFormat(getRecordFormat());
    initAudioSession(double(appSampleRate()));
    m_settingObserver = pf::NotificationCenter::defaultCenter().observe(
        "y4settingchanged", nullptr, [this](const pf::Notification& n) { appSettingChange(n); });
    m_playbackWasInterrupted = false;
    m_playbackWasPaused = false;
}

// ---- Session -------------------------------------------------------------------------------------

void SpeakHereController::interruptionCallback(void*, std::uint32_t state) {
    // The user pointer is unused: the event goes to whichever controller is the shared delegate
    // now, not to the one that initialised the session.
    AudioSessionListener::callDelegate(state);
}

void SpeakHereController::propertyCallback(void* user, Property property, std::uint32_t value) {
    static_cast<SpeakHereController*>(user)->onSessionProperty(property, value);
}

void SpeakHereController::initAudioSession(double rate) {
    auto& session = pf::AudioSession::shared();
    const pf::AudioStatus status = session.initialize(&SpeakHereController::interruptionCallback, nullptr);
    // "Already initialized" is accepted because an earlier controller may have set the session up,
    // and this one still needs its listeners. Any other error returns before a listener is added
    // or the session activated.
    if (status != pf::kAudioNoError && status != pf::kAudioSessionAlreadyInitializedError) {
        pf::Log::error("ERROR INITIALIZING AUDIO SESSION! " + std::to_string(status));
        return;
    }
    setPreferredSampleRate(rate);
    setCorrectSessionType(false);
    AudioSessionListener::fixAudioRouteIfNeeded();
    // Every controller listens for itself (and stops in its destructor): a session set up earlier by
    // another controller would otherwise leave this one deaf to microphone changes.
    if (m_sessionListeners.empty()) {
        for (Property p : kListenedProperties) {
            const pf::AudioStatus s = session.addPropertyListener(p, &SpeakHereController::propertyCallback, this);
            if (s != pf::kAudioNoError)
                pf::Log::error("ERROR ADDING AUDIO SESSION PROP LISTENER! " + std::to_string(s));
            else
                m_sessionListeners += pf::Subscription([this, p] {
                    // Removal repeats the property, function and user pointer of the registration,
                    // so only this controller's entry is meant.
                    pf::AudioSession::shared().removePropertyListener(p, &SpeakHereController::propertyCallback, this);
                });
        }
    }
    // The listeners report later changes only, so the present state is asked for once. If the
    // query fails, the flag keeps its earlier value.
    std::uint32_t available = 0;
    const pf::AudioStatus s = session.getInputAvailable(available);
    if (s != pf::kAudioNoError)
        pf::Log::error("ERROR GETTING INPUT AVAILABILITY! " + std::to_string(s));
    else
        m_audioInputAvailable = available != 0;
    activateAudioSession(true);
}

void SpeakHereController::onSessionProperty(Property property, std::uint32_t value) {
    if (property == Property::AudioRouteChange) {
        AudioSessionListener::fixAudioRouteIfNeeded();
        return;
    }
    setAudioInputAvailable(value != 0);
    AudioSessionListener::getAudioRoute();
    setCorrectSessionType(false);
    // Told last, so the delegate finds the availability flag and the session type already updated.
    if (m_delegate)
        m_delegate->audioInputChanged(*this);
}

void SpeakHereController::activateAudioSessionDoSetActive(bool active, bool doSetActive) {
    // The slot changes even when doSetActive is false. The controller that activated last is the
    // one that hears of interruptions.
    AudioSessionListener::setSharedDelegate(active ? this : nullptr);
    if (doSetActive)
        pf::AudioSession::shared().setActive(active);
}

void SpeakHereController::setCorrectSessionType(bool force) {
    AudioSessionListener::setCorrectSessionType(force);
    activateAudioSession(true);
}

void SpeakHereController::setPreferredSampleRate(double rate) {
    pf::AudioSession::shared().setPreferredHardwareSampleRate(rate);
}

void SpeakHereController::resetPreferredSampleRate() {
    setPreferredSampleRate(double(appSampleRate()));
}

void SpeakHereController::asInterruptionListener(std::uint32_t state) {
    if (state == pf::AudioSession::BeginInterruption) {
        if (m_recorder && m_recorder->mIsRunning()) {
            // Remembered so that the end of the interruption restarts only a recording that the
            // interruption itself stopped.
            m_recordingWasInterrupted = true;
            stopRecord();
        }
        if (m_player && m_player->mIsRunning()) {
            m_player->releaseQueue(true);
            auto& center = pf::NotificationCenter::defaultCenter();
            center.post("playbackQueueStopped", this);
            center.post("y4AudioSessionBeginInterruption");
            m_playbackWasInterrupted = true;
        }
    } else if (state == pf::AudioSession::EndInterruption) {
        // record() is a toggle and starts here because the recorder was stopped when the
        // interruption began. Playback is not resumed; its flag is merely cleared.
        if (m_recordingWasInterrupted) {
            record();
            m_recordingWasInterrupted = false;
        }
        m_playbackWasInterrupted = false;
    }
}

// ---- Settings ------------------------------------------------------------------------------------

void SpeakHereController::appSettingChange(const pf::Notification& notification) {
    auto settings = SpeakHereSettings::shared();
    if (settings->changedSettingKey(notification) != std::optional<std::string>(kLongerSilenceListen))
        return;
    setSilenceListeningTimeFromSettings();
    settings->logEvent("change", "settings", "long-listen", settings->boolSetting(kLongerSilenceListen) ? "on" : "off",
                       true);
}

void SpeakHereController::setSilenceListeningTimeFromSettings() {
    if (m_recorder)
        m_recorder->soundProcessing()->setLongerSilenceListen(
            SpeakHereSettings::shared()->boolSetting(kLongerSilenceListen));
}

// ---- Playing and recording -----------------------------------------------------------------------

std::string SpeakHereController::dataFilePath(const std::string& fileName) {
    return pf::joinPath(pf::Sandbox::documentsPath(), fileName);
}

void SpeakHereController::stopPlayQueue() {
    if (!m_player)
        return;
    if (m_player->mIsRunning())
        m_player->haltPlayback();
    // Runs for an idle player too, so a queue that was set up but never started is also released.
    m_player->releaseQueue(true);
}

void SpeakHereController::pausePlayQueue() {
    if (!m_player)
        return;
    m_player->pausePlayback();
    // Makes the next play() resume the running queue instead of stopping it.
    m_playbackWasPaused = true;
}

void SpeakHereController::setupPlayerWithRecordBuffer() {
    if (!m_player || !m_recorder)
        return;
    // The previous queue goes first, then the player is set up on the recorder's own processor and
    // format.
    m_player->releaseQueue(true);
    m_player->setupWithSoundProcessing(m_recorder->soundProcessing(), m_recorder->recordFormat());
}

void SpeakHereController::stopRecord() {
    if (m_recorder)
        m_recorder->endRecording();
}

void SpeakHereController::play() {
    if (!m_player)
        return;
    if (m_player->mIsRunning()) {
        // A second play() during unpaused playback acts as stop: it returns without posting the
        // resumed notification.
        if (!m_playbackWasPaused) {
            stopPlayQueue();
            return;
        }
        if (m_player->beginPlayback(true) != pf::kAudioNoError)
            return;
    } else {
        // The session is activated before a new queue starts; resuming a paused one skips this
        // step.
        activateAudioSession(true);
        const pf::AudioStatus status = m_player->beginPlayback(false);
        if (status != pf::kAudioNoError) {
            pf::Log::error("ERROR STARTING AUDIO QUEUE! " + std::to_string(status));
            return;
        }
    }
    // Reached after a fresh start as well as a resume, but only when beginPlayback() reported no
    // error.
    pf::NotificationCenter::defaultCenter().post("playbackQueueResumed", this);
}

void SpeakHereController::record() {
    if (!m_recorder)
        return;
    // Calling this during a recording ends it, so callers that want a new take must stop the old
    // one first.
    if (m_recorder->mIsRunning())
        stopRecord();
    else
        m_recorder->beginRecording(dataFilePath("recordedFile.caf"));
}
