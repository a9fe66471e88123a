#pragma once
// A frame-and-sound animation: the sorted still images of one animation folder shown one after
// another at ten frames a second in an image view, with a sound requested from the delegate at a
// chosen frame. A repeating 0.1 s main-run-loop timer advances it; the frame number comes from
// the time elapsed since play(), so a late timer skips frames (recording them) instead of slowing
// down. Every frame shown or skipped goes to the scene recording. The base of the animation kinds
// of the character and the props.
//
// Ownership: animations are always held by std::shared_ptr (make them with std::make_shared or the
// animationWith... class operations, then call one init... operation). A playing animation is kept
// alive by its timer until the run ends. The delegate and the view are not owned.
// Threads: main thread only, except doSoundSyncWithTimeInterval, which the output player's start
// notice may call from its audio thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Engine/Animation/PermutationGenerator.h"
#include "Platform/Core/Subscription.h"

namespace pf {
class Image;
class ImageView;
} // namespace pf

class SoundAnimation;
class RectCoord;
class AQPlayerFile;

// A sound name or path; nullopt is the null marker (a slot that plays nothing).
using SoundName = std::optional<std::string>;
using SoundList = std::vector<SoundName>;

// The animation delegate. Every operation does nothing by default; the answers...() queries tell
// the animation whether an operation is answered where that changes what the animation does.
class SoundAnimationDelegate {
public:
    virtual ~SoundAnimationDelegate() = default;

    // Sound requests, and the wait for the sound's start, happen only when this answers true.
    virtual bool answersAnimationPlaySound() const { return false; }
    virtual void animationPlaySound(const std::string& /*soundPath*/) {}
    virtual void animationWillPlayFrame(SoundAnimation& /*animation*/) {}
    virtual void animationWillPlayNextFrame(SoundAnimation& /*animation*/) {}
    virtual void animationDidFinish(SoundAnimation& /*animation*/) {}
    // Variants: true means yes; an unanswered question counts as no.
    virtual bool animationIsAudioPlaying() { return false; }
    virtual bool animationIsAudioFinishingStage() { return false; }
    virtual void pillowFightNeedsFeathers() {}
    virtual void qozWillJump() {}
    // Coordinated props: the frame's rectangle, or none when the file or its line is missing.
    virtual void updateFrame(const std::optional<RectCoord>& /*coord*/) {}
    // Talk animations over a memory sound source.
    virtual bool answersAnimationPlayAQPlayerFile() const { return false; }
    virtual void animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& /*source*/) {}
};

class SoundAnimation : public std::enable_shared_from_this<SoundAnimation> {
public:
    SoundAnimation();
    virtual ~SoundAnimation();
    SoundAnimation(const SoundAnimation&) = delete;
    SoundAnimation& operator=(const SoundAnimation&) = delete;

