#pragma once
// An endless frame animation whose first pass starts at frame 0 and every later pass at
// repeatFrameRestart. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class InfiniteAnimation : public SoundAnimation {
public:
    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;

    int repeatFrameRestart() const { return m_repeatFrameRestart; }
    void setRepeatFrameRestart(int v) { m_repeatFrameRestart = v; }

private:
    int m_repeatFrameRestart = 0;
    bool m_didStart = false;
};
