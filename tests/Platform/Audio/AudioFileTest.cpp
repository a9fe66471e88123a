#include "Platform/Audio/AudioFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Media/MediaAudioReader.h"
#include "support/CaseName.h"
#include "support/MediaTestSupport.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

class AudioFileTest : public TestEnv {
protected:
    std::string path(const std::string& name) const { return home() + "/" + name; }
    void writeText(const std::string& p, const std::string& text) {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // An AAC sound made from a tone, the way the bundle's compressed sounds are.
    std::string makeM4a(const std::string& name, int rate, double seconds, double hz = 440) {
        const std::string wav = path(name + ".src.wav");
        writeWav(wav, tone(std::size_t(seconds * rate), hz, 12000, rate), rate);
        const std::string m4a = path(name);
        EXPECT_TRUE(pf::convertAudioFile(wav, m4a, pf::AudioFileType::MPEG4Audio).ok());
        return m4a;
    }
};

TEST_F(AudioFileTest, WavHeaderIsTheStandardFortyFourBytes) {
    const Samples s = {1, -2, 3};
    const auto data = pf::makeWavData(s.data(), s.size(), 22050);
    ASSERT_EQ(data.size(), 44u + 6u);
    const auto u32 = [&](int at) {
        return std::uint32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24);
    };
    const auto u16 = [&](int at) { return std::uint16_t(data[at] | data[at + 1] << 8); };
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 6u + 36u);
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 44100u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(data.begin() + 36, data.begin() + 40), "data");
    EXPECT_EQ(u32(40), 6u);
    EXPECT_EQ(std::int16_t(u16(46)), -2);
}

// A run killed while it wrote left its temporary; the next write of that file clears it, but not one
// a live run may still be writing nor another file's.
TEST_F(AudioFileTest, AnAtomicWriterLeavesNothingUntilFinishedAndClearsWhatAKilledRunLeft) {
    const std::string p = path("out.wav");
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string killed = p + ".tmp" + std::to_string(child) + "-7-0";
    const std::string live = pf::temporaryPathFor(p);
    const std::string other = path("other.wav.tmp" + std::to_string(child) + "-7-0");
    for (const auto& f : {killed, live, other})
        writeText(f, "part");
    {
        pf::WavWriter w;
        ASSERT_TRUE(w.open(p, 22050, 1, true));
        const Samples s = tone(1000, 300, 5000);
        ASSERT_TRUE(w.write(s.data(), s.size()));
        EXPECT_FALSE(std::filesystem::exists(p));
    } // dropped unfinished
    EXPECT_FALSE(std::filesystem::exists(p));
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(live)) << "a running process may still be writing it";
    EXPECT_TRUE(std::filesystem::exists(other));
    std::filesystem::remove(live);
    std::filesystem::remove(other);
    for (const auto& e : std::filesystem::directory_iterator(home()))
        EXPECT_NE(e.path().filename().string().rfind("out.wav", 0), 0u) << e.path() << " was left";
    pf::WavWriter w;
    ASSERT_TRUE(w.open(p, 22050, 1, true));
    const Samples s = tone(1000, 300, 5000);
    w.write(s.data(), s.size());
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(pf::readWavSamples(p).value(), s);
}

TEST_F(AudioFileTest, OpensWavAndCompressedSoundsAsPcm) {
    const std::string wav = path("a.wav");
    const Samples s = tone(22050, 440, 10000);
    writeWav(wav, s);
    std::unique_ptr<pf::AudioFile> f;
    ASSERT_EQ(pf::AudioFile::open(wav, f), pf::kAudioNoError);
    EXPECT_EQ(f->dataFormat(), pf::AudioStreamDescription::linearPCM16(22050, 1));
    EXPECT_EQ(f->numFrames(), 22050);
    Samples block(100);
    std::uint32_t n = 100;
    ASSERT_EQ(f->readPackets(22000, n, block.data()), pf::kAudioNoError);
    EXPECT_EQ(n, 50u);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 50, s.begin() + 22000));
    n = 100;
    f->readPackets(22050, n, block.data());
    EXPECT_EQ(n, 0u);

    // An AAC file at 44100 Hz, read at the app's rate.
    const std::string m4a = makeM4a("b.m4a", 44100, 1.0, 441);
    ASSERT_EQ(pf::AudioFile::open(m4a, f, 22050, 1), pf::kAudioNoError);
    EXPECT_EQ(f->dataFormat().mSampleRate, 22050);
    EXPECT_NEAR(double(f->numFrames()), 22050, 2100);
    EXPECT_NEAR(dominantFrequency(f->samples(), 4000, 12000, 22050, 200, 1000), 441, 10);
}

