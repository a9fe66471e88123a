/*
 * Drives the video converter with a scripted recording, then reopens the MP4 it wrote and checks
 * streams, timing, pixels and error reports. The fake recording feeds frame paths or composed
 * images, decides when to cancel, and keeps a log of the calls it received. The fixture writes the
 * sound and frame files into the test's home folder and wraps the long converter call. Times
 * follow from ten frames a second, so 30 records stand for 3 seconds of video.
 */
#include "Classes/Engine/Video/Y4VideoConverter.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Audio/WavFile.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/MediaAudioReader.h"
#include "Platform/Media/VideoWriter.h"
#include "support/CaseName.h"
#include "support/MediaTestSupport.h"
#include "support/TestEnv.h"

namespace {

using corvo::test::decodeFirstFrameRgb;
using corvo::test::packetTimes;
using corvo::test::probeMedia;

// Stands in for the recording: frame records on disk or composed in memory, a cancel flag that
// goes up before a chosen frame, and the progress it was told.
class FakeRecording : public Y4VideoConverterSource {
public:
    // One frame. With hasLayers set, the tests expect the picture to come from mergeLayersAtIndex
    // instead of from basePath.
    struct Record {
        std::string basePath;
        bool hasLayers = false;
    };
    std::vector<Record> records;
    // Left unset, a layered record composes to null, which is how the failure test makes a
    // composition fail.
    std::function<std::shared_ptr<pf::Image>(std::size_t)> merge;
    std::vector<std::size_t> merged;
    std::vector<int> progress;
    // The default is never reached by the poll count, so a recording runs to its end unless a test
    // lowers it.
    std::size_t cancelBefore = SIZE_MAX;
    // Mutable because cancelVideoConversion is const yet has to count its calls.
    mutable std::size_t polls = 0;

    std::size_t frameCount() const override { return records.size(); }
    // Uses at(), so an index past the last record throws instead of reading stray memory.
    std::string baseImagePathAtIndex(std::size_t i) const override { return records.at(i).basePath; }
    bool hasLayersAtIndex(std::size_t i) const override { return records.at(i).hasLayers; }
    std::shared_ptr<pf::Image> mergeLayersAtIndex(std::size_t i) override {
        merged.push_back(i);
        return merge ? merge(i) : nullptr;
    }
    // Compares the count before raising it: with cancelBefore at 12, polls 0 to 11 answer false
    // and the thirteenth answers true. The tests rely on one poll per frame to turn this into a
    // frame number. Once true, the answer stays true.
    bool cancelVideoConversion() const override { return polls++ >= cancelBefore; }
    void updateProgress(int frame) override { progress.push_back(frame); }
};

class Y4VideoConverterTest : public corvo::test::TestEnv {
protected:
    std::string path(const std::string& name) const { return pf::joinPath(home(), name); }

    // A WAV file of a 440 Hz tone.
    std::string writeSound(double seconds, int rate) const {
        // The product is cut to a whole number of samples: 3.5 seconds at 22050 gives 77175.
        const auto n = static_cast<std::uint32_t>(seconds * rate);
        std::vector<std::int16_t> samples(n);
        for (std::uint32_t i = 0; i < n; ++i)
            samples[i] = static_cast<std::int16_t>(7000 * std::sin(2 * M_PI * 440.0 * i / rate));
        const auto out = pf::makeWavData(samples.data(), samples.size(), static_cast<std::uint32_t>(rate));
        // The name is fixed, so a second call in the same test replaces the earlier sound.
        const auto file = path("AR_Audio.wav");
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(pf::writeFileAtomically(file, out));
        return file;
    }

    std::string writeFrame(const std::string& name, int w, int h, pf::Color colour) const {
        const auto file = path(name);
        EXPECT_TRUE(pf::Image::filled(w, h, colour)->writePng(file));
        return file;
    }

