#pragma once
// The object the parrot drops: a hidden prop view on recording layer 1500 whose animation carries
// the breaking sound of the thrown object (chosen by the throw's tag) at its frame 4 and holds its
// last frame ten more times before the view takes itself out. Created by the scene, which keeps at
// most one; main thread only.
#include "Classes/Game/Props/ZivaZuvadoriVure.h"

class BreakingStuffAnimatedView : public ZivaZuvadoriVure {
protected:
    friend class pf::View;
    BreakingStuffAnimatedView() = default;

public:
    static constexpr int kLayerIndex = 1500;
    static constexpr int kSoundFrame = 4;
    static constexpr int kLastFrameRepeats = 10;

    static std::shared_ptr<BreakingStuffAnimatedView> create(int layerIndex, const std::string& animName,
                                                             const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate,
                                                             int breakType);
    void initWithLayerIndexWithAnimNameAndDelegateAndBreakType(int layerIndex, const std::string& animName,
                                                               const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate,
                                                               int breakType);

    // Plays with the view hidden: only the sound and the recording show the break.
    void play() override;
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation) { playAnimationInstead(animation); }
    void removeFromView() { removeFromViewAndRemoveMe(); }
    void animationDidFinish(SoundAnimation& animation) override;

    int breakType() const { return m_breakType; }
    // The sound of a break type (0 to 9); none for any other type, which breaks silently.
    static std::optional<std::string> soundNameForBreakType(int breakType);

private:
    int m_breakType = -1;
};
