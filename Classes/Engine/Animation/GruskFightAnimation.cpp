/*
 * Builds the fight animation from a folder and its sounds; the restart behaviour comes wholly from
 * the RestartAtSoundFrameAnimation<4> base.
 */
#include "Classes/Engine/Animation/GruskFightAnimation.h"

std::shared_ptr<GruskFightAnimation> GruskFightAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                      const SoundList& sounds) {
    return makeWith<GruskFightAnimation>([&](GruskFightAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}
