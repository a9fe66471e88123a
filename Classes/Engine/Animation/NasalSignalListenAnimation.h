#pragma once
// An endless listening animation that rests on frame 0 between signals: 20 ticks before the first
// signal (50 with the longer pause), 50 ticks after each one. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class NasalSignalListenAnimation : public SoundAnimation {
public:
    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;

    int startFrameCounter() const { return m_startFrameCounter; }
    bool longerPauseBeforeSignalOnStart() const { return m_longerPauseBeforeSignalOnStart; }
    void setLongerPauseBeforeSignalOnStart(bool v) { m_longerPauseBeforeSignalOnStart = v; }

private:
    int m_startFrameCounter = 0;
    bool m_longerPauseBeforeSignalOnStart = false;
};