    // ---- Class operations -------------------------------------------------------------------
    static std::shared_ptr<SoundAnimation> animationWithFolderWithSound(const std::string& name,
                                                                        const SoundName& sound);
    static std::shared_ptr<SoundAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                         const SoundList& sounds);
    static std::shared_ptr<SoundAnimation>
    animationWithFolderFromFrameToFrameWithSounds(const std::string& name, int from, int to, const SoundList& sounds);

    // The device folder ("AnimationsCorvoIpad/", "AnimationsCorvo/" or "AnimationsCorvoLow/"); the
    // retina-phone folder sets the retina-graphics flag. The app id is ignored.
    static std::string getAnimationsFolder(const std::string& appID = {});
    static std::string getAnimationsFolderName(const std::string& appID = {}) { return getAnimationsFolder(appID); }
    // The animations bundle's resource path with the device folder appended.
    static std::string getAnimationsFolderFullPath(const std::string& appID = {});
    // The image files of the given type in the folder, full paths sorted case-insensitively; the
    // "listen" folder yields only its first image. A missing or empty folder gives an empty list
    // (logged once). The app id and the documents flag have no effect.
    static std::vector<std::string> getImagesFromFolderAndImageTypeForAppIDUseDocsFolder(const std::string& name,
                                                                                         const std::string& type,
                                                                                         const std::string& appID,
                                                                                         bool useDocsFolder);
    static std::vector<std::string>
    getImagesFromFolderAndImageTypeForAppID(const std::string& name, const std::string& type, const std::string& appID);
    static std::vector<std::string> getImagesFromFolderAndImageType(const std::string& name, const std::string& type);

    static std::string getFolderNameForUncompressedSound() { return "Sounds"; }
    // The WAV file of the sound in the storage folder's "Sounds"; the folder itself for none.
    static std::string getPathForUncompressedSound(const SoundName& name);
    static std::string getSoundPath(const std::string& name) { return getPathForUncompressedSound(name); }
    static std::string getSoundPathForAppID(const std::string& name, const std::string&) { return getSoundPath(name); }
    static std::string getSoundPathOfType(const std::string& name, const std::string&) { return getSoundPath(name); }
    static std::string getSoundPathOfTypeForAppID(const std::string& name, const std::string&, const std::string&) {
        return getSoundPath(name);
    }
    static std::string getSoundPathInDocuments(const std::string& name);
    // One sound path per name, the null marker kept where there is no name.
    static SoundList getSoundPathsFromNamesForAppID(const SoundList& names, const std::string& appID);
    static SoundList getSoundPathsFromNames(const SoundList& names) {
        return getSoundPathsFromNamesForAppID(names, {});
    }

    // Decodes the file (null when it cannot be read or decoded); scale 2.0 while the
    // retina-graphics flag is set.
    static std::shared_ptr<pf::Image> loadImageFromPathRetinaAndDontUpscale(const std::string& path, bool dontUpscale);
    static std::shared_ptr<pf::Image> loadImageFromPathRetina(const std::string& path);
    // As `loadImageFromPathRetina` for a frame to show, decoded when first drawn: a frame the
    // screen replaces before drawing it is never decoded (see pf::Image::fromFileDeferred).
    static std::shared_ptr<pf::Image> loadFrameImageFromPathRetina(const std::string& path);
    // Through the class-wide image cache (created on first use; 100 MiB on tablets, 35 MiB else).
    static std::shared_ptr<pf::Image> loadCachedImageWithPath(const std::string& path);
    // The cache key of a frame file: its full path, so frames of different folders never collide.
    static std::string imageCacheKeyForPath(const std::string& path);
    static class MemImageCache* imageCache(); // null until the first cached load
    static void clearStaticContent();
    // A short effect through the platform's system sounds: a prepared sound's name or a file's path.
    static bool systemSoundPlayFile(const std::string& name);

    static void setAnimationStartImagePath(const std::string& path);
    static const std::string& animationStartImagePath();
    static std::shared_ptr<pf::Image> animationStartImage();
    // The folder in which the device folders are looked up; empty: the app bundle.
    static void setAnimationsBasePathOverride(const std::string& folder);
    static std::string animationsBundlePath();
    static bool isRetinaAnimationGraphics();
    static void enableImageCache(bool enabled);
    static bool isImageCacheEnabled();
    static void setCallWillPlayNextFrame(bool on);
    static bool isCallWillPlayNextFrameOn();
    static void setDefaultAppID(const std::optional<std::string>& appID);
    static const std::string& defaultAppID();
    // A copy drawn into a new opaque bitmap of the same size and scale.
    static std::shared_ptr<pf::Image> deepCopyUIImage(const pf::Image& image);
    // The last two components of a path of three or more components ("folder/file"); else the path.
    static std::string getShortPath(const std::string& path);
    // Tests: the class-wide state back to its initial values.
    static void resetClassStateForTests();

    // ---- Initialisers (call one after construction) -------------------------------------------
    void initWithFolderWithSoundsWithPNGsLoadImagesPathsForAppID(const std::string& name, const SoundList& sounds,
                                                                 bool png, bool loadImages, const std::string& appID);
    void initWithFolderWithSoundsWithPNGsLoadImagesPathsInDocs(const std::string& name, const SoundList& sounds,
                                                               bool png, bool loadImages, bool inDocs);
    void initWithFolderWithSoundsWithPNGsLoadImagesPaths(const std::string& name, const SoundList& sounds, bool png,
                                                         bool loadImages);
    void initWithFolderWithSoundsWithPNGs(const std::string& name, const SoundList& sounds, bool png);
    virtual void initWithFolderWithSounds(const std::string& name, const SoundList& sounds);
    void initWithFolderWithSound(const std::string& name, const SoundName& sound);
    // Frames picked by index, in the given order (repeats allowed); indices outside the folder's
    // frames are left out (logged once).
    void initWithFolderWithFrameIndexArrayWithSounds(const std::string& name, const std::vector<int>& indices,
                                                     const SoundList& sounds);
    void initWithFolderWith1BasedFrameIndexArrayWithSounds(const std::string& name, const std::vector<int>& indices,
                                                           const SoundList& sounds);
    // Frames from to to inclusive (none when to < from), clipped to the folder's frames.
    void initWithFolderFromFrameToFrameWithSounds(const std::string& name, int from, int to, const SoundList& sounds);

    // The frames of a folder with this animation's image type; kinds override to find frames elsewhere.
    virtual std::vector<std::string> getImagesFromFolderForAppID(const std::string& name, const std::string& appID);
    std::vector<std::string> getImagesFromFolder(const std::string& name) {
        return getImagesFromFolderForAppID(name, {});
    }

    // ---- Running ----------------------------------------------------------------------------
    // Starts a run in the view (restarting a running one); the first frame shows at once.
    virtual void play(const std::shared_ptr<pf::ImageView>& view);
    // One tick of the frame timer (the timer calls it; play() calls it once).
    void playNextFrame();
    // The frame number due now: round((now - start) * 10) + 1.
    int animationTimeFrameNumber() const;
    // How far a frame recorded now is ahead of (positive) or behind (negative) the clock, seconds.
    double getTimestampCorrection() const;
    // The path of the frame at currentFrame, or none past the end; kinds steer the index here.
    virtual std::optional<std::string> nextFramePath();
    virtual void shouldCallWillPlayFrame();
    virtual void setNextFrameIndex();
    virtual bool shouldPlayNextFrame(const std::optional<std::string>& path);
    virtual void resetCurrentFrame();
    virtual void onAnimationFinished() {}
    virtual void playSound();
    virtual SoundName getNextSoundPath();
    virtual void audioQueuePlayFile(const SoundName& path);
    virtual void addNewAnimationRecordingImage(const std::string& path);
    void addCurrentFrameToRecording();
    virtual double getSoundSyncFixedCorrection() const;
    // The output player reported its start at this instant: the frames align to it. Any thread.
    virtual void doSoundSyncWithTimeInterval(double instant);
    // Animations without a frame list of their own (the replay) answer false, so an empty list does
    // not end their runs.
    virtual bool usesOwnFrameList() const { return true; }
    // Informs a kind that another animation starts; kinds that react override it.
    virtual void checkIfBetweenOtherAnimation(const SoundAnimation& /*other*/) {}

    std::shared_ptr<pf::Image> loadImageWithPath(const std::string& path);
    void loadAllImagesIntoCacheNow();

    // ---- Frame-list editing -------------------------------------------------------------------
    void extendAnimationAtFrameWithAnimationFromFrameToFrame(int index, const SoundAnimation& other, int from, int to);
    void extendAnimationAtBeginningWithAnimationFromFrameToFrame(const SoundAnimation& other, int from, int to);
    void extendAnimationAtEndWithAnimationFromFrameToFrame(const SoundAnimation& other, int from, int to);
    void extendAnimationAtEndWithAnimationAndAnimationFrameCount(const SoundAnimation& other, int frame, int count);
    void extendAnimationAtFrameWithAnimationAndAnimationFrameCount(int index, const SoundAnimation& other, int frame,
                                                                   int count);
    void extendAnimationAtEndWithLastFramesRepeat(int lastFrames, int repeat);
    void extendAnimationAtBeginningWithAnimation(const SoundAnimation& other);
    void extendAnimationAtEndWithAnimation(const SoundAnimation& other);
    void extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other);
    void extendAnimationAtBeginningWithFrameAndCount(const std::string& path, int count);
    void extendAnimationAtEndWithFrameAndCount(const std::string& path, int count);
    void extendFrameAtIndexAndRepeadCount(int index, int count);
    std::vector<std::string> deleteAnimationFramesFrom(int count);

    // Replaces the sound paths (soundFilenames is left as it is).
    void setNewSounds(const SoundList& paths);
    void resetFrameNumber() { m_currentFrame = 0; }
    void resetAnimation() {}

    // ---- Properties ---------------------------------------------------------------------------
    const SoundList& soundFilenames() const { return m_soundFilenames; }
    void setSoundFilenames(SoundList names) { m_soundFilenames = std::move(names); }
    const SoundList& soundIDs() const { return m_soundIDs; }
    const std::string& imagesFolderName() const { return m_imagesFolderName; }
    void setImagesFolderName(std::string name) { m_imagesFolderName = std::move(name); }
    const std::vector<std::string>& images() const { return m_images; }
    void setImages(std::vector<std::string> images) { m_images = std::move(images); }
    int frameCount() const { return static_cast<int>(m_images.size()); }
    int repeatCount() const { return m_repeatCount; }
    void setRepeatCount(int v) { m_repeatCount = v; }
    int currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(int v) { m_currentFrame = v; }
    bool animationPaused() const { return m_animationPaused; }
    void setAnimationPaused(bool v) { m_animationPaused = v; }
    bool animationFrozen() const { return m_animationFrozen; }
    void setAnimationFrozen(bool v) { m_animationFrozen = v; }
    bool animationFinished() const { return m_animationFinished; }
    std::shared_ptr<SoundAnimationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<SoundAnimationDelegate>& d) { m_delegate = d; }
    bool isRunning() const { return m_timer.isActive(); }
    int soundFrameStart() const { return m_soundFrameStart; }
    void setSoundFrameStart(int v) { m_soundFrameStart = v; }
    bool isCachedAnimation() const { return m_isCachedAnimation; }
    void setIsCachedAnimation(bool v) { m_isCachedAnimation = v; }
    int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int v) { m_layerIndex = v; }
    std::shared_ptr<pf::ImageView> layerView() const { return m_layerView.lock(); }
    int animationFrameCount() const { return m_animationFrameCount; }
    double animationStartTime() const { return m_animationStartTime.load(); }
    bool waitForSoundSync() const { return m_waitForSoundSync; }
    void setWaitForSoundSync(bool v) { m_waitForSoundSync = v; }
    bool waitingForSoundSync() const { return m_waitingForSoundSync.load(); }
    void setWaitingForSoundSync(bool v) { m_waitingForSoundSync.store(v); }
    bool usePermutationForSounds() const { return m_usePermutationForSounds; }
    void setUsePermutationForSounds(bool v) { m_usePermutationForSounds = v; }
    bool doNotRecord() const { return m_doNotRecord; }
    void setDoNotRecord(bool v) { m_doNotRecord = v; }
    bool canListen() const { return m_canListen; }
    void setCanListen(bool v) { m_canListen = v; }
    bool isListeningAnimationMultiframe() const { return m_isListeningAnimationMultiframe; }
    void setIsListeningAnimationMultiframe(bool v) { m_isListeningAnimationMultiframe = v; }
    int animationStartFrame() const { return m_animationStartFrame; }
    void setAnimationStartFrame(int v) { m_animationStartFrame = v; }
    int stopAtFrame() const { return m_stopAtFrame; }
    void setStopAtFrame(int v) { m_stopAtFrame = v; }
    int tag() const { return m_tag; }
    void setTag(int v) { m_tag = v; }
    int animationWillPlayFrameNumber() const { return m_animationWillPlayFrameNumber; }
    void setAnimationWillPlayFrameNumber(int v) { m_animationWillPlayFrameNumber = v; }
    bool continueFromCurrentFrame() const { return m_continueFromCurrentFrame; }
    void setContinueFromCurrentFrame(bool v) { m_continueFromCurrentFrame = v; }
    bool playCurrentFrame() const { return m_playCurrentFrame; }
    void setPlayCurrentFrame(bool v) { m_playCurrentFrame = v; }
    bool recordWithSize() const { return m_recordWithSize; }
    void setRecordWithSize(bool v) { m_recordWithSize = v; }

