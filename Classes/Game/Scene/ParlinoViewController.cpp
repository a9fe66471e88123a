/*
 * Carries the parrot scene through start, pause and teardown, and decides what falls silent when a
 * new sound begins. A sound given by path becomes a file source and then takes the same route as a
 * ready-made one: the talk animation pauses, the previous root sound leaves the player and the new
 * one takes its place. The breaking object plays through that same player, so its sound can
 * overlap the root sound. Pausing and destruction both stop the prop sounds before the views are
 * let go.
 */
#include "Classes/Game/Scene/ParlinoViewController.h"

#include <mutex>

#include "Classes/Engine/Animation/AnimationRandom.h"
#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQPlayerBuffer.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Game/Props/BlenderAnimatedView.h"
#include "Classes/Game/Props/BreakingStuffAnimatedView.h"
#include "Classes/Game/Props/BulletAnimatedView.h"
#include "Classes/Game/Props/TomatoAnimatedView.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Button.h"

ParlinoViewController::ParlinoViewController() : m_random([] { return anim::random32(); }) {}

ParlinoViewController::~ParlinoViewController() {
    stopProcessingQozNoNoNo();
    // The prop views keep the player's address; the player goes with the voice controller after
    // this destructor, so the views stop their sounds while it is still there.
    if (m_blenderAnimatedView)
        m_blenderAnimatedView->animationStopSound();
    if (m_breakingStuffAnimatedView)
        m_breakingStuffAnimatedView->animationStopSound();
    // The scene's own pointer does not take the silence loop out of the player, so it is removed
    // explicitly; without a player there is nothing to remove.
    if (auto* p = player(); p && m_silenceLoopSound)
        p->removeSource(m_silenceLoopSound);
    viewCleanUp();
}

// An empty source falls back to the default, so random32() never calls an empty std::function,
// which would throw.
void ParlinoViewController::setRandomSource(RandomSource source) {
    m_random = source ? std::move(source) : RandomSource([] { return anim::random32(); });
}

std::uint32_t ParlinoViewController::random32() {
    return m_random();
}

bool ParlinoViewController::isRunning(const std::shared_ptr<SoundAnimation>& animation) {
    return animation && !animation->animationPaused();
}

std::shared_ptr<SoundAnimation> ParlinoViewController::runningCurrent() const {
    auto current = currAnimation();
    return isRunning(current) ? current : nullptr;
}

// The temporary pointer shares ownership with the screen but points at its delegate base.
// Returning it as weak keeps a prop view from holding the scene alive. It needs a live shared
// owner, so it cannot be used in the constructor or destructor.
std::weak_ptr<ZivaZuvadoriVureDelegate> ParlinoViewController::propDelegate() {
    auto self = shared_from_this();
    return std::shared_ptr<ZivaZuvadoriVureDelegate>(self, static_cast<ZivaZuvadoriVureDelegate*>(this));
}

// ---- Life cycle ------------------------------------------------------------------------------------

void ParlinoViewController::initViewsAfterMic() {
    MurrelViewController::initViewsAfterMic();
    // On the first build the voice controller is created after initCharacterViews, so the preset
    // and the laughter would never reach it there; seed them once it exists.
    if (audioController() && !m_laughterSeeded) {
        if (auto* r = recorder(); r && r->soundProcessing())
            r->soundProcessing()->setSoundMode(1);
        loadSoundsIntoMemory();
    }
}

void ParlinoViewController::unloadView() {
    viewCleanUp();
    MurrelViewController::unloadView();
}

void ParlinoViewController::viewCleanUp() {
    for (auto* button :
         {&m_btnCorvoThrow, &m_btnCorvoWater, &m_btnCorvoTomato, &m_btnCorvoBlender, &m_btnCorvoGuitar}) {
        if (*button)
            (*button)->removeFromSuperview();
        // Emptying the pointer makes a second run harmless, as when unloadView() is followed by
        // the destructor.
        button->reset();
    }
}

