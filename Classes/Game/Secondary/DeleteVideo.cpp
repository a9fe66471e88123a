/*
 * Both orientation answers rest on the same device check, so the mask and the yes-or-no reply must
 * change together.
 */
#include "Classes/Game/Secondary/DeleteVideo.h"

#include "Platform/Core/Device.h"

unsigned DeleteVideo::supportedInterfaceOrientations() const {
    return pf::Device::isPad() ? kMaskPortrait | kMaskPortraitUpsideDown : kMaskPortrait;
}

bool DeleteVideo::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == 1 || (pf::Device::isPad() && orientation == 2);
}
