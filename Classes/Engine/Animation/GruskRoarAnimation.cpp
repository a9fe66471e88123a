/*
 * Builds the roar animation from a folder and its sounds; the restart behaviour comes wholly from
 * the RestartAtSoundFrameAnimation<5> base.
 */
#include "Classes/Engine/Animation/GruskRoarAnimation.h"

std::shared_ptr<GruskRoarAnimation> GruskRoarAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                      const SoundList& sounds) {
    return makeWith<GruskRoarAnimation>([&](GruskRoarAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}
