#pragma once
// The shared recording of the scene: timed frame records on numbered layers (0 the character's full
// frame, others the props' overlays), the sound the output player played, and the listening marks
// that cut the parrot's listening out of the recording clock. When it stops it builds a timeline of
// composite frames at ten a second, which the replay animation plays and the export turns into
// "AR_Video.mp4" (H.264 + AAC) or "AR_Video.avi" (MJPEG + PCM).
//
// Ownership: one shared instance (sharedRecording), made on first use and released when the main
// view is built anew (never at exit: the exit hook below still reaches it); holders keep it alive
// through shared_ptr.
// Threads: frame records, listening marks, start and stop come from the main thread; the output
// player adds and reads sound on its audio thread; the export runs on a background thread of the
// sharing flow. The instance's recursive lock guards the sound buffer, its valid count and the
// clock moves of start and stop against the audio thread; flags and instants shared between
// threads are atomic.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes/Engine/Audio/AQBufferSource.h"
#include "Classes/Engine/Recording/AnimLayeredImage.h"
#include "Classes/Engine/Recording/AnimRecordingImage.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/ZeroFilledBuffer.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {
class Image;
struct AudioStreamDescription;
} // namespace pf
class SoundProcessing;
class Y4OperationQueue;
struct AviWriter;
struct AviAudio;

// Receives the export's progress. Not owned by the recording. Called on the main thread.
class AnimRecordingDelegate {
public:
    virtual ~AnimRecordingDelegate() = default;
    // Progress reports reach the delegate only when this answers true.
    virtual bool answersUpdateConvertProgress() const { return false; }
    // From 0 to 1.
    virtual void updateConvertProgress(float /*progress*/) {}
};

class AnimRecording : public AQBufferSource {
public:
    using RecordList = std::vector<std::shared_ptr<AnimRecordingImage>>;
    using Timeline = std::vector<std::shared_ptr<AnimLayeredImage>>;

    static constexpr const char* kErrorDomain = "AnimRecording";
    static constexpr const char* kConvertVideoStart = "kConvertVideoStart";
    static constexpr const char* kConvertVideoProgress = "kConvertVideoProgress";
    static constexpr const char* kConvertVideoProgressVal = "kConvertVideoProgressVal";
    static constexpr int kFramesPerSecond = 10;
    // The export's states (videoConvertStatus).
    static constexpr int kConvertNever = 0, kConvertRunning = 1, kConvertFinished = 2, kConvertFailed = 3;

    // Builds a recording sized for the current appSampleRate(); the limits follow whether a video
    // encoder is present. Deletes the frame folder "y4arl".
    AnimRecording();
    ~AnimRecording() override;
    AnimRecording(const AnimRecording&) = delete;
    AnimRecording& operator=(const AnimRecording&) = delete;

    // ---- Class operations -------------------------------------------------------------------
    static std::shared_ptr<AnimRecording> sharedRecording();
    static void releaseSharedRecording();
    // The app's end calls the shared recording's running export off through its cancel flag, as the
    // sharing screen's cancel does: exit would otherwise wait out the rest of the video on its worker.
    // An exit hook, added with the first export.
    static void callOffExportsAtExit();
    // Process-wide, overwritten by every build (45 and 35 before the first); the record button's
    // timer reads them.
    static int recordingMaxSeconds();
    static int recordingCountdownStartSeconds();
    // The caches folder "y4arc" (export) and "y4arl" (frames), with the name appended when given;
    // "AR" in the documents folder for the old location.
    static std::string documentsPathAR(const std::optional<std::string>& name = std::nullopt);
    static std::string layersPathAR(const std::optional<std::string>& name = std::nullopt);
    static std::string documentsPathAR_old(const std::optional<std::string>& name = std::nullopt);
    // Layer classes: linked to the base layer below index 1000 (keys shorter than 4 characters).
    static bool isLayerLinkedToBaseLayer(int index) { return index < 1000; }
    static bool isLayerSemiLinkedToBaseLayer(int index) { return index > 9999; }
    static bool isLayerKeyLinkedToBaseLayer(const std::string& key) { return key.size() < 4; }
    // "folder/file" of a path; "NSNull" for none.
    static std::string getAnimFolderWithFileName(const std::optional<std::string>& path);
    static std::string getLayerKey(int index) { return std::to_string(index); }
    // The composite frame drawn: base image, overlays at their positions moved down by
    // verticalOffset points, each with its opacity. Null when the base image cannot be read.
    static std::shared_ptr<pf::Image> mergeLayers(const AnimLayeredImage& record, double verticalOffset = 0);
    static std::shared_ptr<pf::Image> mergeLayersWithBackImage(const AnimLayeredImage& record,
                                                               const std::shared_ptr<pf::Image>& backImage,
                                                               double verticalOffset = 0);