void ParlinoViewController::loadSoundsIntoMemory() {
    auto* r = recorder();
    SoundProcessing* processor = r ? r->soundProcessing() : nullptr;
    if (!processor)
        return;
    // The input thread reads the phrase memory under the processor's lock.
    std::lock_guard lock(processor->lock());
    // A failed load leaves the flag false, so the next initViewsAfterMic() tries again.
    m_laughterSeeded = processor->loadFirstPhraseFromSoundFile(SoundAnimation::getSoundPath("corvo_laughter"));
}

pf::ContentMode ParlinoViewController::getBackgroundViewContentMode() {
    return getAnimatedViewContentMode();
}

void ParlinoViewController::resumeCharacterAnimations() {
    setIsGuitarAnimationPlaying(false);
    removeSplashedTomatos(true);
    playAnimation(m_animBlink);
}

void ParlinoViewController::pauseCharacterAnimations() {
    if (m_blenderAnimatedView) {
        // The sound stops first, because after the reset the scene has no pointer left to stop it
        // through.
        m_blenderAnimatedView->animationStopSound();
        m_blenderAnimatedView.reset();
    }
    if (m_breakingStuffAnimatedView) {
        m_breakingStuffAnimatedView->animationStopSound();
        m_breakingStuffAnimatedView.reset();
    }
    removeSplashedTomatos(true);
    removeBulletes(true);
    setIsGuitarAnimationPlaying(false);
    stopProcessingQozNoNoNo();
}

void ParlinoViewController::toggleControls(bool show) {
    setIsGuitarAnimationPlaying(false);
    MurrelViewController::toggleControls(show);
}

// ---- Sound routing ---------------------------------------------------------------------------------

void ParlinoViewController::animationPlaySound(const std::string& soundPath) {
    animationPlayAQPlayerFile(AQPlayerFile::initWithPath(soundPath));
}

// The talk animation is paused even when the source is null or there is no voice controller; only
// the playback is skipped then.
void ParlinoViewController::animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& source) {
    if (auto talk = talkAnimation())
        talk->setAnimationPaused(true);
    if (!audioController() || !source)
        return;
    // This must come before the new root is set, or it would remove the new sound instead of the
    // old one.
    stopPlayingAudio();
    setRootSoundFile(source);
    source->setIsRootSound(true);
    if (auto* p = player())
        p->addSource(source);
}

// Removes the root sound, then runs the base stop only if the player is left with no sources. With
// a root and one prop sound, one source remains and the method returns; with the root alone, none
// remains and the base stop runs.
void ParlinoViewController::stopPlayingAudio() {
    if (!audioController())
        return;
    auto* p = player();
    if (auto root = rootSoundFile()) {
        if (p)
            p->removeSource(root);
        setRootSoundFile(nullptr);
    }
    // Prop sounds and the guitar's silence keep the queue: only the parrot's own sound stops.
    if (p && p->sourceCount() > 0)
        return;
    MurrelViewController::stopPlayingAudio();
}

// ---- The breaking object ---------------------------------------------------------------------------

void ParlinoViewController::playBreakAnimation(int breakType) {
    // The old object is silenced and taken off the screen before its pointer is overwritten, so
    // repeated throws don't stack views.
    if (m_breakingStuffAnimatedView) {
        m_breakingStuffAnimatedView->animationStopSound();
        m_breakingStuffAnimatedView->removeFromView();
    }
    m_breakingStuffAnimatedView = BreakingStuffAnimatedView::create(BreakingStuffAnimatedView::kLayerIndex,
                                                                    "breaking_stuff", propDelegate(), breakType);
    // The player is handed over before play(), so that the view has it when it starts.
    m_breakingStuffAnimatedView->setAudioPlayer(player());
    if (auto view = myAnimatedView())
        view->addSubview(m_breakingStuffAnimatedView);
    m_breakingStuffAnimatedView->play();
}
