// The export of a stopped recording to "AR_Video.mp4" (through Y4VideoConverter) or "AR_Video.avi"
// (through the AVI writer), with its sound file, frame files and progress reports.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/ConvertAudioUtils.h"
#include "Classes/Engine/FirstStart/Y4OperationQueue.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Recording/RecordingFrameDecoder.h"
#include "Classes/Engine/Video/AviWriter.h"
#include "Classes/Engine/Video/Y4VideoConverter.h"
#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

namespace {

constexpr const char* kAudioFileName = "AR_Audio.wav";
// At kFramesPerSecond of 10 this holds the ending image for 30 / 10 = 3 seconds at the end of the
// MP4.
constexpr int kEndingFrames = 30;
// The AVI gets its sound in blocks that each cover ten video frames, which is one second at
// kFramesPerSecond.
constexpr int kSoundBlockFrames = 10;

// Nice values are per thread on Linux; lowering needs no privilege (the same mapping as
// pf::runOnNewThread).
void lowerCallingThreadPriority(double priority) {
    // Priorities of 0.5 and above leave the thread as it is. The export's 0.1 gives (0.5 - 0.1) *
    // 20 = a nice value of 8. Threads the caller starts afterwards inherit that value, so the
    // frame workers of the MP4 export run at low priority too.
    if (priority < 0.5)
        setpriority(PRIO_PROCESS, 0, static_cast<int>((0.5 - priority) * 20));
}

void postNotification(const std::string& name, const nlohmann::json& userInfo) {
    pf::NotificationCenter::defaultCenter().post(name, nullptr, userInfo);
}

void postNotificationOnMainThread(std::string name, nlohmann::json userInfo = nlohmann::json::object()) {
    // The name and user info are moved into the closure because the post may run after the caller
    // has returned. References to the caller's locals would dangle by then.
    pf::RunLoop::main().post(
        [name = std::move(name), userInfo = std::move(userInfo)] { postNotification(name, userInfo); });
}

// An errno of 0, left when a failing call did not set one, is reported as EIO, so the error does
// not carry the code that means success.
pf::Error systemError(const std::string& what, int code) {
    return {AnimRecording::kErrorDomain, code ? code : EIO, what + " (" + std::strerror(code ? code : EIO) + ")"};
}

} // namespace

