/*
 * Checks the conversions between WAV and compressed CAF files, and the reader that delivers a
 * sound at a requested rate and channel count. Most sources are made on the spot: caf() writes a
 * generated tone as WAV and converts it to AAC, and the result is then probed, converted back or
 * read. External ffmpeg commands serve as an independent judge of the output and as the maker of a
 * two-track source. Failures are checked through return values, the captured log and the absence
 * of an output file.
 */
#include "Classes/Engine/Audio/ConvertAudioUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Classes/Engine/Audio/EAFRead.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Audio/WavFile.h"
#include "support/MediaTestSupport.h"

namespace corvo::test {
namespace {

class ConvertAudioUtilsTest : public AudioTestEnv {
protected:
    // Writes each mono sample once per channel, which gives interleaved frames with the same tone
    // in all channels. A failed conversion is recorded as a test failure here, but the path is
    // still returned and the caller goes on.
    std::string caf(const std::string& name, int rate, int channels, double seconds) {
        Samples s;
        const Samples mono = tone(std::size_t(seconds * rate), 441, 12000, rate);
        for (auto x : mono)
            for (int c = 0; c < channels; ++c)
                s.push_back(x);
        const std::string wav = tempPath(name + ".wav");
        writeWav(wav, s, rate, channels);
        const std::string out = tempPath(name + ".caf");
        EXPECT_TRUE(ConvertAudioUtils::ConvertToAACOutputPath(wav, out)) << logText();
        return out;
    }
};

// A player that is not ours reads the file as CAF holding AAC at the source's rate and channels.
TEST_F(ConvertAudioUtilsTest, AacIsWrittenAsACafFile) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::string path = caf("probe" + std::to_string(channels), 22050, channels, 1.5);
        const ProbedMedia probed = probeMedia(path);
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(probed.formatName, "caf");
        const ProbedStream* audio = probed.stream("audio");
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->codecName, "aac");
        EXPECT_EQ(audio->profile, "LC");
        EXPECT_EQ(audio->sampleRate, 22050);
        EXPECT_EQ(audio->channels, channels);
        // AAC works in blocks of 1024 frames, about 46 ms at 22050 Hz, so padding can lengthen the
        // sound; 0.15 s leaves room for about three blocks.
        EXPECT_NEAR(probed.duration, 1.5, 0.15);
        // 1.5 s x 22050 / 1024 is 32.3, so at least 33 packets are needed to hold the whole sound.
        EXPECT_GE(audio->packets, 1.5 * 22050 / 1024);
        int code = -1;
        // Decodes the whole file and throws the result away. With only errors printed and stderr
        // joined to the output, an empty string means that the decoder had no complaint.
        const std::string errors = runCommand("ffmpeg -v error -i " + shellQuote(path) + " -f null - 2>&1", &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(errors, "") << "every packet decodes";
    }
}

TEST_F(ConvertAudioUtilsTest, AMonoCompressedSoundBecomesAWavAtTheSameRate) {
    const std::string source = caf("mono", 44100, 1, 1.0);
    const std::string wav = tempPath("mono.out.wav");
    ASSERT_TRUE(ConvertAudioUtils::ConvertToWAVOutputPath(source, wav));
    const auto info = pf::readWavInfo(wav);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->sampleRate, 44100u);
    EXPECT_EQ(info->bitsPerSample, 16);
    EXPECT_TRUE(ConvertAudioUtils::IsAACAudioEncoderAvailable());
    EXPECT_FALSE(ConvertAudioUtils::IsAudioEncoderAvailable(pf::fourCharCode("zzzz")));
    // The status appears twice in the message: 1718449215 is the four characters fmt? packed into
    // a 32-bit number.
    EXPECT_TRUE(logContains("AudioFormatGetPropertyInfo kAudioFormatProperty_Encoders error 1718449215 fmt?"))
        << logText();
}

TEST_F(ConvertAudioUtilsTest, AFailedConversionSaysWhereAndLeavesNoFile) {
    const std::string junk = tempPath("junk.m4a");
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("definitely not a sound", f);
    std::fclose(f);
    const std::string wav = tempPath("junk.wav");
    EXPECT_FALSE(ConvertAudioUtils::ConvertToWAVOutputPath(junk, wav));
    EXPECT_TRUE(logContains("Error in: ExtAudioFileOpen\nException thrown: ")) << logText();
    EXPECT_FALSE(std::filesystem::exists(wav));
    // Here the source does not exist at all, and no empty output file may be left behind either.
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAACOutputPath(tempPath("none.wav"), tempPath("none.caf")));
    EXPECT_FALSE(std::filesystem::exists(tempPath("none.caf")));
}

