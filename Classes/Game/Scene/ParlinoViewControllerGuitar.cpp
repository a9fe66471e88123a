// The guitar: the first tap picks it up (or shows the ad placed at the guitar), every further tap in
// play strums the next step of the twelve-step riff with the next guitar sound, and the parrot ends
// in the low or high pose when the taps stop.
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Game/Scene/ParlinoViewController.h"

namespace {

// Gives an animation one sound, by name and by path, as each strum does.
void setStrumSound(SoundAnimation& animation, const std::string& name) {
    animation.setNewSounds({SoundAnimation::getSoundPath(name)});
    animation.setSoundFilenames({name});
}

} // namespace

const std::vector<std::string>& ParlinoViewController::guitarRiff() {
    // One letter per strum: "l" and "h" choose the low or high loop, "e" the closing tone. The
    // list needs as many entries as guitarSoundNames, because one index runs through both.
    static const std::vector<std::string> riff = {"l", "l", "l", "h", "h", "h", "l", "l", "l", "l", "h", "e"};
    return riff;
}

const std::vector<std::string>& ParlinoViewController::guitarSoundNames() {
    static const std::vector<std::string> names = {"guitar01", "guitar02", "guitar03", "guitar04",
                                                   "guitar05", "guitar06", "guitar07", "guitar08",
                                                   "guitar09", "guitar10", "guitar11", "guitar12"};
    return names;
}

void ParlinoViewController::touchCorvoGuitar() {
    if (m_isGuitarAnimationPlaying) {
        startGuitarAnimation();
        return;
    }
    // The ad is offered only when the guitar is picked up, not between strums. If it shows, the
    // parrot goes back to his start image and the guitar stays down.
    if (showPremiumAd(kGuitarAdPosition)) {
        resetAnimatedViewWithAnimationStartImage();
        return;
    }
    startGuitarAnimation();
}

void ParlinoViewController::startGuitarAnimation() {
    if (m_isGuitarAnimationPlaying) {
        playGuitarLoop();
        return;
    }
    // Set before the animation starts, so that the next tap goes to playGuitarLoop.
    setIsGuitarAnimationPlaying(true);
    m_isGuitarPossitionHigh = false;
    m_currentGuitarIndex = 0;
    m_guitarSounds = guitarSoundNames();
    // Takes guitar01 and moves the index to 1. The pick-up thus stands for the first riff step,
    // and the first tap after it plays step 1 with guitar02.
    setStrumSound(*m_animCorvoGuitarStart, getNextGuitarSound());
    playAnimation(m_animCorvoGuitarStart);
    setSilentLoopEnabled(true);
}

void ParlinoViewController::playGuitarLoop() {
    const auto& riff = guitarRiff();
    if (m_currentGuitarIndex < 0 || m_currentGuitarIndex >= static_cast<int>(riff.size()))
        return;
    // Read before getNextGuitarSound moves the index, so pose and sound come from the same step.
    // Index 11 pairs "e" with guitar12, and the riff then starts over at 0.
    const std::string& step = riff[static_cast<std::size_t>(m_currentGuitarIndex)];
    std::shared_ptr<SoundAnimation> animation;
    if (step == "l") {
        m_isGuitarPossitionHigh = false;
        animation = m_animCorvoGuitarLowLoop;
    } else if (step == "h") {
        m_isGuitarPossitionHigh = true;
        animation = m_animCorvoGuitarHighLoop;
    } else if (step == "e") {
        m_isGuitarPossitionHigh = false;
        animation = m_animCorvoGuitarEndTone;
    } else {
        return;
    }
    // The loops are reused, so each strum must replace the sound left by the one before.
    setStrumSound(*animation, getNextGuitarSound());
    playAnimation(animation);
}

std::string ParlinoViewController::getNextGuitarSound() {
    // Without sounds the result is an empty name and the index stays put.
    if (m_guitarSounds.empty())
        return {};
    if (m_currentGuitarIndex < 0 || m_currentGuitarIndex >= static_cast<int>(m_guitarSounds.size()))
        m_currentGuitarIndex = 0;
    std::string sound = m_guitarSounds[static_cast<std::size_t>(m_currentGuitarIndex)];
    ++m_currentGuitarIndex;
    // Wraps at once, so the index is valid for the riff too when the next tap reads it: after the
    // twelfth sound it goes from 12 to 0.
    if (m_currentGuitarIndex >= static_cast<int>(m_guitarSounds.size()))
        m_currentGuitarIndex = 0;
    return sound;
}

void ParlinoViewController::playEndGuitarAnimation() {
    // The last strum left its pose here; the closing tone counts as low.
    if (m_isGuitarPossitionHigh)
        playGuitarPossitionHighEnd();
    else
        playGuitarPossitionLowEnd();
}

void ParlinoViewController::playGuitarPossitionHighEnd() {
    playAnimation(m_animPlaysGuitarHighEnd);
}

void ParlinoViewController::playGuitarPossitionLowEnd() {
    playAnimation(m_animPlaysGuitarLowEnd);
}

void ParlinoViewController::setIsGuitarAnimationPlaying(bool playing) {
    m_isGuitarAnimationPlaying = playing;
    // Stopping also removes the silent loop, but starting does not add it; startGuitarAnimation
    // does that itself.
    if (!playing)
        setSilentLoopEnabled(false);
}

void ParlinoViewController::setSilentLoopEnabled(bool enabled) {
    auto* p = player();
    if (enabled) {
        // Repeated calls add no second loop, and without a player nothing is created.
        if (m_silenceLoopSound || !p)
            return;
        m_silenceLoopSound = std::make_shared<AQPlayerSilenceLoop>();
        p->addSource(m_silenceLoopSound);
    } else if (m_silenceLoopSound) {
        // The loop is dropped even if the player is gone, so a later start can create a new one.
        if (p)
            p->removeSource(m_silenceLoopSound);
        m_silenceLoopSound.reset();
    }
}
