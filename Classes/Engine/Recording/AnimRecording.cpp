/*
 * Keeps a recording as sound samples in one fixed buffer and as time-stamped image records per
 * layer, then turns the records into a timeline of ten frames a second. All stamps and sample
 * positions derive from one clock, recordingTime, and listening or pausing is cut out by moving
 * its start. While recording, images and sound are added; stopRecording freezes the clock, closes
 * an open pause and builds the timeline that replay and export read. Two rules hold the sound
 * together: the first m_currentAudioFrame samples are valid, and those after them are made silent
 * when a recording starts. m_lock guards this state and must be re-entrant, because locked methods
 * call each other.
 */
#include "Classes/Engine/Recording/AnimRecording.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Video/Y4VideoConverter.h"
#include "Platform/Core/ExitHooks.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// These values stand until the first recording is built, whose constructor stores the ones that
// fit the device.
std::atomic<int> s_recordingMaxSeconds{45};
std::atomic<int> s_recordingCountdownStartSeconds{35};

// Both live for the process (never destroyed): the exit hook that calls the export off reaches them
// after the statics made since the hooks' handler was registered have gone.
std::mutex& g_sharedMutex = *new std::mutex;
// Callers hold g_sharedMutex for as long as they use the returned reference.
std::shared_ptr<AnimRecording>& animRecordingSharedSlot() {
    static auto* s_shared = new std::shared_ptr<AnimRecording>;
    return *s_shared;
}

// A frame stamp up to this fraction of a tenth below a tenth's start belongs to that tenth (0.1 ms:
// well above the drift of hundreds of virtual-clock steps near 8e8 s, far below a frame).
constexpr double kFrameTolerance = 1e-3;

// A layer's key is its index as text (read back from a recording's files); one that is none reads 0.
int animRecordingLayerIndex(const std::string& key) {
    // Unreadable text counts as layer 0, which the callers treat as the base layer.
    std::size_t used = 0;
    return pf::integerFromText<int>(key, &used).value_or(0);
}

} // namespace

// ---- Building and sharing ----------------------------------------------------------------------

AnimRecording::AnimRecording() {
    deleteLayersDir();
    const bool encoder = Y4VideoConverter::Y4deviceSupportsVideoEncoding();
    const int maxSeconds = encoder ? 45 : 20;
    s_recordingMaxSeconds.store(maxSeconds);
    // The countdown covers the last nine seconds: it starts at 36 of 45, or at 11 of 20.
    s_recordingCountdownStartSeconds.store(maxSeconds - 9);
    const int rate = std::max(1, appSampleRate());
    m_isFFmpegVideo = encoder;
    // The buffer outlasts the longest recording by 11 seconds, leaving room for the tail the
    // timeline adds. With 45 seconds at 16000 samples a second that is 56 seconds, or 896000
    // samples.
    m_numberOfFramesMax = rate * (maxSeconds + 11);
    m_audioBuffer = pf::ZeroFilledBuffer<std::int16_t>(static_cast<std::size_t>(m_numberOfFramesMax));
    m_imagePaths.reserve(static_cast<std::size_t>(maxSeconds * 11 + 33));
}

AnimRecording::~AnimRecording() = default;

std::shared_ptr<AnimRecording> AnimRecording::sharedRecording() {
    std::lock_guard lock(g_sharedMutex);
    auto& slot = animRecordingSharedSlot();
    // Made on first use with g_sharedMutex held, so the constructor must not ask for the shared
    // recording itself.
    if (!slot)
        slot = std::make_shared<AnimRecording>();
    return slot;
}

void AnimRecording::releaseSharedRecording() {
    std::shared_ptr<AnimRecording> old;
    {
        std::lock_guard lock(g_sharedMutex);
        // Only the slot is emptied under the mutex; the old recording is let go after it is
        // unlocked. Whoever still holds a reference keeps that recording, while the next
        // sharedRecording call makes a new one.
        old.swap(animRecordingSharedSlot());
    }
}

void AnimRecording::callOffExportsAtExit() {
    static std::once_flag s_exitHookAdded;
    // Repeated calls add the hook just once. The hook looks at the slot directly, since
    // sharedRecording would build a new recording during exit.
    std::call_once(s_exitHookAdded, [] {
        pf::addExitHook([] {
            std::lock_guard lock(g_sharedMutex);
            if (const auto& recording = animRecordingSharedSlot())
                recording->setCancelVideoConversion(true);
        });
    });
}