    // ---- Clock --------------------------------------------------------------------------------
    bool isEndTimeSet() const { return m_endTime.load() != 0; }
    // (end instant, or now) minus the start time; listening spans that closed are cut out.
    double recordingTime() const;
    double listeningTime() const;
    double recordingTimeToTimeStamp(double instant) const { return instant - m_startTime.load(); }
    void seekRecordingOneFrameForward() { seekRecordingForward(0.1); }
    void seekRecordingForward(double seconds);

    // ---- Recording states (main thread) ---------------------------------------------------------
    void startRecording();
    void stopRecording();
    void setRecordingPaused(bool paused);
    bool recordingPaused() const { return m_recordingPaused.load(); }
    void markRecordingStop();
    void reInitForNewRecording();
    void markListeningStart();
    void markListeningStop();
    void markListeningCancelled();
    double getLayerTotalListeningTime(const std::string& key) const;
    void addListeningTimeToLayers(double seconds);

    // ---- Frame records (main thread) ------------------------------------------------------------
    // A record of the path (none: the layer shows nothing from now on) on a layer, at the recording
    // time plus the correction (seconds; NaN on an overlay layer: the last base record's time).
    void addImageAtLayerAtPositionWithOpacityWithTimestampCorrectionWithSize(const std::optional<std::string>& path,
                                                                             int layer, pf::Point position,
                                                                             float opacity, double correction,
                                                                             pf::Size size);
    void addImageAtLayerAtPositionWithOpacityWithTimestampCorrection(const std::optional<std::string>& path, int layer,
                                                                     pf::Point position, float opacity,
                                                                     double correction) {
        addImageAtLayerAtPositionWithOpacityWithTimestampCorrectionWithSize(path, layer, position, opacity, correction,
                                                                            {});
    }
    void addImageAtLayerAtPositionWithOpacity(const std::optional<std::string>& path, int layer, pf::Point position,
                                              float opacity) {
        addImageAtLayerAtPositionWithOpacityWithTimestampCorrection(path, layer, position, opacity, 0);
    }
    void addImageWithTimestampCorrection(const std::optional<std::string>& path, double correction) {
        addImageAtLayerAtPositionWithOpacityWithTimestampCorrection(path, 0, {0, 0}, 1.0f, correction);
    }
    void addImage(const std::optional<std::string>& path) { addImageWithTimestampCorrection(path, 0); }
    void addCurrentImage() {}
    // The layer's records; with create a missing list is made. Null when missing and not created.
    RecordList* getAnimationLayerCreateIfMissing(int index, bool create);
    // The layer keys sorted by their integer value.
    std::vector<std::string> getLayersKeys() const;
    void removeAllFramesPastRecordingTime();
    // Every overlay shows nothing from the current time on.
    void removeSublayersAtTheEnd();
    void removeAllSublayersBetweenAndEnd(double startInstant, double endInstant);
    void printLayerFrames(const RecordList&) const {}

