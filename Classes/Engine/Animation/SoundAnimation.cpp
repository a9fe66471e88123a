/*
 * Runs a list of frame images at ten frames a second, with sounds, delegate callbacks and a
 * recording of the frames. The init methods lead to one that loads the image and sound paths, and
 * the index and range variants then cut the loaded list down. play() resets the run and starts a
 * timer that calls playNextFrame(), which compares the frames handled with the frames due and
 * catches up when late. Subclasses steer the run through nextFramePath(), playSound() and
 * shouldPlayNextFrame(), which share m_currentFrame, so their calling order matters.
 */
#include "Classes/Engine/Animation/SoundAnimation.h"

#include <cmath>

#include "Classes/Engine/Animation/AnimationRandom.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Platform/Audio/SystemSound.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"

namespace {
double now() {
    return pf::RunLoop::main().now();
}
// The factor 10 in the frame number and timestamp calculations is the inverse of this interval;
// the two must change together.
constexpr double kFrameInterval = 0.1;
} // namespace

SoundAnimation::SoundAnimation() = default;

SoundAnimation::~SoundAnimation() = default;

// ---- Creation ------------------------------------------------------------------------------------

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolderWithSound(const std::string& name,
                                                                             const SoundName& sound) {
    return makeWith<SoundAnimation>([&](SoundAnimation& a) { a.initWithFolderWithSound(name, sound); });
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                              const SoundList& sounds) {
    return makeWith<SoundAnimation>([&](SoundAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolderFromFrameToFrameWithSounds(const std::string& name,
                                                                                              int from, int to,
                                                                                              const SoundList& sounds) {
    return makeWith<SoundAnimation>(
        [&](SoundAnimation& a) { a.initWithFolderFromFrameToFrameWithSounds(name, from, to, sounds); });
}

void SoundAnimation::initWithFolderWithSoundsWithPNGsLoadImagesPathsForAppID(const std::string& name,
                                                                             const SoundList& sounds, bool png,
                                                                             bool loadImages,
                                                                             const std::string& appID) {
    // Set before the images are listed, because it chooses between the png and jpg extension.
    m_loadPngImages = png;
    m_images = loadImages ? getImagesFromFolderForAppID(name, appID) : std::vector<std::string>{};
    m_soundFilenames = sounds;
    m_soundIDs = getSoundPathsFromNamesForAppID(sounds, appID);
    // The generator was built from the old sound paths, so it is dropped and made again on demand.
    m_permutationForSounds.reset();
    m_imagesFolderName = name;
}

void SoundAnimation::initWithFolderWithSoundsWithPNGsLoadImagesPathsInDocs(const std::string& name,
                                                                           const SoundList& sounds, bool png,
                                                                           bool loadImages, bool inDocs) {
    m_useDocsFolder = inDocs;
    initWithFolderWithSoundsWithPNGsLoadImagesPathsForAppID(name, sounds, png, loadImages, {});
}

void SoundAnimation::initWithFolderWithSoundsWithPNGsLoadImagesPaths(const std::string& name, const SoundList& sounds,
                                                                     bool png, bool loadImages) {
    initWithFolderWithSoundsWithPNGsLoadImagesPathsForAppID(name, sounds, png, loadImages, {});
}

void SoundAnimation::initWithFolderWithSoundsWithPNGs(const std::string& name, const SoundList& sounds, bool png) {
    initWithFolderWithSoundsWithPNGsLoadImagesPaths(name, sounds, png, true);
}

void SoundAnimation::initWithFolderWithSounds(const std::string& name, const SoundList& sounds) {
    initWithFolderWithSoundsWithPNGs(name, sounds, false);
}

void SoundAnimation::initWithFolderWithSound(const std::string& name, const SoundName& sound) {
    // A missing sound becomes an empty list, not a list with one empty entry, so playSound() has
    // nothing to ask for.
    initWithFolderWithSounds(name, sound ? SoundList{sound} : SoundList{});
}

void SoundAnimation::initWithFolderWithFrameIndexArrayWithSounds(const std::string& name,
                                                                 const std::vector<int>& indices,
                                                                 const SoundList& sounds) {
    initWithFolderWithSounds(name, sounds);
    std::vector<std::string> picked;
    picked.reserve(indices.size());
    // Order and duplicates are kept: 2, 2, 0 gives three frames. An index outside the folder's
    // list is logged and left out, so the result can be shorter than the request.
    for (int i : indices) {
        if (auto p = frameAt(i))
            picked.push_back(*p);
        else
            pf::Log::warningOnce("anim-index:" + name, "frame index " + std::to_string(i) + " is not in animation " +
                                                           name + " (" + std::to_string(frameCount()) + " frames)");
    }
    m_images = std::move(picked);
}

void SoundAnimation::initWithFolderWith1BasedFrameIndexArrayWithSounds(const std::string& name,
                                                                       const std::vector<int>& indices,
                                                                       const SoundList& sounds) {
    std::vector<int> zeroBased;
    zeroBased.reserve(indices.size());
    for (int i : indices)
        zeroBased.push_back(i - 1);
    initWithFolderWithFrameIndexArrayWithSounds(name, zeroBased, sounds);
}

void SoundAnimation::initWithFolderFromFrameToFrameWithSounds(const std::string& name, int from, int to,
                                                              const SoundList& sounds) {
    initWithFolderWithSounds(name, sounds);
    std::vector<std::string> picked;
    if (to >= from) {
        if (from < 0 || to >= frameCount())
            pf::Log::warningOnce("anim-range:" + name, "frames " + std::to_string(from) + ".." + std::to_string(to) +
                                                           " reach past animation " + name + " (" +
                                                           std::to_string(frameCount()) + " frames)");
        // Both ends are included and clipped to the list: 8..12 of 10 frames keeps 8 and 9. A
        // reversed range leaves the list empty.
        for (int i = std::max(from, 0); i <= to && i < frameCount(); ++i)
            picked.push_back(m_images[static_cast<std::size_t>(i)]);
    }
    m_images = std::move(picked);
}

std::vector<std::string> SoundAnimation::getImagesFromFolderForAppID(const std::string& name,
                                                                     const std::string& appID) {
    return getImagesFromFolderAndImageTypeForAppID(name, m_loadPngImages ? "png" : "jpg", appID);
}

std::optional<std::string> SoundAnimation::frameAt(int index) const {
    // The empty result also serves as an end signal: shouldPlayNextFrame() treats it like reaching
    // the end of the list.
    if (index < 0 || index >= frameCount())
        return std::nullopt;
    return m_images[static_cast<std::size_t>(index)];
}

bool SoundAnimation::systemSoundPlayFile(const std::string& name) {
    const std::string path = pf::fileExists(name) ? name : getSoundPath(name);
    return pf::SystemSound::playFile(path);
}

// ---- Running -------------------------------------------------------------------------------------

void SoundAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    m_layerView = view;
    m_repeatCountCurrent = m_repeatCount;
    resetCurrentFrame();
    m_animationPaused = false;
    m_animationStart = true;
    m_animationFinished = false;
    m_waitingForSoundSync.store(false);
    m_animationStartTime.store(now());
    m_animationFrameCount = 0;

    // A timer left from an earlier run would advance the same index as the new one. This also
    // clears the timer's view, so that is set afterwards.
    invalidateTimer();
    // The timer holds its animation strongly, as a scheduled timer holds its target; the cycle ends
    // when the run ends and the timer is dropped.
    std::weak_ptr<SoundAnimation> weak = weak_from_this();
    if (auto self = weak.lock())
        m_timer = pf::RunLoop::main().every(kFrameInterval, [self] { self->playNextFrame(); });
    else
        m_timer = pf::RunLoop::main().every(kFrameInterval, [this] { playNextFrame(); });
    m_timerView = view;
    // Shows the first frame at once, since one frame is already due at time zero, without waiting
    // for the first tick.
    playNextFrame();
    Y4Analitics::animStartEvent(m_imagesFolderName);
}

void SoundAnimation::invalidateTimer() {
    m_timer.cancel();
    m_timerView.reset();
}

int SoundAnimation::animationTimeFrameNumber() const {
    // Counts the frames due from 1: at 0 s one is due, at 0.34 s four. A start time in the future
    // gives 0 or less, so nothing is due yet.
    return static_cast<int>(std::round((now() - m_animationStartTime.load()) * 10.0) + 1.0);
}

double SoundAnimation::getTimestampCorrection() const {
    // The offset in seconds from now to the frame's planned time. The fourth frame handled at 0.34
    // s gives (4 - 4.4) / 10 = -0.04, which leads back to 0.3 s.
    return (m_animationFrameCount - ((now() - m_animationStartTime.load()) * 10.0 + 1.0)) / 10.0;
}

void SoundAnimation::finishRun() {
    invalidateTimer();
    m_animationPaused = true;
    Y4Analitics::animFinishedEvent(m_imagesFolderName);
    onAnimationFinished();
    // The callbacks come last because the delegate may call play() again from here; stopping the
    // timer or setting the pause flag afterwards would undo the new run.
    if (auto d = liveDelegate())
        d->animationDidFinish(*this);
}

void SoundAnimation::playNextFrame() {
    // Delegates may drop their last reference to this animation from a callback.
    const auto keep = weak_from_this().lock();
    const std::shared_ptr<pf::ImageView> view = m_timerView.lock();
    for (;;) {
        // A pause drops the timer, while a frozen or sound-waiting run just skips the tick and
        // keeps its timer for later.
        if (m_animationPaused) {
            invalidateTimer();
            return;
        }
        if (m_animationFrozen || m_waitingForSoundSync.load())
            return;
        const int due = animationTimeFrameNumber();
        if (m_animationFrameCount >= due)
            return;
        // An animation with an empty frame list of its own has nothing to show: its run ends at once.
        if (m_animationFinished || (m_stopAtFrame >= 1 && m_currentFrame == m_stopAtFrame) ||
            (usesOwnFrameList() && m_images.empty())) {
            finishRun();
            return;
        }
        // Tested before nextFramePath(), which may move the index in subclasses. If this sound
        // starts a wait for sync, the current frame is still handled and the following ones wait.
        if (m_currentFrame == m_soundFrameStart)
            playSound();
        const std::optional<std::string> path = nextFramePath();
        // The callback runs after any jump and before the index moves on, so it sees the frame
        // about to show. shouldPlayNextFrame() then judges the index that follows.
        shouldCallWillPlayFrame();
        setNextFrameIndex();
        const bool goOn = shouldPlayNextFrame(path);
        ++m_animationFrameCount;
        // An animation with one picture sets it on the first frame and does not load it again on
        // later passes.
        const bool show = path.has_value() && (m_animationStart || m_images.size() != 1);
        if (!goOn)
            m_animationFinished = true;
        m_animationStart = false;
        // With 3 frames handled and 7 due, frames 4 to 6 pass without being displayed and the
        // seventh is. Their sounds and callbacks still happen, as those come earlier in the loop.
        if (m_animationFrameCount < due) {
            // Behind the clock: the skipped frame is recorded, never decoded.
            if (path)
                addNewAnimationRecordingImage(*path);
            continue;
        }
        if (show) {
            auto image = loadImageWithPath(*path);
            if (view)
                view->setImage(std::move(image));
            addNewAnimationRecordingImage(*path);
        }
        return;
    }
}

std::optional<std::string> SoundAnimation::nextFramePath() {
    return frameAt(m_currentFrame);
}

void SoundAnimation::shouldCallWillPlayFrame() {
    // 0 means no frame was chosen, so this callback cannot be requested for the first frame.
    if (m_animationWillPlayFrameNumber != 0 && m_animationWillPlayFrameNumber == m_currentFrame)
        if (auto d = liveDelegate())
            d->animationWillPlayFrame(*this);
    if (isCallWillPlayNextFrameOn())
        if (auto d = liveDelegate())
            d->animationWillPlayNextFrame(*this);
}

void SoundAnimation::setNextFrameIndex() {
    // Holding the current frame leaves the index alone, so the same frame is asked for on the next
    // tick.
    if (!m_playCurrentFrame)
        ++m_currentFrame;
}

bool SoundAnimation::shouldPlayNextFrame(const std::optional<std::string>& path) {
    if (path && m_currentFrame != frameCount())
        return true;
    // A repeat count of 3 goes 3, 2, 1 and stops at the third end, so three passes show. The index
    // then stays past the list, which subclasses use to tell a completed run from an interrupted
    // one.
    if (m_repeatCount != 0) {
        const int left = m_repeatCountCurrent;
        m_repeatCountCurrent = left - 1;
        if (left < 2)
            return false;
        m_currentFrame = 0;
        return true;
    }
    // A count of 0 repeats without end, either from the first frame or, for the listening kind, by
    // holding the last one.
    m_currentFrame = m_isListeningAnimationMultiframe ? frameCount() - 1 : 0;
    return true;
}

void SoundAnimation::resetCurrentFrame() {
    // The request to continue holds for one reset; it steps to the next index in place of going
    // back to the start frame.
    if (m_continueFromCurrentFrame) {
        m_continueFromCurrentFrame = false;
        ++m_currentFrame;
    } else if (!m_playCurrentFrame) {
        m_currentFrame = m_animationStartFrame;
    }
}

// ---- Sounds --------------------------------------------------------------------------------------

void SoundAnimation::playSound() {
    if (!m_soundFilenames.empty())
        audioQueuePlayFile(getNextSoundPath());
}

SoundName SoundAnimation::getNextSoundPath() {
    if (m_soundIDs.empty())
        return std::nullopt;
    if (m_usePermutationForSounds) {
        if (!m_permutationForSounds)
            m_permutationForSounds = std::make_unique<PermutationGenerator<SoundName>>(m_soundIDs);
        // The generator's result is an optional around an optional name; this flattens it, so an
        // exhausted generator and an empty name both mean no sound.
        return m_permutationForSounds->nextObject().value_or(std::nullopt);
    }
    return m_soundIDs[static_cast<std::size_t>(anim::randomBelow(static_cast<int>(m_soundIDs.size())))];
}

void SoundAnimation::audioQueuePlayFile(const SoundName& path) {
    if (!path)
        return;
    auto d = liveDelegate();
    // Checked before the wait is set up, so a run with nobody to play its sound does not stop for
    // a sync.
    if (!d || !d->answersAnimationPlaySound())
        return;
    if (m_waitForSoundSync) {
        // Raised before the delegate is called: a sync that arrives during that call would
        // otherwise be overwritten, and the run would keep waiting. The request itself is used up
        // here.
        m_waitingForSoundSync.store(true);
        m_waitForSoundSync = false;
    }
    d->animationPlaySound(*path);
}

double SoundAnimation::getSoundSyncFixedCorrection() const {
    return static_cast<double>(0.1f);
}

void SoundAnimation::doSoundSyncWithTimeInterval(double instant) {
    // The instant must be on the same clock as now(). The start time is stored before the wait is
    // lifted, so a tick that gets through already counts from the new start. Starting 0.1 s early
    // makes the second frame due at the instant itself.
    m_animationStartTime.store(instant - getSoundSyncFixedCorrection());
    m_waitingForSoundSync.store(false);
}

void SoundAnimation::setNewSounds(const SoundList& paths) {
    // These are ready paths, with no name lookup as in init.
    m_soundIDs = paths;
    m_permutationForSounds.reset();
}

// ---- Recording -----------------------------------------------------------------------------------

void SoundAnimation::addNewAnimationRecordingImage(const std::string& path) {
    if (m_imagesFolderName == "listen" || m_doNotRecord)
        return;
    const double correction = getTimestampCorrection();
    auto recording = AnimRecording::sharedRecording();
    // Layer 0 is recorded without a position. Other layers take their origin from the view's
    // present frame, or a default one when the view is gone, and their size just when recording
    // with size is on.
    if (m_layerIndex == 0) {
        recording->addImageWithTimestampCorrection(path, correction);
        return;
    }
    pf::Point origin;
    pf::Size size;
    if (auto v = m_layerView.lock()) {
        const pf::Rect f = v->frame();
        origin = f.origin;
        if (m_recordWithSize)
            size = f.size;
    }
    recording->addImageAtLayerAtPositionWithOpacityWithTimestampCorrectionWithSize(path, m_layerIndex, origin, 1.0f,
                                                                                   correction, size);
}

void SoundAnimation::addCurrentFrameToRecording() {
    // Goes through the virtual method, so a subclass's jumps and sounds take effect here too,
    // though the index is not advanced afterwards.
    if (auto p = nextFramePath())
        addNewAnimationRecordingImage(*p);
}

// ---- Images --------------------------------------------------------------------------------------

std::shared_ptr<pf::Image> SoundAnimation::loadImageWithPath(const std::string& path) {
    return m_isCachedAnimation ? loadCachedImageWithPath(path) : loadFrameImageFromPathRetina(path);
}

void SoundAnimation::loadAllImagesIntoCacheNow() {
    // Without caching the loaded images would be dropped at once, so there is nothing to gain from
    // loading them early.
    if (!m_isCachedAnimation)
        return;
    for (const auto& p : m_images)
        loadCachedImageWithPath(p);
}
