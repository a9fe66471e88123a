/*
 * Maps the page's word for a forced orientation to its enum index, "none" by falling through.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDOrientationProperties.h"

int Y4QXMRAIDOrientationProperties::MRAIDForceOrientationFromString(const std::string& text) {
    if (text == "portrait")
        return kPortrait;
    if (text == "landscape")
        return kLandscape;
    return kNone;
}
