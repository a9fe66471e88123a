/*
 * Sets up the blender's view and its hum and passes play and finish on to the shared prop base.
 * The end of the animation removes the picture only, so the sound source stays in the player.
 */
#include "Classes/Game/Props/BlenderAnimatedView.h"

#include "Classes/Engine/Audio/AQPlayerFile.h"

std::shared_ptr<BlenderAnimatedView>
BlenderAnimatedView::create(int layerIndex, const std::string& animName,
                            const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate) {
    auto view = pf::View::make<BlenderAnimatedView>();
    view->initWithLayerIndexWithAnimNameAndDelegate(layerIndex, animName, delegate);
    return view;
}

void BlenderAnimatedView::initWithLayerIndexWithAnimNameAndDelegate(
    int layerIndex, const std::string& animName, const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate) {
    // Must come first: it creates the animation that the next two lines use without a null check.
    initPropWithLayerIndexWithAnimNameWithDelegateWithSounds(layerIndex, animName, delegate, {kSoundName});
    m_currentAnimation->setSoundFrameStart(0);
    m_currentAnimation->extendAnimationAtEndWithLastFramesRepeat(1, kLastFrameRepeats);
}

void BlenderAnimatedView::play() {
    playShown(true);
}

void BlenderAnimatedView::animationDidFinish(SoundAnimation& /*animation*/) {
    // The hum loops on: the scene stops it when the switch turns the blender off.
    removeFromView();
}

// The flag is not remembered here, so a call made before the hum has started does not affect the
// hum that starts later.
void BlenderAnimatedView::reduceLoudness(bool reduce) {
    if (m_audioFile)
        m_audioFile->setReduceLoudness(reduce);
}