int AnimRecording::recordingMaxSeconds() {
    return s_recordingMaxSeconds.load();
}

int AnimRecording::recordingCountdownStartSeconds() {
    return s_recordingCountdownStartSeconds.load();
}

std::string AnimRecording::documentsPathAR(const std::optional<std::string>& name) {
    const std::string folder = Y4Utils::cachesPath("y4arc");
    // No name gives the folder itself; a name that joinName turns down gives an empty path, which
    // callers must expect.
    return name ? pf::joinName(folder, *name).value_or("") : folder;
}

std::string AnimRecording::layersPathAR(const std::optional<std::string>& name) {
    const std::string folder = Y4Utils::cachesPath("y4arl");
    return name ? pf::joinName(folder, *name).value_or("") : folder;
}

std::string AnimRecording::documentsPathAR_old(const std::optional<std::string>& name) {
    const std::string folder = pf::joinPath(pf::Sandbox::documentsPath(), "AR");
    return name ? pf::joinName(folder, *name).value_or("") : folder;
}

std::string AnimRecording::getAnimFolderWithFileName(const std::optional<std::string>& path) {
    // A missing path becomes this marker text. Otherwise the last folder and the file name remain:
    // "/a/b/c.png" gives "b/c.png".
    if (!path)
        return "NSNull";
    return pf::joinPath(pf::lastPathComponent(pf::deletingLastPathComponent(*path)), pf::lastPathComponent(*path));
}

// ---- Clock -------------------------------------------------------------------------------------

double AnimRecording::now() const {
    return pf::RunLoop::main().now();
}

double AnimRecording::recordingTime() const {
    // An end time of 0 means the clock still runs. Once it is set, the result stays fixed unless
    // the start is moved.
    const double end = m_endTime.load();
    return (end != 0 ? end : now()) - m_startTime.load();
}

double AnimRecording::listeningTime() const {
    const double end = m_endTime.load();
    return (end != 0 ? end : now()) - m_startListeningTime.load();
}

void AnimRecording::seekRecordingForward(double seconds) {
    // An earlier start makes the clock read later: with start 100 and now 110, seeking 3 moves the
    // start to 97 and the time from 10 to 13.
    m_startTime.store(m_startTime.load() - seconds);
}

int AnimRecording::frameForRecordingTime(double seconds) {
    if (std::isnan(seconds))
        return INT_MAX; // never due
    // The tolerance saves stamps just short of a tenth: 0.29999 s gives 3.0009 and so frame 3,
    // while 0.2998 s stays in frame 2. The clamp keeps the conversion to int in range.
    const double frames = std::floor(seconds * kFramesPerSecond + kFrameTolerance);
    return static_cast<int>(std::clamp(frames, -1e9, 1e9));
}

int AnimRecording::samplesForRecordingTime(double seconds) {
    // Infinity and NaN have no sample position and count as 0. Negative times give negative
    // counts, so callers clamp the result before using it as an index.
    if (!std::isfinite(seconds))
        return 0;
    const double samples = std::round(seconds * appSampleRate());
    return static_cast<int>(std::clamp(samples, double(INT_MIN), double(INT_MAX)));
}

// ---- Recording states --------------------------------------------------------------------------