    // Wraps the converter's long call and fixes the arguments that no test here varies to nullopt
    // and nullptr. The still path comes last here although the converter takes it earlier, so a
    // test that wants one must also spell out placement and error.
    bool convert(FakeRecording& recording, const std::string& sound, const std::string& out, pf::Size size, int rate,
                 int placement = 1, pf::Error* error = nullptr,
                 const std::optional<std::string>& still = std::nullopt) {
        return Y4VideoConverter::
            Y4CompressVideoWithLayeredImagesAndAudioPathAndStorePathAndVideoSizeAndAudiSampleRateAndSaveFirstImagePathAndBitrateAndBackImageAndRecTransform(
                recording, sound, out, size, rate, still, std::nullopt, nullptr, placement, error);
    }

    // Lifts the encoder availability override even when a test stopped early on a failed
    // assertion, so that it cannot leak into the next test.
    void TearDown() override {
        pf::VideoWriter::setAvailabilityForTests(std::nullopt);
        TestEnv::TearDown();
    }
};

TEST_F(Y4VideoConverterTest, ThirtyRecordsMakeThreeSecondsWithTheSoundCutToThePictures) {
    const auto blue = writeFrame("blue.png", 160, 120, {0, 0, 1, 1});
    FakeRecording recording;
    // Records 5, 15 and 25 get layers; the other 27 use the blue file directly.
    for (int i = 0; i < 30; ++i)
        recording.records.push_back({blue, i % 10 == 5});
    recording.merge = [](std::size_t) { return pf::Image::filled(160, 120, pf::Color{1, 1, 0, 1}); };
    // Half a second longer than the pictures, so that a missing cut would show in the audio
    // duration.
    const auto sound = writeSound(3.5, 22050);
    const auto out = path("AR_Video.mp4");

    pf::Error error;
    ASSERT_TRUE(convert(recording, sound, out, {160, 120}, 22050, 1, &error)) << error.message;

    const auto media = probeMedia(out);
    ASSERT_TRUE(media.ok);
    const auto* video = media.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codecName, "h264");
    EXPECT_EQ(video->profile, "Constrained Baseline");
    // H.264 stores the level as ten times its number, so 30 means level 3.0.
    EXPECT_EQ(video->level, 30);
    EXPECT_DOUBLE_EQ(video->frameRate, 10.0);
    EXPECT_EQ(video->width, 160);
    EXPECT_EQ(video->height, 120);
    EXPECT_NEAR(video->duration, 3.0, 1e-3);
    // Checks every packet and not just the total length: frame 29 must start at 2.9 seconds.
    const auto times = packetTimes(out, "v");
    ASSERT_EQ(times.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_NEAR(times[i], i / 10.0, 1e-3) << "frame " << i;
    const auto* audio = media.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, "aac");
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, 22050);
    // An AAC frame holds 1024 samples, about 0.046 seconds at this rate, so the tolerance leaves
    // room for an end rounded to one whole frame.
    EXPECT_NEAR(audio->duration, 3.0, 0.05); // the last half second of sound is left out
    EXPECT_NEAR(media.duration, 3.0, 0.05);

    // Proves that composition was asked for once per layered record, in order, and not for plain
    // ones.
    EXPECT_EQ(recording.merged, (std::vector<std::size_t>{5, 15, 25}));
    // Progress is the zero-based frame index, reported once per frame; the size is asserted first
    // because the loop indexes up to 29.
    ASSERT_EQ(recording.progress.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(recording.progress[i], i);
}

struct BitRateCase {
    int sampleRate;
    int bitRate;
};

class Y4VideoConverterBitRateTest : public Y4VideoConverterTest, public ::testing::WithParamInterface<BitRateCase> {};

