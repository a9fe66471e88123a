#pragma once
// The SDK's screen facts, as class operations: whether the screen is a double-resolution one, and the
// screen's width and height for an interface orientation; and a view as the debug log names it. Main
// thread only, like the screen itself.
#include <string>

namespace pf {
class View;
}

class PlumoUtilsUI {
public:
    // YES only for a scale of exactly 2.0 (a 3.0 screen answers NO).
    static bool isRetinaDisplay();
    // The main screen's bounds, width and height swapped for the landscape orientations (3 and 4).
    static float screenWidth(int orientation);
    static float screenHeight(int orientation);
    // "<className: frame = (x y; w h)>".
    static std::string describeView(const std::string& className, const pf::View& view);

    PlumoUtilsUI() = delete;
};
