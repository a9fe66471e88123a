#pragma once
// The stroking loop of the character: a swipe loop with start, repeat and end sound sets, a
// pending stop that jumps to an ending, and an alternate "smile" image set toggled on every loop.
// Main thread only.
#include "Classes/Engine/Animation/SwipeLoopAnimation.h"

class PettingAnimation : public SwipeLoopAnimation {
public:
    static std::shared_ptr<PettingAnimation>
    animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name, const SoundList& start,
                                                                    const SoundList& repeat, const SoundList& end);
    void initWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name, const SoundList& start,
                                                                    const SoundList& repeat, const SoundList& end);

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;
    void playSound() override;
    // Asks the stroke to end: at its next chance the animation jumps to an ending.
    void stopAnimation() { m_shouldStop = true; }

    const std::vector<std::string>& imagesSimileRepeat() const { return m_imagesSimileRepeat; }
    void setImagesSimileRepeat(std::vector<std::string> v) { m_imagesSimileRepeat = std::move(v); }
    bool smileMode() const { return m_smileMode; }
    bool shouldStop() const { return m_shouldStop; }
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

private:
    std::vector<std::string> m_imagesSimileRepeat;
    bool m_smileMode = false;
    SoundList m_repeatedSounds;
    SoundList m_afterRepeatSounds;
    int m_repeatStartFrame = 0;
    int m_repeatEndFrame = 0;
    int m_repeateSoundFrameStart = 0;
    int m_endedSoundFrameStart = 0;
    bool m_shouldStop = false;
};
