#pragma once
// The second character's punch animation: it only keeps the punch count (same rule as
// PunchAnimation) for its owner. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class GruskPunchAnimation : public SoundAnimation {
public:
    GruskPunchAnimation();
    static std::shared_ptr<GruskPunchAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                              const SoundList& sounds);
    // Applies the punch rule now and answers the new count.
    int nextPunchCount();

    int punchCount() const { return m_punchCount; }
    double lastPunchTime() const { return m_lastPunchTime; }

private:
    int m_punchCount = 0;
    double m_lastPunchTime = 0;
};
