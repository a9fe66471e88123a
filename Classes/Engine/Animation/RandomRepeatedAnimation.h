#pragma once
// A frame animation with a start part, a middle span (repeatStartFrame..repeatEndFrame) played a
// random number of times, and an end part, each with its own sound set. Created and played by
// its owner's screen on the main thread.
#include "Classes/Engine/Animation/SoundAnimation.h"

class RandomRepeatedAnimation : public SoundAnimation {
public:
    static std::shared_ptr<RandomRepeatedAnimation>
    animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name, const SoundList& start,
                                                                    const SoundList& repeat, const SoundList& end);
    // The start sounds are the animation's sounds; the repeat and end names become sound paths.
    virtual void initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name,
                                                                            const SoundList& start,
                                                                            const SoundList& repeat,
                                                                            const SoundList& end);

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;
    void playSound() override;
    bool shouldPlayNextFrame(const std::optional<std::string>& path) override;
    // The span's extra passes: random below variableRepeatCount, plus minRepeatCount - 1. A
    // variableRepeatCount below 1 counts as 1.
    void recalcRandomRepeats();

    const SoundList& repeatedSounds() const { return m_repeatedSounds; }
    const SoundList& afterRepeatSounds() const { return m_afterRepeatSounds; }
    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int v) { m_repeatStartFrame = v; }
    int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int v) { m_repeatEndFrame = v; }
    int repeateSoundFrameStart() const { return m_repeateSoundFrameStart; }
    void setRepeateSoundFrameStart(int v) { m_repeateSoundFrameStart = v; }
    int endedSoundFrameStart() const { return m_endedSoundFrameStart; }
    void setEndedSoundFrameStart(int v) { m_endedSoundFrameStart = v; }
    int randomRepeatCount() const { return m_randomRepeatCount; }
    int minRepeatCount() const { return m_minRepeatCount; }
    void setMinRepeatCount(int v) { m_minRepeatCount = v; }
    int variableRepeatCount() const { return m_variableRepeatCount; }
    void setVariableRepeatCount(int v) { m_variableRepeatCount = v; }

protected:
    // The repeat and end sounds at their frames (the frame index as it stands).
    void playSoundsAtCurrentFrame();

    SoundList m_repeatedSounds;
    SoundList m_afterRepeatSounds;
    int m_repeatStartFrame = 0;
    int m_repeatEndFrame = 0;
    int m_repeateSoundFrameStart = 0;
    int m_endedSoundFrameStart = 0;
    int m_randomRepeatCount = 0;
    int m_minRepeatCount = 0;
    int m_variableRepeatCount = 0;
};

// Picks one path of a sound set at random and asks the delegate to play it; an empty set plays
// nothing.
void playRandomSoundOf(SoundAnimation& animation, const SoundList& set);
