/*
 * Hands the delegate the rectangle of the current frame, then lets SoundAnimation choose the
 * picture. Rectangles come from the shared coordinates reader under the image folder's name and
 * the frame index.
 */
#include "Classes/Engine/Animation/CoordinatedAnimation.h"

#include "Classes/Engine/Animation/CoordinatedFrameCoords.h"

std::shared_ptr<CoordinatedAnimation> CoordinatedAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                          const SoundList& sounds) {
    return makeWith<CoordinatedAnimation>([&](CoordinatedAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

std::vector<std::string> CoordinatedAnimation::getImagesFromFolderForAppID(const std::string& name,
                                                                           const std::string& appID) {
    return getImagesFromFolderAndImageTypeForAppID(name, "png", appID);
}

std::optional<std::string> CoordinatedAnimation::nextFramePath() {
    // Looked up before the base call, so the rectangle belongs to the index as it stood on entry.
    const auto coord =
        CoordinatedFrameCoords::sharedCoords().getCoordsForAnimWithFrameIndex(imagesFolderName(), currentFrame());
    // The result goes on as it is, so a frame without a rectangle still reaches the delegate, as
    // an empty value.
    if (auto d = liveDelegate())
        d->updateFrame(coord);
    return SoundAnimation::nextFramePath();
}
