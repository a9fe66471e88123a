/*
 * Carries the loop marks and the state of a run that lasts as long as its sound. The marks are set
 * by the owner, while the sound and restart flags belong to the run and are set again by each
 * play(). The random choice of sounds comes from the helper shared with the random repeat
 * animation.
 */
#pragma once
// A frame animation that loops loopStartFrame..loopEndFrame for as long as its delegate reports
// the sound playing, then ends (or plays on to its end once). Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class RepeatedAnimationUntillSoundEnds : public SoundAnimation {
public:
    static std::shared_ptr<RepeatedAnimationUntillSoundEnds>
    animationWithFolderWithSoundsWithEndSounds(const std::string& name, const SoundList& sounds, const SoundList& end);
    // The same animation with an empty end set, so playing on past the loop is silent.
    static std::shared_ptr<RepeatedAnimationUntillSoundEnds> animationWithFolderWithSounds(const std::string& name,
                                                                                           const SoundList& sounds);
    void initWithFolderWithSoundsWithEndSounds(const std::string& name, const SoundList& sounds, const SoundList& end);

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;
    void playSound() override;
    void checkIfBetweenOtherAnimation(const SoundAnimation& other) override;

    bool didStartPlayingAudio() const { return m_didStartPlayingAudio; }
    int loopStartFrame() const { return m_loopStartFrame; }
    void setLoopStartFrame(int v) { m_loopStartFrame = v; }
    int loopEndFrame() const { return m_loopEndFrame; }
    // The first index not shown while looping, and also the frame at which the end sound plays.
    void setLoopEndFrame(int v) { m_loopEndFrame = v; }
    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int v) { m_repeatStartFrame = v; }
    bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }
    bool continueAnimationWhenSoundEnds() const { return m_continueAnimationWhenSoundEnds; }
    // When off, the run ends at the frame where the sound is found to have stopped; when on, the
    // remaining frames are shown once.
    void setContinueAnimationWhenSoundEnds(bool v) { m_continueAnimationWhenSoundEnds = v; }
    const SoundList& afterRepeatSounds() const { return m_afterRepeatSounds; }

private:
    std::optional<std::string> loopedPath();

    // Separates a sound that has not begun from one that is over, as the delegate reports both as
    // not playing.
    bool m_didStartPlayingAudio = false;
    int m_loopStartFrame = 0;
    int m_loopEndFrame = 0;
    int m_repeatStartFrame = 0;
    bool m_isRepeatedAnimation = false;
    bool m_continueAnimationWhenSoundEnds = false;
    SoundList m_afterRepeatSounds;
};
