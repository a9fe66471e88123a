#pragma once
// A frame animation named "upgrade" over a list of frame files given relative to the animations
// folder (frames of several folders). Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class UpgradeSoundAnimation : public SoundAnimation {
public:
    static std::shared_ptr<UpgradeSoundAnimation> animationWithFramesWithSounds(const std::vector<std::string>& frames,
                                                                                const SoundList& sounds);
    // Each frame name ("folder/file.jpg") is joined to the animations folder's full path.
    void initWithFramesWithSounds(const std::vector<std::string>& frames, const SoundList& sounds);
};
