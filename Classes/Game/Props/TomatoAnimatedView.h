#pragma once
// The flying tomato of the tomato fight: flies along its flight folder on its own recording layer
// (500 and up). A tomato that misses plays a random splat sound as it lands (its frame 3); one that
// hits stops after its frame 2 and tells the scene, which plays the parrot's hit. Either way it
// takes itself out when its animation ends. Created and listed by the scene; main thread only.
#include "Classes/Game/Props/ZivaZuvadoriVure.h"

class TomatoAnimatedView : public ZivaZuvadoriVure {
protected:
    friend class pf::View;
    TomatoAnimatedView() = default;

public:
    static constexpr int kHitStopFrame = 2;
    static constexpr int kMissSplatFrame = 3;

    // A new view run through initWithLayerIndexWithAnimNameAndDelegate.
    static std::shared_ptr<TomatoAnimatedView> create(int layerIndex, const std::string& animName,
                                                      const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate);
    void initWithLayerIndexWithAnimNameAndDelegate(int layerIndex, const std::string& animName,
                                                   const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate);

    // Applies the hit or miss setting, then plays (shown).
    void play() override;
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation) { playAnimationInstead(animation); }
    void removeFromView() { removeFromViewAndRemoveMe(); }
    // One of the four splat sounds, drawn uniformly.
    void playSplashSound();

    void animationWillPlayFrame(SoundAnimation& animation) override;
    void animationDidFinish(SoundAnimation& animation) override;

    bool isTomatoHit() const { return m_isTomatoHit; }
    void setIsTomatoHit(bool v) { m_isTomatoHit = v; }

    static const std::vector<std::string>& splashSoundNames();

private:
    bool m_isTomatoHit = false;
};
