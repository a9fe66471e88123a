/*
 * MurrelFixture writes the frames, button images and sound into a temporary bundle, and start()
 * then shows a TestScreen in a key window, which makes the controller run its set-up. The
 * controller calls back into TestScreen's hooks, which choose animations and note each call in
 * public vectors and counters for the tests to read. The two idle settings are read during that
 * set-up, so they must be stored before the window gets its root controller. TearDown pauses the
 * screen before releasing it and puts back the process-wide state that SetUp changed.
 */
#pragma once
// Shared parts of the game screen's tests: a small character screen with a few animations made of
// tiny frames written at test time, and a fixture that runs it in a key window over the file sound
// device (a silent microphone unless a test gives one) on virtual time.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Classes/Game/MurrelViewController.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"

namespace murreltest {

using namespace corvo::test;

// One entry for each tap the controller reports. The time is the main loop's absolute time, so
// tests subtract their own start time. Both flags can be true at once, when a record kept after
// the held-touch check is reported again at touch-up.
struct Tap {
    double time;
    pf::Point point;
    bool autoTouchUp;
    bool touchUp;
};

// A character with a resting animation (one frame), an idle animation (five frames), a tap
// animation (three frames), a sound animation (three frames and a sound) and the voice's talk
// and listen animations. The rest plays while the idle interval runs, the idle animation once it
// has run out.
class TestScreen : public MurrelViewController {
public:
    std::shared_ptr<SoundAnimation> rest, idle, tapAnim, soundAnim;
    // The two values give an interval from idleAdded to idleAdded + idleVariable - 1, so the
    // defaults always give 5. Changing them after the set-up has no effect, as
    // loadCharacterAnimations has already passed them on.
    int idleAdded = 5;
    int idleVariable = 1;
    std::vector<std::pair<double, bool>> randomCalls; // (time, interval expired)
    std::vector<Tap> taps;
    std::vector<pf::Point> moves;
    std::vector<pf::Point> moveEnds;
    std::vector<std::pair<bool, bool>> stops; // (open sharing, stop audio)
    // The thread of each playbackQueueStarted call, which shows whether a notice from another
    // thread was moved to the main loop.
    std::vector<std::thread::id> syncThreads;
    int talkDone = 0;
    // The answer given to the controller when the talk has finished; false holds listening back
    // and makes it ask again, which talkDone counts.
    bool talkDidFinishAnswer = true;

