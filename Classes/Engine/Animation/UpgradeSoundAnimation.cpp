/*
 * Builds a sound animation from an explicit list of frame files that may lie in different folders.
 */
#include "Classes/Engine/Animation/UpgradeSoundAnimation.h"

std::shared_ptr<UpgradeSoundAnimation>
UpgradeSoundAnimation::animationWithFramesWithSounds(const std::vector<std::string>& frames, const SoundList& sounds) {
    return makeWith<UpgradeSoundAnimation>(
        [&](UpgradeSoundAnimation& a) { a.initWithFramesWithSounds(frames, sounds); });
}

void UpgradeSoundAnimation::initWithFramesWithSounds(const std::vector<std::string>& frames, const SoundList& sounds) {
    // The base is set up first and the joined paths are set last, so they are the images that
    // remain. The order of frames is kept, duplicates included.
    initWithFolderWithSoundsWithPNGsLoadImagesPaths("upgrade", sounds, false, false);
    const std::string base = getAnimationsFolderFullPath();
    std::vector<std::string> paths;
    paths.reserve(frames.size());
    for (const auto& f : frames)
        paths.push_back(base + "/" + f);
    setImages(std::move(paths));
}
