#pragma once
// Shared parts of the animation tests: a fixture with a temporary animations bundle in which
// frame folders are written at test time (each frame a solid colour whose red channel is its index),
// a delegate that logs what the animation asks of it, and a wrapper that logs recorded frames.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Engine/Animation/CoordinatedFrameCoords.h"
#include "Classes/Engine/Animation/RectCoord.h"
#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "support/TestEnv.h"

namespace animtest {

// Frame i is a solid colour that encodes i in steps of 16, so JPEG frames decode to it too.
inline pf::Color frameColor(int index) {
    return pf::Color::rgb((index % 16) * 16, (index / 16) * 16, 200);
}

inline int frameIndexOfColor(const pf::Color& c) {
    return static_cast<int>(std::lround(c.r * 255 / 16) + 16 * std::lround(c.g * 255 / 16));
}

// The index a frame image was written with, or -1 for no image or a clear one (what a frame whose
// file turns out damaged when drawn shows).
inline int frameIndexOf(const std::shared_ptr<pf::Image>& image) {
    if (!image || image->pixelColor(0, 0).a == 0)
        return -1;
    return frameIndexOfColor(image->pixelColor(0, 0));
}

class AnimationFixture : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_bundle = pf::joinPath(home(), "anim-bundle");
        SoundAnimation::resetClassStateForTests();
        SoundAnimation::setAnimationsBasePathOverride(m_bundle);
        CoordinatedFrameCoords::resetSharedForTests();
        pf::Log::setSink([this](pf::LogLevel level, const std::string& m) {
            if (level >= pf::LogLevel::Warning)
                m_warnings.push_back(m);
        });
        m_view = pf::View::make<pf::ImageView>(pf::Rect(0, 0, 40, 40));
    }
    void TearDown() override {
        pf::Log::setSink({});
        SoundAnimation::resetClassStateForTests();
        CoordinatedFrameCoords::resetSharedForTests();
        TestEnv::TearDown();
    }

    // The device folder of the current profile under the test bundle.
    std::string folderPath(const std::string& name) const {
        return pf::joinPath(m_bundle, SoundAnimation::getAnimationsFolder() + name);
    }
    // Writes count frames "f00.ext" ... with the colour of their index; answers their paths.
    std::vector<std::string> makeFolder(const std::string& name, int count, const std::string& ext = "png",
                                        int size = 4) {
        const std::string dir = folderPath(name);
        pf::createDirectories(dir);
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "f%02d.%s", i, ext.c_str());
            const std::string path = pf::joinPath(dir, file);
            auto image = pf::Image::filled(size, size, frameColor(i));
            const bool ok = ext == "png" ? image->writePng(path) : image->writeJpeg(path, 1.0);
            EXPECT_TRUE(ok) << path;
            paths.push_back(path);
        }
        return paths;
    }
    void writeText(const std::string& path, const std::string& text) {
        ASSERT_TRUE(pf::writeFileAtomically(path, text)) << path;
    }
    int shownIndex() const { return frameIndexOf(m_view->image()); }
    int warningsContaining(const std::string& part) const {
        int n = 0;
        for (const auto& w : m_warnings)
            n += w.find(part) != std::string::npos;
        return n;
    }
    // Moves time on tick by tick: the frame timer's fire times are sums of 0.1 s steps, so the
    // clock must take the same steps to meet them exactly.
    void runTicks(int n) {
        for (int i = 0; i < n; ++i)
            runFor(0.1);
    }
    // Runs one tick period and answers the frame shown then.
    int tick() {
        runFor(0.1);
        return shownIndex();
    }

    std::string m_bundle;
    std::shared_ptr<pf::ImageView> m_view;
    std::vector<std::string> m_warnings;
};

// Logs what an animation asks of its delegate.
class ProbeDelegate : public SoundAnimationDelegate {
public:
    bool answersAnimationPlaySound() const override { return answersSound; }
    void animationPlaySound(const std::string& path) override { sounds.push_back(path); }
    void animationWillPlayFrame(SoundAnimation& a) override { willPlayFrames.push_back(a.currentFrame()); }
    void animationDidFinish(SoundAnimation&) override {
        ++finished;
        finishTimes.push_back(pf::RunLoop::main().now());
    }
    bool animationIsAudioPlaying() override { return audioPlaying; }
    void pillowFightNeedsFeathers() override { ++feathers; }
    void qozWillJump() override { ++jumps; }
    void updateFrame(const std::optional<RectCoord>& c) override { frames.push_back(c); }

    bool answersSound = true;
    bool audioPlaying = false;
    std::vector<std::string> sounds;
    std::vector<int> willPlayFrames;
    int finished = 0;
    std::vector<double> finishTimes;
    int feathers = 0;
    int jumps = 0;
    std::vector<std::optional<RectCoord>> frames;
};

// An animation kind that also logs every frame it records, with the time correction.
template <class Base> class Recorded : public Base {
public:
    void addNewAnimationRecordingImage(const std::string& path) override {
        recorded.push_back(path);
        corrections.push_back(this->getTimestampCorrection());
        Base::addNewAnimationRecordingImage(path);
    }
    std::vector<std::string> recorded;
    std::vector<double> corrections;
};

template <class T>
std::shared_ptr<T> makeAnimation(const std::string& name, const SoundList& sounds = {}, bool png = true) {
    auto a = std::make_shared<T>();
    a->initWithFolderWithSoundsWithPNGs(name, sounds, png);
    return a;
}

} // namespace animtest