    // The controller calls this during its set-up. Besides the talk, listening and recording
    // animations it must fill animations(), because the tests expect the screen to be the delegate
    // of each one listed there.
    void loadCharacterAnimations() override {
        setRandomAnimationDelayAddedTime(idleAdded);
        setRandomAnimationDelayVariableTime(idleVariable);
        auto talk = std::make_shared<TalkAnimation>();
        talk->initWithImagesTypeWithFolderName(0, "talk");
        setTalkAnimation(talk);
        auto listen = SoundAnimation::animationWithFolderWithSound("listen", std::nullopt);
        listen->setRepeatCount(0);
        listen->setIsListeningAnimationMultiframe(false);
        listen->setCanListen(true);
        setListeningAnim(listen);
        rest = SoundAnimation::animationWithFolderWithSound("rest", std::nullopt);
        idle = SoundAnimation::animationWithFolderWithSound("idle", std::nullopt);
        tapAnim = SoundAnimation::animationWithFolderWithSound("tap", std::nullopt);
        soundAnim = SoundAnimation::animationWithFolderWithSound("sound", std::string("beep"));
        setRecAnimation(RecordingAnimation::animationWithRecording(AnimRecording::sharedRecording()));
        // A braced list in a range-for needs a single element type, hence the casts of the talk
        // and recording animations to SoundAnimation.
        for (auto a : {std::static_pointer_cast<SoundAnimation>(talk), listen, rest, idle, tapAnim, soundAnim,
                       std::static_pointer_cast<SoundAnimation>(recAnimation())})
            animations().push_back(a);
    }
    void playCharacterRandomAnimation(bool expired) override {
        // The call is noted before playing, so the time is that of the decision and a call counts
        // even if playAnimation refuses.
        randomCalls.push_back({pf::RunLoop::main().now(), expired});
        playAnimation(expired ? idle : rest);
    }
    // The rest must not restart the interval: it comes round every 1.1 s, so an interval of 3 s or
    // more would never run out.
    bool shouldResetIdleAnimationTimer(const std::shared_ptr<SoundAnimation>& a) override { return a == idle; }
    // Taps are only noted and start no animation, so touch tests are not disturbed by what a tap
    // would play.
    void processCharacterTouchWithPointForTouch(pf::Point p, const std::shared_ptr<TouchS>& t) override {
        taps.push_back({pf::RunLoop::main().now(), p, t->isAutoTouchUp(), t->isTouchUp()});
    }
    void touchesInCharacterMovedTouchTsPoint(pf::Touch&, const std::shared_ptr<TouchS>&, pf::Point p) override {
        moves.push_back(p);
    }
    void touchesInCharacterEndedAfterMovedTouchTsPoint(pf::Touch&, const std::shared_ptr<TouchS>&,
                                                       pf::Point p) override {
        moveEnds.push_back(p);
    }
    bool characterTalkDidFinish() override {
        ++talkDone;
        return talkDidFinishAnswer;
    }
    void stopAnimationRecordingStopAudio(bool openSharing, bool stopAudio) override {
        stops.push_back({openSharing, stopAudio});
        // The call is passed on after it is noted, so the recording really stops and tests see the
        // usual state.
        MurrelViewController::stopAnimationRecordingStopAudio(openSharing, stopAudio);
    }
    void playbackQueueStarted(double startTime) override {
        syncThreads.push_back(std::this_thread::get_id());
        MurrelViewController::playbackQueueStarted(startTime);
    }
};

// SetUp does not call start(), so a test can first install a microphone or store settings that the
// screen reads when it is built.
class MurrelFixture : public corvo::test::AudioTestEnv {
protected:
    void SetUp() override {
        AudioTestEnv::SetUp();
        pf::Application::resetForTests();
        // A returning user: the first start's age screen and child-mode question are behind.
        pf::UserDefaults::standard().setInteger("user_selected_age", 30);
        pf::UserDefaults::standard().setBool(MurrelViewController::kDidAskForChildModeKey, true);
        m_bundle = pf::joinPath(home(), "bundle");
        pf::createDirectories(m_bundle);
        // The bundle path belongs to the whole process, so the old one is kept for TearDown to put
        // back.
        m_previousBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(m_bundle);
        // The animations' base path is class-wide state as well, so it is set after this reset and
        // before any animation is made.
        SoundAnimation::resetClassStateForTests();
        SoundAnimation::setAnimationsBasePathOverride(m_bundle);
        AnimRecording::releaseSharedRecording();
        MurrelViewController::setAppRecordSampleRate();
        // The frame counts also set the durations, at 0.1 s a frame: rest 0.1 s, tap 0.3 s, idle
        // 0.5 s. The timings in the tests depend on them, and the set-up test expects 16 talk
        // images.
        makeFolder("talk", 16);
        makeFolder("listen", 2);
        makeFolder("rest", 1);
        makeFolder("idle", 5);
        makeFolder("tap", 3);
        makeFolder("sound", 3);
        // Without a name the function gives the folder of the sounds, which must exist before the
        // file is written.
        pf::createDirectories(SoundAnimation::getPathForUncompressedSound(std::nullopt));
        // 22050 / 5 samples last 0.2 s, less than the 0.3 s of the three frames this sound goes
        // with.
        writeWav(SoundAnimation::getPathForUncompressedSound(std::string("beep")),
                 corvo::test::tone(22050 / 5, 500, 8000));
        // Button images at their tablet and phone sizes.
        for (const auto& [name, size] : std::vector<std::pair<std::string, int>>{{"RecButton0-120.png", 120},
                                                                                 {"RecButton1-120.png", 120},
                                                                                 {"RecButton2-120.png", 120},
                                                                                 {"RecButton0.png", 60},
                                                                                 {"RecButton1.png", 60},
                                                                                 {"RecButton2.png", 60},
                                                                                 {"vg_badge_ipad.png", 40},
                                                                                 {"vg_badge.png", 20}})
            pf::Image::filled(size, size, pf::Color::rgb(200, 0, 0))->writePng(pf::joinPath(m_bundle, name));
    }