// The timeline handed to the MP4 writer, with the recording's cancel flag and progress. The writer
// decodes, composes and scales a frame on its own thread between encoder calls, which would leave
// the encoder waiting; instead the recording prepares every frame itself, a few frames ahead on
// worker threads, and answers the writer's composition call with the frame ready at the video size
// (or, when the writer must place a frame of another aspect, unscaled, as the writer would have it).
class AnimRecording::ConverterSource : public Y4VideoConverterSource {
public:
    // The recording and the frame list are held by reference. Both must outlive this object, and
    // the list must not change while the workers read it without a lock. exportMP4 meets this with
    // a local object that is destroyed before writeFilesForVideoEncoding empties the list.
    ConverterSource(AnimRecording& recording, const Timeline& frames, pf::Size videoSize, int placement,
                    double verticalOffset)
        : m_recording(recording), m_frames(frames), m_width(static_cast<int>(videoSize.width)),
          m_height(static_cast<int>(videoSize.height)), m_placement(placement), m_verticalOffset(verticalOffset) {
        // hardware_concurrency may answer 0 when the count is unknown, so at least two cores are
        // assumed and cores - 1 does not wrap around. One core is left for the encoder: 2 cores
        // give one worker, 8 cores with 100 frames give three, and a single frame gives one.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned workers = std::min({kMaxWorkers, cores - 1, static_cast<unsigned>(frames.size())});
        try {
            // The threads start in the constructor's body, after the members have been
            // initialised. The mutex, the condition and the counters are declared after m_workers,
            // so threads started from the initialiser list could use them too early.
            for (unsigned i = 0; i < workers; ++i)
                m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer helpers (or none: frames are then prepared on the writer's thread).
        }
    }
    ~ConverterSource() override {
        {
            // The flag is set under the mutex so that a worker between testing its wait condition
            // and going to sleep cannot miss the wake-up. A worker busy with a frame finishes it
            // first, so the joins below can last as long as one frame's preparation. They must be
            // done before the members are destroyed.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        for (auto& t : m_workers)
            t.join();
    }

    std::size_t frameCount() const override { return m_frames.size(); }
    std::string baseImagePathAtIndex(std::size_t index) const override { return m_frames[index]->baseImagePath(); }
    // Plain frames answer true as well, so the writer calls mergeLayersAtIndex for them too and
    // receives them already prepared.
    bool hasLayersAtIndex(std::size_t) const override { return true; }
    std::shared_ptr<pf::Image> mergeLayersAtIndex(std::size_t index) override {
        // Without helpers the frame is made on the calling thread. Waiting below would not end,
        // since nobody would fill m_ready.
        if (m_workers.empty())
            return prepare(index);
        std::unique_lock lock(m_mutex);
        // The writer asks in order: what lies behind is no longer wanted, what lies ahead is queued.
        m_ready.erase(m_ready.begin(), m_ready.lower_bound(index));
        // Workers may already have taken frames beyond the index, so the position only moves
        // forward. Indices must therefore rise from call to call: a frame that was handed out or
        // passed over is not prepared again, and asking for it would wait forever.
        m_next = std::max(m_next, index);
        // The window bounds how many decoded images are held in memory. For index 5 of 100 frames
        // the limit is 13, so frames 5 to 12 may be prepared; near the end it stops at the frame
        // count.
        m_limit = std::min(m_frames.size(), index + kLookahead);
        m_cv.notify_all();
        // The wait ends on the presence of an entry, not on a non-null image. A frame that could
        // not be made is stored as null and handed on as such.
        m_cv.wait(lock, [&] { return m_ready.count(index) != 0; });
        auto image = std::move(m_ready[index]);
        m_ready.erase(index);
        return image;
    }
    bool cancelVideoConversion() const override { return m_recording.cancelVideoConversion(); }
    void updateProgress(int frameNumber) override { m_recording.updateProgress(frameNumber); }

private:
    static constexpr unsigned kMaxWorkers = 3;
    static constexpr std::size_t kLookahead = 8;

    void work() {
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(m_mutex);
                // A worker sleeps while the window is used up and wakes when mergeLayersAtIndex
                // moves m_limit or the destructor sets m_stop.
                m_cv.wait(lock, [&] { return m_stop || m_next < m_limit; });
                if (m_stop)
                    return;
                // Taking the index and advancing it happen under one lock, so two workers do not
                // prepare the same frame. The slow work then runs unlocked, and frames may become
                // ready out of order.
                index = m_next++;
            }
            std::shared_ptr<pf::Image> image;
            try {
                image = prepare(index);
            } catch (const std::exception&) {
                // Out of memory for this frame: the writer sees no image and fails the export.
            }
            {
                std::lock_guard lock(m_mutex);
                // The entry is stored even when the preparation threw and the image is null.
                // Otherwise the writer would wait for this index without end.
                m_ready[index] = std::move(image);
            }
            // Workers and the writer wait on the same condition with different predicates. Waking
            // a single thread could pick a worker with nothing to do and leave the writer asleep.
            m_cv.notify_all();
        }
    }

    // The writer scales a frame of another aspect into place itself (its recTransform 1 to 4).
    bool writerPlacesFrame(const pf::Image& image) const {
        if (m_placement < 1 || m_placement > 4)
            return false;
        // The comparison is made in whole pixels, so rounding in the image size does not count as
        // another aspect. For a 320x480 video the aspect is 1.5: a 640x960 image matches and is
        // scaled here, while a 640x1136 image differs from 960 rows and goes to the writer
        // unscaled. Placement 4 compares widths instead of heights.
        const double aspect = static_cast<double>(m_height) / m_width;
        if (m_placement <= 3)
            return std::lround(aspect * image.pixelWidth()) != std::lround(image.pixelHeight());
        return std::lround(image.pixelHeight() / aspect) != std::lround(image.pixelWidth());
    }