    // ---- Timeline -----------------------------------------------------------------------------
    // Scanning from the end, the first record whose frame (tenth of a second) is at most frame.
    std::shared_ptr<AnimRecordingImage> getBestRecImageForFrameImgLayer(int frame, const RecordList& layer) const;
    std::shared_ptr<AnimLayeredImage>
    genLayeredImageForBaseImageForLayersKeysForFrame(const std::shared_ptr<AnimRecordingImage>& base,
                                                     const std::vector<std::string>& sortedKeys, int frame) const;
    void processImagesWithTime();
    // A copy of the timeline (the shared frames themselves are not copied).
    Timeline imagePaths() const;
    std::size_t timelineFrameCount() const;
    // The timeline frame at index; null past the end.
    std::shared_ptr<AnimLayeredImage> timelineFrameAt(std::size_t index) const;
    // The tenth of a second a recording time falls in. Times are differences of instants near 8e8 s,
    // where a double resolves only ~1e-7 s and virtual-clock steps add up; a time a hair below a
    // tenth still belongs to it.
    static int frameForRecordingTime(double seconds);

    // ---- Sound (audio thread and main thread) ---------------------------------------------------
    void clearAudioBufferFromRecordingTime(bool force);
    void updateAudioBufferFromRecordingTime(bool force);
    // Takes played samples into the sound track; answers how many were taken (0 when refused or full).
    int addAudioNumOfFramesForceAdd(const std::int16_t* samples, int count, bool forceAdd);
    int addAudioNumOfFrames(const std::int16_t* samples, int count) {
        return addAudioNumOfFramesForceAdd(samples, count, false);
    }
    int readAudioFromBufferStartIndexNumOfFrames(std::int16_t* destination, unsigned startIndex, int count) override;
    // Writes the voice processor's answer at the listening mark; answers the samples written. The
    // game screen passes its up-sample factor (1 in this app).
    int addAudioFromSoundProcessingBufferToSoundStartMark(SoundProcessing& processor, int upSampleFactor = 1);
    // The sample index of a recording time at the current rate.
    static int samplesForRecordingTime(double seconds);

    // ---- Export (background thread; AnimRecordingExport.cpp) -------------------------------------
    std::string videoRecordingPath() const;
    void deleteLayersDir();
    void deleteFilesForVideoEncoding();
    // The valid samples as a WAV file (mono, or each sample on both channels), written whole or not
    // at all. The description must be 16-bit PCM of that layout.
    bool writeSoundToWAVFileMonoFormatDescription(const std::string& path, const pf::AudioStreamDescription& format,
                                                  pf::Error* error = nullptr);
    bool writeSoundToWAVFileFormatDescription(const std::string& path, const pf::AudioStreamDescription& format,
                                              pf::Error* error = nullptr);
    // Makes "y4arc" afresh with "AR_Audio.wav" (and on request "AR_Audio.caf" and links to the
    // writer list's frames).
    bool writeFilesForVideoEncodingFFMPEGCreateAAC(bool createLinks, bool createAAC, pf::Error* error = nullptr);
    // One block of sound for frames frames from firstSample into the AVI file; the samples written,
    // 0 when less than a block remains, -1 when the write failed.
    int addAudioToMJPEGKaviAudioImgFramesCount(int firstSample, AviWriter& avi, const AviAudio& audio, int frames);
    std::vector<std::uint8_t> resizeAndRecompressImageFrameSize(const pf::Image& image, pf::Size size) const;
    static std::shared_ptr<pf::Image> imageByCroppingToRect(const pf::Image& image, const pf::Rect& rect);
    // The frame's JPEG file in "y4arl" (and its bytes when outData is given); none when the frame's
    // images cannot be read or the file cannot be written. Safe on any thread.
    std::optional<std::string> getJpgDataForLayeredImageSizeFrameNumberOutData(const AnimLayeredImage& record,
                                                                               pf::Size size, int frameNumber,
                                                                               std::vector<std::uint8_t>* outData,
                                                                               pf::Error* error = nullptr);
    void updateProgress(int framesDone);
    // A queue of frame writers whose count of queued operations drives the progress: each change
    // reports the timeline's length minus the operations still queued. Nothing in the app makes one.
    // Set on the main thread; the reports come on it.
    std::shared_ptr<Y4OperationQueue> opQueue() const { return m_opQueue; }
    void setOpQueue(std::shared_ptr<Y4OperationQueue> queue);
    // The queue's observer: acts on "operations" of the recording's own queue only.
    void observeValueForKeyPathOfObjectChangeContext(const std::string& keyPath, const Y4OperationQueue& object);
    void reportQueuedOperations(std::size_t queued);
    // The export: on the calling (background) thread; returns when the file is written or failed.
    void writeFilesForVideoEncoding(const std::shared_ptr<AnimRecordingDelegate>& delegate);
    // The video frame size of this device and format.
    pf::Size videoFrameSize() const;
    // Points overlays are moved down by when frames are composed (recordingTransform 2 on phones).
    double overlayVerticalOffset() const;

