#pragma once
// The core behind the promotion library's facade: runs the library's start sequence, reacts to the app
// entering the foreground and background, owns the apps-grid button, presents the apps grid, and acts
// as the news object's delegate. One shared object, made on first use and kept for the process; main
// thread (notices, delayed calls, the alert and the button all arrive on the main run loop).
#include <memory>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/AlertView.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"

class Y4PromoGridButtonController;
class Y4VelhavenDelegate;
namespace pf {
class Button;
class Image;
struct Notification;
class ViewController;
} // namespace pf

class Y4VelhavenInternal : public std::enable_shared_from_this<Y4VelhavenInternal>,
                           public Y4NewsDelegate,
                           public pf::AlertViewDelegate,
                           public Y4AppsGridDelegate,
                           public Y4HTMLAppsGridViewControllerDelegate {
public:
    static constexpr int kNoInternetAlertTag = 437889;
    static constexpr double kGridShowMinInterval = 64800;
    static constexpr double kRefreshDelay = 0.2;

    static std::shared_ptr<Y4VelhavenInternal> sharedNetwork();

    void startWithDelegateWithDebugMode(std::weak_ptr<Y4VelhavenDelegate> delegate, bool debugMode);
    // The grid's endpoint and intervals (shorter in debug mode) and its delegate.
    void initMarketingParameters(bool debugMode);
    void refreshNewsGridIfNeeded();
    void refreshNewsGridIfNeededDelayed();
    void forceGridRefresh();
    // The news object's (and with it the library's) debug mode.
    static void setDebugMode(bool debugMode);
    void showGridOnStartupHandler();
    void appWillEnterForeground();
    void appDidEnterBackground();
    void appWillTerminate();
    void gridHasBeenLoaded(const pf::Notification& notification);
    void callGridDidLoadAndUpToDate();

    // The grid button.
    static std::shared_ptr<pf::Image> getGridButtonImage();
    // The button image for a retina display: large images are taken as double-resolution bitmaps.
    static std::shared_ptr<pf::Image> getGridButtonImageRetina();
    // The rule of getGridButtonImageRetina for a given image.
    static std::shared_ptr<pf::Image> gridButtonImageForRetina(const std::shared_ptr<pf::Image>& image);
    static std::shared_ptr<pf::Button> getNewGridButtonWithImage(const std::shared_ptr<pf::Image>& image);
    static std::shared_ptr<pf::Button> getGridButton();
    void initNativePromoGrid();

    // The apps grid.
    bool showGridView();
    bool showAppsGridViewIfAvailable();
    void touchGridButton();
    static void reportGridClickEvent();
    bool showPendingNewsIfAvailable();

    // Y4AppsGridDelegate
    bool respondsToGridIconIsAvailable() const override { return true; }
    void gridIconIsAvailable() override;
    // pf::AlertViewDelegate
    void alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) override;
    // Y4HTMLAppsGridViewControllerDelegate
    void appGridDidClose() override;
    // Y4NewsDelegate
    void TarvoltNewsUpdateWithNewsItem(const std::shared_ptr<Y4NewsItem>& item) override;
    void TarvoltNewsDidClose() override;
    void TarvoltNewsNewSplashScreenReady() override;
    bool didReceivePushNotification() override { return false; }
    bool isSingleSignOnStart() override { return false; }

    std::shared_ptr<Y4VelhavenDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4VelhavenDelegate> delegate) { m_delegate = std::move(delegate); }
    bool gridHasBeenLoaded() const { return m_gridHasBeenLoaded; }
    bool shouldReloadGridFromFileIfNoRefresh() const { return m_shouldReloadGridFromFileIfNoRefresh; }
    const std::shared_ptr<pf::ViewController>& shownGridController() const { return m_shownGridController; }
    const std::shared_ptr<Y4PromoGridButtonController>& promoGridButtonController() const {
        return m_promoGridButtonController;
    }
    const std::shared_ptr<pf::Button>& promoGridButton() const { return m_promoGridButton; }

    // Tests only: a process whose core has not started.
    static void resetForTests();

private:
    Y4VelhavenInternal() = default;
    void showNoInternetAlert();

    bool m_gridHasBeenLoaded = false;
    bool m_shouldReloadGridFromFileIfNoRefresh = false;
    std::weak_ptr<Y4VelhavenDelegate> m_delegate;
    std::shared_ptr<pf::ViewController> m_shownGridController;
    std::shared_ptr<Y4PromoGridButtonController> m_promoGridButtonController;
    std::shared_ptr<pf::Button> m_promoGridButton;
    // Going to the background cancels the delayed calls (the refresh among them), not the observers.
    pf::Subscriptions m_delayedCalls;
    pf::Subscription m_refreshTimer;
    pf::Subscriptions m_observers;
};
