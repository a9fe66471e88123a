/*
 * Runs a real SpeakHereController, with its recorder, player and sound processing, on the audio
 * backend of the test environment. A sound file takes the place of the microphone and the
 * speaker's samples are read back, so the cycle of listening and answering can be measured in
 * hertz and peak levels. Other tests check how the controller reacts to the audio session, to
 * notifications and to the settings. Those are shared by the whole process, so whatever a
 * controller must find when it is constructed is put in place before it is built.
 */
#include "Classes/Engine/Audio/SpeakHereController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"

namespace corvo::test {
namespace {

class SpeakHereControllerTest : public AudioTestEnv {};

// The game screen's listen-and-answer polling, reduced to what the cycle needs.
struct ListenLoop {
    SpeakHereController& c;
    // Negative means "not yet". runUntilAnswered() also uses the sign as its state: below zero it
    // still waits for a take, from zero on it waits for the playback to end.
    double answerStartedAt = -1;
    double answerEndedAt = -1;

    void listen() {
        auto* sp = c.recorder()->soundProcessing();
        // The flags of an earlier take are cleared before recording starts; a takeDone left at
        // true would make the first poll answer with nothing heard.
        sp->setClearRequested(true);
        c.recorder()->setTakeDone(false);
        sp->setUtteranceFinished(false);
        // record() is a toggle, so calling it on a running recorder would stop the listening
        // instead of starting it.
        if (!c.recorder()->mIsRunning())
            c.record();
    }
    // Polls every 0.1 s until the answer has played or the time is up.
    bool runUntilAnswered(double seconds) {
        listen();
        // The limit counts polling steps in run loop time: 12.0 seconds allow about 120 polls.
        for (double t = 0; t < seconds; t += 0.1) {
            pf::RunLoop::main().runFor(0.1);
            if (answerStartedAt < 0 && c.recorder()->takeDone()) {
                c.stopPlayQueue();
                // The same toggle again: the recorder running since listen() is stopped here,
                // before its buffer is handed to the player.
                c.record();
                c.setupPlayerWithRecordBuffer();
                c.play();
                answerStartedAt = pf::RunLoop::main().now();
            } else if (answerStartedAt >= 0 && !c.player()->mIsRunning() && !c.player()->playbackRequested()) {
                // Both player checks are needed to get here. A request still pending while the
                // queue is not yet running would otherwise pass for an answer that has already
                // ended.
                answerEndedAt = pf::RunLoop::main().now();
                return true;
            }
        }
        return false;
    }
};

TEST_F(SpeakHereControllerTest, SpeechInRaisedAnswerOut) {
    const std::string mic = tempPath("mic.wav");
    // Half a second of room, a 1.5 s syllabic 200 Hz voice, then quiet.
    writeWav(mic, concat({silence(11025), voice(1.5, 200, 14000, 22050, 3), silence(3 * 22050)}));
    auto backend = installMicrophone(mic);

    SpeakHereController controller;
    ListenLoop loop{controller};
    ASSERT_TRUE(loop.runUntilAnswered(12.0)) << logText();

    // The speaker's sound begins with the first sound played: the answer.
    const auto out = backend->speakerSamples();
    const std::size_t from = 0;
    // Run loop seconds become a sample index: an answer of 1.2 s ends near sample 26460.
    const auto to = std::size_t((loop.answerEndedAt - loop.answerStartedAt) * 22050);
    // Played 1.25 times as fast, the 1.5 s voice lasts about 1.2 s, so more than one second must
    // be there. This also keeps the half-second frequency window below inside the answer.
    ASSERT_GT(to, from + 22050);
    // The voice went in with an amplitude of 14000. The answer must be clearly louder, above
    // 20000, yet stay under the ceiling of 25000.
    EXPECT_LE(peakOf(out), 25000);
    EXPECT_GT(peakOf(out, from, to), 20000);
    // Pitch +3.6 semitones and rate +25 %: 200 Hz comes back near 308 Hz.
    const double f = dominantFrequency(out, from, from + 22050 / 2, 22050, 150, 600);
    // 200 * 2^0.3 is about 246 Hz, and times 1.25 about 308 Hz. With a tolerance of 15, a voice
    // changed in pitch alone (246 Hz) or in rate alone (250 Hz) fails.
    EXPECT_NEAR(f, 200 * std::pow(2.0, 3.6 / 12) * 1.25, 15);
    EXPECT_FALSE(logContains("Error"));
}

TEST_F(SpeakHereControllerTest, RecordTogglesTheMicrophone) {
    SpeakHereController controller;
    EXPECT_TRUE(pf::AudioSession::shared().isActive());
    controller.record();
    EXPECT_TRUE(controller.recorder()->mIsRunning());
    EXPECT_EQ(controller.recorder()->fileName(), SpeakHereController::dataFilePath("recordedFile.caf"));
    controller.record();
    EXPECT_FALSE(controller.recorder()->mIsRunning());
}

TEST_F(SpeakHereControllerTest, PlayOnARunningUnpausedPlayerStopsIt) {
    const std::string sound = tempPath("long.wav");
    writeWav(sound, tone(3 * 22050, 400, 9000));
    SpeakHereController controller;
    int resumed = 0;
    auto observer = pf::NotificationCenter::defaultCenter().observe("playbackQueueResumed", &controller,
                                                                    [&](const pf::Notification&) { ++resumed; });
    controller.player()->openFile(sound);
    controller.play();
    // The count is checked before the run loop turns, so the notice has to be posted inside play()
    // itself.
    EXPECT_EQ(resumed, 1);
    runFor(0.2);
    ASSERT_EQ(controller.player()->mIsRunning(), 1u);
    controller.play();
    EXPECT_FALSE(controller.player()->isPlaying());
    // The second play() took the stopping path, which must not announce a resumed playback.
    EXPECT_EQ(resumed, 1);
}

TEST_F(SpeakHereControllerTest, AnInterruptionStopsBothAndItsEndRestartsOnlyListening) {
    const std::string sound = tempPath("long.wav");
    writeWav(sound, tone(3 * 22050, 400, 9000));
    SpeakHereController controller;
    std::vector<std::string> notices;
    pf::Subscriptions observers;
    for (const char* name : {"playbackQueueStopped", "y4AudioSessionBeginInterruption"})
        observers += pf::NotificationCenter::defaultCenter().observe(
            name, nullptr, [&](const pf::Notification& n) { notices.push_back(n.name); });
    controller.record();
    controller.player()->openFile(sound);
    controller.play();
    runFor(0.2);
    ASSERT_EQ(controller.player()->mIsRunning(), 1u);

    // True begins the interruption and false ends it. The run loop is not turned before the
    // checks, so the controller has to react within the call.
    pf::AudioSession::shared().simulateInterruption(true);
    EXPECT_FALSE(controller.recorder()->mIsRunning());
    EXPECT_FALSE(controller.player()->isPlaying());
    EXPECT_TRUE(controller.recordingWasInterrupted());
    EXPECT_TRUE(controller.playbackWasInterrupted());
    // The list is searched, not compared as a whole, because a notice of the stopped playback may
    // stand before or after this one.
    EXPECT_NE(std::find(notices.begin(), notices.end(), "y4AudioSessionBeginInterruption"), notices.end());

    pf::AudioSession::shared().simulateInterruption(false);
    EXPECT_TRUE(controller.recorder()->mIsRunning());
    EXPECT_FALSE(controller.player()->isPlaying());
    EXPECT_FALSE(controller.recordingWasInterrupted());
    // The playback flag is cleared although the player stays stopped, so an old interruption is
    // not carried into the next one.
    EXPECT_FALSE(controller.playbackWasInterrupted());
}

class RecordingSettings : public SpeakHereSettings {
public:
    // Just the one key can be on, and only while "longer" is set; any other key reads as off.
    bool boolSetting(const std::string& key) const override { return key == "longer_silence_listen" && longer; }
    void logEvent(const std::string& e, const std::string& g, const std::string& p1, const std::string& p2,
                  bool onDemand) override {
        // An event becomes one string, such as "change/settings/long-listen/on/now", where the
        // last part marks an event logged on demand.
        events.push_back(e + "/" + g + "/" + p1 + "/" + p2 + (onDemand ? "/now" : ""));
    }
    bool longer = false;
    std::vector<std::string> events;
};

TEST_F(SpeakHereControllerTest, TheLongerListeningSettingChangesTheEndOfSpeech) {
    auto settings = std::make_shared<RecordingSettings>();
    SpeakHereSettings::setShared(settings);
    SpeakHereController controller;
    auto* sp = controller.recorder()->soundProcessing();
    EXPECT_EQ(sp->silenceBuffersToEnd(), 5);
    settings->longer = true;
    // The setting is already on here, but the notice names another key. The count staying at 5
    // shows that the controller goes by the key in the payload.
    pf::NotificationCenter::defaultCenter().postWithPayload("y4settingchanged", nullptr,
                                                            std::string("violence_enabled"));
    EXPECT_EQ(sp->silenceBuffersToEnd(), 5);
    pf::NotificationCenter::defaultCenter().postWithPayload("y4settingchanged", nullptr,
                                                            std::string("longer_silence_listen"));
    EXPECT_EQ(sp->silenceBuffersToEnd(), 30);
    // One entry for two notices: the one about the other key must not log anything.
    EXPECT_EQ(settings->events, (std::vector<std::string>{"change/settings/long-listen/on/now"}));
}

TEST_F(SpeakHereControllerTest, TheAppsSettingsReportTheLongerListeningChangeToAnalytics) {
    SpeakHereSettings::setShared(nullptr); // the app's own settings bridge
    Y4EventManager::resetForTests();
    // The session starts with reporting off. The "session" group is made active below, yet the
    // queue is expected to hold the settings change alone.
    Y4EventManager::disableReporting();
    Y4EventManager::startSession();
    Y4EventManager::enableReporting(); // a single event is queued, not sent
    Y4AppsGridAnalyticsAccess::setActiveEventGroups(std::vector<std::string>{"session", "settings"});
    SpeakHereController controller;
    // The store is written before the notice goes out, because the notice carries the key and not
    // the new value.
    pf::UserDefaults::standard().setBool("longer_silence_listen", true);
    pf::NotificationCenter::defaultCenter().postWithPayload("y4settingchanged", nullptr,
                                                            std::string("longer_silence_listen"));
    std::vector<std::string> seen;
    for (const auto& e : Y4EventManager::sharedManager()->eventsToSend()) {
        const auto all = e->getAllEventParameters();
        // value() falls back to an empty string, so a missing parameter shows up as a gap in the
        // compared text instead of an exception.
        seen.push_back(all.value("eid", "") + "/" + all.value("gid", "") + "/" + all.value("p1", "") + "/" +
                       all.value("p2", ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"change/settings/long-listen/on"}));
    Y4AppsGridAnalyticsAccess::clear();
    Y4EventManager::resetForTests();
}

TEST_F(SpeakHereControllerTest, TheSettingIsReadFromTheStoreByDefault) {
    // No notice is posted in this test: the 30 has to come from what the constructor reads.
    pf::UserDefaults::standard().setBool("longer_silence_listen", true);
    SpeakHereController controller;
    EXPECT_EQ(controller.recorder()->soundProcessing()->silenceBuffersToEnd(), 30);
}

class InputWatcher : public SpeakHereControllerDelegate {
public:
    // The callback brings no value, so the watcher asks the controller; its answer must already be
    // up to date when the delegate is called.
    void audioInputChanged(SpeakHereController& c) override { seen.push_back(c.audioInputAvailable()); }
    std::vector<bool> seen;
};

TEST_F(SpeakHereControllerTest, TellsItsDelegateWhenTheMicrophoneComesAndGoes) {
    // The app sets the session up once at start with a controller it then drops; the game
    // screen's controller must still hear about microphones.
    SpeakHereController::initOnlyAudioSession()->activateAudioSessionDoSetActive(false, true);
    SpeakHereController controller;
    InputWatcher watcher;
    controller.setDelegate(&watcher);
    EXPECT_TRUE(controller.audioInputAvailable());
    m_backend->setHasMicrophone(false);
    // Changing the backend is followed by this call, which has the session look again and pass the
    // change on.
    pf::AudioSession::shared().inputAvailabilityMayHaveChanged();
    m_backend->setHasMicrophone(true);
    pf::AudioSession::shared().inputAvailabilityMayHaveChanged();
    EXPECT_EQ(watcher.seen, (std::vector<bool>{false, true}));
    pf::AudioSession::Category category;
    pf::AudioSession::shared().getCategory(category);
    EXPECT_EQ(category, pf::AudioSession::Category::PlayAndRecord);
}

TEST_F(SpeakHereControllerTest, ASessionThatCannotStartIsPrinted) {
    // Armed before the controller exists, because its constructor is what initializes the session.
    // The code -12 must come back in the printed line.
    pf::AudioSession::shared().failNextForTests(pf::AudioSession::Operation::Initialize, -12);
    SpeakHereController controller;
    EXPECT_TRUE(logContains("ERROR INITIALIZING AUDIO SESSION! -12"));
    EXPECT_FALSE(pf::AudioSession::shared().isActive());
}

TEST_F(SpeakHereControllerTest, PlayingWithoutAQueuePrintsTheStartFailure) {
    SpeakHereController controller;
    // The file does not exist, so opening it leaves the player with no queue for play() to start.
    controller.player()->openFile(tempPath("missing.wav"));
    controller.play();
    EXPECT_TRUE(logContains("ERROR STARTING AUDIO QUEUE! -50")) << logText();
}

} // namespace
} // namespace corvo::test
