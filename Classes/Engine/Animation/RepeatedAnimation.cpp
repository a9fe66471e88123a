/*
 * Decides where a run starts from where the previous one stopped, and lets the owner send a
 * running animation back to its repeat frame. play() records the decision, and nextFramePath()
 * carries it out on the next frame and then clears it.
 */
#include "Classes/Engine/Animation/RepeatedAnimation.h"

std::shared_ptr<RepeatedAnimation> RepeatedAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                    const SoundList& sounds) {
    return makeWith<RepeatedAnimation>([&](RepeatedAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

void RepeatedAnimation::initWithFolderWithSounds(const std::string& name, const SoundList& sounds) {
    SoundAnimation::initWithFolderWithSounds(name, sounds);
    m_soundFrameStart = -1;
    // The sound frames start as 0 in the class, which would match the first frame; -1 keeps them
    // silent until they are set.
    m_repeatSoundStartFrame = -1;
    m_repeatStartFrame = 0;
    m_beforeRepeatSoundStart = -1;
    m_afterRepeatSoundStart = -1;
}

void RepeatedAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    m_repeatAgain = false;
    m_repeatAgainAfterEndFrame = false;
    // Triggered again while in the middle of the span or later.
    m_isRepeatedAnimation =
        m_currentFrame < frameCount() &&
        (m_repeatStartFrameMode ? m_currentFrame >= m_repeatStartFrame : m_currentFrame > m_repeatStartFrame);
    SoundAnimation::play(view);
}

std::optional<std::string> RepeatedAnimation::nextFramePath() {
    if (m_isRepeatedAnimation || m_repeatAgain) {
        m_currentFrame = m_repeatStartFrame;
        m_isRepeatedAnimation = false;
        m_repeatAgain = false;
    }
    // This request waits for the end frame to have been shown. The end frame must lie before the
    // last frame, because at the end of the list the base class finishes or wraps the run first.
    if (m_repeatAgainAfterEndFrame && m_currentFrame > m_repeatEndFrame) {
        m_currentFrame = m_repeatStartFrame;
        m_repeatAgainAfterEndFrame = false;
    }
    // Checked after the jumps, so a restart sounds again; when frames coincide, the repeat sound
    // wins.
    if (m_currentFrame == m_repeatSoundStartFrame)
        playSound();
    else if (m_currentFrame == m_beforeRepeatSoundStart)
        audioQueuePlayFile(m_beforeRepeatSoundPath);
    else if (m_currentFrame == m_afterRepeatSoundStart)
        audioQueuePlayFile(m_afterRepeatSoundPath);
    return frameAt(m_currentFrame);
}

void RepeatedAnimation::checkIfBetweenOtherAnimation(const SoundAnimation& other) {
    // Moves the index off the span, so that the next play() is not taken for a restart.
    if (&other != this)
        resetCurrentFrame();
}
