/*
 * Flies one tomato and ends it in one of two ways, chosen by the hit flag. The flag must be set
 * before play, which turns it into frame settings; the two animation callbacks read it again to
 * choose between a splat and telling the scene.
 */
#include "Classes/Game/Props/TomatoAnimatedView.h"

#include "Classes/Engine/Animation/AnimationRandom.h"

std::shared_ptr<TomatoAnimatedView>
TomatoAnimatedView::create(int layerIndex, const std::string& animName,
                           const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate) {
    auto view = pf::View::make<TomatoAnimatedView>();
    view->initWithLayerIndexWithAnimNameAndDelegate(layerIndex, animName, delegate);
    return view;
}

void TomatoAnimatedView::initWithLayerIndexWithAnimNameAndDelegate(
    int layerIndex, const std::string& animName, const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate) {
    // No sound list: the splat is the view's own, chosen as the tomato lands.
    initPropWithLayerIndexWithAnimNameWithDelegateWithSounds(layerIndex, animName, delegate, {});
}

const std::vector<std::string>& TomatoAnimatedView::splashSoundNames() {
    static const std::vector<std::string> names = {"tomato_splat01", "tomato_splat02", "tomato_splat03",
                                                   "tomato_splat04"};
    return names;
}

void TomatoAnimatedView::play() {
    if (m_currentAnimation) {
        // Both settings are written on each play, so a view whose flag has changed keeps nothing
        // from its earlier run. A hit sets 2 and 0, a miss sets 0 and 3.
        m_currentAnimation->setStopAtFrame(m_isTomatoHit ? kHitStopFrame : 0);
        m_currentAnimation->setAnimationWillPlayFrameNumber(m_isTomatoHit ? 0 : kMissSplatFrame);
    }
    playShown(true);
}

void TomatoAnimatedView::playSplashSound() {
    const auto& names = splashSoundNames();
    // The bound comes from the list, so with four names the index runs from 0 to 3 and a new name
    // needs no change here.
    const auto& name = names[static_cast<std::size_t>(anim::randomBelow(static_cast<int>(names.size())))];
    animationPlaySound(SoundAnimation::getSoundPath(name));
}

void TomatoAnimatedView::animationWillPlayFrame(SoundAnimation& /*animation*/) {
    if (!m_isTomatoHit)
        playSplashSound();
}

void TomatoAnimatedView::animationDidFinish(SoundAnimation& /*animation*/) {
    // The scene is told first, while the view has not yet been taken out; a miss goes straight to
    // the removal.
    if (m_isTomatoHit)
        if (auto d = delegate(); d && d->answersTomatoWillHit())
            d->tomatoWillHit();
    removeFromView();
}