void AnimRecording::startRecording() {
    std::lock_guard lock(m_lock);
    m_animationLayerTotalListeningTime.clear();
    m_isAnimationReplay.store(false);
    const double start = now();
    m_startTime.store(start);
    m_hasStarted = true;

    bool keepLayers = false;
    int valid = 0;
    if (m_didAddSoundWhileNotRecording.load()) {
        // How long ago the sound added before this recording began. If the clock shows no time
        // since then, that sound is dropped.
        const double ahead = start - m_preRecSoundStartTime;
        valid = m_currentAudioFrame.load();
        if (ahead > 0) {
            if (m_addFullPreRecordingSound.load()) {
                // The recording begins where that sound began and keeps all of it.
                m_startTime.store(m_preRecSoundStartTime);
                keepLayers = true;
            } else {
                // Only what is still to be heard of that sound stays.
                const int drop = std::clamp(samplesForRecordingTime(ahead), 0, valid);
                // The two ranges can overlap, which memmove allows and memcpy does not.
                std::memmove(m_audioBuffer.data(), m_audioBuffer.data() + drop,
                             static_cast<std::size_t>(valid - drop) * sizeof(std::int16_t));
                valid -= drop;
            }
        } else {
            valid = 0;
        }
        m_didAddSoundWhileNotRecording.store(false);
    }
    // Clears what an earlier recording left, because later steps may raise the valid count over
    // samples nobody wrote.
    std::fill(m_audioBuffer.begin() + valid, m_audioBuffer.end(), std::int16_t(0));
    m_currentAudioFrame.store(valid);

    // Must be set before the paused case below, since markListeningStart does nothing while no
    // recording runs.
    m_isRecording.store(true);
    m_imagePaths.clear();
    if (!keepLayers)
        m_animationLayers.clear();

    m_startListeningTime.store(now());
    // -1 means no listening mark yet, so processed sound has no place to go and is refused.
    m_startListeningAudioFrame.store(-1);
    m_didStartToListen = false;
    m_endTime.store(0);

    if (m_recordingPaused.load()) {
        // A recording started while paused counts the pause as a listening span from the start.
        m_recordingPaused.store(false);
        // The pause flag is down just for this call, because markListeningStart returns at once
        // while paused.
        markListeningStart();
        m_recordingPaused.store(true);
    }
    // An image set on layer 0 while idle was only remembered; it is handed to the base layer now.
    if (auto pre = lastPreRecBaseLayerImagePath()) {
        addImage(pre);
        setLastPreRecBaseLayerImagePath(std::nullopt);
    }
}

void AnimRecording::stopRecording() {
    std::lock_guard lock(m_lock);
    m_isVideoProcessed.store(false);
    // Stopped before clearing the recording flag, so a pause still open is cut out of the clock.
    if (!isEndTimeSet())
        markRecordingStop();
    m_isRecording.store(false);
    // From here on sound is refused unless its caller forces it, so replay can't alter the
    // recording.
    m_isAnimationReplay.store(true);
    // Runs last, since the timeline's length depends on the end time and on any pause cut out
    // above.
    processImagesWithTime();
}

void AnimRecording::setRecordingPaused(bool paused) {
    std::lock_guard lock(m_lock);
    if (paused) {
        // Marked before the flag goes up and, when resuming, after it goes down, since both mark
        // methods return at once while paused. A second pause in a row therefore leaves the first
        // mark in place.
        markListeningStart();
        m_recordingPaused.store(true);
    } else {
        m_recordingPaused.store(false);
        markListeningStop();
    }
}

void AnimRecording::markRecordingStop() {
    // Set first so that an open pause is measured up to this same instant. With start 100, a pause
    // at 110 and a stop at 115, the start moves to 105 and the recording lasts 10 seconds.
    m_endTime.store(now());
    if (m_recordingPaused.load())
        setRecordingPaused(false);
}

void AnimRecording::reInitForNewRecording() {
    m_endTime.store(0);
    m_isAnimationReplay.store(false);
}

void AnimRecording::markListeningStart() {
    if (m_recordingPaused.load() || !m_isRecording.load())
        return;
    m_didStartToListen = true;
    const double t = now();
    m_startListeningTime.store(t);
    // The place in the sound buffer where processed sound for this listening span will be written.
    m_startListeningAudioFrame.store(samplesForRecordingTime(t - m_startTime.load()));
}

void AnimRecording::markListeningStop() {
    if (m_recordingPaused.load() || !m_isRecording.load() || !m_didStartToListen)
        return;
    m_didStartToListen = false;
    const double t = listeningTime();
    if (t > 0) {
        // Moving the start forward by the span makes the clock resume where listening began. With
        // start 100 and listening from 104 to 107, the start becomes 103 and the time reads 4
        // again.
        m_startTime.store(m_startTime.load() + t);
        if (m_ffLayersTimeStampsWhenListening)
            addListeningTimeToLayers(t);
    }
}

void AnimRecording::markListeningCancelled() {
    // Start time and layer totals stay untouched, so the cancelled span remains part of the
    // recording.
    m_didStartToListen = false;
}

double AnimRecording::getLayerTotalListeningTime(const std::string& key) const {
    const auto it = m_animationLayerTotalListeningTime.find(key);
    return it == m_animationLayerTotalListeningTime.end() ? 0 : it->second;
}

void AnimRecording::addListeningTimeToLayers(double seconds) {
    // Layers tied to the base layer are left out; for the others the spans add up until the layer
    // is cleared by a record without an image.
    for (const auto& [key, records] : m_animationLayers)
        if (!isLayerKeyLinkedToBaseLayer(key))
            m_animationLayerTotalListeningTime[key] += seconds;
}

