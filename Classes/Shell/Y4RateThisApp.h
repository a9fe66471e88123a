#pragma once
// The rate-this-app controller and its product subclass. One shared controller per process decides
// whether the user may be asked (server rate URL, network, popup spacing, earlier answers kept in
// "properties.plist" and the user defaults), shows the dialog on a key-window overlay, records the
// outcome, opens the store's review page and posts a comment to the backend. The product subclass
// adds child mode, the platform's review request and the app's store identifiers. The popup spacing
// (the game screen's popups stay at least 18 hours apart) lives here too. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {
class Image;
}
class Y4AsyncHttpRequest;
class Y4KeyOverlayView;

// What the dialog's view tells its controller.
class Y4RateThisAppViewControllerDelegate {
public:
    virtual ~Y4RateThisAppViewControllerDelegate() = default;
    // rateInStore: the user chose to rate in the store.
    virtual void rateDialogFinished(bool rateInStore) = 0;
    virtual void sendRateCommentWithRating(const std::string& comment, std::int32_t stars) = 0;
};

// The owner of a dialog: told when rating is over.
class Y4RateAppDelegate {
public:
    virtual ~Y4RateAppDelegate() = default;
    virtual void userFinishedRatingApp() {}
    // Whether the owner answers rateThisAppDidPreventRateAppLinkOpen.
    virtual bool answersRateThisAppDidPreventRateAppLinkOpen() const { return false; }
    virtual void rateThisAppDidPreventRateAppLinkOpen() {}
};

class Y4RateThisApp : public Y4RateThisAppViewControllerDelegate, public std::enable_shared_from_this<Y4RateThisApp> {
public:
    static constexpr const char* kPopupTimeKey = "popupTime";
    static constexpr const char* kStarsKey = "y4rta_stars";
    static constexpr const char* kPropertiesFileName = "properties.plist";
    // A few counters and dates.
    static constexpr std::size_t kMaxPropertiesFileBytes = 64 * 1024;
    static constexpr const char* kRateCountKey = "didUserRateApp";
    static constexpr const char* kRateDateKey = "didUserRateAppDateAtDate";
    static constexpr double kPopupInterval = 64800;
    static constexpr double kDebugPopupInterval = 90; // while the promotion library is in debug mode
    static constexpr double kAskInterval = 57600;
    static constexpr int kMaxAsks = 3;
    static constexpr std::size_t kMaxCommentLength = 10000;
    // The store's review page when the server names none; "%@" is the app's store identifier.
    static constexpr const char* kStoreReviewUrl =
        "itms-apps://apps.store.example/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=%@";

    Y4RateThisApp() = default;
    ~Y4RateThisApp() override = default;
    static std::shared_ptr<Y4RateThisApp> initAndUseApplicationId(const std::string& applicationId);

    // The shared controller: a plain one is created on first use unless one was installed.
    static std::shared_ptr<Y4RateThisApp> sharedRateApp();
    static void setSharedRateApp(std::shared_ptr<Y4RateThisApp> instance);
    // Shows the dialog unless the user may not be asked now; answers whether it did.
    static bool rateAppApplicationId(std::weak_ptr<Y4RateAppDelegate> delegate, const std::string& applicationId);
    // YES: do not ask now.
    static bool hasUserRatedApplication();
    static std::int32_t getUserRateCount();
    static std::string documentsPath(const std::string& fileName);
    // Records now as the time of the last popup.
    static void resetPopUpAlertTime();
    // YES when no popup was ever recorded (a stored time below 100) or the interval has passed
    // since the last one; both comparisons strict.
    static bool canShowPopUpAlert();
    // A dialog is shown or closing (asking does not create the shared controller).
    static bool isShown();
    // Records one ask; choosing the store page ends the asking at once.
    static void userWasAskedToRateApplication(bool rated);
    // The platform's review request took the dialog's place: one ask, and the owner told at once.
    static void userGotRateRequest(std::weak_ptr<Y4RateAppDelegate> delegate);

