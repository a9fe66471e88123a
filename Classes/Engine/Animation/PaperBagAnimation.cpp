/*
 * Extends the random-repeated animation with a delegate call at the jump, an alternative starting
 * point and a restart of the span. The jump back up is armed by a flag and takes effect at the
 * next resetCurrentFrame, while doPaperBagRepeat acts at once on the current index.
 */
#include "Classes/Engine/Animation/PaperBagAnimation.h"

std::shared_ptr<PaperBagAnimation> PaperBagAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(
    const std::string& name, const SoundList& start, const SoundList& repeat, const SoundList& end) {
    return makeWith<PaperBagAnimation>([&](PaperBagAnimation& a) {
        a.initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(name, start, repeat, end);
    });
}

std::optional<std::string> PaperBagAnimation::nextFramePath() {
    auto path = RandomRepeatedAnimation::nextFramePath();
    // Reads the index as the base call left it, not as it was on entry.
    if (m_currentFrame == 9)
        if (auto d = liveDelegate())
            d->qozWillJump();
    return path;
}

void PaperBagAnimation::resetCurrentFrame() {
    if (!m_jumpBackUpMode) {
        RandomRepeatedAnimation::resetCurrentFrame();
        return;
    }
    // Cleared on use, so the following reset goes to the base again.
    m_jumpBackUpMode = false;
    m_currentFrame = 9;
    audioQueuePlayFile(m_paperBagSoundJumpBackUp);
}

void PaperBagAnimation::doPaperBagRepeat() {
    // With r at 20, index 20 or more goes to 21, 17 to 19 is left alone, and 16 or less only gets
    // the sound.
    const int r = m_repeateSoundFrameStart;
    if (m_currentFrame >= r) {
        recalcRandomRepeats();
        m_currentFrame = r + 1;
        audioQueuePlayFile(m_paperBagSound);
    } else if (m_currentFrame + 3 >= r) {
        return;
    } else {
        audioQueuePlayFile(m_paperBagSound);
    }
}