// ---- Frame records -----------------------------------------------------------------------------

void AnimRecording::addImageAtLayerAtPositionWithOpacityWithTimestampCorrectionWithSize(
    const std::optional<std::string>& path, int layer, pf::Point position, float opacity, double correction,
    pf::Size size) {
    const bool idle = !m_isRecording.load() || m_recordingPaused.load();
    // Nothing can be stamped while idle, so the base image is only remembered, the latest
    // replacing any earlier one, for startRecording to pick up.
    if (layer == 0 && idle)
        setLastPreRecBaseLayerImagePath(path);
    // The base layer can't be cleared: a missing path is ignored there, while on other layers it
    // makes a record that ends the overlay.
    if (idle || (layer == 0 && !path))
        return;

    double time;
    // NaN stands for no correction given. An overlay then takes the stamp of the latest base
    // image, so the two change in the same frame; with a number it is stamped by the clock plus
    // that number.
    if (layer != 0 && std::isnan(correction)) {
        time = m_lastBaseLayerTimestamp;
    } else {
        time = recordingTime() + (std::isnan(correction) ? 0 : correction);
        if (layer == 0)
            m_lastBaseLayerTimestamp = time;
    }
    const std::string key = getLayerKey(layer);
    // Puts the cut-out listening time back for these layers: at clock time 4 with a total of 3,
    // the stamp is 7.
    if (m_ffLayersTimeStampsWhenListening && layer >= 1000)
        time += getLayerTotalListeningTime(key);
    // Done after the stamp is computed, so the record that ends the overlay still includes the
    // total, and the next overlay on this layer starts from 0.
    if (!path && m_ffLayersTimeStampsWhenListening)
        m_animationLayerTotalListeningTime.erase(key);

    auto record = AnimRecordingImage::animationImageTimestamp(path, time);
    record->setImagePosition(position);
    record->setImageSize(size);
    record->setLayerIndex(layer);
    record->setImageOpacity(opacity);
    // Appending keeps records in the order they arrive, which the search for a frame's image
    // relies on.
    getAnimationLayerCreateIfMissing(layer, true)->push_back(std::move(record));
}

AnimRecording::RecordList* AnimRecording::getAnimationLayerCreateIfMissing(int index, bool create) {
    const std::string key = getLayerKey(index);
    auto it = m_animationLayers.find(key);
    // The pointer leads into m_animationLayers and must not be used after the layers are cleared.
    if (it != m_animationLayers.end())
        return &it->second;
    if (!create)
        return nullptr;
    RecordList list;
    list.reserve(100);
    return &m_animationLayers.emplace(key, std::move(list)).first->second;
}

std::vector<std::string> AnimRecording::getLayersKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_animationLayers.size());
    for (const auto& [key, records] : m_animationLayers)
        keys.push_back(key);
    // Sorted by number, as text order would put "10" before "2" and draw the layers in the wrong
    // order.
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return animRecordingLayerIndex(a) < animRecordingLayerIndex(b);
    });
    return keys;
}

void AnimRecording::removeAllFramesPastRecordingTime() {
    const double t = recordingTime();
    for (auto& [key, records] : m_animationLayers) {
        // Later base records can go, because the earlier image then simply stays on. Overlay
        // records remain and only lose their image, or an earlier overlay would show on past this
        // time.
        if (key == "0") {
            std::erase_if(records, [t](const auto& r) { return r->time() > t; });
        } else {
            for (auto& r : records)
                if (r->time() > t)
                    r->setImagePath(std::nullopt);
        }
    }
}

void AnimRecording::removeSublayersAtTheEnd() {
    for (const std::string& key : getLayersKeys()) {
        const int index = animRecordingLayerIndex(key);
        // An imageless record ends each overlay layer, so its last image doesn't last through the
        // tail of the timeline. The keys are a copy, so adding records doesn't disturb the loop.
        if (index != 0)
            addImageAtLayerAtPositionWithOpacity(std::nullopt, index, {0, 0}, 1.0f);
    }
}

