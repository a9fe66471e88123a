/*
 * Drives the video writer through whole clips and reads the resulting files back with a media
 * probe and decoders, so what is checked is the file and not the writer's own account of it. A
 * clip takes open, then sound and frames in turn, then finish. The other tests break that path
 * with a file size limit, a bad name or size, a repeated frame time, a cancel or a dropped writer,
 * and look at the folder afterwards: a clip that was not finished must leave no file behind.
 * Fixture helpers supply the settings, solid frames and a test tone.
 */
#include "Platform/Media/VideoWriter.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Media/MediaAudioReader.h"
#include "support/CaseName.h"
#include "support/MediaTestSupport.h"
#include "support/TestEnv.h"

namespace {

using corvo::test::decodeFirstFrameRgb;
using corvo::test::probeMedia;

// Availability is a static setting of the writer, so TearDown puts it back with nullopt; an
// override left by one test would otherwise reach the later ones in the same process.
class VideoWriterTest : public corvo::test::TestEnv {
protected:
    std::string path(const std::string& name) const { return pf::joinPath(home(), name); }

    // A sample rate of 0 asks for a clip without sound, which the pixel tests use and check. The
    // small even size keeps the encoding quick.
    static pf::VideoWriterSettings settings(int sampleRate = 22050) {
        pf::VideoWriterSettings s;
        s.width = 160;
        s.height = 120;
        s.audioSampleRate = sampleRate;
        s.audioBitRate = 32000;
        return s;
    }

    // A solid frame in the given byte order.
    static std::vector<std::uint8_t> solid(int w, int h, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                                           std::uint8_t b3) {
        // Four bytes a pixel with no padding between rows, so callers pass w * 4 as the stride:
        // 640 bytes for a width of 160.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            px[i] = b0;
            px[i + 1] = b1;
            px[i + 2] = b2;
            px[i + 3] = b3;
        }
        return px;
    }

    // A 440 Hz sine with a peak of 8000, well inside the 16-bit range. The sample count is cut to
    // a whole number: 22050 Hz for 0.1 s gives 2205 samples, which hold 44 full periods, so copies
    // laid end to end join without a step.
    static std::vector<std::int16_t> tone(int rate, double seconds) {
        std::vector<std::int16_t> s(static_cast<std::size_t>(rate * seconds));
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        return s;
    }

    void TearDown() override {
        pf::VideoWriter::setAvailabilityForTests(std::nullopt);
        TestEnv::TearDown();
    }
};

