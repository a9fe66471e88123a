/*
 * Ties the length of a run to the delegate's sound. nextFramePath() asks the delegate on every
 * frame and moves through three stages: waiting for the sound to start, looping while it plays,
 * and ending or playing on once it stops. It controls the base class through m_repeatCount, where
 * 0 means endless and 1 means finish at the next end.
 */
#include "Classes/Engine/Animation/RepeatedAnimationUntillSoundEnds.h"

#include "Classes/Engine/Animation/RandomRepeatedAnimation.h"

std::shared_ptr<RepeatedAnimationUntillSoundEnds>
RepeatedAnimationUntillSoundEnds::animationWithFolderWithSoundsWithEndSounds(const std::string& name,
                                                                             const SoundList& sounds,
                                                                             const SoundList& end) {
    return makeWith<RepeatedAnimationUntillSoundEnds>(
        [&](RepeatedAnimationUntillSoundEnds& a) { a.initWithFolderWithSoundsWithEndSounds(name, sounds, end); });
}

std::shared_ptr<RepeatedAnimationUntillSoundEnds>
RepeatedAnimationUntillSoundEnds::animationWithFolderWithSounds(const std::string& name, const SoundList& sounds) {
    return animationWithFolderWithSoundsWithEndSounds(name, sounds, {});
}

void RepeatedAnimationUntillSoundEnds::initWithFolderWithSoundsWithEndSounds(const std::string& name,
                                                                             const SoundList& sounds,
                                                                             const SoundList& end) {
    initWithFolderWithSounds(name, sounds);
    m_afterRepeatSounds = getSoundPathsFromNames(end);
}

void RepeatedAnimationUntillSoundEnds::play(const std::shared_ptr<pf::ImageView>& view) {
    m_isRepeatedAnimation = m_currentFrame < frameCount() && m_currentFrame > m_repeatStartFrame;
    m_didStartPlayingAudio = false;
    // Set before the base play() copies it. With 0 the end of the frame list wraps round and does
    // not finish the run.
    m_repeatCount = 0;
    SoundAnimation::play(view);
}

std::optional<std::string> RepeatedAnimationUntillSoundEnds::loopedPath() {
    // The end frame itself is not shown while looping: with 2 and 5 the frames run 0 to 4, then 2,
    // 3, 4 again.
    if (m_currentFrame == m_loopEndFrame)
        m_currentFrame = m_loopStartFrame;
    return SoundAnimation::nextFramePath();
}

std::optional<std::string> RepeatedAnimationUntillSoundEnds::nextFramePath() {
    if (m_isRepeatedAnimation) {
        m_currentFrame = m_repeatStartFrame;
        m_isRepeatedAnimation = false;
    }
    auto d = liveDelegate();
    const bool playing = d && d->animationIsAudioPlaying();
    if (playing)
        m_didStartPlayingAudio = true;
    // Until a sound is reported the loop goes on, so without a delegate or a playable sound the
    // run does not end by itself here.
    if (!m_didStartPlayingAudio) {
        if (m_currentFrame == m_soundFrameStart)
            playSound();
        return loopedPath();
    }
    if (playing) {
        d->animationIsAudioFinishingStage();
        return loopedPath();
    }
    // The sound has ended.
    if (!m_continueAnimationWhenSoundEnds) {
        // The empty path and the nonzero repeat count together make the base shouldPlayNextFrame()
        // answer false, which ends the run.
        m_repeatCount = 1;
        return std::nullopt;
    }
    playSound();
    // An end sound may make the delegate report playing again. The index is past the loop end by
    // then, and the count of 1 still finishes the run at the last frame.
    m_repeatCount = 1;
    return SoundAnimation::nextFramePath();
}

void RepeatedAnimationUntillSoundEnds::playSound() {
    if (m_currentFrame == m_soundFrameStart)
        playRandomSoundOf(*this, m_soundIDs);
    else if (m_currentFrame == m_loopEndFrame)
        playRandomSoundOf(*this, m_afterRepeatSounds);
}

void RepeatedAnimationUntillSoundEnds::checkIfBetweenOtherAnimation(const SoundAnimation& other) {
    if (&other != this)
        resetCurrentFrame();
}
