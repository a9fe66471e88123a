#include "Classes/Game/Props/BlenderSwitchAnimation.h"

std::shared_ptr<BlenderSwitchAnimation> BlenderSwitchAnimation::animationWithFolderWithSounds(const std::string& name,
                                                                                              const SoundList& sounds) {
    return makeWith<BlenderSwitchAnimation>(
        [&](BlenderSwitchAnimation& a) { a.initWithFolderWithSounds(name, sounds); });
}

void BlenderSwitchAnimation::playSound() {
    if (m_soundFilenames.empty())
        return;
    const std::size_t index = m_switchOff ? 1 : 0;
    // A list without the off sound plays nothing rather than the on sound when switching off.
    if (index >= m_soundIDs.size())
        return;
    audioQueuePlayFile(m_soundIDs[index]);
}
