/*
 * Counts punches and lets the count choose the course: below 3 the swing goes to frame 7 and back,
 * from 3 on it runs forward into the fall with its extra sounds. play updates the count before the
 * base starts playback, and nextFramePath works out the frame itself instead of calling the base.
 * The counting rule is shared with GruskPunchAnimation, so a change to it alters both.
 */
#include "Classes/Engine/Animation/PunchAnimation.h"

#include <algorithm>

#include "Platform/Core/RunLoop.h"

namespace {
constexpr double kPunchWindow = 1.5;
constexpr int kSwingEnd = 7;
constexpr int kFallSoundFrame = 15;
constexpr int kStarsSoundFrame = 20;
} // namespace

int nextPunchCountAfter(int count, double lastPunchTime, double now) {
    // Within 1.5 seconds 3 becomes 4; after that, or at exactly 1.5, 3 becomes 0 while 1 still
    // becomes 2.
    return now - lastPunchTime < kPunchWindow ? count + 1 : (count + 1) % 4;
}

std::shared_ptr<PunchAnimation> PunchAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                              const SoundList& sounds) {
    return makeWith<PunchAnimation>([&](PunchAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

void PunchAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    const double now = pf::RunLoop::main().now();
    // Needs the previous punch's time, so it comes before the new time is stored.
    m_punchCount = nextPunchCountAfter(m_punchCount, m_lastPunchTime, now);
    m_lastPunchTime = now;
    m_didFall = false;
    m_reverseAnimation = false;
    SoundAnimation::play(view);
}

std::optional<std::string> PunchAnimation::nextFramePath() {
    const int index = m_currentFrame;
    int shown;
    if (m_punchCount < 3) {
        if (!m_reverseAnimation) {
            shown = index + 1;
            if (index >= kSwingEnd) {
                // Frame 7 once more, then back.
                shown = kSwingEnd;
                m_reverseAnimation = true;
            }
        } else {
            // Index 7 shows 6, the next tick 5, and so on down to 0.
            shown = index - 1;
        }
    } else {
        shown = index + 1;
        // Compares the frame about to be shown, not the index, so the sound starts together with
        // its picture.
        if (shown == kFallSoundFrame) {
            audioQueuePlayFile(getSoundPath("fall"));
            m_didFall = true;
        } else if (shown == kStarsSoundFrame) {
            audioQueuePlayFile(getSoundPath("p_stars2s"));
        }
    }
    // The tick adds one again, so the index moves by exactly one frame per tick.
    m_currentFrame = shown - 1;
    return frameAt(shown);
}

void PunchAnimation::playSound() {
    // The way back passes the same frames again and would otherwise repeat the swing's sound.
    if (!m_reverseAnimation)
        SoundAnimation::playSound();
}

void PunchAnimation::addToPunchCount(int n) {
    // A positive n also counts as a punch made now, which renews the 1.5 second window. Zero or a
    // negative n caps the count at 1, so 5 with -1 ends at 1, not 4.
    m_punchCount = std::clamp(m_punchCount + n, 0, 100);
    if (n > 0)
        m_lastPunchTime = pf::RunLoop::main().now();
    else if (m_punchCount > 1)
        m_punchCount = 1;
}