TEST_F(VideoWriterTest, WritesConstrainedBaselineH264AtTenFramesASecondWithMonoAac) {
    const auto file = path("clip.mp4");
    pf::VideoWriter writer;
    ASSERT_TRUE(writer.open(file, settings())) << writer.error()->message;
    const auto frame = solid(160, 120, 0, 0, 255, 255); // red in Cairo's byte order
    const auto sound = tone(22050, 3.0);
    for (int i = 0; i < 30; ++i) {
        // One frame at ten a second lasts 0.1 s, which is 2205 samples at 22050 Hz. The last round
        // starts at sample 63945 and ends at 66150, exactly the end of the 3 s tone.
        ASSERT_TRUE(writer.appendAudio(sound.data() + i * 2205, 2205)) << writer.error()->message;
        ASSERT_TRUE(writer.appendFrame(frame.data(), 160 * 4, pf::PixelFormat::ARGB32Premultiplied, i));
    }
    EXPECT_EQ(writer.framesWritten(), 30);
    ASSERT_TRUE(writer.finish()) << writer.error()->message;
    // A successful finish closes the writer, so the probe below reads a completed file.
    EXPECT_FALSE(writer.isOpen());

    const auto media = probeMedia(file);
    ASSERT_TRUE(media.ok);
    EXPECT_NE(media.formatName.find("mp4"), std::string::npos);
    const auto* video = media.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codecName, "h264");
    EXPECT_EQ(video->profile, "Constrained Baseline");
    EXPECT_EQ(video->level, 30);
    EXPECT_EQ(video->width, 160);
    EXPECT_EQ(video->height, 120);
    EXPECT_DOUBLE_EQ(video->frameRate, 10.0);
    EXPECT_EQ(video->packets, 30);
    // The last frame has to last its full tenth of a second too: 30 frames give 3.0 s, while a
    // last frame without a length would give 2.9 s.
    EXPECT_NEAR(video->duration, 3.0, 0.001);
    const auto* audio = media.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, "aac");
    EXPECT_EQ(audio->profile, "LC");
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, 22050);
    EXPECT_NEAR(audio->duration, 3.0, 0.05);
    EXPECT_NEAR(media.duration, 3.0, 0.05);

    // The sound is really there: decoded back, it has the tone's level.
    pf::MediaAudioReader reader;
    ASSERT_TRUE(reader.open(file, 22050, 1)) << reader.error()->message;
    // Room for 4 s, more than the clip holds, so an overlong sound track shows up in the count
    // instead of being cut off by the buffer.
    std::vector<std::int16_t> decoded(22050 * 4);
    const auto n = reader.read(decoded.data(), static_cast<std::int64_t>(decoded.size()));
    // AAC codes sound in blocks of 1024 samples, so the decoded length may differ from 66150 by
    // about one block; 1100 allows for that.
    EXPECT_NEAR(static_cast<double>(n), 66150, 1100);
    double energy = 0;
    // The middle second is measured, away from the codec's start and end effects. It holds 440
    // whole periods, so the mean square is that of a pure sine, and its root should be 8000 /
    // sqrt(2), about 5657.
    for (std::int64_t i = 22050; i < 44100; ++i)
        energy += double(decoded[i]) * decoded[i];
    EXPECT_NEAR(std::sqrt(energy / 22050), 8000 / std::sqrt(2.0), 600);
}

// One memory layout and the colour it stands for: bytes are the pixel's four bytes in memory
// order, rgb is what the decoded picture should show.
struct PixelCase {
    const char* name;
    pf::PixelFormat format;
    std::uint8_t bytes[4];
    std::uint8_t rgb[3];
};

class VideoWriterPixelTest : public VideoWriterTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(VideoWriterPixelTest, KeepsTheColoursOfEachPixelLayout) {
    const auto& c = GetParam();
    const auto file = path("colour.mp4");
    pf::VideoWriter writer;
    // No audio appended and none announced: the file must then have no audio stream at all,
    // instead of an empty one.
    ASSERT_TRUE(writer.open(file, settings(0)));
    const auto frame = solid(160, 120, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
    ASSERT_TRUE(writer.appendFrame(frame.data(), 160 * 4, c.format, 0));
    ASSERT_TRUE(writer.finish()) << writer.error()->message;
    EXPECT_EQ(probeMedia(file).stream("audio"), nullptr);

    const auto rgb = decodeFirstFrameRgb(file);
    ASSERT_EQ(rgb.size(), 160u * 120 * 3);
    // The offset of the pixel at row 60, column 80, in packed RGB: (60 * 160 + 80) * 3 = 29040.
    // The tolerance of 12 below is for the loss in colour conversion and coding; swapped channels
    // would be off by about 255.
    const std::size_t centre = (60 * 160 + 80) * 3;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rgb[centre + k], c.rgb[k], 12) << c.name << " channel " << k;
}