    // Runs on several threads at once without the lock, so it may only read the members, which
    // stay fixed while the workers live.
    std::shared_ptr<pf::Image> prepare(std::size_t index) const {
        const AnimLayeredImage& record = *m_frames[index];
        // A frame without overlays is first decoded straight to the video size, which saves a full
        // decode and a separate scaling. When the decoder gives nothing, the general path below
        // loads the file.
        if (!record.hasLayers())
            if (auto scaled = RecordingFrameDecoder::decodeJpegAtSize(record.baseImagePath(), m_width, m_height))
                return scaled;
        auto image = record.hasLayers() ? AnimRecording::mergeLayers(record, m_verticalOffset)
                                        : pf::Image::fromFile(record.baseImagePath());
        // A missing or empty image is returned before any scaling, and the size test keeps zero
        // dimensions out of the aspect comparison. A frame the writer has to place keeps its own
        // size.
        if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0 || writerPlacesFrame(*image))
            return image;
        if (image->pixelWidth() != m_width || image->pixelHeight() != m_height)
            image = image->resized(pf::Size{double(m_width), double(m_height)}, pf::InterpolationQuality::Medium, 1.0);
        return image;
    }

    AnimRecording& m_recording;
    // A reference to the recording's m_imageFinalPaths, not a copy.
    const Timeline& m_frames;
    const int m_width, m_height, m_placement;
    const double m_verticalOffset;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Finished frames by index; a null value marks a frame that could not be prepared.
    std::map<std::size_t, std::shared_ptr<pf::Image>> m_ready;
    std::size_t m_next = 0;  // the next frame a worker takes
    std::size_t m_limit = 0; // frames below it may be prepared
    bool m_stop = false;
};

// ---- Files -------------------------------------------------------------------------------------

std::string AnimRecording::videoRecordingPath() const {
    return documentsPathAR(m_isFFmpegVideo ? "AR_Video.mp4" : "AR_Video.avi");
}

void AnimRecording::deleteLayersDir() {
    pf::removeAll(layersPathAR());
}

// The export folder also holds the finished video, so this removes the result along with the
// working files.
void AnimRecording::deleteFilesForVideoEncoding() {
    pf::removeAll(documentsPathAR());
    deleteLayersDir();
}

// The samples are copied under the lock so that the slow file writing afterwards does not hold up
// the audio thread. The count is clamped to the buffer's limits, and a recording without sound
// gives an empty vector.
std::vector<std::int16_t> AnimRecording::validSamplesCopy() const {
    std::lock_guard lock(m_lock);
    const int valid = std::clamp(m_currentAudioFrame.load(), 0, m_numberOfFramesMax);
    return {m_audioBuffer.begin(), m_audioBuffer.begin() + valid};
}

bool AnimRecording::writeSoundToWAVFile(const std::string& path, const pf::AudioStreamDescription& format, int channels,
                                        pf::Error* error) {
    const auto fail = [&](const std::string& what, int code) {
        // A system error number reads better as its text; an audio status as its four characters.
        const std::string detail = code > 0 && code < 4096 ? std::strerror(code) : pf::describeAudioStatus(code);
        if (error)
            *error = {kErrorDomain, code, what + " (" + detail + ")"};
        return false;
    };
    // The format has to agree with the layout written below, because the samples go out as raw
    // 16-bit values and only the rate is taken from it.
    if (!format.isSigned16() || format.mChannelsPerFrame != static_cast<std::uint32_t>(channels) ||
        format.mSampleRate < 1)
        return fail("AudioFileCreateWithURL failed", pf::kAudioFormatUnsupportedDataFormatError);

    const std::vector<std::int16_t> samples = validSamplesCopy();
    pf::WavWriter writer;
    // Cleared so that a failure which sets no errno is not reported with the number of some
    // earlier, unrelated call.
    errno = 0;
    // Written under a temporary name and renamed when whole: a full disk leaves no torn file.
    if (!writer.open(path, static_cast<std::uint32_t>(format.mSampleRate), static_cast<std::uint16_t>(channels), true))
        return fail("AudioFileCreateWithURL failed", errno ? errno : pf::kAudioFileUnspecifiedError);
    bool ok = true;
    if (channels == 1) {
        // The writer counts in frames. In mono a frame is one sample, so the sample count serves
        // directly; the other branch passes n although its buffer holds n * channels values.
        ok = writer.write(samples.data(), samples.size());
    } else {
        std::vector<std::int16_t> frames;
        constexpr std::size_t kChunk = 4096;
        for (std::size_t i = 0; ok && i < samples.size(); i += kChunk) {
            const std::size_t n = std::min(kChunk, samples.size() - i);
            frames.resize(n * static_cast<std::size_t>(channels));
            // Each sample is repeated on the channels: 5, 7 becomes 5, 5, 7, 7 for two channels.
            // Working in chunks of 4096 avoids a second full-size copy of the sound.
            for (std::size_t j = 0; j < n; ++j)
                std::fill_n(frames.begin() + std::ptrdiff_t(j) * channels, channels, samples[i + j]);
            ok = writer.write(frames.data(), n);
        }
    }
    if (!ok) {
        // The code is read before cancel(), whose own system calls could overwrite errno.
        const int code = errno ? errno : pf::kAudioFileUnspecifiedError;
        writer.cancel();
        return fail("AudioFileWrite failed", code);
    }
    if (!writer.finish())
        return fail("AudioFileWrite failed", errno ? errno : pf::kAudioFileUnspecifiedError);
    return true;
}

