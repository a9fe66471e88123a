#pragma once
// A foot stamp: a prop view on recording layer 4000 that plays one of the four stamp sounds, drawn
// at random, and holds its last frame eight more times. The scene keeps it in its list but never
// adds it to a view: it is heard and recorded, not shown. Main thread only.
#include "Classes/Game/Props/ZivaZuvadoriVure.h"

class BulletAnimatedView : public ZivaZuvadoriVure {
protected:
    friend class pf::View;
    BulletAnimatedView() = default;

public:
    static constexpr int kLayerIndex = 4000;
    static constexpr int kLastFrameRepeats = 8;

    static std::shared_ptr<BulletAnimatedView> create(int layerIndex, const std::string& animName,
                                                      const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate);
    void initWithLayerIndexWithAnimNameAndDelegate(int layerIndex, const std::string& animName,
                                                   const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate);

    void play() override;
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation) { playAnimationInstead(animation); }
    void removeFromView() { removeFromViewAndRemoveMe(); }
    void animationDidFinish(SoundAnimation& animation) override;

    static const SoundList& stampSoundNames();
};