TEST_F(AudioFileTest, MissingEmptyAndDamagedFilesAreRefused) {
    std::unique_ptr<pf::AudioFile> f;
    EXPECT_EQ(pf::AudioFile::open(path("missing.wav"), f), pf::kAudioFileNotFoundError);
    writeText(path("empty.m4a"), "");
    EXPECT_EQ(pf::AudioFile::open(path("empty.m4a"), f), pf::kAudioFileInvalidFileError);
    writeText(path("junk.m4a"), std::string(5000, 'x'));
    EXPECT_NE(pf::AudioFile::open(path("junk.m4a"), f), pf::kAudioNoError);
    EXPECT_NE(pf::AudioFile::open(home(), f), pf::kAudioNoError);
    EXPECT_EQ(f, nullptr);
    // A WAV header with no sound is a file of no frames.
    writeWav(path("none.wav"), {});
    ASSERT_EQ(pf::AudioFile::open(path("none.wav"), f), pf::kAudioNoError);
    EXPECT_EQ(f->numFrames(), 0);
}

// A header's rate is the file's word: one no device plays (here 570 MHz) would make the rate converter
// ask for gigabytes of filter for a few samples.
TEST_F(AudioFileTest, ARateNoSoundHasIsRefused) {
    std::vector<std::int16_t> samples(64, 1000);
    writeWav(path("fast.wav"), samples, 570442838);
    std::unique_ptr<pf::AudioFile> f;
    EXPECT_EQ(pf::AudioFile::open(path("fast.wav"), f), pf::kAudioFileInvalidFileError);
    EXPECT_EQ(pf::AudioFile::open(path("fast.wav"), f, 22050, 1), pf::kAudioFileInvalidFileError);
    EXPECT_EQ(f, nullptr);
    // The highest rate a sound is recorded at still reads.
    writeWav(path("top.wav"), samples, pf::MediaAudioReader::kMaxSampleRate);
    EXPECT_EQ(pf::AudioFile::open(path("top.wav"), f, 22050, 1), pf::kAudioNoError);
}