void AnimRecording::removeAllSublayersBetweenAndEnd(double startInstant, double endInstant) {
    // The arguments are clock instants, while records hold times since the start: with start 100,
    // 104 to 106 means 4 to 6, both ends included.
    const double from = startInstant - m_startTime.load(), to = endInstant - m_startTime.load();
    for (auto& [key, records] : m_animationLayers) {
        if (key == "0")
            continue;
        for (auto& r : records)
            if (r->time() >= from && r->time() <= to)
                r->setImagePath(std::nullopt);
    }
}

// ---- Timeline ----------------------------------------------------------------------------------

std::shared_ptr<AnimRecordingImage> AnimRecording::getBestRecImageForFrameImgLayer(int frame,
                                                                                   const RecordList& layer) const {
    // Searches from the newest record back, so the last one added wins among those already due:
    // with stamps 0.0, 0.42 and 0.47, frame 4 gets the last. Null means the layer hasn't begun by
    // this frame.
    for (auto it = layer.rbegin(); it != layer.rend(); ++it)
        if (frameForRecordingTime((*it)->time()) <= frame)
            return *it;
    return nullptr;
}

std::shared_ptr<AnimLayeredImage> AnimRecording::genLayeredImageForBaseImageForLayersKeysForFrame(
    const std::shared_ptr<AnimRecordingImage>& base, const std::vector<std::string>& sortedKeys, int frame) const {
    // Without a base image the frame carries an empty path.
    auto image = std::make_shared<AnimLayeredImage>(base && base->imagePath() ? *base->imagePath() : std::string());
    for (const std::string& key : sortedKeys) {
        if (key == "0")
            continue;
        const auto it = m_animationLayers.find(key);
        if (it == m_animationLayers.end())
            continue;
        // A record without an image is added as well, so a frame can hold records and still have
        // no visible layer.
        if (auto best = getBestRecImageForFrameImgLayer(frame, it->second))
            image->addLayeredImage(std::move(best));
    }
    return image;
}

void AnimRecording::processImagesWithTime() {
    std::lock_guard lock(m_lock);
    m_imagePaths.clear();
    if (!m_hasStarted) {
        // Nothing was ever recorded: no clock to build a timeline on.
        m_currentAudioFrame.store(0);
        return;
    }
    // Forced, because replay mode or a set end time would otherwise make the call return. It
    // silences sound past the clock before the count is raised over the tail.
    clearAudioBufferFromRecordingTime(true);

    // Whole seconds, with at least 0.7 s of tail.
    int n = std::max(0, frameForRecordingTime(recordingTime()));
    const int r = n % 10;
    // Rounds up to full seconds and skips to the next one when the tail would be too short: 40 and
    // 43 frames become 50, while 44 and 49 become 60.
    n += r == 0 ? 10 : r <= 3 ? 10 - r : 20 - r;
    // Never longer than the sound buffer holds, so the pictures and the sound end together.
    const int rate = std::max(1, appSampleRate());
    // Multiplied in 64 bits, then cut to full seconds: a buffer of 56 seconds allows 560 frames.
    const int maxFrames = static_cast<int>(std::int64_t(m_numberOfFramesMax) * kFramesPerSecond / rate / 10 * 10);
    n = std::min(n, maxFrames);
    // Sound length matching the frames: 50 frames at 16000 samples a second make 80000 samples.
    // Those beyond the recorded sound are silence.
    const std::int64_t valid = std::int64_t(n) * rate / kFramesPerSecond;
    m_currentAudioFrame.store(static_cast<int>(std::min<std::int64_t>(valid, m_numberOfFramesMax)));

    const RecordList* baseLayer = getAnimationLayerCreateIfMissing(0, false);
    if (!baseLayer || baseLayer->empty()) {
        const std::string& startImage = SoundAnimation::animationStartImagePath();
        // Images are taken only while recording, so the flag is raised for this one call and then
        // put back as it was.
        const bool wasRecording = m_isRecording.exchange(true);
        addImage(startImage.empty() ? std::nullopt : std::optional<std::string>(startImage));
        m_isRecording.store(wasRecording);
        // Looked up again, because the pointer from before is null if the layer didn't exist yet.
        baseLayer = getAnimationLayerCreateIfMissing(0, false);
    }

    const std::vector<std::string> keys = getLayersKeys();
    // Frames earlier than the first base record show that record's image instead of none.
    std::shared_ptr<AnimRecordingImage> current = baseLayer && !baseLayer->empty() ? baseLayer->front() : nullptr;
    m_imagePaths.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (baseLayer)
            if (auto best = getBestRecImageForFrameImgLayer(i, *baseLayer))
                current = std::move(best);
        m_imagePaths.push_back(genLayeredImageForBaseImageForLayersKeysForFrame(current, keys, i));
    }
}

