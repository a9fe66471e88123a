/*
 * Creates the shared coordinates reader on first use, rooted at the animations folder.
 */
#include "Classes/Engine/Animation/CoordinatedFrameCoords.h"

#include "Classes/Engine/Animation/SoundAnimation.h"

CoordinatedFrameCoords::CoordinatedFrameCoords() {
    // Read once, at construction: a folder changed later is seen only by an instance built after
    // that.
    m_addonsDir = SoundAnimation::getAnimationsFolderFullPath();
}

namespace {
std::unique_ptr<CoordinatedFrameCoords>& coordinatedFrameCoordsSharedSlot() {
    static std::unique_ptr<CoordinatedFrameCoords> s_shared;
    return s_shared;
}
} // namespace

CoordinatedFrameCoords& CoordinatedFrameCoords::sharedCoords() {
    auto& slot = coordinatedFrameCoordsSharedSlot();
    if (!slot)
        slot = std::make_unique<CoordinatedFrameCoords>();
    return *slot;
}

// Destroys the instance, so a reference kept from an earlier sharedCoords() call must not be used
// afterwards.
void CoordinatedFrameCoords::resetSharedForTests() {
    coordinatedFrameCoordsSharedSlot().reset();
}
