/*
 * Plays an animation that jumps back to its loop start on request and counts those jumps. The
 * count drives the sound: it decides on which passes the repeat sound plays and which half of the
 * sound list it comes from. Initialisation splits the list into two permutation sets, and play
 * resets the count, so a replay begins with the first set again.
 */
#include "Classes/Engine/Animation/SwipeLoopAnimation.h"

std::shared_ptr<SwipeLoopAnimation> SwipeLoopAnimation::animationWithFolderWithSound(const std::string& name,
                                                                                     const SoundName& sound) {
    return makeWith<SwipeLoopAnimation>([&](SwipeLoopAnimation& a) { a.initWithFolderWithSound(name, sound); });
}

std::shared_ptr<SwipeLoopAnimation> SwipeLoopAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                      const SoundList& sounds) {
    return makeWith<SwipeLoopAnimation>([&](SwipeLoopAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

void SwipeLoopAnimation::initWithFolderWithSounds(const std::string& name, const SoundList& sounds) {
    SoundAnimation::initWithFolderWithSounds(name, sounds);
    // With -1 here, no frame from 0 up matches the repeat-sound test in nextFramePath until
    // another value is set.
    m_soundFrameStart = -1;
    m_repeatSoundStartFrame = -1;
    const std::size_t n = m_soundIDs.size();
    // Rounds down, so the second set gets the odd sound: 5 sounds split into 2 and 3. A single
    // sound goes to the second set and leaves the first empty.
    const std::size_t half = n >= 2 ? n / 2 : 0;
    m_firstHalfSounds =
        std::make_unique<PermutationGenerator<SoundName>>(SoundList(m_soundIDs.begin(), m_soundIDs.begin() + half));
    m_secondHalfSounds =
        std::make_unique<PermutationGenerator<SoundName>>(SoundList(m_soundIDs.begin() + half, m_soundIDs.end()));
}

void SwipeLoopAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    m_swipeCount = 0;
    SoundAnimation::play(view);
}

std::optional<std::string> SwipeLoopAnimation::nextFramePath() {
    // The flag is used up by one jump, so each further pass needs it set again. With a loop from
    // 10 to 20, a request seen at frame 20 continues at 10 with the count raised by 1.
    if (m_shouldLoop && m_currentFrame >= m_loopEndFrame) {
        m_shouldLoop = false;
        m_currentFrame = m_loopStartFrame;
        ++m_swipeCount;
    }
    // Tested after the jump, so a repeat-sound frame equal to the loop start is caught on that
    // same step. Even counts play it: 0 and 2 draw from the first set, 4 and 6 from the second.
    if (m_swipeCount % 2 == 0 && m_currentFrame == m_repeatSoundStartFrame)
        playSound();
    return SoundAnimation::nextFramePath();
}

void SwipeLoopAnimation::playSound() {
    if (m_soundFilenames.empty())
        return;
    auto& set = m_swipeCount < 4 ? m_firstHalfSounds : m_secondHalfSounds;
    if (set)
        audioQueuePlayFile(set->nextObject().value_or(std::nullopt));
}

// Another animation cancels a pending jump back; passing this same object leaves it in place.
void SwipeLoopAnimation::checkIfBetweenOtherAnimation(const SoundAnimation& other) {
    if (&other != this)
        m_shouldLoop = false;
}
