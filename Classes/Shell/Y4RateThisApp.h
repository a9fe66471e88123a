#pragma once
// The rate-this-app controller and its product subclass. What the app has of them so far is the
// popup spacing: the game screen's popups (the rate dialog, a news alert, the newsletter question)
// stay at least 18 hours apart, through the time of the last one kept in user defaults. Main thread.
class Y4RateThisApp {
public:
    static constexpr const char* kPopupTimeKey = "popupTime";
    static constexpr double kPopupInterval = 64800;
    static constexpr double kDebugPopupInterval = 90; // while the promotion library is in debug mode

    // Records now as the time of the last popup.
    static void resetPopUpAlertTime();
    // YES when no popup was ever recorded (a stored time below 100) or the interval has passed
    // since the last one; both comparisons strict.
    static bool canShowPopUpAlert();
};

class Y4RateApp : public Y4RateThisApp {};