bool AnimRecording::writeSoundToWAVFileMonoFormatDescription(const std::string& path,
                                                             const pf::AudioStreamDescription& format,
                                                             pf::Error* error) {
    return writeSoundToWAVFile(path, format, 1, error);
}

bool AnimRecording::writeSoundToWAVFileFormatDescription(const std::string& path,
                                                         const pf::AudioStreamDescription& format, pf::Error* error) {
    return writeSoundToWAVFile(path, format, 2, error);
}

bool AnimRecording::writeFilesForVideoEncodingFFMPEGCreateAAC(bool createLinks, bool createAAC, pf::Error* error) {
    // This empties the folder the video is written to as well, so it has to run before the video
    // file is opened. exportMP4 calls it ahead of the converter.
    pf::removeAll(documentsPathAR());
    pf::createDirectories(documentsPathAR());
    const std::string wav = documentsPathAR(kAudioFileName);
    pf::Error failure;
    bool ok = writeSoundToWAVFileMonoFormatDescription(wav, getRecordFormat(), &failure);
    if (ok && !pf::fileExists(wav)) {
        ok = false;
        failure = systemError("AR_Audio.wav is missing after it was written", ENOENT);
    }
    if (ok && createAAC && !ConvertAudioUtils::ConvertToAACOutputPath(wav, documentsPathAR("AR_Audio.caf"))) {
        ok = false;
        failure = {kErrorDomain, EIO, "the sound could not be converted to AAC"};
    }
    if (ok && createLinks) {
        // The links follow m_imageFinalPaths, which must be filled before the call. Entry 12
        // becomes AR_0012.jpg, and the first link that fails ends the loop.
        for (std::size_t i = 0; i < m_imageFinalPaths.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "AR_%04zu.jpg", i);
            if (::symlink(m_imageFinalPaths[i]->baseImagePath().c_str(), documentsPathAR(name).c_str()) != 0) {
                ok = false;
                failure = systemError(std::string("could not link ") + name, errno);
                break;
            }
        }
    }
    if (!ok && error)
        *error = failure;
    return ok;
}

// ---- Frames ------------------------------------------------------------------------------------

pf::Size AnimRecording::videoFrameSize() const {
    // The aspect setting has an effect only for MP4 on phones. Tablets and the AVI format have
    // fixed sizes, and settings other than 2 and 3 fall back to 320x480.
    if (pf::Device::isPad())
        return m_isFFmpegVideo ? pf::Size{480, 640} : pf::Size{270, 360};
    if (!m_isFFmpegVideo)
        return {240, 360};
    switch (recordingAspectRatio()) {
    case 2:
        return {384, 568};
    case 3:
        return {320, 568};
    default:
        return {320, 480};
    }
}

double AnimRecording::overlayVerticalOffset() const {
    if (recordingTransform() != 2)
        return 0;
    const auto& facts = pf::Device::current();
    // The longer side is compared, so the answer does not depend on how the device is held.
    return std::max(facts.screenWidth, facts.screenHeight) == 568 ? 0 : 44;
}

std::shared_ptr<pf::Image> AnimRecording::mergeLayers(const AnimLayeredImage& record, double verticalOffset) {
    return mergeLayersWithBackImage(record, nullptr, verticalOffset);
}

