#pragma once
// A frame animation that pours milk: the sound "pour_milk" starts at frame 17. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class DrinkAnimation : public SoundAnimation {
public:
    static constexpr int kPourFrame = 17;
    static std::shared_ptr<DrinkAnimation> animationWithFolderWithSound(const std::string& name,
                                                                        const SoundName& sound);
    std::optional<std::string> nextFramePath() override;
};