    void showUserApplicationRateDialogAndUseApplicationId(std::weak_ptr<Y4RateAppDelegate> delegate,
                                                          const std::string& applicationId);
    void alertViewDidDismissWithButtonIndex(int index) { rateDialogFinished(index == 1); }
    void openRateAppUrl();
    void finishRatingApp();
    void finishRatingApp(bool openStore);

    void rateDialogFinished(bool rateInStore) override;
    void sendRateCommentWithRating(const std::string& comment, std::int32_t stars) override;
    void callBackSendRateComment(Y4AsyncHttpRequest&) {}

    // Properties.
    bool canOpenExternalLinks() const { return m_canOpenExternalLinks; }
    void setCanOpenExternalLinks(bool v) { m_canOpenExternalLinks = v; }
    std::shared_ptr<Y4RateAppDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4RateAppDelegate> d) { m_delegate = std::move(d); }
    const std::optional<pf::Color>& labelColor() const { return m_labelColor; }
    void setLabelColor(std::optional<pf::Color> c) { m_labelColor = c; }
    const std::optional<pf::Color>& labelShadowColor() const { return m_labelShadowColor; }
    void setLabelShadowColor(std::optional<pf::Color> c) { m_labelShadowColor = c; }
    const std::optional<pf::Color>& buttonLabelColor() const { return m_buttonLabelColor; }
    void setButtonLabelColor(std::optional<pf::Color> c) { m_buttonLabelColor = c; }
    const std::optional<pf::Color>& buttonShadowColor() const { return m_buttonShadowColor; }
    void setButtonShadowColor(std::optional<pf::Color> c) { m_buttonShadowColor = c; }
    const std::shared_ptr<pf::Image>& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<pf::Image> i) { m_backgroundImage = std::move(i); }
    const std::shared_ptr<pf::Image>& buttonImage() const { return m_buttonImage; }
    void setButtonImage(std::shared_ptr<pf::Image> i) { m_buttonImage = std::move(i); }
    const std::optional<std::string>& buttonFontName() const { return m_buttonFontName; }
    void setButtonFontName(std::optional<std::string> n) { m_buttonFontName = std::move(n); }
    pf::Size buttonShadowOffset() const { return m_buttonShadowOffset; }
    void setButtonShadowOffset(pf::Size s) { m_buttonShadowOffset = s; }
    pf::Size closeButtonOffset() const { return m_closeButtonOffset; }
    void setCloseButtonOffset(pf::Size s) { m_closeButtonOffset = s; }
    const std::string& applicationIdString() const { return m_applicationIdString; }
    void setApplicationIdString(const std::string& s) { m_applicationIdString = s; }
    const std::shared_ptr<Y4KeyOverlayView>& rateAppView() const { return m_rateAppView; }
    void setRateAppView(std::shared_ptr<Y4KeyOverlayView> v) { m_rateAppView = std::move(v); }

    // Tests: no shared controller, no dialog.
    static void resetForTests();

private:
    bool m_canOpenExternalLinks = true;
    std::weak_ptr<Y4RateAppDelegate> m_delegate;
    std::optional<pf::Color> m_labelColor, m_labelShadowColor, m_buttonLabelColor, m_buttonShadowColor;
    std::shared_ptr<pf::Image> m_backgroundImage, m_buttonImage;
    std::optional<std::string> m_buttonFontName;
    pf::Size m_buttonShadowOffset{}, m_closeButtonOffset{};
    std::string m_applicationIdString;
    std::shared_ptr<Y4KeyOverlayView> m_rateAppView;
};

// The product's controller: never asks in child mode, lets the platform's review request take the
// dialog's place where the system has one, and knows the app's store identifiers.
class Y4RateApp : public Y4RateThisApp {
public:
    static constexpr const char* kTabletStoreId = "1018340611";
    static constexpr const char* kPhoneStoreId = "1018340610";

    // The shared product controller, installed as the shared Y4RateThisApp when first made.
    static Y4RateApp& sharedRateApp();
    static bool hasUserRatedApplication();
    void showUserApplicationRateDialog(std::weak_ptr<Y4RateAppDelegate> delegate);
};
