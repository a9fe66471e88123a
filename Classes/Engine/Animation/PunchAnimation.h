#pragma once
// Punches that build up to a fall: the first punches swing out to frame 7 and back; the third
// within 1.5 s of the one before plays the full fall with its sounds. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class PunchAnimation : public SoundAnimation {
public:
    static std::shared_ptr<PunchAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                         const SoundList& sounds);

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;
    void playSound() override;
    // Adds to the count (kept within 0..100); a positive step counts as a punch now, otherwise a
    // count above 1 falls back to 1.
    void addToPunchCount(int n);

    int punchCount() const { return m_punchCount; }
    bool reverseAnimation() const { return m_reverseAnimation; }
    double lastPunchTime() const { return m_lastPunchTime; }
    bool didFall() const { return m_didFall; }

private:
    int m_punchCount = 0;
    bool m_reverseAnimation = false;
    double m_lastPunchTime = 0;
    bool m_didFall = false;
};

// The punch count rule shared by the punch animations: one more within 1.5 s of the last punch,
// else one more modulo 4.
int nextPunchCountAfter(int count, double lastPunchTime, double now);
