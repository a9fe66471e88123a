/*
 * Runs the stroking loop by settling the index first, a pending stop before the loop wrap, and
 * only then choosing image and sound for it. stopAnimation just raises a flag, and the jump waits
 * for a frame that has an ending. Each wrap counts a swipe and switches between the normal and the
 * smile images.
 */
#include "Classes/Engine/Animation/PettingAnimation.h"

#include "Classes/Engine/Animation/RandomRepeatedAnimation.h"

std::shared_ptr<PettingAnimation> PettingAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(
    const std::string& name, const SoundList& start, const SoundList& repeat, const SoundList& end) {
    return makeWith<PettingAnimation>([&](PettingAnimation& a) {
        a.initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(name, start, repeat, end);
    });
}

void PettingAnimation::initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name,
                                                                                  const SoundList& start,
                                                                                  const SoundList& repeat,
                                                                                  const SoundList& end) {
    initWithFolderWithSounds(name, start);
    // -1 matches no frame, so playSound passes over the start sounds unless a start frame is set
    // later.
    m_soundFrameStart = -1;
    m_repeatedSounds = getSoundPathsFromNames(repeat);
    m_afterRepeatSounds = getSoundPathsFromNames(end);
}

void PettingAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    m_smileMode = false;
    m_shouldStop = false;
    SwipeLoopAnimation::play(view);
}

std::optional<std::string> PettingAnimation::nextFramePath() {
    // Frame 15 jumps to 64, frame 30 to 66, and frame 12 or 52 to the loop end. Below 12 nothing
    // matches, so the flag stays up and the stop waits.
    if (m_shouldStop) {
        // The endings' frame numbers belong to the stroking folder.
        const int f = m_currentFrame;
        int jump = -1;
        if (f >= 13 && f <= 22)
            jump = 64;
        else if (f >= 23 && f <= 51)
            jump = 66;
        else if (f == 12 || f >= 52)
            jump = m_loopEndFrame;
        if (jump >= 0) {
            m_currentFrame = jump;
            m_shouldStop = false;
            // Without this, a jump to the loop end frame would meet the wrap test below and go
            // straight back to the loop start.
            m_shouldLoop = false;
        }
    }
    // Read again, because the jump above may have moved the index.
    const int f = m_currentFrame;
    // The nine frames after the loop start drop a loop request, so one must be made later in the
    // pass to earn another round. With a start of 12, frames 13 to 21 drop it.
    if (f > m_loopStartFrame && f < m_loopStartFrame + 10) {
        m_shouldLoop = false;
    } else if (m_shouldLoop && f >= m_loopEndFrame) {
        m_shouldLoop = false;
        m_currentFrame = m_loopStartFrame;
        ++m_swipeCount;
        m_smileMode = !m_smileMode;
    }
    const int index = m_currentFrame;
    std::optional<std::string> path;
    // The smile list begins at frame 25, so index 30 takes its image 5. Frames before 25 or past
    // the list's end use the normal images.
    if (m_smileMode && index >= 25 && static_cast<std::size_t>(index - 25) < m_imagesSimileRepeat.size())
        path = m_imagesSimileRepeat[static_cast<std::size_t>(index - 25)];
    else
        path = frameAt(index);
    // playSound reads m_currentFrame, which still equals index here, so sound and image belong to
    // the same frame.
    if (index == m_repeateSoundFrameStart || index == m_endedSoundFrameStart)
        playSound();
    return path;
}

void PettingAnimation::playSound() {
    // The first match wins: if two sound frames are equal, only the set tested earlier plays.
    if (m_currentFrame == m_soundFrameStart)
        playRandomSoundOf(*this, m_soundIDs);
    else if (m_currentFrame == m_repeateSoundFrameStart)
        playRandomSoundOf(*this, m_repeatedSounds);
    else if (m_currentFrame == m_endedSoundFrameStart)
        playRandomSoundOf(*this, m_afterRepeatSounds);
}
