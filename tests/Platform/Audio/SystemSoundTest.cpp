/*
 * Plays short files as system sounds into a file backend that keeps its speaker samples, and
 * compares those samples with the ones written. The backend is made current before a sound starts,
 * and the loop is run for a while before the output is read.
 */
#include "Platform/Audio/SystemSound.h"

#include <gtest/gtest.h>

#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/FileUtils.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

class SystemSoundTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        backend = pf::FileAudioBackend::create({});
        backend->setKeepSpeakerSamples(true);
        pf::AudioBackend::setCurrent(backend);
    }
    void TearDown() override {
        // Sounds are stopped while their backend is still current; a fresh one then takes its
        // place before this one is released.
        pf::SystemSound::stopAll();
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        backend.reset();
        TestEnv::TearDown();
    }
    // Hides the free writeWav() inside the fixture's tests, and answers the path so that it can be
    // passed straight to playFile().
    std::string writeWav(const std::string& name, const Samples& samples) {
        const std::string path = home() + "/" + name;
        EXPECT_TRUE(pf::writeFileAtomically(path, pf::makeWavData(samples.data(), samples.size(), 22050, 1)));
        return path;
    }
    std::shared_ptr<pf::FileAudioBackend> backend;
};

TEST_F(SystemSoundTest, AnEffectIsHeardOnceThroughTheOutputAndThenLetGo) {
    // 5512 samples, a quarter of a second, so a repeat would show within the second that is run.
    const Samples beep = tone(22050 / 4, 880, 10000);
    ASSERT_TRUE(pf::SystemSound::playFile(writeWav("beep.wav", beep)));
    EXPECT_EQ(pf::SystemSound::playingCount(), 1);
    runFor(1.0);
    const Samples out = backend->speakerSamples();
    ASSERT_GE(out.size(), beep.size());
    EXPECT_TRUE(std::equal(beep.begin(), beep.end(), out.begin()));
    EXPECT_EQ(peakOf(out, beep.size()), 0) << "once, then silence";
    EXPECT_EQ(pf::SystemSound::playingCount(), 0);
}

TEST_F(SystemSoundTest, AFileThatIsNotSoundPlaysNothing) {
    EXPECT_FALSE(pf::SystemSound::playFile(home() + "/missing.wav"));
    // The name ends in .wav but the bytes are plain text, so the refusal has to come from the
    // content.
    const std::string text = home() + "/text.wav";
    ASSERT_TRUE(pf::writeFileAtomically(text, std::string("not a sound")));
    EXPECT_FALSE(pf::SystemSound::playFile(text));
    EXPECT_EQ(pf::SystemSound::playingCount(), 0);
}

} // namespace
} // namespace corvo::test
