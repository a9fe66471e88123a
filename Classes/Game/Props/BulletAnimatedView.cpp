/*
 * Plays a foot stamp as a prop whose animation is given the whole list of stamp sounds. The last
 * frame is repeated at the end, and the finish callback then removes the view.
 */
#include "Classes/Game/Props/BulletAnimatedView.h"

std::shared_ptr<BulletAnimatedView>
BulletAnimatedView::create(int layerIndex, const std::string& animName,
                           const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate) {
    auto view = pf::View::make<BulletAnimatedView>();
    view->initWithLayerIndexWithAnimNameAndDelegate(layerIndex, animName, delegate);
    return view;
}

const SoundList& BulletAnimatedView::stampSoundNames() {
    // Built once on first use and kept for the life of the program, so the returned reference
    // stays valid for callers.
    static const SoundList names = {"corvoFoot", "corvoFoot3", "corvoFoot4", "corvoFoot5"};
    return names;
}

void BulletAnimatedView::initWithLayerIndexWithAnimNameAndDelegate(
    int layerIndex, const std::string& animName, const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate) {
    initPropWithLayerIndexWithAnimNameWithDelegateWithSounds(layerIndex, animName, delegate, stampSoundNames());
    m_currentAnimation->extendAnimationAtEndWithLastFramesRepeat(1, kLastFrameRepeats);
}

void BulletAnimatedView::play() {
    playShown(true);
}

void BulletAnimatedView::animationDidFinish(SoundAnimation& /*animation*/) {
    removeFromView();
}
