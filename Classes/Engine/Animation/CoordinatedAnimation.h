#pragma once
// The frame animation of a prop that moves over the scene: before each advanced frame it looks up
// the frame's rectangle in its folder's coordinates file and hands it to its delegate (the prop
// view), which moves and resizes itself; the frame is then shown and recorded on the prop's layer.
// Its frames are always the folder's PNG images. Owned by its prop view; main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class CoordinatedAnimation : public SoundAnimation {
public:
    static std::shared_ptr<CoordinatedAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                               const SoundList& sounds);
    std::vector<std::string> getImagesFromFolderForAppID(const std::string& name, const std::string& appID) override;
    std::optional<std::string> nextFramePath() override;
};
