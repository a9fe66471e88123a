/*
 * Adds the pouring sound to the ordinary frame step of SoundAnimation.
 */
#include "Classes/Engine/Animation/DrinkAnimation.h"

std::shared_ptr<DrinkAnimation> DrinkAnimation::animationWithFolderWithSound(const std::string& name,
                                                                             const SoundName& sound) {
    return makeWith<DrinkAnimation>([&](DrinkAnimation& a) { a.initWithFolderWithSound(name, sound); });
}

std::optional<std::string> DrinkAnimation::nextFramePath() {
    auto path = SoundAnimation::nextFramePath();
    // Tested after the base call, on the index that call left behind; the sound is queued again
    // whenever a call ends at this frame.
    if (m_currentFrame == kPourFrame)
        audioQueuePlayFile(getSoundPath("pour_milk"));
    return path;
}