    void TearDown() override {
        // The screen is null when a test never called start(). Pausing comes first so that no
        // timer or recorder is still at work while window and screen are released.
        if (screen)
            screen->pauseAnimations();
        window.reset();
        screen.reset();
        pf::Application::resetForTests();
        AnimRecording::releaseSharedRecording();
        SoundAnimation::resetClassStateForTests();
        Y4SettingsController::resetSharedControllerForTests();
        Y4SettingsController::setSharedControllerFactory(nullptr);
        pf::Sandbox::setBundlePath(m_previousBundle);
        AudioTestEnv::TearDown();
    }

    // Builds the screen in a key window: its set-up runs and the scene starts listening.
    void start(int idleAdded = 5, int idleVariable = 1) {
        screen = MurrelViewController::make<TestScreen>();
        // These must be set before the window gets the screen, which triggers the set-up that
        // reads them.
        screen->idleAdded = idleAdded;
        screen->idleVariable = idleVariable;
        window = pf::View::make<pf::Window>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        ASSERT_TRUE(screen->isInitViewsDone());
    }

    // The function returns void because ASSERT_TRUE can only be used in such functions.
    void makeFolder(const std::string& name, int count, const std::string& ext = "jpg") {
        const std::string dir = pf::joinPath(m_bundle, SoundAnimation::getAnimationsFolder() + name);
        pf::createDirectories(dir);
        for (int i = 0; i < count; ++i) {
            char file[32];
            // Zero padding makes the order by name equal to the order of the frames: f02 comes
            // before f10, where f2 would come after it.
            std::snprintf(file, sizeof file, "f%02d.%s", i, ext.c_str());
            // Each frame gets its own shade, up to 150 for the sixteenth.
            auto image = pf::Image::filled(4, 4, pf::Color::rgb(i * 10, 0, 0));
            const std::string path = pf::joinPath(dir, file);
            ASSERT_TRUE(ext == "png" ? image->writePng(path) : image->writeJpeg(path, 0.9)) << path;
        }
    }

    // This and the next helpers reach through the screen's audio controller, so they may be used
    // only after start().
    bool recorderRunning() const { return screen->audioController()->recorder()->mIsRunning(); }
    bool skipping() const { return screen->audioController()->recorder()->skipInput(); }
    bool playerBusy() const { return screen->audioController()->player()->isPlaying(); }
    std::shared_ptr<SoundAnimation> current() const { return screen->currAnimation(); }

    // Runs tick by tick (timers fire on sums of 0.1 s steps) until pred holds; answers whether it did.
    template <class Pred> bool runUntilTime(Pred pred, double seconds) {
        // The predicate is asked before each step, so a condition that already holds costs no
        // time. The 1e-9 absorbs the rounding of the summed steps, and the last call after the
        // loop covers the final step; for 3.0 s up to 3.05 s may pass.
        for (double t = 0; t < seconds + 1e-9; t += 0.05) {
            if (pred())
                return true;
            runFor(0.05);
        }
        return pred();
    }

    std::shared_ptr<TestScreen> screen;
    std::shared_ptr<pf::Window> window;
    std::string m_bundle;
    std::string m_previousBundle;
};

} // namespace murreltest
