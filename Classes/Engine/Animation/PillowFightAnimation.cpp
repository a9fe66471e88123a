/*
 * Adds a delegate call for feathers to the repeated animation, made after the base step has
 * settled the index.
 */
#include "Classes/Engine/Animation/PillowFightAnimation.h"

std::shared_ptr<PillowFightAnimation> PillowFightAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                          const SoundList& sounds) {
    return makeWith<PillowFightAnimation>([&](PillowFightAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

std::optional<std::string> PillowFightAnimation::nextFramePath() {
    auto path = RepeatedAnimation::nextFramePath();
    // Nothing remembers that the call was made, so the delegate is asked again each time a call
    // ends on frame 5 and must cope with several requests.
    if (m_currentFrame == 5)
        if (auto d = liveDelegate())
            d->pillowFightNeedsFeathers();
    return path;
}
