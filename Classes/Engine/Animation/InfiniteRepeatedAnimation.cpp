/*
 * Loops the span between the repeat start and end frames until the owner lets it go on to the end
 * part. The owner steers it through three flags, which nextFramePath reads on each call. The index
 * is settled first, and sounds and image are then taken from it.
 */
#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"

std::shared_ptr<InfiniteRepeatedAnimation>
InfiniteRepeatedAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name,
                                                                                           const SoundList& start,
                                                                                           const SoundList& repeat,
                                                                                           const SoundList& end) {
    return makeWith<InfiniteRepeatedAnimation>([&](InfiniteRepeatedAnimation& a) {
        a.initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(name, start, repeat, end);
    });
}

std::shared_ptr<InfiniteRepeatedAnimation>
InfiniteRepeatedAnimation::animationWithFolderFromFrameToFrameWithSounds(const std::string& name, int from, int to,
                                                                         const SoundList& sounds) {
    return makeWith<InfiniteRepeatedAnimation>(
        [&](InfiniteRepeatedAnimation& a) { a.initWithFolderFromFrameToFrameWithSounds(name, from, to, sounds); });
}

void InfiniteRepeatedAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    // Flags set before play are lost here, so the owner sets them once the animation runs.
    m_stopLooping = false;
    m_skipLoop = false;
    m_doOneMore = false;
    RandomRepeatedAnimation::play(view);
}

std::optional<std::string> InfiniteRepeatedAnimation::nextFramePath() {
    // Works once per request: the span's last frame is shown now, and the loop test below applies
    // when the index has passed it.
    if (m_skipLoop) {
        m_skipLoop = false;
        m_currentFrame = m_repeatEndFrame;
    }
    // The end frame itself still shows: with a span of 10 to 20, index 21 goes back to 10.
    if (m_currentFrame > m_repeatEndFrame) {
        // An ordinary wrap also uses up doOneMore, so the request counts only if it is still set
        // when the span ends with stopLooping on.
        if (!m_stopLooping) {
            m_doOneMore = false;
            m_currentFrame = m_repeatStartFrame;
        } else if (m_doOneMore) {
            m_doOneMore = false;
            m_currentFrame = m_repeatStartFrame;
        }
    }
    playSoundsAtCurrentFrame();
    return frameAt(m_currentFrame);
}