std::shared_ptr<pf::Image> AnimRecording::mergeLayersWithBackImage(const AnimLayeredImage& record,
                                                                   const std::shared_ptr<pf::Image>& backImage,
                                                                   double verticalOffset) {
    const auto base = SoundAnimation::loadImageFromPathRetina(record.baseImagePath());
    // Only an unreadable base image makes the whole frame fail. Overlays that show nothing or
    // cannot be read are skipped further down, and the rest is still drawn.
    if (!base)
        return nullptr;
    const pf::Size size = base->size();
    pf::Canvas canvas(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)), 1.0);
    if (backImage) {
        const pf::Size back = backImage->size();
        // The back image is centred at its own size: 300x400 behind a 320x480 base starts at (10,
        // 40). It is drawn first, so it shows only where the base is transparent.
        canvas.drawImage(*backImage, pf::Rect((size.width - back.width) * 0.5, (size.height - back.height) * 0.5,
                                              back.width, back.height));
    }
    canvas.drawImage(*base, pf::Rect({0, 0}, size));
    // Overlays are painted in list order, so a later one covers an earlier one where they overlap.
    for (const auto& overlay : record.layeredImages()) {
        if (!overlay || overlay->isNullImage())
            continue;
        const auto image = SoundAnimation::loadImageFromPathRetina(*overlay->imagePath());
        if (!image)
            continue;
        const pf::Point at{overlay->imagePosition().x, overlay->imagePosition().y + verticalOffset};
        canvas.drawImage(*image, pf::Rect(at, overlay->hasSize() ? overlay->imageSize() : image->size()),
                         overlay->imageOpacity());
    }
    return canvas.makeImage();
}

std::vector<std::uint8_t> AnimRecording::resizeAndRecompressImageFrameSize(const pf::Image& image,
                                                                           pf::Size size) const {
    const double quality = m_isFFmpegVideo ? 0.7 : 0.4;
    // An image already at the target size skips the resampling and is only encoded.
    if (image.pixelWidth() == static_cast<int>(size.width) && image.pixelHeight() == static_cast<int>(size.height))
        return image.jpegData(quality);
    const auto resized = image.resized(size, pf::InterpolationQuality::Medium, 1.0);
    // A failed resize answers no bytes, which getJpgDataForLayeredImageSizeFrameNumberOutData
    // turns into an error for the frame.
    return resized ? resized->jpegData(quality) : std::vector<std::uint8_t>{};
}

std::shared_ptr<pf::Image> AnimRecording::imageByCroppingToRect(const pf::Image& image, const pf::Rect& rect) {
    pf::Canvas canvas(static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())), 1.0);
    // The whole image is drawn shifted by the negative origin, and the canvas cuts off the rest. A
    // crop of (10, 20) sized 100x50 draws it at (-10, -20) on a 100x50 canvas. Where the rectangle
    // reaches beyond the image, nothing is drawn.
    canvas.drawImage(image, pf::Rect({-rect.x(), -rect.y()}, image.size()));
    return canvas.makeImage();
}

std::string AnimRecording::resizedBaseFileName(const std::string& basePath, pf::Size size) {
    int number;
    {
        std::lock_guard lock(m_resizedNamesMutex);
        // emplace leaves a known path's number alone and gives a new path the current map size, so
        // numbers run 0, 1, 2 in order of first use. The same path therefore yields the same name
        // throughout an export, which is what lets its file be found again.
        number = m_resizedBaseNames.emplace(basePath, static_cast<int>(m_resizedBaseNames.size())).first->second;
    }
    // The readable part (folder and file name run together) is not unique on its own ("ab" + "c.jpg"
    // and "a" + "bc.jpg"); the number given to each distinct path is.
    const std::string readable =
        pf::lastPathComponent(pf::deletingLastPathComponent(basePath)) + pf::lastPathComponent(basePath);
    char tail[64];
    std::snprintf(tail, sizeof tail, "-%.0fx%.0f", size.width, size.height);
    char head[16];
    std::snprintf(head, sizeof head, "%04d-", number);
    // The first path, "x/ab/c.jpg" at 320x480, gives "0000-abc.jpg-320x480". The size is part of
    // the name because the same image at another size is another file.
    return head + readable + tail;
}

