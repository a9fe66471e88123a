/*
 * Answers screen questions from the main screen's scale and bounds, and formats a view's frame for
 * logging.
 */
#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"

#include <cstdio>

#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

namespace {
bool plumoUtilsUIIsLandscape(int orientation) {
    return orientation == 3 || orientation == 4;
}
} // namespace

bool PlumoUtilsUI::isRetinaDisplay() {
    return pf::Screen::main().scale() == 2.0;
}

float PlumoUtilsUI::screenWidth(int orientation) {
    const auto bounds = pf::Screen::main().bounds();
    // Swapped without checking which side is longer, so the bounds must be portrait ones: 320 by
    // 480 gives 480 for orientation 3.
    return static_cast<float>(plumoUtilsUIIsLandscape(orientation) ? bounds.size.height : bounds.size.width);
}

float PlumoUtilsUI::screenHeight(int orientation) {
    const auto bounds = pf::Screen::main().bounds();
    return static_cast<float>(plumoUtilsUIIsLandscape(orientation) ? bounds.size.width : bounds.size.height);
}

std::string PlumoUtilsUI::describeView(const std::string& className, const pf::View& view) {
    const pf::Rect f = view.frame();
    char buf[200];
    // snprintf cuts the text at 199 characters, so a long class name cannot overrun the buffer.
    std::snprintf(buf, sizeof buf, "<%s: frame = (%g %g; %g %g)>", className.c_str(), f.x(), f.y(), f.size.width,
                  f.size.height);
    return buf;
}
