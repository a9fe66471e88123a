#pragma once
// The running blender: a prop view on recording layer 1501 whose animation starts the looping
// blender hum at its first frame and holds its last frame ten more times. The hum loops on after
// the view has taken itself out; the scene keeps the view while the blender runs and stops the
// sound (animationStopSound) when the switch turns it off. Main thread only.
#include "Classes/Game/Props/ZivaZuvadoriVure.h"

class BlenderAnimatedView : public ZivaZuvadoriVure {
protected:
    friend class pf::View;
    BlenderAnimatedView() = default;

public:
    static constexpr int kLayerIndex = 1501;
    static constexpr int kLastFrameRepeats = 10;
    static constexpr const char* kSoundName = "blender";

    static std::shared_ptr<BlenderAnimatedView> create(int layerIndex, const std::string& animName,
                                                       const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate);
    void initWithLayerIndexWithAnimNameAndDelegate(int layerIndex, const std::string& animName,
                                                   const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate);

    void play() override;
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation) { playAnimationInstead(animation); }
    void removeFromView() { removeFromViewAndRemoveMe(); }
    void animationDidFinish(SoundAnimation& animation) override;
    // Passes the flag to the hum now playing (none: nothing).
    void reduceLoudness(bool reduce);
};