TEST_P(Y4VideoConverterBitRateTest, AacBitRateFollowsTheSampleRate) {
    const auto frame = writeFrame("grey.png", 160, 120, {0.5, 0.5, 0.5, 1});
    FakeRecording recording;
    // Twenty frames last 2 seconds, the same as the sound, so nothing is cut from the audio being
    // measured.
    recording.records.assign(20, {frame, false});
    const auto out = path("rate.mp4");
    ASSERT_TRUE(convert(recording, writeSound(2.0, GetParam().sampleRate), out, {160, 120}, GetParam().sampleRate));
    const auto media = probeMedia(out); // the streams live in it
    const auto* audio = media.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->sampleRate, GetParam().sampleRate);
    // A quarter either way allows for an encoder that only approaches its target. The accepted
    // ranges, 24000 to 40000 and 96000 to 160000, do not overlap, so mixing up the two rates still
    // fails.
    EXPECT_NEAR(static_cast<double>(audio->bitRate), GetParam().bitRate, GetParam().bitRate * 0.25);
}

INSTANTIATE_TEST_SUITE_P(Y4VideoConverter, Y4VideoConverterBitRateTest,
                         ::testing::Values(BitRateCase{22050, 32000}, BitRateCase{44100, 128000}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p.sampleRate, "Hz");
                         });

// Where a frame of another aspect lands in a 160 x 120 picture, as sampled rows and columns.
struct PlacementCase {
    const char* name;
    // The cases expect 1 to put the frame at the top, 2 in the middle, 3 at the bottom and 4 in a
    // centred column, while 0 stretches it over the whole picture.
    int placement;
    int imageWidth, imageHeight;
    // Points (x, y) in the picture, and whether each shows the frame (red) or the black around it.
    struct Probe {
        int x, y;
        bool red;
    } probes[4];
};

class Y4VideoConverterPlacementTest : public Y4VideoConverterTest,
                                      public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Y4VideoConverterPlacementTest, PlacesAFrameOfAnotherAspect) {
    const auto& c = GetParam();
    // A wide frame scaled to the video width is 160 x 40; a tall one scaled to its height, 30 x 120.
    const auto frame = writeFrame("frame.png", c.imageWidth, c.imageHeight, {1, 0, 0, 1});
    FakeRecording recording;
    // One record is enough, as only the first frame is decoded; it lasts 0.1 seconds, like the
    // sound.
    recording.records.assign(1, {frame, false});
    const auto out = path("placed.mp4");
    ASSERT_TRUE(convert(recording, writeSound(0.1, 22050), out, {160, 120}, 22050, c.placement));
    const auto rgb = decodeFirstFrameRgb(out);
    // Three bytes per pixel make 57600 bytes; the size must hold before the probes index into the
    // data.
    ASSERT_EQ(rgb.size(), 160u * 120 * 3);
    for (const auto& p : c.probes) {
        // Rows are stored one after another, so the point (80, 10) starts at byte (10 * 160 + 80)
        // * 3 = 5040, its red value.
        const std::size_t at = (static_cast<std::size_t>(p.y) * 160 + p.x) * 3;
        // Video compression shifts colours a little, so the limits are 200 and 40 rather than 255
        // and 0.
        if (p.red)
            EXPECT_GT(rgb[at], 200) << c.name << " at " << p.x << "," << p.y;
        else
            EXPECT_LT(rgb[at], 40) << c.name << " at " << p.x << "," << p.y;
    }
}

