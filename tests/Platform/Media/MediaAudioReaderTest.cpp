#include "Platform/Media/MediaAudioReader.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/Audio/WavFile.h"
#include "Platform/Core/FileUtils.h"
#include "support/MediaTestSupport.h"
#include "support/TestEnv.h"

namespace {

class MediaAudioReaderTest : public corvo::test::TestEnv {};

TEST_F(MediaAudioReaderTest, ReadsEverySampleInPiecesAndConvertsTheRate) {
    std::vector<std::int16_t> samples(5000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
    const auto file = pf::joinPath(home(), "in.wav");
    ASSERT_TRUE(pf::writeFileAtomically(file, pf::makeWavData(samples.data(), samples.size(), 22050)));

    pf::MediaAudioReader reader;
    ASSERT_TRUE(reader.open(file)) << reader.error()->message;
    EXPECT_EQ(reader.sampleRate(), 22050);
    EXPECT_EQ(reader.channels(), 1);
    std::vector<std::int16_t> got;
    std::int16_t piece[777];
    for (std::int64_t n; (n = reader.read(piece, 777)) > 0;)
        got.insert(got.end(), piece, piece + n);
    EXPECT_EQ(got, samples);
    EXPECT_EQ(reader.read(piece, 777), 0);

    ASSERT_TRUE(reader.open(file, 44100, 2));
    EXPECT_EQ(reader.channels(), 2);
    std::vector<std::int16_t> doubled(40000);
    const auto frames = reader.read(doubled.data(), 20000);
    EXPECT_NEAR(static_cast<double>(frames), 10000, 40);
    EXPECT_EQ(doubled[2000], doubled[2001]); // both channels carry the mono sound
}

// A low-rate sound converted up to the app's rate comes out in steps: every frame of it, and no gap or
// silence where one step ends and the next begins.
TEST_F(MediaAudioReaderTest, ASoundConvertedManyTimesOverComesOutWhole) {
    const std::vector<std::int16_t> samples(300, 8000);
    const auto file = pf::joinPath(home(), "low.wav");
    ASSERT_TRUE(pf::writeFileAtomically(file, pf::makeWavData(samples.data(), samples.size(), 100)));

    pf::MediaAudioReader reader;
    ASSERT_TRUE(reader.open(file, 22050, 2)) << reader.error()->message;
    std::vector<std::int16_t> got;
    std::int16_t piece[2 * 5000];
    for (std::int64_t n; (n = reader.read(piece, 5000)) > 0;)
        got.insert(got.end(), piece, piece + 2 * n);
    EXPECT_FALSE(reader.error());
    const double expected = 300 * 220.5;
    EXPECT_NEAR(static_cast<double>(got.size() / 2), expected, expected / 100);
    // The mono sound goes to both channels 3 dB down.
    for (std::size_t i = 2 * 2000; i + 2 * 2000 < got.size(); ++i)
        ASSERT_NEAR(got[i], 5657, 200) << "frame " << i / 2 << " of " << got.size() / 2;
}

TEST_F(MediaAudioReaderTest, ReportsFilesItCannotRead) {
    pf::MediaAudioReader reader;
    EXPECT_FALSE(reader.open(pf::joinPath(home(), "missing.wav")));
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->domain, pf::MediaAudioReader::kErrorDomain);
    EXPECT_NE(reader.error()->message.find("avformat_open_input"), std::string::npos);

    const auto junk = pf::joinPath(home(), "junk.wav");
    ASSERT_TRUE(pf::writeFileAtomically(junk, std::string(3000, 'x')));
    EXPECT_FALSE(reader.open(junk));
    std::int16_t piece[16];
    EXPECT_EQ(reader.read(piece, 16), -1);

    // A pipe no one writes would hold the reader for ever: it is refused at once.
    const auto pipe = pf::joinPath(home(), "pipe.wav");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(reader.open(pipe));
    ASSERT_TRUE(reader.error());
    EXPECT_NE(reader.error()->message.find("not a regular file"), std::string::npos) << reader.error()->message;
}

// Decoding costs by the file's own samples, whatever rate they are read at: a few hundred kilobytes of
// 384 kHz 8-channel sound whose header says a second hold 31 minutes, tens of seconds of work. The reader
// decodes no more of them than its bound before it refuses, and refuses a header that states more before
// decoding anything; a sound within the bound reads whole.
TEST_F(MediaAudioReaderTest, ASourcePastTheSampleBoundIsRefusedOnceTheBoundIsDecoded) {
    constexpr int kRate = 384000, kChannels = 8, kBlock = 65535;
    const std::uint64_t boundFrames = pf::MediaAudioReader::kMaxSourceSamples / kChannels;
    const std::uint64_t longFrames = 31ull * 60 * kRate;
    const struct {
        const char* name;
        std::uint64_t frames, stated;
        int readRate; // 0: the file's own
        bool opens, whole;
    } cases[] = {{"SaysASecondHolds31Minutes", longFrames, kRate, 22050, true, false},
                 {"SaysNothingReadAtItsOwnRate", longFrames, 0, 0, true, false},
                 {"Says31Minutes", longFrames, longFrames, 22050, false, false},
                 {"WithinTheBound", boundFrames, boundFrames, 22050, true, true}};
    const auto file = pf::joinPath(home(), "long.flac");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pf::writeFileAtomically(file, corvo::test::constantFlac(kRate, kChannels, c.frames, c.stated)));
        pf::MediaAudioReader reader;
        ASSERT_EQ(reader.open(file, c.readRate, 1), c.opens);
        if (!c.opens) {
            EXPECT_EQ(reader.error()->code, -EFBIG) << reader.error()->message;
            continue;
        }
        // The frames read before the refusal count the source's frames decoded.
        const double ratio = c.readRate ? double(c.readRate) / kRate : 1.0;
        std::vector<std::int16_t> piece(8192);
        std::int64_t frames = 0;
        for (std::int64_t n; (n = reader.read(piece.data(), std::int64_t(piece.size()))) > 0;)
            frames += n;
        if (c.whole) {
            EXPECT_FALSE(reader.error());
            EXPECT_NEAR(double(frames), double(c.frames / kBlock * kBlock) * ratio, 2);
            continue;
        }
        ASSERT_TRUE(reader.error());
        EXPECT_EQ(reader.error()->code, -EFBIG) << reader.error()->message;
        EXPECT_LE(double(frames), double(boundFrames) * ratio);
        EXPECT_GE(double(frames), double(boundFrames - 2 * kBlock) * ratio);
    }
}

} // namespace
