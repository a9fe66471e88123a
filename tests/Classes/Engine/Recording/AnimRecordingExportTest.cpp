/*
 * Records short synthetic animations, exports them and checks the finished MP4 or AVI file, the
 * progress reports and the state left behind. The fixture's record() fills the shared recording
 * with coloured images, an overlay and a tone, and exportVideo() then runs the export on a worker
 * thread while the main loop delivers progress. Whether the encoder is reported as available
 * decides between H.264 in MP4 and Motion JPEG in AVI, so tests that force that answer do it
 * before they obtain the recording. The failure cases break one condition after another and then,
 * where the cause can be undone, export the same recording again. The last tests call the
 * frame-file, overlay, decoder and operation-queue parts directly, without an export.
 */
#include "Classes/Engine/Recording/AnimRecording.h"

#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <thread>

#include "Classes/Engine/FirstStart/Y4OperationQueue.h"
#include "Classes/Engine/Recording/RecordingFrameDecoder.h"
#include "Classes/Engine/Recording/RecordingTestSupport.h"
#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"
#include "support/CaseName.h"
#include "support/MediaTestSupport.h"
#include "support/SlowBuild.h"

#include <nlohmann/json.hpp>

namespace {

using namespace rectest;
using corvo::test::probeMedia;

// Answers progress on the main thread, and can cancel the export once it passes a value.
class ProgressDelegate : public AnimRecordingDelegate {
public:
    bool answersUpdateConvertProgress() const override { return true; }
    void updateConvertProgress(float p) override {
        EXPECT_TRUE(pf::RunLoop::main().isMainThread());
        values.push_back(p);
        // Cancelling from inside the report means the export is running at that moment, which a
        // cancel sent from the test body could not guarantee.
        if (recording && p >= cancelAt)
            recording->setCancelVideoConversion(true);
    }
    std::vector<float> values;
    // Null unless a test wants a cancel. While it is set, each report at or above cancelAt cancels
    // again, so it must be cleared before an export that should finish.
    std::shared_ptr<AnimRecording> recording;
    // Progress ends at 1.0 at the latest, so the default of 2.0 is out of reach.
    float cancelAt = 2.0f;
};

class AnimRecordingExportTest : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        const auto observe = [this](const char* name, std::vector<float>& into) {
            // The callback keeps a reference to the vector it fills, so both vectors have to be
            // members that outlive the subscription.
            observers +=
                pf::NotificationCenter::defaultCenter().observe(name, nullptr, [&into](const pf::Notification& n) {
                    // A notice without the progress value is stored as -1, which no export
                    // reports, so a missing key shows up when the notices are compared with the
                    // delegate's values.
                    into.push_back(n.userInfo().value(AnimRecording::kConvertVideoProgressVal, -1.0f));
                });
        };
        observe(AnimRecording::kConvertVideoStart, starts);
        observe(AnimRecording::kConvertVideoProgress, progressNotices);
        // Each image is strong in a different channel, so one decoded pixel tells which image a
        // frame shows even after lossy compression.
        images = {writeImage("anim/red/f0.jpg", pf::Color::rgb(230, 20, 20)),
                  writeImage("anim/green/f0.jpg", pf::Color::rgb(20, 230, 20)),
                  writeImage("anim/blue/f0.jpg", pf::Color::rgb(20, 20, 230))};
        overlay = writeImage("prop/white.png", pf::Color::rgb(255, 255, 255), 16, 16);
    }

    // ticks x 0.1 s of recording: image i / 5 % 3 at tick i, a 440 Hz tone handed over tick by
    // tick as the player does, and the white overlay over the first five frames.
    std::shared_ptr<AnimRecording> record(int tickCount) {
        auto rec = AnimRecording::sharedRecording();
        rec->setRecordingTransform(pf::Device::isPad() ? 1 : 2);
        rec->startRecording();
        for (int i = 0; i < tickCount; ++i) {
            // Integer division holds each image for five ticks: ticks 0 to 4 show red, 5 to 9
            // green, 10 to 14 blue, and tick 15 starts again with red.
            rec->addImage(images[std::size_t(i / 5 % 3)]);
            if (i == 0)
                rec->addImageAtLayerAtPositionWithOpacity(overlay, 3, {8, 8}, 1.0f);
            if (i == 5)
                rec->addImageAtLayerAtPositionWithOpacity(std::nullopt, 3, {0, 0}, 1.0f);
            const auto sound = tone(kTick, 440, 8000, std::size_t(i * kTick));
            rec->addAudioNumOfFrames(sound.data(), kTick);
            // The clock moves after the tick's image and sound are added, so tick i is stamped i x
            // 0.1 s and the stop comes one tick after the last one added.
            runFor(0.1);
        }
        rec->stopRecording();
        return rec;
    }

    // The export on a background thread, as the sharing flow runs it, with the main loop serving
    // its progress reports.
    void exportVideo(const std::shared_ptr<AnimRecording>& rec, const std::shared_ptr<ProgressDelegate>& delegate) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            rec->writeFilesForVideoEncoding(delegate);
            done.store(true);
        });
        // The main loop has to keep running here, because the delegate's reports are delivered on
        // the main thread. The time limit grows with the slow-build factor.
        const bool finished =
            pf::RunLoop::main().runUntil([&] { return done.load(); }, 120 * corvo::test::kSlowBuildFactor);
        // The join comes before the assertion: a failed ASSERT returns from this function, and
        // destroying a thread that is still joinable would end the whole program.
        worker.join();
        ASSERT_TRUE(finished);
        // The worker can finish while its last reports are still queued. Running the loop until a
        // pass handles nothing delivers them before the caller looks at the collected values.
        while (pf::RunLoop::main().runOnce() > 0) {
        }
    }

    // Builds the MP4 report sequence: a 0 at the start, then one value per timeline frame, rising
    // from 0.1 by 0.9 / frames. For 40 frames that is 0, 0.1, 0.1225 and so on up to 0.1 + 0.9 x
    // 39 / 40 = 0.9775, or 41 values in all.
    static std::vector<float> expectedMp4Progress(int frames) {
        std::vector<float> out = {0.0f};
        for (int i = 0; i < frames; ++i)
            out.push_back(std::min(1.0f, 0.1f + 0.9f * std::min(1.0f, float(i) / float(frames))));
        return out;
    }

    // Checks that a failed export left neither a video nor the folder of layer files, and that it
    // gives an error. A code of 0 accepts any error, for causes whose exact code is left open.
    void expectFailed(const AnimRecording& rec, int code) {
        EXPECT_EQ(rec.videoConvertStatus(), AnimRecording::kConvertFailed);
        EXPECT_FALSE(rec.isVideoProcessed());
        EXPECT_FALSE(rec.processedVideoPath());
        EXPECT_FALSE(pf::fileExists(rec.videoRecordingPath()));
        EXPECT_FALSE(pf::fileExists(AnimRecording::layersPathAR()));
        const auto error = rec.videoConvertError();
        // Stops here when there is no error, because the lines below dereference it.
        ASSERT_TRUE(error);
        if (code) {
            EXPECT_EQ(error->code, code) << error->description();
        }
    }

    std::vector<std::string> images;
    std::string overlay;
    std::vector<float> starts, progressNotices;
    // Declared after the vectors, so it is destroyed before them and no observer is left holding a
    // reference to a vector that has gone.
    pf::Subscriptions observers;
};