// The 80 x 20 frame becomes 160 x 40: rows 0 to 39 at the top, 40 to 79 in the middle, 80 to 119
// at the bottom. The 20 x 80 frame becomes 30 x 120 and covers columns 65 to 94 when centred. An
// 80 x 60 frame already has the picture's aspect, so it leaves no black even at row 5.
INSTANTIATE_TEST_SUITE_P(
    Y4VideoConverter, Y4VideoConverterPlacementTest,
    ::testing::Values(
        PlacementCase{"top", 1, 80, 20, {{80, 10, true}, {80, 30, true}, {80, 60, false}, {80, 110, false}}},
        PlacementCase{"middle", 2, 80, 20, {{80, 20, false}, {80, 50, true}, {80, 70, true}, {80, 100, false}}},
        PlacementCase{"bottom", 3, 80, 20, {{80, 10, false}, {80, 60, false}, {80, 90, true}, {80, 110, true}}},
        PlacementCase{
            "centred_column", 4, 20, 80, {{20, 60, false}, {75, 10, true}, {85, 110, true}, {140, 60, false}}},
        PlacementCase{"stretched_without_placement",
                      0,
                      80,
                      20,
                      {{10, 10, true}, {80, 60, true}, {150, 110, true}, {80, 100, true}}},
        PlacementCase{
            "same_aspect_fills", 2, 80, 60, {{10, 10, true}, {80, 60, true}, {150, 110, true}, {80, 5, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4VideoConverterTest, ACancelEndsTheFileAtTheLastFrameWritten) {
    const auto frame = writeFrame("f.png", 160, 120, {0, 1, 0, 1});
    FakeRecording recording;
    recording.records.assign(30, {frame, false});
    // Polls 0 to 11 let twelve frames through, which gives 12 packets and 1.2 seconds. The
    // conversion still counts as a success, and the sound is cut to match.
    recording.cancelBefore = 12;
    const auto out = path("cancelled.mp4");
    ASSERT_TRUE(convert(recording, writeSound(3.0, 22050), out, {160, 120}, 22050));
    const auto media = probeMedia(out);
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.stream("video")->packets, 12);
    EXPECT_NEAR(media.stream("video")->duration, 1.2, 1e-3);
    EXPECT_NEAR(media.stream("audio")->duration, 1.2, 0.05);
    EXPECT_EQ(recording.progress.size(), 12u);

    // A cancel before the first frame leaves nothing.
    FakeRecording early;
    early.records.assign(5, {frame, false});
    // Zero makes the very first poll answer true, so no frame is written and the call must fail.
    early.cancelBefore = 0;
    pf::Error error;
    EXPECT_FALSE(convert(early, writeSound(1.0, 22050), path("early.mp4"), {160, 120}, 22050, 1, &error));
    EXPECT_EQ(error.message, "cancelled before the first frame");
    EXPECT_FALSE(pf::fileExists(path("early.mp4")));
}

// The steps share one output path and one recording, so their order matters: each sets up record 4
// for its own failure, and the last must repair it first.
TEST_F(Y4VideoConverterTest, FailuresLeaveNoFileAtTheOutputPath) {
    const auto frame = writeFrame("f.png", 160, 120, {0, 1, 0, 1});
    const auto out = path("AR_Video.mp4");
    // Puts a file at the output path, so that its absence afterwards proves the converter removed
    // it and did not merely write nothing.
    const auto stale = [&] { ASSERT_TRUE(pf::writeFileAtomically(out, std::string("an earlier video"))); };
    pf::Error error;

    // No sound file: the sound cannot be read, and the earlier file does not pass for this one.
    FakeRecording recording;
    recording.records.assign(10, {frame, false});
    stale();
    EXPECT_FALSE(convert(recording, path("missing.wav"), out, {160, 120}, 22050, 1, &error));
    EXPECT_EQ(error.domain, pf::MediaAudioReader::kErrorDomain);
    EXPECT_FALSE(pf::fileExists(out));

    // A frame whose image is missing.
    const auto sound = writeSound(1.0, 22050);
    // Only record 4 is broken, so the failure comes after good frames and a partly written video
    // must be cleared away too.
    recording.records[4].basePath = path("gone.png");
    EXPECT_FALSE(convert(recording, sound, out, {160, 120}, 22050, 1, &error));
    EXPECT_EQ(error.domain, Y4VideoConverter::kErrorDomain);
    // The message names the zero-based index of the frame that failed.
    EXPECT_NE(error.message.find("frame 4"), std::string::npos) << error.message;
    EXPECT_FALSE(pf::fileExists(out));

    // A composition that fails.
    recording.records[4] = {frame, true};
    // The base image exists this time, but merge is unset and returns null, and the converter must
    // not fall back to the base image.
    EXPECT_FALSE(convert(recording, sound, out, {160, 120}, 22050, 1, &error));
    EXPECT_FALSE(pf::fileExists(out));

    // Nothing to write.
    FakeRecording empty;
    stale();
    EXPECT_FALSE(convert(empty, sound, out, {160, 120}, 22050, 1, &error));
    EXPECT_FALSE(pf::fileExists(out));

    // The disk fills up while the frames are written.
    recording.records[4] = {frame, false};
    {
        // Record 4 is whole again, so the size limit is the only cause of failure left. The braces
        // end the limit before the checks below.
        corvo::test::ScopedFileSizeLimit limit(3000);
        EXPECT_FALSE(convert(recording, sound, out, {160, 120}, 22050, 1, &error));
    }
    EXPECT_EQ(error.domain, pf::VideoWriter::kErrorDomain);
    EXPECT_NE(error.message.find("File too large"), std::string::npos) << error.message;
    EXPECT_FALSE(pf::fileExists(out));
}

TEST_F(Y4VideoConverterTest, WritesTheFirstFrameAsAStillWhenAsked) {
    const auto frame = writeFrame("f.png", 160, 120, {0, 0, 1, 1});
    FakeRecording recording;
    recording.records.assign(3, {frame, false});
    const auto still = path("still.jpg");
    // The error argument is null here, so this also covers a caller that wants no error details.
    ASSERT_TRUE(convert(recording, writeSound(0.3, 22050), path("v.mp4"), {160, 120}, 22050, 1, nullptr, still));
    const auto image = pf::Image::fromFile(still);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 160);
    EXPECT_EQ(image->pixelHeight(), 120);
    // JPEG is lossy, so blue is only required to be close to 1.
    EXPECT_GT(image->pixelColor(80, 60).b, 0.9);
}

TEST_F(Y4VideoConverterTest, EncodingSupportFollowsThePlatformWriter) {
    EXPECT_TRUE(Y4VideoConverter::softwareAvailable());
    EXPECT_EQ(Y4VideoConverter::maximumFrameSize(), (pf::Size{720, 576}));
    EXPECT_TRUE(Y4VideoConverter::Y4deviceSupportsVideoEncoding());
    // One override must change all three answers; the maximum size drops to zero rather than
    // keeping its usual value.
    pf::VideoWriter::setAvailabilityForTests(false);
    EXPECT_FALSE(Y4VideoConverter::softwareAvailable());
    EXPECT_EQ(Y4VideoConverter::maximumFrameSize(), (pf::Size{0, 0}));
    EXPECT_FALSE(Y4VideoConverter::Y4deviceSupportsVideoEncoding());
}

TEST_F(Y4VideoConverterTest, ResizedImageDrawsIntoTheRectThroughTheTransform) {
    const auto red = pf::Image::filled(10, 10, pf::Color{1, 0, 0, 1});
    // The rect covers columns 0 to 19 and the translation moves it to 20 to 39, so column 5 stays
    // transparent and column 30 is red.
    const auto shifted = Y4VideoConverter::resizedImageNewSizeNewRectTransformInterpolationQuality(
        *red, {40, 20}, pf::Rect(0, 0, 20, 20), pf::Transform::translation(20, 0), pf::InterpolationQuality::Medium);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->pixelWidth(), 40);
    EXPECT_EQ(shifted->pixelHeight(), 20);
    EXPECT_DOUBLE_EQ(shifted->pixelColor(5, 10).a, 0); // left clear
    EXPECT_GT(shifted->pixelColor(30, 10).r, 0.99);

    // The 10 x 10 image keeps its own size in the 20 x 20 buffer instead of being scaled up: (5,
    // 5) is red and (15, 15) is outside it. Unlike the resized image, the uncovered part is opaque
    // black.
    const auto buffer = Y4VideoConverter::pixelBufferFromCGImageSize(*red, {20, 20});
    EXPECT_GT(buffer->pixelColor(5, 5).r, 0.99);
    EXPECT_EQ(buffer->pixelColor(15, 15), (pf::Color{0, 0, 0, 1})); // black beyond the image
}

} // namespace
