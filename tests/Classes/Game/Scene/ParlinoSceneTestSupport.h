#pragma once
// Shared parts of the parrot scene's tests: a small animations bundle with every folder the scene
// plays (tiny frames, made once per process), a scene subclass that records the ad, news and rate
// entry points and takes scripted random numbers, and a fixture that loads the scene on the file
// audio backend in a fresh sandbox with virtual time.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/Animation/CoordinatedFrameCoords.h"
#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQPlayerBuffer.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Classes/Game/Scene/ParlinoViewController.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"

namespace scenetest {

// Frames per folder: at least what the scene indexes. An entry of 0 is a folder without frames.
inline const std::map<std::string, int>& catalogueFolders() {
    static const std::map<std::string, int> folders = {{"corvoBlink", 3},
                                                       {"corvoTalk", 16},
                                                       {"corvoListen", 3},
                                                       {"corvoNails", 4},
                                                       {"corvoPokeEnd", 14},
                                                       {"corvoPokeHead", 12},
                                                       {"corvoPokeRightFoot", 5},
                                                       {"corvoPokeLeftFoot", 6},
                                                       {"corvoPokeBody", 9},
                                                       {"corvoSwipeHeart", 24},
                                                       {"corvoSprays", 28},
                                                       {"corvoBlender", 12},
                                                       {"corvoPicksPot", 20},
                                                       {"corvoPicksPlate", 20},
                                                       {"corvoPicksSpoon", 20},
                                                       {"corvoPicksApple", 20},
                                                       {"corvoPicksBanana", 20},
                                                       {"corvoPicksCleaver", 20},
                                                       {"corvoPicksPan", 20},
                                                       {"corvoPicksRadish", 20},
                                                       {"corvoPicksTeapot", 20},
                                                       {"corvoPicksTomato", 20},
                                                       {"corvoPicksCloth", 16},
                                                       {"corvoGiggles", 11},
                                                       {"corvoTomatoMiss", 17},
                                                       {"corvoTomatoMissExtra", 24},
                                                       {"corvoTomatoHit", 54},
                                                       {"corvoTomatoFool", 12},
                                                       {"qozEnters", 5},
                                                       {"qozTalks", 16},
                                                       {"qozLeaves", 8},
                                                       {"corvoPlaysGuitarStart", 2},
                                                       {"corvoPlaysGuitarLowLoop", 5},
                                                       {"corvoPlaysGuitarHighLoop", 6},
                                                       {"corvoPlaysGuitarLowEnd", 3},
                                                       {"corvoPlaysGuitarHighEnd", 3},
                                                       {"empty", 0}};
    return folders;
}

inline const std::map<std::string, int>& propFolders() {
    static const std::map<std::string, int> folders = {{"tomato_right", 5}, {"tomato_left", 5},   {"tomato_middle", 5},
                                                       {"blender", 5},      {"wall_right", 5},    {"table_left", 5},
                                                       {"sink", 5},         {"breaking_stuff", 6}};
    return folders;
}

// The bundle, written once for the process under the tablet's device folder.
inline const std::string& bundlePath() {
    static const std::string path = [] {
        const std::string root = corvo::test::makeTempDir("parlino-bundle");
        const std::string device = pf::joinPath(root, SoundAnimation::getAnimationsFolder());
        auto write = [&](const std::string& folder, int count, bool png) {
            const std::string dir = pf::joinPath(device, folder);
            pf::createDirectories(dir);
            for (int i = 0; i < count; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "%04d.%s", i, png ? "png" : "jpg");
                auto image = pf::Image::filled(2, 2, pf::Color::rgb(i * 4 % 256, 0, 0));
                png ? image->writePng(pf::joinPath(dir, name)) : image->writeJpeg(pf::joinPath(dir, name), 0.8);
            }
        };
        for (const auto& [folder, count] : catalogueFolders())
            write(folder, count, false);
        for (const auto& [folder, count] : propFolders())
            write(folder, count, true);
        return root;
    }();
    return path;
}

