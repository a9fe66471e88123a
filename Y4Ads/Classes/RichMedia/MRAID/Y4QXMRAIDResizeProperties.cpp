/*
 * Compares the text exactly, letter case included, with a table kept in the order of the
 * CustomClosePosition values, so the matching index is itself the result.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDResizeProperties.h"

int Y4QXMRAIDResizeProperties::MRAIDCustomClosePositionFromString(const std::string& text) {
    static const char* const names[] = {"top-left",    "top-center",    "top-right",   "center",
                                        "bottom-left", "bottom-center", "bottom-right"};
    for (int i = 0; i < 7; ++i)
        if (text == names[i])
            return i;
    return kTopRight;
}