// A file of two sound tracks: both are listed, and the first one that decodes is the one converted.
TEST_F(ConvertAudioUtilsTest, AFileOfSeveralTracksIsListedAndItsFirstTrackConverted) {
    const std::string source = tempPath("two.mka");
    int code = -1;
    // The two tracks differ in rate, channel count and codec, so both the log lines and the
    // converted file tell which track is meant. The option -ac:a:1 2 makes only the second one
    // stereo.
    runCommand("ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -f lavfi -i "
               "sine=frequency=880:sample_rate=44100:duration=1 -map 0 -map 1 -ac:a:1 2 -c:a:0 pcm_s16le -c:a:1 flac "
               "-y " +
                   shellQuote(source) + " 2>&1",
               &code);
    ASSERT_EQ(code, 0);
    const std::string wav = tempPath("two.wav");
    ASSERT_TRUE(ConvertAudioUtils::ConvertToWAVOutputPath(source, wav)) << logText();
    EXPECT_TRUE(logContains("File has a 2 layered data format:")) << logText();
    EXPECT_TRUE(logContains("AudioStreamBasicDescription:  1 ch,  22050 Hz, 'lpcm'")) << logText();
    EXPECT_TRUE(logContains("AudioStreamBasicDescription:  2 ch,  44100 Hz, 'flac'")) << logText();
    EXPECT_FALSE(logContains("Cannot play any of the formats in this file"));
    const auto info = pf::readWavInfo(wav);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->sampleRate, 22050u);

    // One track: nothing to list.
    {
        // The first conversion has already logged its layered line, which would make the last
        // check fail. The block releases the mutex before the next conversion, whose log messages
        // need it in the sink.
        std::lock_guard lock(m_logMutex);
        m_log.clear();
    }
    ASSERT_TRUE(ConvertAudioUtils::ConvertToWAVOutputPath(wav, tempPath("one.wav")));
    EXPECT_FALSE(logContains("layered")) << logText();
}

TEST_F(ConvertAudioUtilsTest, ReadingFifteenSecondsOfATwoSecondFile) {
    const std::string source = caf("stereo", 44100, 2, 2.0);
    EAFRead reader;
    ASSERT_EQ(reader.openFileForReadSrChannels(source, 22050, 1), pf::kAudioNoError);
    // The ratio is the requested rate over the file's own: 22050 / 44100.
    EXPECT_DOUBLE_EQ(reader.rateRatio(), 0.5);
    const std::int64_t want = 15 * 22050;
    // Filled with 7 so that the zeros found after the sound must have been written by the reader.
    Samples buffer(std::size_t(want), 7);
    std::int16_t* channels[] = {buffer.data()};
    const std::int64_t got = reader.readShortsConsecutiveIntoArray(want, channels);
    // Only 2 of the 15 s exist, so about 44100 of the 330750 wanted frames come back; the margin
    // is a tenth of a second.
    EXPECT_NEAR(double(got), 2 * 22050, 2205);
    EXPECT_TRUE(reader.reachedEOF());
    EXPECT_GT(peakOf(buffer, 0, std::size_t(got)), 10000);
    EXPECT_EQ(peakOf(buffer, std::size_t(got)), 0); // zeros after the sound
    // This length is counted at the file's rate, not the requested one: about 88200 frames, twice
    // what was read.
    EXPECT_NEAR(double(reader.fileNumFrames()), 2 * 44100, 4410);
    EXPECT_EQ(reader.closeFile(), 0);
    // A closed reader answers with -1 and a length of 0, even though it was open before.
    EXPECT_EQ(reader.readShortsConsecutiveIntoArray(10, channels), -1);
    EXPECT_EQ(reader.fileNumFrames(), 0);
}

TEST_F(ConvertAudioUtilsTest, ReaderStatuses) {
    EAFRead reader;
    EXPECT_EQ(reader.openFileForReadSrChannels(tempPath("missing.wav"), 22050, 1), pf::kAudioFileNotFoundError);
    const std::string wav = tempPath("f.wav");
    writeWav(wav, tone(2205, 300, 16384));
    ASSERT_EQ(reader.openFileForReadSrChannels(wav, 22050, 1), pf::kAudioNoError);
    std::vector<float> f(100);
    float* channels[] = {f.data()};
    // 100 of the 2205 frames are taken, so the end of the file is still ahead.
    EXPECT_EQ(reader.readFloatsConsecutiveIntoArray(100, channels), 100);
    EXPECT_FALSE(reader.reachedEOF());
    // Floats are scaled to unit range: a peak of 16384 becomes 16384 / 32768 = 0.5, and 0.51
    // allows for rounding.
    EXPECT_LE(*std::max_element(f.begin(), f.end()), 0.51f);
}

} // namespace
} // namespace corvo::test
