#pragma once
// A prop overlay of the scene: an image view that plays its own frame animation (a
// CoordinatedAnimation that moves and resizes the view frame by frame) with its own sound mixed into
// the scene's output player, draws each frame onto its own numbered layer of the scene recording,
// and takes itself out of the scene when its animation ends. The base of the four prop kinds.
//
// Ownership: views are shared objects (make them with the kinds' create() operations, which run
// the initialisers after construction). The scene holds its prop views in its lists; a playing
// animation keeps its view alive until the run ends. The view owns its animation and its sound
// source; the output player and the delegate are not owned: the player must outlive the view or be
// cleared with setAudioPlayer(nullptr) first, the delegate is held weakly.
// Threads: main thread only; the player reads the sound source on its output thread under its
// source lock.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Platform/UI/ImageView.h"

class AQPlayer;
class AQPlayerFile;
class ZivaZuvadoriVure;

// The scene's side of the prop views. Every operation does nothing by default; the answers...()
// queries say whether the scene handles an operation at all.
class ZivaZuvadoriVureDelegate {
public:
    virtual ~ZivaZuvadoriVureDelegate() = default;
    // A hitting tomato reached the parrot.
    virtual bool answersTomatoWillHit() const { return false; }
    virtual void tomatoWillHit() {}
    // A prop finished and took itself out.
    virtual bool answersRemoveBubble() const { return false; }
    virtual void removeBubble(ZivaZuvadoriVure& /*view*/) {}
};

class ZivaZuvadoriVure : public pf::ImageView, public SoundAnimationDelegate {
public:
    ~ZivaZuvadoriVure() override;

    // Stores the layer; a clear, non-opaque background.
    void initWithLayerIndex(int layerIndex);

    // Plays currentAnimation in this view.
    virtual void play();
    // Takes the view out: the animation is moved past its end and paused, the layer is cleared in
    // the recording, the view is flagged and hidden. Its sound is left playing.
    virtual void removeMe();
    // Records the image (a frame path) on this view's layer at the view's position; none clears
    // the layer unless the recording has already ended.
    void addImageToRecording(const std::optional<std::string>& imagePath);

    // Stops the view's sound: the source leaves the player and is released.
    void animationStopSound();

    // ---- Operations the app's start path does not reach ------------------------------------------
    void addStartImageToRecording();
    void addStartImageToRecordingIfNeeded();
    void loadStartImage();
    void playPopSound();
    void setAnimationFrozen(bool frozen);

    // ---- SoundAnimationDelegate ------------------------------------------------------------------
    bool answersAnimationPlaySound() const override { return true; }
    // Replaces the view's sound with the file at the path, mixed into the player.
    void animationPlaySound(const std::string& soundPath) override;
    void animationDidFinish(SoundAnimation& /*animation*/) override {}
    // The view takes the frame's rectangle (a zero rectangle when the frame has none).
    void updateFrame(const std::optional<RectCoord>& coord) override;

    // Swallows touches so they never reach the scene behind the prop.
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;

    // ---- Properties ------------------------------------------------------------------------------
    const std::shared_ptr<SoundAnimation>& currentAnimation() const { return m_currentAnimation; }
    void setCurrentAnimation(std::shared_ptr<SoundAnimation> animation) { m_currentAnimation = std::move(animation); }
    AQPlayer* audioPlayer() const { return m_audioPlayer; }
    void setAudioPlayer(AQPlayer* player) { m_audioPlayer = player; }
    const std::shared_ptr<AQPlayerFile>& audioFile() const { return m_audioFile; }
    bool removeFlag() const { return m_removeFlag; }
    void setRemoveFlag(bool v) { m_removeFlag = v; }
    std::shared_ptr<ZivaZuvadoriVureDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<ZivaZuvadoriVureDelegate>& d) { m_delegate = d; }
    int layerIndex() const { return m_layerIndex; }

protected:
    // This view as its animation's delegate (shares the view's ownership).
    std::shared_ptr<SoundAnimationDelegate> selfAsAnimationDelegate();
    std::shared_ptr<pf::ImageView> selfAsImageView();
    // The kinds' common initialiser: the layer, the delegate, no touches, and a CoordinatedAnimation
    // of the folder with the sounds that draws on the view's layer becomes currentAnimation.
    void initPropWithLayerIndexWithAnimNameWithDelegateWithSounds(int layerIndex, const std::string& animName,
                                                                  const std::weak_ptr<ZivaZuvadoriVureDelegate>& d,
                                                                  const SoundList& sounds);
    // Shared play of the kinds: clears the flag, shows or hides the view, then the base play.
    void playShown(bool visible);
    // The kinds' playAnimation: the current animation is paused and the given one plays instead.
    void playAnimationInstead(const std::shared_ptr<SoundAnimation>& animation);
    // Out of the superview, then removeMe.
    void removeFromViewAndRemoveMe();

    std::shared_ptr<SoundAnimation> m_currentAnimation;
    AQPlayer* m_audioPlayer = nullptr;
    std::shared_ptr<AQPlayerFile> m_audioFile;
    bool m_removeFlag = false;
    std::weak_ptr<ZivaZuvadoriVureDelegate> m_delegate;
    int m_layerIndex = 0;

protected:
    friend class pf::View;
    ZivaZuvadoriVure();
};