std::optional<std::string>
AnimRecording::getJpgDataForLayeredImageSizeFrameNumberOutData(const AnimLayeredImage& record, pf::Size size,
                                                               int frameNumber, std::vector<std::uint8_t>* outData,
                                                               pf::Error* error) {
    const auto fail = [&](pf::Error e) -> std::optional<std::string> {
        if (error)
            *error = std::move(e);
        return std::nullopt;
    };
    std::string path;
    std::vector<std::uint8_t> jpeg;
    // Composite frames are named by frame number and drawn anew for each call, since their
    // overlays differ from frame to frame. Frames with a base image alone are named by that image
    // and shared between the frames that show it.
    if (record.hasLayers()) {
        const auto image = mergeLayers(record, overlayVerticalOffset());
        if (!image)
            return fail({kErrorDomain, ENOENT,
                         "frame " + std::to_string(frameNumber) + ": cannot read " + record.baseImagePath()});
        jpeg = resizeAndRecompressImageFrameSize(*image, size);
        char name[32];
        std::snprintf(name, sizeof name, "VideoFrame%03d.jpg", frameNumber);
        path = layersPathAR(name);
    } else {
        path = layersPathAR(resizedBaseFileName(record.baseImagePath(), size));
        if (pf::fileExists(path)) {
            // An earlier frame of this export showed the same image.
            if (outData) {
                auto bytes = pf::readFileBytes(path);
                if (!bytes || bytes->empty())
                    return fail(systemError("cannot read back " + path, errno));
                outData->assign(bytes->begin(), bytes->end());
            }
            return path;
        }
        const auto image = SoundAnimation::loadImageFromPathRetina(record.baseImagePath());
        if (!image)
            return fail({kErrorDomain, ENOENT,
                         "frame " + std::to_string(frameNumber) + ": cannot read " + record.baseImagePath()});
        jpeg = resizeAndRecompressImageFrameSize(*image, size);
    }
    // Catches a failed resize or encoding on both paths before an empty file could be written and
    // later taken for a finished frame.
    if (jpeg.empty())
        return fail({kErrorDomain, EIO, "frame " + std::to_string(frameNumber) + " could not be made a JPEG"});
    errno = 0;
    if (!pf::writeFileAtomically(path, jpeg))
        return fail(systemError("cannot write " + path, errno));
    if (outData)
        outData->assign(jpeg.begin(), jpeg.end());
    return path;
}

// ---- Progress ----------------------------------------------------------------------------------

void AnimRecording::updateProgress(int framesDone) {
    const std::size_t total = timelineFrameCount();
    if (total == 0)
        return;
    // The total counts the timeline without the ending frames that exportMP4 appends, so the
    // writer's frame numbers can pass it. The cap keeps the share at 1 during those frames.
    const float done = std::min(1.0f, static_cast<float>(framesDone) / static_cast<float>(total));
    // The base and factor map this stage onto its part of the bar. In the video stage of an MP4,
    // 50 of 100 frames give 0.1 + 0.9 * 0.5 = 0.55.
    const float progress = std::min(1.0f, m_progressBarBase.load() + m_progressBarCurrentFactor.load() * done);
    // The delegate is held weakly by the recording, so the local shared pointer keeps it alive
    // through the call. Capturing by reference works because the post waits for the closure to
    // finish.
    if (auto d = delegate(); d && d->answersUpdateConvertProgress())
        pf::RunLoop::main().postAndWait([&] { d->updateConvertProgress(progress); });
    postNotificationOnMainThread(kConvertVideoProgress, {{kConvertVideoProgressVal, progress}});
}

void AnimRecording::setOpQueue(std::shared_ptr<Y4OperationQueue> queue) {
    // The previous queue is detached first, or it would go on reporting into this recording's
    // progress. Passing a null queue only detaches.
    if (m_opQueue && m_opQueue != queue)
        m_opQueue->setOperationsChangedHandler({});
    m_opQueue = std::move(queue);
    if (!m_opQueue)
        return;
    // The count is taken where it changed; the report runs on the main thread.
    auto onMain = m_lifetime.guard([this](std::size_t queued) { reportQueuedOperations(queued); });
    m_opQueue->setOperationsChangedHandler(
        [onMain](std::size_t queued) { pf::RunLoop::main().post([onMain, queued]() mutable { onMain(queued); }); });
}

void AnimRecording::reportQueuedOperations(std::size_t queued) {
    const auto total = static_cast<long long>(timelineFrameCount());
    // With 100 timeline frames and 30 operations still queued, 70 count as done. The signed
    // arithmetic and the floor at 0 cover a queue holding more operations than the timeline has
    // frames.
    updateProgress(static_cast<int>(std::max(0LL, total - static_cast<long long>(queued))));
}

void AnimRecording::observeValueForKeyPathOfObjectChangeContext(const std::string& keyPath,
                                                                const Y4OperationQueue& object) {
    if (keyPath != "operations" || &object != m_opQueue.get())
        return;
    reportQueuedOperations(object.operations().size());
}

// ---- The export --------------------------------------------------------------------------------

void AnimRecording::failExport(pf::Error error) {
    std::lock_guard lock(m_propertiesMutex);
    // The first error is kept. Later, more general ones do not replace the cause, so a cancel
    // noticed after a write failure leaves the write failure in place.
    if (!m_videoConvertError)
        m_videoConvertError = std::move(error);
}

