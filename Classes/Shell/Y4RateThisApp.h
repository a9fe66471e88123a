#pragma once
// The rate-this-app controller and its product subclass. What the app has of them so far is the
// popup spacing: the game screen's popups (the rate dialog, a news alert, the newsletter question)
// stay at least 18 hours apart, through the time of the last one kept in user defaults. Main thread.
#include <memory>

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

// Told when the rate dialog closes.
class Y4RateAppDelegate {
public:
    virtual ~Y4RateAppDelegate() = default;
    virtual void userFinishedRatingApp() {}
};

// Entry point until the rate dialog is built: the sharing screen and the scene ask for the dialog
// through it; the request is only counted (no dialog shows) and the user has never rated.
class Y4RateApp : public Y4RateThisApp {
public:
    static Y4RateApp& sharedRateApp();
    bool hasUserRatedApplication() const { return false; }
    void showUserApplicationRateDialog(std::weak_ptr<Y4RateAppDelegate> delegate) {
        m_delegate = std::move(delegate);
        ++m_dialogRequests;
    }
    void setDelegate(std::weak_ptr<Y4RateAppDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<Y4RateAppDelegate> delegate() const { return m_delegate.lock(); }
    int dialogRequests() const { return m_dialogRequests; }
    void resetForTests() {
        m_delegate.reset();
        m_dialogRequests = 0;
    }

private:
    std::weak_ptr<Y4RateAppDelegate> m_delegate;
    int m_dialogRequests = 0;
};