protected:
    // Creates T and runs one of its initialisers; used by the class operations of the kinds.
    template <class T, class Init> static std::shared_ptr<T> makeWith(Init&& init) {
        auto a = std::make_shared<T>();
        init(*a);
        return a;
    }
    // The frame path at an index, or none outside the list.
    std::optional<std::string> frameAt(int index) const;
    void invalidateTimer();
    // The delegate when it is still there.
    std::shared_ptr<SoundAnimationDelegate> liveDelegate() const { return m_delegate.lock(); }

    SoundList m_soundFilenames;
    SoundList m_soundIDs;
    std::string m_imagesFolderName;
    std::vector<std::string> m_images;
    int m_repeatCount = 1;
    int m_repeatCountCurrent = 0;
    int m_currentFrame = 0;
    bool m_animationPaused = true;
    bool m_animationFrozen = false;
    bool m_animationStart = false;
    bool m_animationFinished = false;
    std::weak_ptr<SoundAnimationDelegate> m_delegate;
    std::weak_ptr<pf::ImageView> m_timerView; // the timer's user info: the view frames are shown in (not owned)
    int m_soundFrameStart = 0;
    bool m_isCachedAnimation = false;
    bool m_loadPngImages = false;
    int m_layerIndex = 0;
    std::weak_ptr<pf::ImageView> m_layerView;
    // Written by the audio thread's sound sync, read by the next tick.
    std::atomic<double> m_animationStartTime{0};
    int m_animationFrameCount = 0;
    bool m_waitForSoundSync = false;
    std::atomic<bool> m_waitingForSoundSync{false};
    bool m_usePermutationForSounds = false;
    std::unique_ptr<PermutationGenerator<SoundName>> m_permutationForSounds;
    bool m_doNotRecord = false;
    bool m_canListen = false;
    bool m_isListeningAnimationMultiframe = false;
    int m_animationStartFrame = 0;
    int m_stopAtFrame = 0;
    int m_tag = 0;
    int m_animationWillPlayFrameNumber = 0;
    bool m_useDocsFolder = false;
    bool m_continueFromCurrentFrame = false;
    bool m_playCurrentFrame = false;
    bool m_recordWithSize = false;
    // Last: the frame timer's callback uses everything above.
    pf::Subscription m_timer;

private:
    void finishRun();
    void insertFrames(int index, const std::vector<std::string>& frames);
};
