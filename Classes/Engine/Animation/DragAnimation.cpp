#include "Classes/Engine/Animation/DragAnimation.h"

#include <algorithm>

std::optional<std::string> DragAnimation::nextFramePath() {
    if (m_maxAllowedFrameIndex < 0 || frameCount() == 0)
        return std::nullopt;
    const int last = frameCount() - 1;
    m_currentFrame = std::min({m_currentFrame, m_maxAllowedFrameIndex, last});
    auto path = frameAt(m_currentFrame);
    // The tick's advance brings the index back to the last frame.
    if (m_currentFrame == last)
        m_currentFrame = last - 1;
    return path;
}