// The first decoded frame's pixel at (x, y), as 0..255 RGB.
std::array<int, 3> firstFramePixel(const std::string& path, int width, int x, int y) {
    const auto rgb = corvo::test::decodeFirstFrameRgb(path);
    // Three bytes per pixel, row after row: (80, 80) in a frame 480 wide starts at byte (80 x 480
    // + 80) x 3 = 115440.
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    // A failed decode or a frame that is too small gives -1 in each channel, which is outside the
    // tolerance of every colour the tests expect.
    if (rgb.size() < i + 3)
        return {-1, -1, -1};
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// The chunks of an AVI file in index order: "V " for a frame, "A " for sound.
std::string aviChunkOrder(const std::string& path) {
    const auto bytes = pf::readFileBytes(path);
    if (!bytes)
        return {};
    const std::string text(bytes->begin(), bytes->end());
    // Searches from the end, because the same four bytes could also turn up inside the picture or
    // sound data ahead of the index.
    const auto at = text.rfind("idx1");
    if (at == std::string::npos)
        return {};
    std::string order;
    // Skips the four-byte tag and the four-byte size, then walks entries of 16 bytes that each
    // begin with the chunk's id. The walk runs to the end of the file, so an unknown id, or
    // anything following the index, adds "? " and breaks the comparison.
    for (std::size_t i = at + 8; i + 16 <= text.size(); i += 16)
        order += text.compare(i, 4, "00dc") == 0 ? "V " : text.compare(i, 4, "01wb") == 0 ? "A " : "? ";
    return order;
}

// Compares channel by channel with the limit included: an expected 230 with tolerance 24 accepts
// 206 to 254. Both video formats are lossy, so exact colours cannot be asked for.
MATCHER_P2(NearColour, expected, tolerance, "") {
    for (int c = 0; c < 3; ++c)
        if (std::abs(arg[std::size_t(c)] - expected[std::size_t(c)]) > tolerance)
            return false;
    return true;
}

TEST_F(AnimRecordingExportTest, Mp4IsConstrainedBaselineAtTenFramesWithMonoAacAndReportsItsProgress) {
    auto rec = record(30); // stopped at 3.0 s: 40 frames
    auto delegate = std::make_shared<ProgressDelegate>();
    exportVideo(rec, delegate);

    // The status is asserted before anything is probed, so a failed export prints its own error
    // instead of a list of missing streams.
    const std::string path = rec->videoRecordingPath();
    ASSERT_EQ(rec->videoConvertStatus(), AnimRecording::kConvertFinished)
        << (rec->videoConvertError() ? rec->videoConvertError()->description() : "");
    EXPECT_TRUE(rec->isVideoProcessed());
    EXPECT_EQ(rec->processedVideoPath(), path);
    EXPECT_EQ(pf::lastPathComponent(path), "AR_Video.mp4");
    EXPECT_FALSE(pf::fileExists(AnimRecording::layersPathAR()));

    const auto media = probeMedia(path);
    ASSERT_TRUE(media.ok);
    const auto* video = media.stream("video");
    const auto* audio = media.stream("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codecName, "h264");
    EXPECT_EQ(video->profile, "Constrained Baseline");
    EXPECT_EQ(video->level, 30);
    EXPECT_EQ(video->width, 480);
    EXPECT_EQ(video->height, 640);
    EXPECT_DOUBLE_EQ(video->frameRate, 10.0);
    EXPECT_EQ(video->packets, 40);
    EXPECT_EQ(audio->codecName, "aac");
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, kRate);
    // 40 frames at ten a second make 4.0 s. The margin leaves room for AAC, which codes sound in
    // whole packets and so need not end exactly with the pictures.
    EXPECT_NEAR(media.duration, 4.0, 0.1);
    // Frame 0 is the red image with the white overlay (8, 8, 16 x 16 in a 96 x 128 scene).
    EXPECT_THAT(firstFramePixel(path, 480, 80, 80), NearColour(std::array<int, 3>{255, 255, 255}, 24));
    // The scene is enlarged five times, so this pixel comes from (60, 100), well outside the
    // overlay's 8 to 24 range, and shows the plain red image.
    EXPECT_THAT(firstFramePixel(path, 480, 300, 500), NearColour(std::array<int, 3>{230, 20, 20}, 24));

    // The sound file holds the recording's four seconds.
    pf::WavInfo info;
    const auto samples = pf::readWavSamples(AnimRecording::documentsPathAR("AR_Audio.wav"), &info);
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->size(), std::size_t(40 * kTick));
    EXPECT_EQ(info.sampleRate, std::uint32_t(kRate));

    const auto expected = expectedMp4Progress(40);
    ASSERT_EQ(delegate->values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(delegate->values[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(delegate->values.back(), 0.9775f);
    // The delegate and the notification centre must carry the same values in the same order, with
    // no report missing from either.
    EXPECT_EQ(progressNotices, delegate->values);
    EXPECT_EQ(starts.size(), 1u);

    // A second export of the same recording returns at once, still announcing its start.
    delegate->values.clear();
    // The video is already there, so no frame is encoded and no progress is reported. Only the
    // start notice is sent, which brings its count to 2.
    exportVideo(rec, delegate);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_TRUE(delegate->values.empty());
    EXPECT_EQ(rec->videoConvertStatus(), AnimRecording::kConvertFinished);
    EXPECT_TRUE(pf::fileExists(path));
}

TEST_F(AnimRecordingExportTest, AviIsMotionJpegWithPcmInOneSecondBlocks) {
    // Set before the recording is obtained, since a recording takes its format and its limits from
    // the encoder answer when it is built.
    pf::VideoWriter::setAvailabilityForTests(false);
    auto rec = record(30);
    ASSERT_FALSE(rec->isFFmpegVideo());
    auto delegate = std::make_shared<ProgressDelegate>();
    exportVideo(rec, delegate);

    const std::string path = rec->videoRecordingPath();
    ASSERT_EQ(rec->videoConvertStatus(), AnimRecording::kConvertFinished)
        << (rec->videoConvertError() ? rec->videoConvertError()->description() : "");
    EXPECT_EQ(pf::lastPathComponent(path), "AR_Video.avi");
    EXPECT_EQ(rec->processedVideoPath(), path);
    EXPECT_FALSE(pf::fileExists(AnimRecording::layersPathAR()));

    const auto media = probeMedia(path);
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.formatName, "avi");
    const auto* video = media.stream("video");
    const auto* audio = media.stream("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codecName, "mjpeg");
    EXPECT_EQ(video->width, 270);
    EXPECT_EQ(video->height, 360);
    EXPECT_DOUBLE_EQ(video->frameRate, 10.0);
    EXPECT_EQ(video->packets, 40);
    EXPECT_EQ(audio->codecName, "pcm_s16le");
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, kRate);
    // One second of sound before frames 0, 10, 20 and 30.
    std::string expectedChunks;
    for (int i = 0; i < 40; ++i)
        expectedChunks += i % 10 == 0 ? "A V " : "V ";
    EXPECT_EQ(aviChunkOrder(path), expectedChunks);
    // Counted in samples, so the sound must last exactly as long as the 40 pictures, with no
    // padding in the last block.
    EXPECT_EQ(audio->frames, 40 * kTick);
    // 96 x 128 scaled to 270 x 360: the overlay covers about (22..67, 22..67).
    EXPECT_THAT(firstFramePixel(path, 270, 45, 45), NearColour(std::array<int, 3>{255, 255, 255}, 32));
    EXPECT_THAT(firstFramePixel(path, 270, 200, 300), NearColour(std::array<int, 3>{230, 20, 20}, 32));

    // After the first 0 the AVI path reports once per one-second block, as the block's first frame
    // over the total: 0/40, 10/40, 20/40 and 30/40. The sequence ends at 0.75 even though the
    // export finishes.
    EXPECT_EQ(delegate->values, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f}));
}