    // ---- Properties ---------------------------------------------------------------------------
    bool isRecording() const { return m_isRecording.load(); }
    bool isAnimationReplay() const { return m_isAnimationReplay.load(); }
    void setIsAnimationReplay(bool v) { m_isAnimationReplay.store(v); }
    bool didAddSoundWhileNotRecording() const { return m_didAddSoundWhileNotRecording.load(); }
    void setDidAddSoundWhileNotRecording(bool v) { m_didAddSoundWhileNotRecording.store(v); }
    bool addFullPreRecordingSound() const { return m_addFullPreRecordingSound.load(); }
    void setAddFullPreRecordingSound(bool v) { m_addFullPreRecordingSound.store(v); }
    bool ffLayersTimeStampsWhenListening() const { return m_ffLayersTimeStampsWhenListening; }
    void setFfLayersTimeStampsWhenListening(bool v) { m_ffLayersTimeStampsWhenListening = v; }
    bool isFFmpegVideo() const { return m_isFFmpegVideo; }
    int numberOfFramesMax() const { return m_numberOfFramesMax; }
    int currentAudioFrame() const { return m_currentAudioFrame.load(); }
    int startListeningAudioFrame() const { return m_startListeningAudioFrame.load(); }
    bool didStartToListen() const { return m_didStartToListen; }
    double startTime() const { return m_startTime.load(); }
    double lastBaseLayerTimestamp() const { return m_lastBaseLayerTimestamp; }
    std::optional<std::string> lastPreRecBaseLayerImagePath() const;
    void setLastPreRecBaseLayerImagePath(std::optional<std::string> path);
    std::optional<std::string> currentImagePath() const;
    void setCurrentImagePath(std::optional<std::string> path);
    std::optional<std::string> videoEndingFrame() const;
    void setVideoEndingFrame(std::optional<std::string> path);
    int recordingTransform() const { return m_recordingTransform.load(); }
    void setRecordingTransform(int v) { m_recordingTransform.store(v); }
    int recordingAspectRatio() const { return m_recordingAspectRatio.load(); }
    void setRecordingAspectRatio(int v) { m_recordingAspectRatio.store(v); }

    int videoConvertStatus() const { return m_videoConvertStatus.load(); }
    void setVideoConvertStatus(int v) { m_videoConvertStatus.store(v); }
    bool isVideoProcessed() const { return m_isVideoProcessed.load(); }
    void setIsVideoProcessed(bool v) { m_isVideoProcessed.store(v); }
    bool cancelVideoConversion() const { return m_cancelVideoConversion.load(); }
    void setCancelVideoConversion(bool v) { m_cancelVideoConversion.store(v); }
    std::optional<std::string> processedVideoPath() const;
    void setProcessedVideoPath(std::optional<std::string> path);
    std::optional<std::string> processedPosterImagePath() const;
    void setProcessedPosterImagePath(std::optional<std::string> path);
    // Why the last export ended as status 3 (a cancel too); none after a finished one.
    std::optional<pf::Error> videoConvertError() const;
    float progressBarBase() const { return m_progressBarBase.load(); }
    float progressBarCurrentFactor() const { return m_progressBarCurrentFactor.load(); }
    std::shared_ptr<AnimRecordingDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<AnimRecordingDelegate>& delegate);