// Red and blue in Cairo's order catch a swap of the two, which green alone would not show. Alpha
// is 255 throughout, so premultiplied and plain values are the same.
INSTANTIATE_TEST_SUITE_P(
    VideoWriter, VideoWriterPixelTest,
    ::testing::Values(PixelCase{"cairo_red", pf::PixelFormat::ARGB32Premultiplied, {0, 0, 255, 255}, {255, 0, 0}},
                      PixelCase{"cairo_blue", pf::PixelFormat::ARGB32Premultiplied, {255, 0, 0, 255}, {0, 0, 255}},
                      PixelCase{"rgba_red", pf::PixelFormat::RGBA, {255, 0, 0, 255}, {255, 0, 0}},
                      PixelCase{"rgba_green", pf::PixelFormat::RGBA, {0, 255, 0, 255}, {0, 255, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills up at some point of the file: after the header, amid the frames, or while the
// index is moved to the front at the end.
class VideoWriterFullDiskTest : public VideoWriterTest, public ::testing::WithParamInterface<double> {
protected:
    // Writes 4 s of changing pictures and sound; false with the writer's error on the first failure.
    static bool writeClip(pf::VideoWriter& writer, const std::string& file) {
        // Stops at the first call that fails and leaves the writer as that call left it, without a
        // cancel, so the caller can check that the failing call cleaned up by itself.
        if (!writer.open(file, settings()))
            return false;
        const auto sound = tone(22050, 0.1);
        std::vector<std::uint8_t> frame(160 * 120 * 4);
        for (int i = 0; i < 40; ++i) {
            // A pattern that shifts with each frame, so the pictures do not compress to almost
            // nothing and the file grows throughout the clip. For k = 64 and i = 1 the value is
            // (448 + 31) ^ 2 = 477, stored as 221.
            for (std::size_t k = 0; k < frame.size(); ++k)
                frame[k] = static_cast<std::uint8_t>((k * 7 + i * 31) ^ (k >> 5));
            if (!writer.appendAudio(sound.data(), sound.size()) ||
                !writer.appendFrame(frame.data(), 160 * 4, pf::PixelFormat::RGBA, i))
                return false;
        }
        return writer.finish();
    }
};

TEST_P(VideoWriterFullDiskTest, FailsAndLeavesNoFile) {
    // The same clip is first written without a limit to learn its full size, and the limits are
    // fractions of that. For a file of 200000 bytes, 0.5 would allow 100000.
    pf::VideoWriter whole;
    ASSERT_TRUE(writeClip(whole, path("whole.mp4")));
    const auto fullSize = std::filesystem::file_size(path("whole.mp4"));

    const auto file = path("clip.mp4");
    pf::VideoWriter writer;
    bool ok = false;
    {
        // The limit is confined to this block, so it is lifted before the checks. The writer lives
        // outside it, so the file must already be gone through the failed call and not through the
        // destructor.
        corvo::test::ScopedFileSizeLimit limit(static_cast<std::uint64_t>(fullSize * GetParam()));
        ok = writeClip(writer, file);
    }
    EXPECT_FALSE(ok);
    ASSERT_TRUE(writer.error());
    EXPECT_NE(writer.error()->message.find("File too large"), std::string::npos) << writer.error()->message;
    EXPECT_FALSE(pf::fileExists(file));
}

INSTANTIATE_TEST_SUITE_P(VideoWriter, VideoWriterFullDiskTest, ::testing::Values(0.001, 0.5, 0.97),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("full_at", p);
                         });

TEST_F(VideoWriterTest, RefusesWhatItCannotWrite) {
    // One writer serves the whole test, so it also shows that a refused open or a failed clip does
    // not keep the writer from opening the next one.
    pf::VideoWriter writer;
    EXPECT_FALSE(writer.open(path("no-such-folder/clip.mp4"), settings()));
    ASSERT_TRUE(writer.error());
    EXPECT_NE(writer.error()->message.find("avio_open"), std::string::npos) << writer.error()->message;

    auto odd = settings();
    // The video's colour planes have half the picture's width, so an odd width cannot be halved
    // evenly and is refused before a file is left.
    odd.width = 161;
    EXPECT_FALSE(writer.open(path("odd.mp4"), odd));
    EXPECT_FALSE(pf::fileExists(path("odd.mp4")));

    // Nothing appended: not a video.
    ASSERT_TRUE(writer.open(path("empty.mp4"), settings()));
    EXPECT_FALSE(writer.finish());
    // The message must be this failure's own, not one kept from the refused opens above.
    EXPECT_EQ(writer.error()->message, "no frame was written");
    EXPECT_FALSE(pf::fileExists(path("empty.mp4")));

    // Frame times must move forward.
    const auto frame = solid(160, 120, 0, 0, 0, 255);
    ASSERT_TRUE(writer.open(path("order.mp4"), settings()));
    ASSERT_TRUE(writer.appendFrame(frame.data(), 160 * 4, pf::PixelFormat::RGBA, 3));
    // An equal time is refused as well as an earlier one, and the failed append removes the file
    // without waiting for finish or the destructor.
    EXPECT_FALSE(writer.appendFrame(frame.data(), 160 * 4, pf::PixelFormat::RGBA, 3));
    EXPECT_FALSE(pf::fileExists(path("order.mp4")));
}

// The video is a file of its own: a link (to a user's file, to nothing, to a device) or a second name of a
// user's file at its name is refused, not written through, and what it leads to is unchanged. (A full disk
// is met through a file size limit.)
TEST_F(VideoWriterTest, AVideoIsNeverWrittenThroughALinkOrASecondName) {
    namespace fs = std::filesystem;
    const std::string mine = path("mine.txt");
    ASSERT_TRUE(pf::writeFileAtomically(mine, std::string("the user's")));
    fs::create_symlink(mine, path("link.mp4"));
    fs::create_symlink(path("none.txt"), path("dangling.mp4"));
    // A hard link is a regular file to a check for symbolic links; what gives it away is that the
    // same file has another name.
    fs::create_hard_link(mine, path("second.mp4"));
    fs::create_symlink("/dev/full", path("device.mp4"));
    for (const char* name : {"link.mp4", "dangling.mp4", "second.mp4", "device.mp4"}) {
        pf::VideoWriter writer;
        EXPECT_FALSE(writer.open(path(name), settings())) << name;
        ASSERT_TRUE(writer.error()) << name;
        EXPECT_EQ(writer.error()->domain, pf::VideoWriter::kErrorDomain);
        EXPECT_EQ(pf::readFileText(mine), "the user's") << name;
    }
    // The status is taken without following links: opening the dangling link for writing would
    // have created its target here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("none.txt"))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("link.mp4")))) << "another's link is not removed";
    EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(VideoWriterTest, AnUnfinishedFileIsRemoved) {
    const auto frame = solid(160, 120, 0, 0, 0, 255);
    {
        pf::VideoWriter writer;
        ASSERT_TRUE(writer.open(path("dropped.mp4"), settings()));
        ASSERT_TRUE(writer.appendFrame(frame.data(), 160 * 4, pf::PixelFormat::RGBA, 0));
        // The file is on disk while the clip is being written, so its absence after the block is
        // the destructor's doing.
        EXPECT_TRUE(pf::fileExists(path("dropped.mp4")));
    }
    EXPECT_FALSE(pf::fileExists(path("dropped.mp4")));

    pf::VideoWriter writer;
    ASSERT_TRUE(writer.open(path("cancelled.mp4"), settings()));
    ASSERT_TRUE(writer.appendFrame(frame.data(), 160 * 4, pf::PixelFormat::RGBA, 0));
    writer.cancel();
    EXPECT_FALSE(pf::fileExists(path("cancelled.mp4")));
    // A cancelled clip cannot be completed afterwards; finish reports failure instead of success
    // for a file that is gone.
    EXPECT_FALSE(writer.finish());
}

TEST_F(VideoWriterTest, AvailabilityCanBeTakenAwayForTests) {
    // The first two checks need a machine where the encoder is really present. With availability
    // taken away, the frame sizes must be empty and open must refuse, so callers that ask by
    // either way get the same answer.
    EXPECT_TRUE(pf::VideoWriter::isAvailable());
    EXPECT_FALSE(pf::VideoWriter::supportedFrameSizes().empty());
    pf::VideoWriter::setAvailabilityForTests(false);
    EXPECT_FALSE(pf::VideoWriter::isAvailable());
    EXPECT_TRUE(pf::VideoWriter::supportedFrameSizes().empty());
    pf::VideoWriter writer;
    EXPECT_FALSE(writer.open(path("none.mp4"), settings()));
    EXPECT_FALSE(pf::fileExists(path("none.mp4")));
}

} // namespace
