#pragma once
// The age screen of the sharing subsystem. Only its age-gate answer is here; the screen itself
// comes with the sharing work. Class operations; any thread.
class Y4AgeScreeningView {
public:
    static constexpr const char* kUserSelectedAgeKey = "user_selected_age";
    // YES when the stored age is above 13 (0, not asked yet, answers NO).
    static bool hasUserPassedAgeGate();
};
