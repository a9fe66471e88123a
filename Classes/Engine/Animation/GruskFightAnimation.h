#pragma once
// The second character's fight animation: restarted while it plays, it goes back to its sound
// frame 4 (shown twice) and plays its sound there again. Main thread only.
#include "Classes/Engine/Animation/RestartAtSoundFrameAnimation.h"

class GruskFightAnimation : public RestartAtSoundFrameAnimation<4> {
public:
    static std::shared_ptr<GruskFightAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                             const SoundList& sounds);
};
