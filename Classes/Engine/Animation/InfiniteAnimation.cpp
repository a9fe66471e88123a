/*
 * Tells the first pass from later ones by a flag that play raises and the next frame call clears.
 */
#include "Classes/Engine/Animation/InfiniteAnimation.h"

void InfiniteAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    m_didStart = true;
    m_repeatCount = 0;
    SoundAnimation::play(view);
}

std::optional<std::string> InfiniteAnimation::nextFramePath() {
    // Index 0 without the flag means a new pass, which begins at the restart frame instead.
    if (m_currentFrame == 0 && !m_didStart)
        m_currentFrame = m_repeatFrameRestart;
    m_didStart = false;
    return SoundAnimation::nextFramePath();
}
