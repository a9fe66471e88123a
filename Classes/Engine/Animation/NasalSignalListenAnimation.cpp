/*
 * Rests by holding the index at 0 while a counter runs down, then lets the frames run and reloads
 * the counter at the last one.
 */
#include "Classes/Engine/Animation/NasalSignalListenAnimation.h"

void NasalSignalListenAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    m_repeatCount = 0;
    m_startFrameCounter = m_longerPauseBeforeSignalOnStart ? 50 : 20;
    // The longer pause serves one play; the next gets 20 ticks unless the owner asks again.
    m_longerPauseBeforeSignalOnStart = false;
    SoundAnimation::play(view);
}

std::optional<std::string> NasalSignalListenAnimation::nextFramePath() {
    if (m_startFrameCounter > 0) {
        m_currentFrame = 0;
        --m_startFrameCounter;
    } else if (m_currentFrame == frameCount() - 1) {
        // Takes effect from the next call; this one still passes on the last frame.
        m_startFrameCounter = 50;
    }
    return SoundAnimation::nextFramePath();
}