AnimRecording::Timeline AnimRecording::imagePaths() const {
    std::lock_guard lock(m_lock);
    // Returns a copy of the list, so a reader can go through it without the lock; the frames
    // themselves are shared.
    return m_imagePaths;
}

std::size_t AnimRecording::timelineFrameCount() const {
    std::lock_guard lock(m_lock);
    return m_imagePaths.size();
}

std::shared_ptr<AnimLayeredImage> AnimRecording::timelineFrameAt(std::size_t index) const {
    std::lock_guard lock(m_lock);
    // An index past the end gives null, so a reader may step on until it gets none.
    return index < m_imagePaths.size() ? m_imagePaths[index] : nullptr;
}

// ---- Sound -------------------------------------------------------------------------------------

void AnimRecording::alignValidSamplesToClockLocked() {
    // The caller holds m_lock. With the clock at 2 seconds and 16000 samples a second, the count
    // becomes 32000: of 35000 samples the last 3000 are silenced, while 30000 gain 2000 silent
    // ones.
    const int old = m_currentAudioFrame.load();
    const int aligned = std::clamp(samplesForRecordingTime(recordingTime()), 0, m_numberOfFramesMax);
    // Sound that ran ahead of the clock is removed; everything past the valid count stays silent.
    if (old > aligned)
        std::fill(m_audioBuffer.begin() + aligned, m_audioBuffer.begin() + old, std::int16_t(0));
    m_currentAudioFrame.store(aligned);
}

void AnimRecording::clearAudioBufferFromRecordingTime(bool force) {
    if (!force && (m_isAnimationReplay.load() || isEndTimeSet()))
        return;
    std::lock_guard lock(m_lock);
    // While recording, or when forced, the sound is only matched to the clock. Otherwise the sound
    // collected before a recording is forgotten.
    if (m_isRecording.load() || force) {
        alignValidSamplesToClockLocked();
        return;
    }
    m_currentAudioFrame.store(0);
    m_didAddSoundWhileNotRecording.store(false);
    // In this mode the next recording would keep layers and start time from the sound just
    // dropped, so they are reset with it.
    if (m_addFullPreRecordingSound.load()) {
        m_animationLayers.clear();
        m_startTime.store(now());
        m_endTime.store(0);
    }
}

void AnimRecording::updateAudioBufferFromRecordingTime(bool force) {
    // Unlike clearAudioBufferFromRecordingTime, this never discards the sound collected while
    // idle; it does nothing then unless forced.
    if (!m_isRecording.load() && !force)
        return;
    std::lock_guard lock(m_lock);
    alignValidSamplesToClockLocked();
}

int AnimRecording::addAudioNumOfFramesForceAdd(const std::int16_t* samples, int count, bool forceAdd) {
    if (!samples || count <= 0)
        return 0;
    if (!forceAdd && (m_isAnimationReplay.load() || isEndTimeSet()))
        return 0;
    std::lock_guard lock(m_lock);
    // The first sound added while idle fixes the instant from which startRecording works out how
    // much of it has already been heard.
    if (!m_isRecording.load() && !m_didAddSoundWhileNotRecording.load()) {
        m_didAddSoundWhileNotRecording.store(true);
        m_preRecSoundStartTime = now();
    }
    const int valid = m_currentAudioFrame.load();
    // Takes only what fits: with room for 100 samples, 256 offered give 100. Callers must use the
    // returned count, which is 0 once the buffer is full.
    const int n = std::min(count, m_numberOfFramesMax - valid);
    if (n <= 0)
        return 0;
    std::memcpy(m_audioBuffer.data() + valid, samples, static_cast<std::size_t>(n) * sizeof(std::int16_t));
    m_currentAudioFrame.store(valid + n);
    return n;
}

int AnimRecording::readAudioFromBufferStartIndexNumOfFrames(std::int16_t* destination, unsigned startIndex, int count) {
    if (!destination || count <= 0)
        return 0;
    std::lock_guard lock(m_lock);
    const auto valid = static_cast<unsigned>(std::max(0, m_currentAudioFrame.load()));
    // Checked before the subtraction below, which would wrap round to a huge unsigned number for
    // an index past the end.
    if (startIndex >= valid)
        return 0;
    const int n = static_cast<int>(std::min<unsigned>(static_cast<unsigned>(count), valid - startIndex));
    std::memcpy(destination, m_audioBuffer.data() + startIndex, static_cast<std::size_t>(n) * sizeof(std::int16_t));
    return n;
}

