/*
 * Runs a prop from set-up to removal around its current animation and its current sound source.
 * The initialiser creates the animation with this view as its delegate; play hands it the view to
 * draw in, and it calls back for sounds, frame rectangles and its end. The kinds answer the end by
 * leaving the superview and calling removeMe, which clears the recording layer and tells the
 * scene. A player must be set before a sound is due, or that sound is dropped.
 */
#include "Classes/Game/Props/ZivaZuvadoriVure.h"

#include "Classes/Engine/Animation/CoordinatedAnimation.h"
#include "Classes/Engine/Animation/RectCoord.h"
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Platform/Graphics/Color.h"

ZivaZuvadoriVure::ZivaZuvadoriVure() = default;

// The animation is a shared object that others may still hold, so it is paused rather than left
// running without its view.
ZivaZuvadoriVure::~ZivaZuvadoriVure() {
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    // The scene may have torn its audio controller down first; a player that is gone has already
    // dropped its sources.
    if (m_audioFile && m_audioPlayer && AQPlayer::isLive(m_audioPlayer))
        m_audioPlayer->removeSource(m_audioFile);
    m_audioFile.reset();
}

void ZivaZuvadoriVure::initWithLayerIndex(int layerIndex) {
    m_layerIndex = layerIndex;
    setBackgroundColor(pf::Color::clear());
    setOpaque(false);
}

std::shared_ptr<SoundAnimationDelegate> ZivaZuvadoriVure::selfAsAnimationDelegate() {
    // The pointer shares the view's ownership count but points at its delegate base, so holding it
    // keeps the whole view alive. It needs a view already owned by a shared pointer, which is why
    // the kinds initialise after construction and not in their constructors.
    return std::shared_ptr<SoundAnimationDelegate>(shared_from_this(), static_cast<SoundAnimationDelegate*>(this));
}

std::shared_ptr<pf::ImageView> ZivaZuvadoriVure::selfAsImageView() {
    return std::static_pointer_cast<pf::ImageView>(shared_from_this());
}

void ZivaZuvadoriVure::initPropWithLayerIndexWithAnimNameWithDelegateWithSounds(
    int layerIndex, const std::string& animName, const std::weak_ptr<ZivaZuvadoriVureDelegate>& d,
    const SoundList& sounds) {
    initWithLayerIndex(layerIndex);
    m_delegate = d;
    setUserInteractionEnabled(false);
    auto animation = std::make_shared<CoordinatedAnimation>();
    animation->initWithFolderWithSounds(animName, sounds);
    animation->setDelegate(selfAsAnimationDelegate());
    animation->setLayerIndex(layerIndex);
    m_currentAnimation = std::move(animation);
}

// ---- Running -------------------------------------------------------------------------------------

void ZivaZuvadoriVure::play() {
    if (m_currentAnimation)
        m_currentAnimation->play(selfAsImageView());
}

void ZivaZuvadoriVure::playShown(bool visible) {
    m_removeFlag = false;
    setHidden(!visible);
    // Named with its class to bypass the override: the kinds' play calls playShown, so a virtual
    // call here would recurse without end.
    ZivaZuvadoriVure::play();
}

// The new animation is used as it comes: its delegate and layer are not set here, so the caller
// must have set them. A null one leaves the prop with nothing to play.
void ZivaZuvadoriVure::playAnimationInstead(const std::shared_ptr<SoundAnimation>& animation) {
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    m_currentAnimation = animation;
    ZivaZuvadoriVure::play();
}

void ZivaZuvadoriVure::removeFromViewAndRemoveMe() {
    // The superview may hold the last reference other than the caller's.
    const auto keep = shared_from_this();
    removeFromSuperview();
    removeMe();
}

void ZivaZuvadoriVure::removeMe() {
    if (m_currentAnimation)
        m_currentAnimation->setCurrentFrame(m_currentAnimation->frameCount());
    // Clears the layer at the view's present position, before the scene is told and can let go of
    // the view.
    addImageToRecording(std::nullopt);
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    m_removeFlag = true;
    setHidden(true);
    // Comes last, so the scene finds the view already flagged and hidden, and no member is touched
    // after the scene may have released it. The locked pointer keeps the delegate alive during the
    // call.
    if (auto d = delegate(); d && d->answersRemoveBubble())
        d->removeBubble(*this);
}

void ZivaZuvadoriVure::addImageToRecording(const std::optional<std::string>& imagePath) {
    auto recording = AnimRecording::sharedRecording();
    // Once the recording has ended, clearing the layer would blank the prop's last frame in it.
    if (!imagePath && recording->isEndTimeSet())
        return;
    // The position is read from the frame at this moment, so the view must have been moved to the
    // image's rectangle first.
    recording->addImageAtLayerAtPositionWithOpacity(imagePath, m_layerIndex, frame().origin, 1.0f);
}

// ---- Sound ---------------------------------------------------------------------------------------

void ZivaZuvadoriVure::animationPlaySound(const std::string& soundPath) {
    if (!m_audioPlayer)
        return;
    // The old source has to leave the player before the member is overwritten, or it would play on
    // with nothing here left to remove it by.
    animationStopSound();
    m_audioFile = AQPlayerFile::initWithPath(soundPath);
    m_audioPlayer->addSource(m_audioFile);
}

void ZivaZuvadoriVure::animationStopSound() {
    if (m_audioFile && m_audioPlayer)
        m_audioPlayer->removeSource(m_audioFile);
    m_audioFile.reset();
}

void ZivaZuvadoriVure::updateFrame(const std::optional<RectCoord>& coord) {
    setFrame(coord ? coord->getRect() : pf::Rect());
}

void ZivaZuvadoriVure::touchesBegan(const pf::TouchSet& /*touches*/, const pf::Event* /*event*/) {}

// ---- Start image ---------------------------------------------------------------------------------

void ZivaZuvadoriVure::addStartImageToRecording() {
    if (!m_currentAnimation || m_currentAnimation->images().empty())
        return;
    addImageToRecording(m_currentAnimation->images().front());
}

void ZivaZuvadoriVure::addStartImageToRecordingIfNeeded() {
    // Only a paused animation needs this, since a running one draws its own frames on the layer.
    if (m_currentAnimation && m_currentAnimation->animationPaused())
        addStartImageToRecording();
}

void ZivaZuvadoriVure::loadStartImage() {
    if (!m_currentAnimation || m_currentAnimation->images().empty())
        return;
    setImage(SoundAnimation::loadCachedImageWithPath(m_currentAnimation->images().front()));
    addStartImageToRecording();
}

void ZivaZuvadoriVure::playPopSound() {
    // Goes through the view's single sound slot, so it cuts off whatever the prop was playing.
    animationPlaySound(SoundAnimation::getSoundPath("pop4"));
}

void ZivaZuvadoriVure::setAnimationFrozen(bool frozen) {
    if (m_currentAnimation)
        m_currentAnimation->setAnimationFrozen(frozen);
}
