#pragma once
// A random-repeated animation of a character in a paper bag: it tells the delegate at frame 9
// that the character jumps, can restart its span on request, and can start from the jump back up.
// Main thread only.
#include "Classes/Engine/Animation/RandomRepeatedAnimation.h"

class PaperBagAnimation : public RandomRepeatedAnimation {
public:
    static std::shared_ptr<PaperBagAnimation>
    animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(const std::string& name, const SoundList& start,
                                                                    const SoundList& repeat, const SoundList& end);

    std::optional<std::string> nextFramePath() override;
    void resetCurrentFrame() override;
    // At or past the repeat sound frame: new repeats and back to just after it, with the bag sound;
    // within three frames before it: nothing; earlier: only the bag sound.
    void doPaperBagRepeat();

    const SoundName& paperBagSound() const { return m_paperBagSound; }
    void setPaperBagSound(SoundName path) { m_paperBagSound = std::move(path); }
    const SoundName& paperBagSoundJumpBackUp() const { return m_paperBagSoundJumpBackUp; }
    void setPaperBagSoundJumpBackUp(SoundName path) { m_paperBagSoundJumpBackUp = std::move(path); }
    bool jumpBackUpMode() const { return m_jumpBackUpMode; }
    void setJumpBackUpMode(bool v) { m_jumpBackUpMode = v; }

private:
    SoundName m_paperBagSound;
    SoundName m_paperBagSoundJumpBackUp;
    bool m_jumpBackUpMode = false;
};