// What a sound file becomes is bounded by its header before anything is decoded: a few kilobytes at 1 Hz
// are hours of sound at the app's rate, gigabytes once decoded. Past the bound the file is refused at
// once, by the reader of 16-bit WAV files and by the media libraries alike; up to it, it reads.
TEST_F(AudioFileTest, ASoundLongerThanTheBoundIsRefusedByItsHeader) {
    const int most = int(pf::AudioFile::kMaxSeconds); // frames at 1 Hz
    const struct {
        const char* name;
        int frames, bits, rate; // rate: what it is read at, 0 for its own
        pf::AudioStatus status;
    } cases[] = {{"WholeAtItsOwnRate", most, 16, 0, pf::kAudioNoError},
                 {"LongerAtItsOwnRate", most + 1, 16, 0, pf::kAudioFileTooLongError},
                 {"WholeAt1000Hz", most, 16, 1000, pf::kAudioNoError},
                 {"LongerAt1000Hz", most + 1, 16, 1000, pf::kAudioFileTooLongError},
                 {"EightBitWhole", most, 8, 1000, pf::kAudioNoError},
                 {"EightBitLonger", most + 1, 8, 0, pf::kAudioFileTooLongError},
                 {"HoursAt22050Hz", 48000, 16, 22050, pf::kAudioFileTooLongError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = path(std::string(c.name) + ".wav");
        if (c.bits == 16) {
            writeWav(wav, Samples(std::size_t(c.frames), 1000), 1);
        } else {
            auto bytes = pf::wavHeader(std::uint32_t(c.frames), 1, 1);
            bytes[28] = 1; // bytes a second
            bytes[32] = 1; // bytes a frame
            bytes[34] = 8;
            bytes.resize(bytes.size() + std::size_t(c.frames), 0x90);
            writeText(wav, std::string(bytes.begin(), bytes.end()));
        }
        std::unique_ptr<pf::AudioFile> f;
        EXPECT_EQ(pf::AudioFile::open(wav, f, c.rate, 1), c.status);
        if (c.status == pf::kAudioNoError) {
            ASSERT_TRUE(f);
            EXPECT_NEAR(double(f->numFrames()), double(most) * (c.rate ? c.rate : 1), c.rate);
        }
    }
    EXPECT_EQ(pf::explainAudioFileStatus(pf::kAudioFileTooLongError),
              "it holds more than 30 minutes of sound, or more samples than as long a sound at 48 kHz in stereo, the "
              "most a sound file may hold");
}

// What a sound costs to decode is bounded by its samples as well as its minutes: two minutes of 384 kHz
// 8-channel sound whose header says a second (a file of 40 KB) is refused as too long at the app's rate,
// as a header that says so is.
TEST_F(AudioFileTest, ASoundPastTheBoundInSamplesIsTooLongWhateverItsMinutes) {
    const int rate = 384000;
    for (const std::uint64_t stated : {std::uint64_t(rate), std::uint64_t(120 * rate)}) {
        writeText(path("dense.flac"), constantFlac(rate, 8, 120ull * rate, stated));
        std::unique_ptr<pf::AudioFile> f;
        EXPECT_EQ(pf::AudioFile::open(path("dense.flac"), f, 22050, 1), pf::kAudioFileTooLongError) << stated;
        EXPECT_EQ(f, nullptr);
    }
}

// An MP3 with no frame count states no length: FFmpeg guesses one from the file's size and the bit rate of
// its first frames, and a quiet start at 8 kbps before a sound at 160 kbps makes two minutes read as 37
// minutes. Such a file is decoded against the bound, and refused only when it holds more; one whose frame
// count says more than the bound is still refused by its header, before anything is decoded.
TEST_F(AudioFileTest, ALengthGuessedFromTheBitRateIsNotTheFilesWord) {
    const auto encode = [&](const std::string& name, const std::string& source, int seconds, const std::string& rate,
                            bool frameCount) {
        int code = -1;
        runCommand("ffmpeg -v error -f lavfi -i " + source + " -t " + std::to_string(seconds) +
                       " -c:a libmp3lame -b:a " + rate + " -write_xing " + (frameCount ? "1" : "0") +
                       " -id3v2_version 0 -f mp3 -y " + shellQuote(path(name)) + " 2>&1",
                   &code);
        EXPECT_EQ(code, 0) << name;
        return pf::readFileText(path(name)).value_or("");
    };
    std::unique_ptr<pf::AudioFile> f;
    const auto secondsRead = [&](const std::string& name) {
        EXPECT_EQ(pf::AudioFile::open(path(name), f, 22050, 1), pf::kAudioNoError) << name;
        return f ? double(f->numFrames()) / 22050 : 0.0;
    };
    const std::string quiet = encode("quiet.mp3", "anullsrc=r=24000:cl=mono", 3, "8k", false);
    const std::string loud = encode("loud.mp3", "anoisesrc=r=24000:a=0.5", 1, "160k", false);
    ASSERT_FALSE(quiet.empty() || loud.empty());
    std::string guessed = quiet;
    int copies = 0;
    for (; guessed.size() * 8 / 8000 <= 5 * 1800 / 4; ++copies) // at the quiet start's rate: 37.5 minutes
        guessed += loud;
    writeText(path("guessed.mp3"), guessed);
    const double expected = secondsRead("quiet.mp3") + copies * secondsRead("loud.mp3");
    EXPECT_NEAR(secondsRead("guessed.mp3"), expected, expected / 100);

    // A WAV whose sizes say nothing (as a stream writes it) has a length guessed from its bit rate too: it
    // reads up to the bound and is refused past it as it decodes.
    const int most = int(pf::AudioFile::kMaxSeconds); // frames at 1 Hz
    for (const int frames : {most, most + 1}) {
        auto bytes = pf::wavHeader(0, 1, 1);
        for (const std::size_t size : {4, 40})
            std::fill_n(bytes.begin() + std::ptrdiff_t(size), 4, 0xFF);
        bytes[28] = 1; // bytes a second
        bytes[32] = 1; // bytes a frame
        bytes[34] = 8;
        bytes.resize(bytes.size() + std::size_t(frames), 0x90);
        writeText(path("stream.wav"), std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(pf::AudioFile::open(path("stream.wav"), f),
                  frames > most ? pf::kAudioFileTooLongError : pf::kAudioNoError);
    }

    // An MP3 whose frame count says seven hours.
    std::string stated = encode("stated.mp3", "anoisesrc=r=24000:a=0.5", 1, "32k", true);
    const std::size_t tag = stated.find("Info");
    ASSERT_NE(tag, std::string::npos);
    stated[tag + 8] = 0;
    stated[tag + 9] = 0x10; // 2^20 frames of 576 samples
    writeText(path("stated.mp3"), stated);
    EXPECT_EQ(pf::AudioFile::open(path("stated.mp3"), f, 22050, 1), pf::kAudioFileTooLongError);
}

// A sound is decoded into room sized by the length its header states: a header that says less than the
// file holds, more, or nothing changes where the samples are kept, never which ones come out.
TEST_F(AudioFileTest, TheLengthAHeaderStatesChangesNoSample) {
    const int rate = 8000;
    Samples sound(std::size_t(20 * rate) * 2);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = std::int16_t(int((i * 7919) % 60000) - 30000);
    writeWav(path("ramp.wav"), sound, rate, 2);
    int code = -1;
    runCommand("ffmpeg -v error -i " + shellQuote(path("ramp.wav")) + " -c:a flac -y " + shellQuote(path("ramp.flac")) +
                   " 2>&1",
               &code);
    ASSERT_EQ(code, 0);
    const std::string flac = pf::readFileText(path("ramp.flac")).value_or("");
    ASSERT_GT(flac.size(), 26u);
    ASSERT_EQ(flac.substr(0, 4), "fLaC");
    std::unique_ptr<pf::AudioFile> truth;
    ASSERT_EQ(pf::AudioFile::open(path("ramp.flac"), truth, 22050, 1), pf::kAudioNoError);

    // The frame count is the last 36 bits of the stream description's first 8 bytes after its sizes.
    const struct {
        const char* name;
        std::uint64_t frames;
    } cases[] = {{"ASecond", std::uint64_t(rate)}, {"AMinute", std::uint64_t(60 * rate)}, {"Nothing", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string said = flac;
        said[21] = char((said[21] & 0xF0) | int(c.frames >> 32));
        for (int i = 0; i < 4; ++i)
            said[22 + i] = char(c.frames >> (24 - 8 * i));
        writeText(path("said.flac"), said);
        std::unique_ptr<pf::AudioFile> f;
        ASSERT_EQ(pf::AudioFile::open(path("said.flac"), f), pf::kAudioNoError);
        EXPECT_EQ(f->dataFormat(), pf::AudioStreamDescription::linearPCM16(rate, 2));
        EXPECT_TRUE(f->samples() == sound);
        ASSERT_EQ(pf::AudioFile::open(path("said.flac"), f, 22050, 1), pf::kAudioNoError);
        EXPECT_TRUE(f->samples() == truth->samples());
    }
}

TEST_F(AudioFileTest, ConvertsACompressedSoundToWavAtItsOwnRate) {
    const std::string m4a = makeM4a("mono44.m4a", 44100, 1.0, 441);
    const std::string wav = path("mono44.wav");
    ASSERT_TRUE(pf::convertAudioFile(m4a, wav, pf::AudioFileType::WAVE).ok());
    const auto info = pf::readWavInfo(wav);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->formatTag, 1);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->sampleRate, 44100u);
    EXPECT_EQ(info->bitsPerSample, 16);
    EXPECT_NEAR(double(info->dataBytes / 2), 44100, 4200);
}

TEST_F(AudioFileTest, AFailedConversionLeavesNoPartialFile) {
    const std::string junk = path("junk.m4a");
    writeText(junk, std::string(3000, 'j'));
    const std::string out = path("out.wav");
    auto r = pf::convertAudioFile(junk, out, pf::AudioFileType::WAVE);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.failedStep, pf::AudioConversionResult::Step::OpenSource);
    EXPECT_FALSE(std::filesystem::exists(out));

    // A destination that existed before stays as it was.
    writeWav(out, tone(100, 300, 1000));
    const auto before = std::filesystem::file_size(out);
    EXPECT_FALSE(pf::convertAudioFile(path("missing.m4a"), out, pf::AudioFileType::WAVE).ok());
    EXPECT_EQ(std::filesystem::file_size(out), before);
    EXPECT_FALSE(pf::convertAudioFile(junk, path("nowhere/out.wav"), pf::AudioFileType::WAVE).ok());
    for (const auto& e : std::filesystem::directory_iterator(home()))
        EXPECT_EQ(e.path().string().find(".part-"), std::string::npos) << e.path();
}

