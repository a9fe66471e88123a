#pragma once
// A sound animation that, restarted while it plays, goes back to its sound frame (shown twice) and
// plays its sound there again: the second character's fight and roar. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

template <int SoundFrame> class RestartAtSoundFrameAnimation : public SoundAnimation {
public:
    static constexpr int kSoundFrame = SoundFrame;

    void play(const std::shared_ptr<pf::ImageView>& view) override {
        // Where the previous run left the index: in the middle means a restart.
        m_isRepeatedAnimation = m_currentFrame >= 1 && m_currentFrame <= frameCount() - 1;
        SoundAnimation::play(view);
    }

    std::optional<std::string> nextFramePath() override {
        if (m_isRepeatedAnimation) {
            if (m_currentFrame == kSoundFrame + 1)
                m_isRepeatedAnimation = false;
            m_currentFrame = kSoundFrame;
        }
        if (m_currentFrame == kSoundFrame)
            playSound();
        return frameAt(m_currentFrame);
    }

    bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

private:
    bool m_isRepeatedAnimation = false;
};
