#pragma once
// A frame animation whose sounds are chosen per frame: each frame number may hold a list of sound
// paths (one picked at random) or a permutation of them. Main thread only.
#include <map>
#include <variant>

#include "Classes/Engine/Animation/SoundAnimation.h"

class SoundsAnimation : public SoundAnimation {
public:
    static std::shared_ptr<SoundsAnimation> animationWithFolder(const std::string& name);
    void initWithFolder(const std::string& name);

    // Names become sound paths (or a permutation of them); an empty list removes the frame's entry.
    void setSoundsForFrameSoundNamesUsePermutations(int frame, const SoundList& names, bool usePermutations);
    void playSoundForFrame(int frame);
    std::optional<std::string> nextFramePath() override;
    void playSound() override;

    bool hasSoundsForFrame(int frame) const { return m_soundsByFrame.count(frame) != 0; }

private:
    using FrameSounds = std::variant<SoundList, std::unique_ptr<PermutationGenerator<SoundName>>>;
    std::map<int, FrameSounds> m_soundsByFrame;
};
