#pragma once
// The parrot working the blender switch: a frame animation whose sound is the switching-on sound
// (entry 0 of its sounds) or, while switchOff is set, the switching-off sound (entry 1). The scene
// sets switchOff to whether the blender runs before each play. Held by the scene's catalogue;
// main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class BlenderSwitchAnimation : public SoundAnimation {
public:
    static std::shared_ptr<BlenderSwitchAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                                 const SoundList& sounds);

    // Plays entry 1 (switchOff) or 0 of the resolved sound paths; nothing without a sound list or
    // when the entry is missing.
    void playSound() override;

    bool switchOff() const { return m_switchOff; }
    void setSwitchOff(bool v) { m_switchOff = v; }

private:
    bool m_switchOff = false;
};
