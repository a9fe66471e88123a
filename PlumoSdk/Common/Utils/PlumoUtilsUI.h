#pragma once
// The SDK's screen facts, as class operations: whether the screen is a double-resolution one, and the
// screen's width and height for an interface orientation. Main thread only, like the screen itself.

class PlumoUtilsUI {
public:
    // YES only for a scale of exactly 2.0 (a 3.0 screen answers NO).
    static bool isRetinaDisplay();
    // The main screen's bounds, width and height swapped for the landscape orientations (3 and 4).
    static float screenWidth(int orientation);
    static float screenHeight(int orientation);

    PlumoUtilsUI() = delete;
};
