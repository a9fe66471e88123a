/*
 * Turns the tag of a thrown object into the one sound its animation carries, then runs that
 * animation in a hidden view. The tag is looked up once, during initialisation, so the sound is
 * fixed before play.
 */
#include "Classes/Game/Props/BreakingStuffAnimatedView.h"

#include <array>

#include "Classes/Engine/Animation/SoundAnimation.h"

std::shared_ptr<BreakingStuffAnimatedView>
BreakingStuffAnimatedView::create(int layerIndex, const std::string& animName,
                                  const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate, int breakType) {
    auto view = pf::View::make<BreakingStuffAnimatedView>();
    view->initWithLayerIndexWithAnimNameAndDelegateAndBreakType(layerIndex, animName, delegate, breakType);
    return view;
}

std::optional<std::string> BreakingStuffAnimatedView::soundNameForBreakType(int breakType) {
    // Indexed by the throw's tag: spoon, pot, plate, apple, banana, cleaver, pan, radish, teapot, tomato.
    static const std::array<const char*, 10> sounds = {"spoon",      "glass_breake",  "break_plate", "apple",
                                                       "bananaPeel", "cleaver",       "pan",         "raddish",
                                                       "teapot",     "tomato_splat01"};
    // Tested while still signed, because -1 cast to an unsigned index would become huge. Type 5
    // gives "cleaver"; -1 and 10 give no name.
    if (breakType < 0 || breakType >= static_cast<int>(sounds.size()))
        return std::nullopt;
    return sounds[static_cast<std::size_t>(breakType)];
}

void BreakingStuffAnimatedView::initWithLayerIndexWithAnimNameAndDelegateAndBreakType(
    int layerIndex, const std::string& animName, const std::weak_ptr<ZivaZuvadoriVureDelegate>& delegate,
    int breakType) {
    m_breakType = breakType;
    SoundList sounds;
    // Without a name the list stays empty, and the animation still runs and is removed in the
    // usual way.
    if (auto name = soundNameForBreakType(breakType))
        sounds.push_back(*name);
    initPropWithLayerIndexWithAnimNameWithDelegateWithSounds(layerIndex, animName, delegate, sounds);
    m_currentAnimation->extendAnimationAtEndWithLastFramesRepeat(1, kLastFrameRepeats);
    m_currentAnimation->setSoundFrameStart(kSoundFrame);
}

void BreakingStuffAnimatedView::play() {
    // Hiding the view does not stop the run: the animation still plays, and its end still triggers
    // the removal below.
    playShown(false);
}

void BreakingStuffAnimatedView::animationDidFinish(SoundAnimation& /*animation*/) {
    removeFromView();
}