TEST_F(AudioFileTest, EncoderAvailability) {
    EXPECT_TRUE(pf::isAudioEncoderAvailable(pf::kAudioFormatLinearPCM));
    EXPECT_TRUE(pf::isAudioEncoderAvailable(pf::kAudioFormatMPEG4AAC));
    pf::AudioStatus status = 0;
    EXPECT_FALSE(pf::isAudioEncoderAvailable(pf::fourCharCode("zzzz"), &status));
    EXPECT_EQ(status, pf::kAudioFormatUnsupportedDataFormatError);
}

struct StatusCase {
    pf::AudioStatus status;
    const char* text;
};
class AudioStatusTextTest : public ::testing::TestWithParam<StatusCase> {};
TEST_P(AudioStatusTextTest, Renders) {
    EXPECT_EQ(pf::describeAudioStatus(GetParam().status), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Statuses, AudioStatusTextTest,
                         ::testing::Values(StatusCase{pf::kAudioFormatUnsupportedDataFormatError, "'fmt?'"},
                                           StatusCase{-50, "-50"}, StatusCase{0, "0"}, StatusCase{199999, "199999"},
                                           StatusCase{-66681, "-66681"}, StatusCase{200000, "0x30d40"},
                                           StatusCase{-200000, "0xfffcf2c0"}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("status", p.status);
                         });

} // namespace
} // namespace corvo::test