int AnimRecording::addAudioFromSoundProcessingBufferToSoundStartMark(SoundProcessing& processor, int upSampleFactor) {
    // Writes at the listening mark and not after the valid samples, replacing what is there; the
    // valid count isn't changed here.
    const int index = m_startListeningAudioFrame.load();
    if (index < 0)
        return 0;
    std::lock_guard lock(m_lock);
    int room = m_numberOfFramesMax - index;
    // Up-sampled, the answer must still fit after the mark.
    const int factor = std::max(1, upSampleFactor);
    // With room for 1001 samples and factor 2, 500 are read and 1000 written.
    room /= factor;
    if (room <= 0)
        return 0;
    // A consumed output reads as empty; it is read here from its start whatever the player did.
    const bool consumed = processor.outputConsumed();
    processor.setOutputConsumed(false);
    const int k = processor.readOutputFromStart(m_audioBuffer.data() + index, room);
    // Put back so that the player finds the flag as it left it.
    processor.setOutputConsumed(consumed);
    if (k <= 0)
        return 0;
    if (factor < 2)
        return k;
    std::int16_t* out = m_audioBuffer.data() + index;
    // Spreads the samples in place from the last to the first, so that none is overwritten before
    // it is read: 5, 7 with factor 2 becomes 5, 5, 7, 7.
    for (int i = k - 1; i >= 0; --i) {
        const std::int16_t s = out[i];
        for (int j = factor - 1; j >= 0; --j)
            out[i * factor + j] = s;
    }
    return k * factor;
}

// ---- Properties --------------------------------------------------------------------------------

std::optional<std::string> AnimRecording::lastPreRecBaseLayerImagePath() const {
    // The properties have a mutex of their own, held just for the copy. None of these methods
    // takes m_lock, so they may be called with it held, as startRecording does.
    std::lock_guard lock(m_propertiesMutex);
    return m_lastPreRecBaseLayerImagePath;
}

void AnimRecording::setLastPreRecBaseLayerImagePath(std::optional<std::string> path) {
    std::lock_guard lock(m_propertiesMutex);
    m_lastPreRecBaseLayerImagePath = std::move(path);
}

std::optional<std::string> AnimRecording::currentImagePath() const {
    std::lock_guard lock(m_propertiesMutex);
    return m_currentImagePath;
}

void AnimRecording::setCurrentImagePath(std::optional<std::string> path) {
    std::lock_guard lock(m_propertiesMutex);
    m_currentImagePath = std::move(path);
}

std::optional<std::string> AnimRecording::videoEndingFrame() const {
    std::lock_guard lock(m_propertiesMutex);
    return m_videoEndingFrame;
}

void AnimRecording::setVideoEndingFrame(std::optional<std::string> path) {
    std::lock_guard lock(m_propertiesMutex);
    m_videoEndingFrame = std::move(path);
}

std::optional<std::string> AnimRecording::processedVideoPath() const {
    std::lock_guard lock(m_propertiesMutex);
    return m_processedVideoPath;
}

void AnimRecording::setProcessedVideoPath(std::optional<std::string> path) {
    std::lock_guard lock(m_propertiesMutex);
    m_processedVideoPath = std::move(path);
}

std::optional<std::string> AnimRecording::processedPosterImagePath() const {
    std::lock_guard lock(m_propertiesMutex);
    return m_processedPosterImagePath;
}

void AnimRecording::setProcessedPosterImagePath(std::optional<std::string> path) {
    std::lock_guard lock(m_propertiesMutex);
    m_processedPosterImagePath = std::move(path);
}

std::optional<pf::Error> AnimRecording::videoConvertError() const {
    std::lock_guard lock(m_propertiesMutex);
    return m_videoConvertError;
}

std::shared_ptr<AnimRecordingDelegate> AnimRecording::delegate() const {
    std::lock_guard lock(m_propertiesMutex);
    // The delegate is held weakly: the caller gets a reference that keeps it alive during use, or
    // null once it is gone.
    return m_delegate.lock();
}

void AnimRecording::setDelegate(const std::shared_ptr<AnimRecordingDelegate>& delegate) {
    std::lock_guard lock(m_propertiesMutex);
    m_delegate = delegate;
}
