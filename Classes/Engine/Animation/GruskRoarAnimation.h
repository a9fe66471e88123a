#pragma once
// The second character's roar animation: restarted while it plays, it goes back to its sound
// frame 5 (shown twice) and plays its sound there again. Main thread only.
#include "Classes/Engine/Animation/RestartAtSoundFrameAnimation.h"

class GruskRoarAnimation : public RestartAtSoundFrameAnimation<5> {
public:
    static std::shared_ptr<GruskRoarAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                             const SoundList& sounds);
};