void AnimRecording::writeFilesForVideoEncoding(const std::shared_ptr<AnimRecordingDelegate>& delegate) {
    setProcessedPosterImagePath(std::nullopt);
    lowerCallingThreadPriority(0.1);
    postNotificationOnMainThread(kConvertVideoStart);

    if (m_isVideoProcessed.load())
        return;
    // Claimed atomically: two sharing flows starting at once run one export.
    int status = m_videoConvertStatus.load();
    // A failed exchange reloads status, so the running test is repeated with the current value.
    // Exports that finished or failed before may be claimed again.
    do {
        if (status == kConvertRunning)
            return;
    } while (!m_videoConvertStatus.compare_exchange_weak(status, kConvertRunning));
    callOffExportsAtExit();

    m_progressBarBase.store(0);
    m_progressBarCurrentFactor.store(1);
    setDelegate(delegate);
    {
        std::lock_guard lock(m_propertiesMutex);
        m_videoConvertError.reset();
    }
    pf::removeAll(documentsPathAR());
    pf::createDirectories(documentsPathAR());
    // Frames left by an export that never finished must not pass for this one's.
    deleteLayersDir();
    pf::createDirectories(layersPathAR());
    {
        std::lock_guard lock(m_resizedNamesMutex);
        m_resizedBaseNames.clear();
    }

    // The export works on its own list, so a timeline rebuilt in the meantime does not change its
    // length or order halfway.
    const Timeline timeline = imagePaths();
    m_imageFinalPaths.clear();
    m_imageFinalPaths.reserve(timeline.size() + 50);
    const pf::Size size = videoFrameSize();
    updateProgress(0);

    bool ok = false;
    if (timeline.empty())
        failExport({kErrorDomain, EINVAL, "the recording has no frames to export"});
    else
        ok = m_isFFmpegVideo ? exportMP4(size, timeline) : exportAVI(size, timeline);
    // Assigning an empty list gives back the storage and the frames, where clear() would keep the
    // capacity. The MP4 source that referred to the list is gone by now.
    m_imageFinalPaths = Timeline();

    // Read once, so the clean-up below acts on a single answer even if the flag changes meanwhile.
    // A cancel that arrives after the file was completed still discards the video.
    const bool cancelled = m_cancelVideoConversion.load();
    if (!ok || cancelled) {
        // Nothing half made stays where the sharing flow looks for the video.
        pf::removeAll(videoRecordingPath());
        setProcessedVideoPath(std::nullopt);
        if (cancelled) {
            setProcessedPosterImagePath(std::nullopt);
            failExport({kErrorDomain, ECANCELED, "the export was cancelled"});
        }
        if (auto e = videoConvertError(); e && !cancelled)
            pf::Log::warning("video export failed: " + e->description());
        m_isVideoProcessed.store(false);
        deleteLayersDir();
        m_videoConvertStatus.store(kConvertFailed);
        return;
    }
    // The status is stored last on purpose, here and on the failure path. Whoever reads a finished
    // status finds the processed flag already set, and since another export can be claimed once
    // the status is no longer running, deleting the frame folder after that could remove the new
    // export's frames.
    m_isVideoProcessed.store(true);
    deleteLayersDir();
    m_videoConvertStatus.store(kConvertFinished);
}

bool AnimRecording::exportMP4(pf::Size size, const Timeline& timeline) {
    m_progressBarBase.store(0);
    m_progressBarCurrentFactor.store(0.1f);
    // The list must be complete before the ConverterSource is built, because it takes its frame
    // count and worker limit from it.
    m_imageFinalPaths = timeline;
    if (const auto ending = videoEndingFrame())
        for (int i = 0; i < kEndingFrames; ++i)
            m_imageFinalPaths.push_back(std::make_shared<AnimLayeredImage>(*ending));

    pf::Error error;
    if (!writeFilesForVideoEncodingFFMPEGCreateAAC(false, false, &error)) {
        failExport(std::move(error));
        return false;
    }
    m_progressBarBase.store(0.1f);
    m_progressBarCurrentFactor.store(0.9f);

    ConverterSource source(*this, m_imageFinalPaths, size, recordingTransform(), overlayVerticalOffset());
    const std::string videoPath = videoRecordingPath();
    const bool written = Y4VideoConverter::
        Y4CompressVideoWithLayeredImagesAndAudioPathAndStorePathAndVideoSizeAndAudiSampleRateAndSaveFirstImagePathAndBitrateAndBackImageAndRecTransform(
            source, documentsPathAR(kAudioFileName), videoPath, size, appSampleRate(), std::nullopt, std::nullopt,
            nullptr, recordingTransform(), &error);
    // The cancel is tested before the writer's result and records no error here;
    // writeFilesForVideoEncoding adds the ECANCELED one.
    if (m_cancelVideoConversion.load())
        return false;
    if (!written) {
        failExport(std::move(error));
        return false;
    }
    setProcessedVideoPath(videoPath);
    return true;
}

