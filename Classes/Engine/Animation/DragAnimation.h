#pragma once
// A frame animation that follows a drag: it advances up to maxAllowedFrameIndex (or its last frame)
// and holds there; it never ends by itself. Main thread only.
#include <algorithm>

#include "Classes/Engine/Animation/SoundAnimation.h"

class DragAnimation : public SoundAnimation {
public:
    std::optional<std::string> nextFramePath() override;

    int maxAllowedFrameIndex() const { return m_maxAllowedFrameIndex; }
    // Clamped to the last frame index.
    void setMaxAllowedFrameIndex(int v) { m_maxAllowedFrameIndex = std::min(v, frameCount() - 1); }

private:
    int m_maxAllowedFrameIndex = 0;
};
