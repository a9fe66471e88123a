/*
 * Extends the base frame run with a counted jump back over a span of frames. play() draws the
 * number of extra passes before the base class shows its first frame, and nextFramePath() spends
 * one pass each time the index runs beyond the span. The frame index also picks the sound set, so
 * the jump has to come before the sound check.
 */
#include "Classes/Engine/Animation/RandomRepeatedAnimation.h"

#include "Classes/Engine/Animation/AnimationRandom.h"
#include "Platform/Core/Log.h"

void playRandomSoundOf(SoundAnimation& animation, const SoundList& set) {
    if (set.empty())
        return;
    animation.audioQueuePlayFile(set[static_cast<std::size_t>(anim::randomBelow(static_cast<int>(set.size())))]);
}

std::shared_ptr<RandomRepeatedAnimation>
RandomRepeatedAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name,
                                                                                         const SoundList& start,
                                                                                         const SoundList& repeat,
                                                                                         const SoundList& end) {
    return makeWith<RandomRepeatedAnimation>([&](RandomRepeatedAnimation& a) {
        a.initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(name, start, repeat, end);
    });
}

void RandomRepeatedAnimation::initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name,
                                                                                         const SoundList& start,
                                                                                         const SoundList& repeat,
                                                                                         const SoundList& end) {
    initWithFolderWithSounds(name, start);
    // No frame has index -1, so the start sounds stay silent unless another start frame is set
    // after this call.
    m_soundFrameStart = -1;
    m_repeatedSounds = getSoundPathsFromNames(repeat);
    m_afterRepeatSounds = getSoundPathsFromNames(end);
}

void RandomRepeatedAnimation::recalcRandomRepeats() {
    if (m_variableRepeatCount < 1)
        pf::Log::warningOnce("anim-variable-repeat:" + m_imagesFolderName,
                             "variableRepeatCount below 1 in animation " + m_imagesFolderName + "; taken as 1");
    const int variable = std::max(m_variableRepeatCount, 1);
    // With minRepeatCount 2 and variableRepeatCount 3 the draw is 0, 1 or 2, which gives 1 to 3
    // extra passes: the span shows 2 to 4 times in all.
    m_randomRepeatCount = anim::randomBelow(variable) + m_minRepeatCount - 1;
}

void RandomRepeatedAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    // Must come before the base play(), which asks for the first frame before it returns.
    recalcRandomRepeats();
    SoundAnimation::play(view);
}

void RandomRepeatedAnimation::playSoundsAtCurrentFrame() {
    if (m_currentFrame == m_repeateSoundFrameStart || m_currentFrame == m_endedSoundFrameStart)
        playSound();
}

std::optional<std::string> RandomRepeatedAnimation::nextFramePath() {
    // With a span of 3..5 and one extra pass, index 6 turns back to 3; the next time 6 is reached
    // the count is 0 and frame 6 shows.
    if (m_currentFrame > m_repeatEndFrame && m_randomRepeatCount >= 1) {
        --m_randomRepeatCount;
        m_currentFrame = m_repeatStartFrame;
    }
    playSoundsAtCurrentFrame();
    return frameAt(m_currentFrame);
}

void RandomRepeatedAnimation::playSound() {
    // The first match wins, so a frame shared by two sets plays from the earlier one.
    if (m_currentFrame == m_soundFrameStart)
        playRandomSoundOf(*this, m_soundIDs);
    else if (m_currentFrame == m_repeateSoundFrameStart)
        playRandomSoundOf(*this, m_repeatedSounds);
    else if (m_currentFrame == m_endedSoundFrameStart)
        playRandomSoundOf(*this, m_afterRepeatSounds);
}

bool RandomRepeatedAnimation::shouldPlayNextFrame(const std::optional<std::string>& path) {
    if (!path)
        return false;
    if (m_currentFrame < frameCount())
        return true;
    // A span that ends on the last frame leaves the index past the list with passes still to go;
    // going on lets nextFramePath() jump back.
    return m_randomRepeatCount != 0;
}
