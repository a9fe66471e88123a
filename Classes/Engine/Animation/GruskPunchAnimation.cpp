/*
 * Keeps a punch count that moves only when the owner calls nextPunchCount; frames and sounds are
 * left to SoundAnimation.
 */
#include "Classes/Engine/Animation/GruskPunchAnimation.h"

#include "Classes/Engine/Animation/PunchAnimation.h"
#include "Platform/Core/RunLoop.h"

// The time of creation stands in for a previous punch; the first count is 1 whatever the gap,
// since 0 + 1 and (0 + 1) % 4 agree.
GruskPunchAnimation::GruskPunchAnimation() : m_lastPunchTime(pf::RunLoop::main().now()) {}

std::shared_ptr<GruskPunchAnimation> GruskPunchAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                        const SoundList& sounds) {
    return makeWith<GruskPunchAnimation>([&](GruskPunchAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

int GruskPunchAnimation::nextPunchCount() {
    const double now = pf::RunLoop::main().now();
    // Must run before the time is saved, or the gap would be zero.
    m_punchCount = nextPunchCountAfter(m_punchCount, m_lastPunchTime, now);
    m_lastPunchTime = now;
    return m_punchCount;
}