// The scene with its outward entry points recorded and its random draws scripted.
class TestScene : public ParlinoViewController {
public:
    bool showFloaterAd(const std::string& position) override {
        floaterAds.push_back(position);
        return false;
    }
    bool showPremiumAd(const std::string& position) override {
        premiumAds.push_back(position);
        return premiumAdShown;
    }
    bool showNewsletterOrNewsAlert() override {
        ++newsletterAsks;
        return false;
    }
    void showRateThisApp() override { ++rateAsks; }

    // Queues numbers for the next draws; with none queued the scene's default source answers.
    void script(std::initializer_list<std::uint32_t> values) {
        scripted.insert(scripted.end(), values);
        setRandomSource([this]() -> std::uint32_t {
            if (scripted.empty())
                return fallback++;
            const std::uint32_t v = scripted.front();
            scripted.pop_front();
            return v;
        });
    }
    void setQozBuffer(std::shared_ptr<AQPlayerBuffer> buffer) { m_qozNoNoNoBuffer = std::move(buffer); }
    // Puts an animation on screen at a frame without running its timer.
    void showAt(const std::shared_ptr<SoundAnimation>& animation, int frame, bool running = true) {
        setCurrAnimation(animation);
        animation->setAnimationPaused(!running);
        animation->setCurrentFrame(frame);
    }

    std::vector<std::string> floaterAds, premiumAds;
    bool premiumAdShown = false;
    int newsletterAsks = 0;
    int rateAsks = 0;
    std::deque<std::uint32_t> scripted;
    std::uint32_t fallback = 0;
};

class SceneFixture : public corvo::test::AudioTestEnv {
protected:
    void SetUp() override {
        AudioTestEnv::SetUp();
        MurrelViewController::setAppRecordSampleRate();
        // A returning user: the first start's age screen and child-mode question are behind.
        pf::UserDefaults::standard().setInteger("user_selected_age", 30);
        pf::UserDefaults::standard().setBool(MurrelViewController::kDidAskForChildModeKey, true);
        SoundAnimation::resetClassStateForTests();
        SoundAnimation::setAnimationsBasePathOverride(bundlePath());
        CoordinatedFrameCoords::resetSharedForTests();
        AnimRecording::releaseSharedRecording();
        writeLaughter();
        beforeSceneLoads();
        scene = MurrelViewController::make<TestScene>();
        scene->view();
        scene->setViolenceEnabled(true);
    }
    void TearDown() override {
        if (scene)
            scene->pauseAnimations();
        scene.reset();
        pf::RunLoop::main().runOnce();
        SoundAnimation::resetClassStateForTests();
        CoordinatedFrameCoords::resetSharedForTests();
        AnimRecording::releaseSharedRecording();
        AudioTestEnv::TearDown();
    }

    // The launch's state the scene finds when it loads (a fixture's own).
    virtual void beforeSceneLoads() {}
    // A square tone as the prepared WAV sound of that name.
    static void writeSound(const std::string& name, int sampleCount) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(sampleCount));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>((i % 50 < 25) ? 8000 : -8000);
        const auto wav = AQPlayerBuffer::getWAVDataForBufferWithLen(samples.data(), static_cast<int>(samples.size()));
        pf::createDirectories(SoundAnimation::getPathForUncompressedSound(std::nullopt));
        ASSERT_TRUE(pf::writeFileAtomically(SoundAnimation::getSoundPath(name), wav));
    }
    // Half a second as the prepared "corvo_laughter" sound.
    static void writeLaughter() { writeSound("corvo_laughter", 11025); }

    std::shared_ptr<SoundAnimation> current() const { return scene->currAnimation(); }
    AQPlayer* player() const { return scene->audioController() ? scene->audioController()->player() : nullptr; }
    // Runs the frame timers tick by tick (their fire times are sums of 0.1 s steps).
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            runFor(0.1);
    }
    // Plays an animation through the scene and runs until it has shown `frames` frames.
    void playTo(const std::shared_ptr<SoundAnimation>& animation, int frames) {
        scene->playAnimation(animation);
        ticks(frames);
    }

    std::shared_ptr<TestScene> scene;
};

} // namespace scenetest
