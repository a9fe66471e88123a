// The real app in a headless run, as scripts/run makes it: launch, the first start's questions,
// the parrot poked and spoken to. Skipped while the build's bundle or the parrot scene is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Application.h"
#include "app/HeadlessRun.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

class CorvoAppRunTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::Application::resetForTests();
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable); // the run stays off the network
        MurrelAppDelegate::setDiscardsConsoleOutput(false);
    }
    // Works from the app down to the platform: the delegate goes before the application, and
    // TestEnv, set up first, is torn down last.
    void TearDown() override {
        MurrelAppDelegate::resetForTests();
        pf::Application::resetForTests();
        pf::Reachability::setStandIn(std::nullopt);
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        TestEnv::TearDown();
    }
};

// Samples every 8th pixel both ways, 96 x 128 = 12288 of a 768 x 1024 picture, and answers the
// share that is nearly black. A picture that cannot be read counts as all dark, so a missing
// screenshot fails the caller's upper bound.
double darkShare(const std::string& png) {
    auto image = pf::Image::fromFile(png);
    if (!image)
        return 1;
    int dark = 0, all = 0;
    for (int y = 0; y < image->pixelHeight(); y += 8)
        for (int x = 0; x < image->pixelWidth(); x += 8, ++all) {
            const pf::Color c = image->pixelColor(x, y);
            dark += c.r + c.g + c.b < 0.05;
        }
    return double(dark) / all;
}

TEST_F(CorvoAppRunTest, TheParrotLaunchesIsPokedHearsSpeechAndAnswers) {
    const std::string sample = pf::Sandbox::pathForResource("Samples/hello.wav");
    if (sample.empty() || pf::Sandbox::pathForResource("AnimationsCorvoIpad.7z").empty())
        GTEST_SKIP() << "the bundle in " << pf::Sandbox::bundlePath() << " has not been generated";
    const std::string out = home() + "/run";
    std::filesystem::create_directories(out);

    CorvoOptions options;
    options.headless = true;
    options.microphonePath = sample;
    options.speakerPath = out + "/speaker.wav";
    // The points are for the 768 x 1024 screen given as the last argument. The picture is taken at
    // 7, before the poke at 8, and the quit at 18 leaves ten seconds for sound to reach the
    // speaker file.
    const ScriptResult script = parseScript("1 tap 514 583 # OK to the microphone question\n"
                                            "2 drag 384 480 384 20 0.5 # the age screen: an adult's year\n"
                                            "3 tap 384 669 # OK\n"
                                            "4.5 tap 508 617 # NO to Child Mode\n"
                                            "7 screenshot " +
                                                out +
                                                "/scene.png\n"
                                                "8 tap 350 330 # the parrot's head\n"
                                                "18 quit\n",
                                            {768, 1024});
    ASSERT_TRUE(script.ok()) << script.error;
    HeadlessRun run(options, script.actions, MurrelAppDelegate::getDelegate());
    std::string error;
    ASSERT_TRUE(run.prepare(&error)) << error;
    EXPECT_EQ(run.run(), 0);
    ASSERT_TRUE(MurrelAppDelegate::getDelegate()->appViewController()) << "no main screen";

    EXPECT_LT(darkShare(out + "/scene.png"), 0.5) << "the kitchen is not on the screen";
    const auto speaker = pf::readWavSamples(options.speakerPath);
    ASSERT_TRUE(speaker);
    // The quit at 18 s fixes the length: at 44100 samples a second, say, 793800 are due, give or
    // take 882 (0.02 s).
    EXPECT_NEAR(double(speaker->size()), 18.0 * run.audio()->sampleRate(), run.audio()->sampleRate() * 0.02);
    // Samples swing both ways around zero, so the loudest is found by magnitude; std::abs works on
    // int here, which holds 32768 for a sample of -32768.
    const auto loudest = std::max_element(speaker->begin(), speaker->end(),
                                          [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(*loudest), 1000) << "the parrot said nothing";
}

} // namespace
} // namespace corvo
