#pragma once
// The second character's roar animation: restarted while it plays, it goes back to its sound
// frame 5 (shown twice) and plays its sound there again. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class GruskRoarAnimation : public SoundAnimation {
public:
    static constexpr int kSoundFrame = 5;
    static std::shared_ptr<GruskRoarAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                             const SoundList& sounds);

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;

    bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

private:
    bool m_isRepeatedAnimation = false;
};