// One device profile, aspect ratio setting and encoder answer, with the frame size the export has
// to choose for them. The same tablet at ratio 0 gives 480 x 640 with the encoder and 270 x 360
// without it.
struct SizeCase {
    pf::DeviceProfile profile;
    int aspectRatio;
    bool encoder;
    int width, height;
};

class AnimRecordingExportSizeTest : public AnimRecordingExportTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(AnimRecordingExportSizeTest, TheFrameSizeFollowsTheDeviceAndFormatAndAStillRecordingExportsItsStartImage) {
    const SizeCase c = GetParam();
    // The profile and the encoder answer are both in place before the shared recording is
    // obtained, so it is built for the device under test.
    pf::Device::setProfile(c.profile);
    pf::VideoWriter::setAvailabilityForTests(c.encoder);
    // Green, so it cannot be mistaken for the first image of record(), which is red.
    SoundAnimation::setAnimationStartImagePath(images[1]);
    auto rec = AnimRecording::sharedRecording();
    rec->setRecordingAspectRatio(c.aspectRatio);
    rec->startRecording(); // nothing happens: one second of the start image and silence
    rec->stopRecording();
    // Passes no delegate, which the export has to accept.
    exportVideo(rec, nullptr);

    ASSERT_EQ(rec->videoConvertStatus(), AnimRecording::kConvertFinished)
        << (rec->videoConvertError() ? rec->videoConvertError()->description() : "");
    const auto media = probeMedia(rec->videoRecordingPath());
    const auto* video = media.stream("video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codecName, c.encoder ? "h264" : "mjpeg");
    EXPECT_EQ(video->width, c.width);
    EXPECT_EQ(video->height, c.height);
    // A recording stopped at 0 s still gets one whole second, which is ten frames.
    EXPECT_EQ(video->packets, 10);
    // The image is 3:4 and several of the frame sizes are not. The centre belongs to the picture
    // however it is fitted, while a pixel near the edge might not.
    EXPECT_THAT(firstFramePixel(rec->videoRecordingPath(), c.width, c.width / 2, c.height / 2),
                NearColour(std::array<int, 3>{20, 230, 20}, 32));
}

INSTANTIATE_TEST_SUITE_P(Devices, AnimRecordingExportSizeTest,
                         ::testing::Values(SizeCase{pf::DeviceProfile::Tablet, 0, true, 480, 640},
                                           SizeCase{pf::DeviceProfile::Tablet, 0, false, 270, 360},
                                           SizeCase{pf::DeviceProfile::Phone, 0, true, 320, 480},
                                           SizeCase{pf::DeviceProfile::RetinaPhone, 2, true, 384, 568},
                                           SizeCase{pf::DeviceProfile::TallPhone, 3, true, 320, 568},
                                           SizeCase{pf::DeviceProfile::RetinaPhone, 1, false, 240, 360}),
                         [](const auto& info) {
                             // The name needs all three parts, because GoogleTest requires unique
                             // names: the two tablet cases share profile and aspect ratio and
                             // differ only in "encoder" and "frames".
                             const auto& p = info.param;
                             return corvo::test::caseName("profile", static_cast<int>(p.profile), "aspect",
                                                          p.aspectRatio, p.encoder ? "encoder" : "frames");
                         });

// The closing image is held for 30 frames after the 10 of the timeline, which gives 40 packets.
// Progress is still measured against the timeline alone, so it is full before the closing frames
// are written.
TEST_F(AnimRecordingExportTest, AClosingImageAddsThreeSecondsToTheMp4AndProgressEndsAtOne) {
    auto rec = record(3); // 10 frames
    rec->setVideoEndingFrame(images[2]);
    auto delegate = std::make_shared<ProgressDelegate>();
    exportVideo(rec, delegate);
    ASSERT_EQ(rec->videoConvertStatus(), AnimRecording::kConvertFinished);
    const auto media = probeMedia(rec->videoRecordingPath()); // the streams live in it
    const auto* video = media.stream("video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->packets, 40);
    // One report at the start, ten for the timeline and thirty for the closing image.
    ASSERT_EQ(delegate->values.size(), 41u);
    // Index 0 is the start report, so index 10 belongs to timeline frame 9: 0.1 + 0.9 x 9 / 10 =
    // 0.91.
    EXPECT_FLOAT_EQ(delegate->values[10], 0.91f); // the last timeline frame
    EXPECT_TRUE(std::all_of(delegate->values.begin() + 11, delegate->values.end(), [](float p) { return p == 1.0f; }));
}

TEST_F(AnimRecordingExportTest, TheSoundFileHoldsTheValidSamplesInTheDescribedLayout) {
    auto rec = AnimRecording::sharedRecording();
    rec->startRecording();
    const auto played = ramp(1000);
    // The recording is never stopped here, so the valid sound is just these 1000 samples, without
    // the silence a stop would add. The files must hold that many and not the whole buffer.
    rec->addAudioNumOfFrames(played.data(), int(played.size()));
    const auto mono = pf::joinPath(home(), "mono.wav"), stereo = pf::joinPath(home(), "stereo.wav");
    ASSERT_TRUE(rec->writeSoundToWAVFileMonoFormatDescription(mono, getRecordFormat()));
    EXPECT_EQ(*pf::readWavSamples(mono), played);
    ASSERT_TRUE(rec->writeSoundToWAVFileFormatDescription(stereo, pf::AudioStreamDescription::linearPCM16(kRate, 2)));
    const auto both = *pf::readWavSamples(stereo);
    ASSERT_EQ(both.size(), 2 * played.size());
    // The stereo file interleaves left and right, so samples 1998 and 1999 are the two sides of
    // the last frame, and both repeat the mono sample.
    EXPECT_EQ(both[2 * 999], played[999]);
    EXPECT_EQ(both[2 * 999 + 1], played[999]);

    // A description of another layout is refused, and nothing is left at the path.
    pf::Error error;
    // Hands a two-channel description to the mono writer.
    EXPECT_FALSE(rec->writeSoundToWAVFileMonoFormatDescription(
        pf::joinPath(home(), "bad.wav"), pf::AudioStreamDescription::linearPCM16(kRate, 2), &error));
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(error.message.rfind("AudioFileCreateWithURL failed", 0), 0u) << error.message;
    EXPECT_FALSE(pf::fileExists(pf::joinPath(home(), "bad.wav")));
}

// ---- Failures ----------------------------------------------------------------------------------

enum class Bad { NeverRecorded, NoImages, MissingFrameFile, FullDisk, FullDiskWhileEncoding, Cancel };

struct AnimRecordingExportFailureCase {
    const char* name;
    bool encoder;
    Bad bad;
    int code; // 0: any
};

class AnimRecordingExportFailureTest : public AnimRecordingExportTest,
                                       public ::testing::WithParamInterface<AnimRecordingExportFailureCase> {};

TEST_P(AnimRecordingExportFailureTest, AFailedExportEndsAsFailedWithNoVideoLeft) {
    const AnimRecordingExportFailureCase c = GetParam();
    pf::VideoWriter::setAvailabilityForTests(c.encoder);
    std::shared_ptr<AnimRecording> rec;
    auto delegate = std::make_shared<ProgressDelegate>();
    // Starts empty and is filled only after record() has run, so that the limit meets the export
    // and not the preparation.
    std::unique_ptr<corvo::test::ScopedFileSizeLimit> fullDisk;
    switch (c.bad) {
    case Bad::NeverRecorded:
        rec = AnimRecording::sharedRecording();
        break;
    case Bad::NoImages: // started and stopped with nothing shown and no start image
        rec = AnimRecording::sharedRecording();
        rec->startRecording();
        rec->stopRecording();
        break;
    case Bad::MissingFrameFile:
        rec = record(30);
        // The recording refers to its images by path, so removing a file after the stop lets the
        // export begin and then fail when it comes to that image.
        ASSERT_TRUE(pf::removeAll(images[2])); // shown from frame 10 on
        break;
    case Bad::FullDisk:
        rec = record(30);
        // 64 KB is less than the sound alone needs: 40 ticks hold 88200 samples of two bytes, or
        // 176400 bytes.
        fullDisk = std::make_unique<corvo::test::ScopedFileSizeLimit>(64 * 1024);
        break;
    case Bad::FullDiskWhileEncoding: {
        // Noise at the video size: the encoder spends its whole bit rate, about 128 KB a second,
        // while the sound file (176 KB) still fits.
        std::mt19937 random(7);
        for (auto& path : images) {
            std::vector<std::uint8_t> argb(480 * 640 * 4);
            for (std::size_t i = 0; i < argb.size(); ++i)
                argb[i] = i % 4 == 3 ? 255 : std::uint8_t(random());
            // The distance from the first element is the image's index, giving noise0.jpg to
            // noise2.jpg. The path is written back into images, which is why record() has to come
            // after this loop.
            path = pf::joinPath(home(), "noise" + std::to_string(&path - images.data()) + ".jpg");
            ASSERT_TRUE(pf::Image::fromPixels(480, 640, std::move(argb))->writeJpeg(path, 0.9));
        }
        rec = record(30);
        // 300 KB lets the 176 KB of sound through, but four seconds of video at about 128 KB each
        // do not fit, so the failure falls within the encoding.
        fullDisk = std::make_unique<corvo::test::ScopedFileSizeLimit>(300 * 1024);
        break;
    }
    case Bad::Cancel:
        rec = record(30);
        delegate->recording = rec;
        // With 40 frames the MP4 first passes 0.2 at frame 5 (0.1 + 0.9 x 5 / 40 = 0.2125), and
        // the AVI at its 0.25 report.
        delegate->cancelAt = 0.2f;
        break;
    }
    exportVideo(rec, delegate);
    // Lifts the limit before the checks, so that it cannot affect them or the second export.
    fullDisk.reset();
    expectFailed(*rec, c.code);
    if (c.bad == Bad::Cancel) {
        EXPECT_FALSE(rec->processedPosterImagePath());
        // For the AVI this means that the block after the cancel, which would report 0.5, must not
        // be reached.
        EXPECT_LT(delegate->values.back(), 0.5f); // it stopped soon after the cancel
    }

    // Once the cause is gone, the same recording exports.
    if (c.bad != Bad::NeverRecorded && c.bad != Bad::NoImages && c.bad != Bad::MissingFrameFile) {
        rec->setCancelVideoConversion(false);
        // Without this the delegate would cancel the second export as soon as it passed 0.2 again.
        delegate->recording = nullptr;
        exportVideo(rec, delegate);
        EXPECT_EQ(rec->videoConvertStatus(), AnimRecording::kConvertFinished);
        EXPECT_FALSE(rec->videoConvertError());
        EXPECT_TRUE(pf::fileExists(rec->videoRecordingPath()));
    }
}

// Both formats must give the same code for the same cause, such as EINVAL for a recording that was
// never started and ECANCELED for a cancel. Only the two disk cases with code 0 leave it open.
INSTANTIATE_TEST_SUITE_P(
    Causes, AnimRecordingExportFailureTest,
    ::testing::Values(AnimRecordingExportFailureCase{"Mp4NeverRecorded", true, Bad::NeverRecorded, EINVAL},
                      AnimRecordingExportFailureCase{"AviNeverRecorded", false, Bad::NeverRecorded, EINVAL},
                      AnimRecordingExportFailureCase{"Mp4NoImages", true, Bad::NoImages, ENOENT},
                      AnimRecordingExportFailureCase{"AviNoImages", false, Bad::NoImages, ENOENT},
                      AnimRecordingExportFailureCase{"Mp4MissingFrameFile", true, Bad::MissingFrameFile, ENOENT},
                      AnimRecordingExportFailureCase{"AviMissingFrameFile", false, Bad::MissingFrameFile, ENOENT},
                      AnimRecordingExportFailureCase{"Mp4FullDisk", true, Bad::FullDisk, EFBIG},
                      AnimRecordingExportFailureCase{"AviFullDisk", false, Bad::FullDisk, 0},
                      AnimRecordingExportFailureCase{"Mp4FullDiskWhileEncoding", true, Bad::FullDiskWhileEncoding, 0},
                      AnimRecordingExportFailureCase{"Mp4Cancel", true, Bad::Cancel, ECANCELED},
                      AnimRecordingExportFailureCase{"AviCancel", false, Bad::Cancel, ECANCELED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimRecordingExportTest, ARecordingCutAtTheSoundBufferExportsWithSoundAndPicturesEndingTogether) {
    pf::VideoWriter::setAvailabilityForTests(false); // 20 s limit, 31 s of sound
    auto rec = record(400);                          // 40 s: longer than the buffer holds
    // Asserted before the export, so that a timeline of the wrong length does not cost a long
    // encoding first. 31 s at ten frames a second are 310.
    ASSERT_EQ(rec->timelineFrameCount(), 310u);
    exportVideo(rec, nullptr);
    ASSERT_EQ(rec->videoConvertStatus(), AnimRecording::kConvertFinished);
    const auto media = probeMedia(rec->videoRecordingPath());
    const auto* video = media.stream("video");
    const auto* audio = media.stream("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->packets, 310);
    EXPECT_EQ(audio->frames, 310 * kTick);
}

// ---- Frame files -------------------------------------------------------------------------------

TEST_F(AnimRecordingExportTest, ResizedFramesOfDifferentImagesNeverShareAFile) {
    pf::VideoWriter::setAvailabilityForTests(false);
    auto rec = AnimRecording::sharedRecording();
    // "ab" + "c.jpg" and "a" + "bc.jpg" run together to the same text.
    const auto first = writeImage("ab/c.jpg", pf::Color::rgb(230, 20, 20));
    const auto second = writeImage("a/bc.jpg", pf::Color::rgb(20, 20, 230));
    // The frame helper is called here without an export around it, so the test makes the folder
    // for the files itself.
    pf::createDirectories(AnimRecording::layersPathAR());
    const pf::Size size{240, 360};
    std::vector<std::uint8_t> a, b, again;
    const auto pathA = rec->getJpgDataForLayeredImageSizeFrameNumberOutData(AnimLayeredImage(first), size, 0, &a);
    const auto pathB = rec->getJpgDataForLayeredImageSizeFrameNumberOutData(AnimLayeredImage(second), size, 1, &b);
    ASSERT_TRUE(pathA && pathB);
    EXPECT_NE(*pathA, *pathB);
    const auto imageA = pf::Image::fromData(a);
    const auto imageB = pf::Image::fromData(b);
    ASSERT_TRUE(imageA && imageB);
    EXPECT_EQ(imageA->pixelWidth(), 240);
    EXPECT_GT(imageA->pixelColor(10, 10).r, 0.8);
    EXPECT_GT(imageB->pixelColor(10, 10).b, 0.8);

    // The same image on a later frame is read back, not made again.
    ASSERT_TRUE(pf::writeFileAtomically(*pathA, std::string("marker")));
    const auto pathAgain =
        rec->getJpgDataForLayeredImageSizeFrameNumberOutData(AnimLayeredImage(first), size, 2, &again);
    EXPECT_EQ(pathAgain, pathA);
    EXPECT_EQ(std::string(again.begin(), again.end()), "marker");
}

// The shift of 44 applies with transform 2 on the ordinary phone. Either a tall screen or
// transform 1 brings it to 0.
TEST_F(AnimRecordingExportTest, OnPhonesOverlaysMoveDownUnlessTheScreenIs568PointsTall) {
    const auto base = writeImage("scene/base.png", pf::Color::rgb(0, 0, 0), 320, 480);
    AnimLayeredImage frame(base);
    auto record = AnimRecordingImage::animationImageTimestamp(overlay, 0);
    record->setImagePosition({0, 0});
    record->setImageOpacity(0.5f);
    frame.addLayeredImage(record);

    auto rec = AnimRecording::sharedRecording();
    rec->setRecordingTransform(2);
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(rec->overlayVerticalOffset(), 44);
    auto merged = AnimRecording::mergeLayers(frame, rec->overlayVerticalOffset());
    ASSERT_TRUE(merged);
    // The overlay is 16 points high and placed at 0, so after the shift it covers 44 to 60. Row 8
    // is black again and row 52 is its middle, where white at half opacity over black gives 0.5.
    EXPECT_LT(merged->pixelColor(8, 8).r, 0.1);          // above the moved overlay
    EXPECT_NEAR(merged->pixelColor(8, 52).r, 0.5, 0.02); // the overlay at half opacity

    pf::Device::setProfile(pf::DeviceProfile::TallPhone);
    EXPECT_EQ(rec->overlayVerticalOffset(), 0);
    rec->setRecordingTransform(1);
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(rec->overlayVerticalOffset(), 0);
}

// The decoder shrinks while decoding only where the target is a size it can produce directly: 768
// x 5/8 = 480 and 1024 x 5/8 = 640. For 270 x 360 the factor is about 2.8 eighths, so it returns
// nothing and leaves the scaling to the caller.
TEST_F(AnimRecordingExportTest, JpegFramesAreDecodedStraightToTheVideoSizeWhenTheDecoderCanScaleThere) {
    const auto tablet = writeImage("frames/tablet.jpg", pf::Color::rgb(200, 40, 90), 768, 1024);
    const auto image = RecordingFrameDecoder::decodeJpegAtSize(tablet, 480, 640); // 5/8
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 480);
    EXPECT_EQ(image->pixelHeight(), 640);
    const pf::Color c = image->pixelColor(240, 320);
    EXPECT_NEAR(c.r * 255, 200, 4);
    EXPECT_NEAR(c.g * 255, 40, 4);
    EXPECT_NEAR(c.b * 255, 90, 4);
    EXPECT_NEAR(c.a, 1.0, 1e-9);

    // Everything else falls back to a full decode and a scale.
    EXPECT_FALSE(RecordingFrameDecoder::decodeJpegAtSize(tablet, 270, 360));
    EXPECT_FALSE(RecordingFrameDecoder::decodeJpegAtSize(writeImage("frames/t.png", pf::Color::rgb(1, 2, 3), 768, 1024),
                                                         480, 640));
    EXPECT_FALSE(RecordingFrameDecoder::decodeJpegAtSize(pf::joinPath(home(), "missing.jpg"), 480, 640));
    auto bytes = *pf::readFileBytes(tablet);
    // Keeps the first third of the file, so decoding can begin but the picture data runs out. A
    // partly filled image must not be returned as a frame.
    bytes.resize(bytes.size() / 3);
    const auto cut = pf::joinPath(home(), "frames/cut.jpg");
    ASSERT_TRUE(pf::writeFileAtomically(cut, bytes));
    EXPECT_FALSE(RecordingFrameDecoder::decodeJpegAtSize(cut, 480, 640));
}

// A frame writer that is done at once.
class AnimRecordingExportWriter : public Y4Operation {
public:
    using Y4Operation::Y4Operation;

protected:
    bool executeTask() override { return true; }
};

// A queue of frame writers set on the recording drives its progress: the timeline's length minus
// the operations still queued, at each change of the queue.
TEST_F(AnimRecordingExportTest, AnOperationQueueDrivesTheProgress) {
    // Ten ticks stop at 1.0 s, which gives 20 frames, so the expected values are 16/20, 17/20,
    // 18/20, 19/20 and 1.
    auto rec = record(10);
    auto delegate = std::make_shared<ProgressDelegate>();
    // Set directly on the recording, because no export runs here to hand the delegate over.
    rec->setDelegate(delegate);
    auto queue = std::make_shared<Y4OperationQueue>("frame writers");
    rec->setOpQueue(queue);
    EXPECT_EQ(rec->opQueue(), queue);
    std::vector<std::shared_ptr<Y4Operation>> writers;
    for (int i = 0; i < 4; ++i) {
        writers.push_back(std::make_shared<AnimRecordingExportWriter>("writer " + std::to_string(i)));
        // Each writer waits for the one before it, so they finish one at a time and the queue is
        // seen at 3, 2, 1 and 0. Independent writers could finish together and blur the steps.
        if (i > 0)
            writers[std::size_t(i)]->addDependency(writers[std::size_t(i) - 1]);
    }
    queue->addOperationsWaitUntilFinished(writers);
    // The reports reach the delegate through the main loop, so it has to run until all five have
    // arrived: one for adding the four writers and one as each leaves.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return delegate->values.size() >= 5; }, 30 * corvo::test::kSlowBuildFactor));
    const float t = float(rec->timelineFrameCount());
    ASSERT_GT(t, 4.0f);
    EXPECT_EQ(delegate->values, (std::vector<float>{(t - 4) / t, (t - 3) / t, (t - 2) / t, (t - 1) / t, 1.0f}));

    // The first call has the right key path but a foreign queue, the second the right queue but
    // another key path. Neither may add a report.
    Y4OperationQueue other("other");
    rec->observeValueForKeyPathOfObjectChangeContext("operations", other);
    rec->observeValueForKeyPathOfObjectChangeContext("count", *queue);
    EXPECT_EQ(delegate->values.size(), 5u) << "only the recording's own queue and key path count";
    // Takes the queue off again, since the recording is the shared one and can outlast this test.
    rec->setOpQueue(nullptr);
}

} // namespace
