#pragma once
// A repeated animation that asks its delegate for feathers when frame 5 comes. Main thread only.
#include "Classes/Engine/Animation/RepeatedAnimation.h"

class PillowFightAnimation : public RepeatedAnimation {
public:
    static std::shared_ptr<PillowFightAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                               const SoundList& sounds);
    std::optional<std::string> nextFramePath() override;
};
