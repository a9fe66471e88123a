#pragma once
// Shared parts of the recording tests: the fixture (virtual time, a fresh sandbox, the app rate at
// 22050 Hz, the video encoder present unless a test says otherwise, a fresh shared recording) and
// sound and image makers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/VideoWriter.h"
#include "support/TestEnv.h"

namespace rectest {

constexpr int kRate = 22050;
constexpr int kTick = kRate / 10; // samples the player hands over per 0.1 s

inline std::vector<std::int16_t> tone(std::size_t count, double hz = 440, double amplitude = 8000,
                                      std::size_t phase = 0) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * hz * double(i + phase) / kRate));
    return out;
}

// Sample i is i mod 30000 + 1: never silent, and its index can be read back from it.
inline std::vector<std::int16_t> ramp(std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(i % 30000 + 1);
    return out;
}

class RecordingFixture : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        setAppSampleRate(kRate);
        SoundAnimation::resetClassStateForTests();
        pf::VideoWriter::setAvailabilityForTests(true);
        AnimRecording::releaseSharedRecording();
    }
    void TearDown() override {
        AnimRecording::releaseSharedRecording();
        pf::VideoWriter::setAvailabilityForTests(std::nullopt);
        SoundAnimation::resetClassStateForTests();
        TestEnv::TearDown();
    }

    // Moves time on in 0.1 s steps, as the frame timers do; the clock's instants near 8e8 s then
    // carry the rounding of every step.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            runFor(0.1);
    }
    // A solid image file (PNG unless the name ends in ".jpg").
    std::string writeImage(const std::string& relative, pf::Color colour, int w = 96, int h = 128) {
        const std::string path = pf::joinPath(home(), relative);
        pf::createDirectories(pf::deletingLastPathComponent(path));
        auto image = pf::Image::filled(w, h, colour);
        const bool ok = pf::pathExtension(path) == "jpg" ? image->writeJpeg(path, 0.9) : image->writePng(path);
        EXPECT_TRUE(ok) << path;
        return path;
    }
};

} // namespace rectest
