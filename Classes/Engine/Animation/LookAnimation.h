#pragma once
// A plain frame animation under its own kind, so owners can tell look animations apart.
// Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class LookAnimation : public SoundAnimation {
public:
    static std::shared_ptr<LookAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                        const SoundList& sounds) {
        return makeWith<LookAnimation>([&](LookAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
    }
};