private:
    class ConverterSource;
    double now() const;
    void emptyAudioBuffer();
    // Under m_lock: the valid count set to the clock, zeroing what lay beyond it.
    void alignValidSamplesToClockLocked();
    std::vector<std::int16_t> validSamplesCopy() const;
    bool writeSoundToWAVFile(const std::string& path, const pf::AudioStreamDescription& format, int channels,
                             pf::Error* error);
    void failExport(pf::Error error);
    bool exportMP4(pf::Size size, const Timeline& timeline);
    bool exportAVI(pf::Size size, const Timeline& timeline);
    std::string resizedBaseFileName(const std::string& basePath, pf::Size size);

    // Clock.
    std::atomic<double> m_endTime{0};
    std::atomic<double> m_startTime{0};
    std::atomic<double> m_startListeningTime{0};
    std::atomic<int> m_startListeningAudioFrame{-1};
    bool m_didStartToListen = false;
    bool m_hasStarted = false; // a recording was ever started (main thread)

    // Frames.
    std::map<std::string, RecordList> m_animationLayers;
    Timeline m_imagePaths;
    Timeline m_imageFinalPaths; // the writer's list during an export
    std::map<std::string, double> m_animationLayerTotalListeningTime;
    double m_lastBaseLayerTimestamp = 0;

    // Sound.
    int m_numberOfFramesMax = 0; // fixed when built
    std::atomic<int> m_currentAudioFrame{0};
    pf::ZeroFilledBuffer<std::int16_t> m_audioBuffer; // pages made real as a recording fills them
    double m_preRecSoundStartTime = 0;

    std::atomic<bool> m_isRecording{false};
    std::atomic<bool> m_didAddSoundWhileNotRecording{false};
    std::atomic<bool> m_isAnimationReplay{false};
    std::atomic<bool> m_recordingPaused{false};
    std::atomic<bool> m_addFullPreRecordingSound{false};
    bool m_ffLayersTimeStampsWhenListening = false;
    bool m_isFFmpegVideo = false; // fixed when built
    std::atomic<int> m_recordingTransform{0};
    std::atomic<int> m_recordingAspectRatio{0};

    // Export state.
    std::atomic<float> m_progressBarBase{0};
    std::atomic<float> m_progressBarCurrentFactor{1};
    std::atomic<bool> m_isVideoProcessed{false};
    std::atomic<bool> m_cancelVideoConversion{false};
    std::atomic<int> m_videoConvertStatus{kConvertNever};

    // The instance's recursive monitor (sound buffer, valid count, start and stop).
    mutable std::recursive_mutex m_lock;
    // Strings and the delegate, read across threads.
    mutable std::mutex m_propertiesMutex;
    std::optional<std::string> m_lastPreRecBaseLayerImagePath;
    std::optional<std::string> m_currentImagePath;
    std::optional<std::string> m_videoEndingFrame;
    std::optional<std::string> m_processedVideoPath;
    std::optional<std::string> m_processedPosterImagePath;
    std::optional<pf::Error> m_videoConvertError;
    std::weak_ptr<AnimRecordingDelegate> m_delegate;
    // Resized base frames of the running export: one number per distinct image path, so two images
    // never share a file in "y4arl".
    std::mutex m_resizedNamesMutex;
    std::unordered_map<std::string, int> m_resizedBaseNames;
    std::shared_ptr<Y4OperationQueue> m_opQueue;
    pf::Lifetime m_lifetime;
};
