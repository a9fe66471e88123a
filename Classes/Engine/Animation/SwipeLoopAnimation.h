#pragma once
// A frame animation whose span loopStartFrame..loopEndFrame plays again each time the owner re-arms
// shouldLoop (the character being stroked). Its sounds are split in two halves picked in
// permutation order: the first half for the first loops, the second from the fourth loop on.
// Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class SwipeLoopAnimation : public SoundAnimation {
public:
    static std::shared_ptr<SwipeLoopAnimation> animationWithFolderWithSound(const std::string& name,
                                                                            const SoundName& sound);
    static std::shared_ptr<SwipeLoopAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                             const SoundList& sounds);
    void initWithFolderWithSounds(const std::string& name, const SoundList& sounds) override;

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;
    void playSound() override;
    // Another animation starts: the loop is not re-armed.
    void checkIfBetweenOtherAnimation(const SoundAnimation& other) override;

    int loopStartFrame() const { return m_loopStartFrame; }
    void setLoopStartFrame(int v) { m_loopStartFrame = v; }
    int loopEndFrame() const { return m_loopEndFrame; }
    void setLoopEndFrame(int v) { m_loopEndFrame = v; }
    bool shouldLoop() const { return m_shouldLoop; }
    void setShouldLoop(bool v) { m_shouldLoop = v; }
    int repeatSoundStartFrame() const { return m_repeatSoundStartFrame; }
    void setRepeatSoundStartFrame(int v) { m_repeatSoundStartFrame = v; }
    int swipeCount() const { return m_swipeCount; }

protected:
    int m_loopStartFrame = 0;
    int m_loopEndFrame = 0;
    bool m_shouldLoop = false;
    int m_repeatSoundStartFrame = 0;
    int m_swipeCount = 0;
    std::unique_ptr<PermutationGenerator<SoundName>> m_firstHalfSounds;
    std::unique_ptr<PermutationGenerator<SoundName>> m_secondHalfSounds;
};