int AnimRecording::addAudioToMJPEGKaviAudioImgFramesCount(int firstSample, AviWriter& avi, const AviAudio& audio,
                                                          int frames) {
    // At a rate of 22050, ten frames are 22050 / 10 * 10 = 22050 samples. In 16-bit mono that
    // makes 44100 bytes, or 22050 buffer entries.
    const int samples = static_cast<int>(static_cast<float>(audio.rate) / 10.0f * static_cast<float>(frames));
    const std::size_t bytes = static_cast<std::size_t>(audio.bits / 8) * static_cast<std::size_t>(samples) *
                              static_cast<std::size_t>(audio.channels);
    const std::size_t needed = (bytes + 1) / 2; // 16-bit buffer entries behind those bytes
    std::vector<std::int16_t> block;
    {
        std::lock_guard lock(m_lock);
        const int valid = std::clamp(m_currentAudioFrame.load(), 0, m_numberOfFramesMax);
        // A block is written whole or not at all, so a remainder shorter than a block is left out
        // and answered with 0. The check and the copy share one lock, while the file is written
        // after it is released.
        if (samples <= 0 || firstSample < 0 || std::size_t(std::max(0, valid - firstSample)) < needed)
            return 0;
        block.assign(m_audioBuffer.begin() + firstSample, m_audioBuffer.begin() + firstSample + std::ptrdiff_t(needed));
    }
    if (!aviAddAudio(avi, reinterpret_cast<const std::uint8_t*>(block.data()), bytes))
        return -1;
    return samples;
}

bool AnimRecording::exportAVI(pf::Size size, const Timeline& timeline) {
    const std::string videoPath = videoRecordingPath();
    const AviAudio audio{1, 16, appSampleRate()};
    pf::Error error;
    auto avi = aviOpen(videoPath, static_cast<int>(size.width), static_cast<int>(size.height), "MJPG", kFramesPerSecond,
                       audio, &error);
    if (!avi) {
        failExport(std::move(error));
        return false;
    }
    // The writer's own recorded failure is preferred, and the given text serves only when it has
    // none.
    const auto writeFailure = [&](const char* what) {
        return avi->failure ? *avi->failure : pf::Error{kErrorDomain, EIO, what};
    };
    // Reused across frames; grows only when a larger frame comes.
    std::vector<std::uint8_t> jpeg;
    int soundPosition = 0;
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        // A dropped handle removes its unfinished file.
        if (m_cancelVideoConversion.load())
            return false;
        // Sound goes in ahead of the ten frames it belongs to, at frames 0, 10, 20 and so on,
        // which keeps the two interleaved in the file.
        if (i % kSoundBlockFrames == 0) {
            const int written = addAudioToMJPEGKaviAudioImgFramesCount(soundPosition, *avi, audio, kSoundBlockFrames);
            if (written < 0) {
                failExport(writeFailure("the sound could not be written"));
                return false;
            }
            // Advances by what was really written, so a block answered with 0 leaves the position
            // where it was.
            soundPosition += written;
        }
        const auto path =
            getJpgDataForLayeredImageSizeFrameNumberOutData(*timeline[i], size, static_cast<int>(i), &jpeg, &error);
        if (!path) {
            failExport(std::move(error));
            return false;
        }
        m_imageFinalPaths.push_back(std::make_shared<AnimLayeredImage>(*path));
        if (!aviAddVideoFrame(*avi, jpeg.data(), jpeg.size())) {
            failExport(writeFailure("a frame could not be written"));
            return false;
        }
        if (i % kSoundBlockFrames == 0)
            updateProgress(static_cast<int>(i));
    }
    // Closing can fail as well and then counts as a failed export. The video's path is published
    // only after it has succeeded.
    if (!aviClose(std::move(avi), &error)) {
        failExport(std::move(error));
        return false;
    }
    setProcessedVideoPath(videoPath);
    return true;
}
