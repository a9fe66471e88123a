/*
 * Decides which apps grid the game screen gets and puts message boxes and the parental gate over
 * other screens. Opening a grid prefers the native promo and turns to the HTML grid just when that
 * promo is inactive; the button's visibility rule and image follow the same choice. Links held
 * back in child mode, from web and native screens alike, go through one gate template that differs
 * by the action run on success and by whether the outcome is reported.
 */
#include "Classes/Shell/Y4AppsGridUtils.h"

#include <nlohmann/json.hpp>

#include "Classes/Shell/Y4HTMLStoreAdAppsGridViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"
#include "Y4Marketing/Classes/Core/Y4VelhavenInternal.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoGridButtonController.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4TapAlertView.h"

void Y4AppsGridUtils::showAppGridTapAlertViewOnView(const std::string& message, const std::shared_ptr<pf::View>& view) {
    if (!view)
        return;
    auto background =
        pf::Image::named(pf::Device::isPad() ? "tapalertview_background_ipad.png" : "tapalertview_background.png");
    auto alert = Y4TapAlertView::initWithFrameWithMessageWithBackImageWithTextColorWithTextOffset(
        view->frame(), message, background, pf::Color::white(), {0, 0});
    // Starts transparent and is in the view before the animation begins, so that there is
    // something on screen to fade in.
    alert->setAlpha(0);
    view->addSubview(alert);
    pf::View::animate(0.5, [alert] { alert->setAlpha(1); });
}

void Y4AppsGridUtils::showAppGridDidFailToLoadTapAlert(const std::shared_ptr<pf::View>& view) {
    showAppGridTapAlertViewOnView(pf::localizedString("Sorry, the page cannot be loaded."), view);
}

void Y4AppsGridUtils::showNoInternetConnectionTapAlertOnView(const std::shared_ptr<pf::View>& view) {
    showAppGridTapAlertViewOnView(pf::localizedString("No internet connection"), view);
}

namespace {

// The parental gate over a news screen or native grid: passed, open runs; failed or closed, the
// screen closes. Only the store page reports the outcome.
template <class Screen>
void showChildModeGate(const std::shared_ptr<Screen>& screen, bool storePage, std::function<void(Screen&)> open) {
    if (!screen)
        return;
    auto gate = Y4ChildModeInstructionsControl::initWithUniversalSettings();
    // The gate stores both blocks, so they hold it and the screen weakly: no cycle arises, and a
    // screen that is gone by the time the answer comes is skipped.
    std::weak_ptr<Y4ChildModeInstructionsControl> weakGate = gate;
    std::weak_ptr<Screen> weakScreen = screen;
    gate->setOnConfirmBlock([weakGate, weakScreen, storePage, open] {
        if (storePage)
            Y4Analitics::eventWithArgs("ShopGate", nlohmann::json{{"pass", "yes"}});
        if (auto g = weakGate.lock())
            g->removeFromSuperview();
        if (auto s = weakScreen.lock())
            open(*s);
    });
    gate->setOnCancelBlock([weakGate, weakScreen, storePage] {
        auto g = weakGate.lock();
        // A wrong answer is reported as "no" and a gate dismissed without one as "close", so the
        // gate has to be asked while it is still locked here.
        if (storePage && g)
            Y4Analitics::eventWithArgs("ShopGate", nlohmann::json{{"pass", g->numbersDidNotMatch() ? "no" : "close"}});
        if (g)
            g->removeFromSuperview();
        if (auto s = weakScreen.lock())
            s->closeView();
    });
    gate->setAlpha(0);
    screen->view()->addSubview(gate);
    pf::View::animate(0.5, [gate] { gate->setAlpha(1); });
}

} // namespace

void Y4AppsGridUtils::showChildModeLinkOpenWithUrlForGrid(const std::string& url,
                                                          const std::shared_ptr<Y4HTMLNewsViewController>& screen) {
    // A null screen casts to null and counts as no store page; showChildModeGate then returns
    // without showing a gate.
    const bool storePage = dynamic_cast<Y4HTMLStoreAdAppsGridViewController*>(screen.get()) != nullptr;
    showChildModeGate<Y4HTMLNewsViewController>(screen, storePage, [url](Y4HTMLNewsViewController& s) {
        // With an empty address a passed gate just goes away and the screen stays as it was.
        if (!url.empty())
            s.openUrlWithY4InAppRedirect(url);
    });
}

void Y4AppsGridUtils::showChildModeLinkOpenForNativeGrid(const std::shared_ptr<Y4NativeNewsViewController>& grid) {
    showChildModeGate<Y4NativeNewsViewController>(
        grid, false, [](Y4NativeNewsViewController& g) { g.openUrlWithY4InAppRedirect(); });
}

// The click is reported ahead of the checks, so presses that open nothing are counted too.
// onGridWillShow runs after the checks and right before the grid is shown, so a caller can prepare
// there without having to undo it for an offline press.
bool Y4AppsGridUtils::showY4GridOnViewControllerCanShowExternalLinksOnGridWillShow(
    const std::shared_ptr<pf::ViewController>& controller, bool canShowExternalLinks,
    const std::function<void()>& onGridWillShow) {
    Y4VelhavenInternal::reportGridClickEvent();
    // A controller that already presents a screen cannot present a second one, which also covers a
    // repeated press on the grid button.
    if (!controller || controller->presentedViewController())
        return false;
    const bool online = Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
    if (Y4NativePromoManager::isEnabledAndActive()) {
        if (!online) {
            showNoInternetConnectionTapAlertOnView(controller->view());
            return false;
        }
        auto promo = Y4NativePromoManager::sharedManager();
        // An active promo whose grid is not ready ends here silently; the HTML grid is not tried
        // in its place.
        if (!promo->isNativeGridReady())
            return false;
        if (onGridWillShow)
            onGridWillShow();
        return promo->showNativeGridCanShowExternalLinks(controller, canShowExternalLinks);
    }
    // Asked before the connection check, so an offline user sees the message only if there is a
    // grid to miss.
    if (!Y4HTMLAppsGridViewController::canShowHTMLGrid())
        return false;
    if (!online) {
        showNoInternetConnectionTapAlertOnView(controller->view());
        return false;
    }
    if (onGridWillShow)
        onGridWillShow();
    // A controller that does not implement the grid's delegate interface gives a null delegate
    // here, and the grid is still presented.
    auto grid = Y4HTMLAppsGridViewController::initWithDelegate(
        std::dynamic_pointer_cast<Y4HTMLAppsGridViewControllerDelegate>(controller));
    grid->setCanOpenExternalLinks(canShowExternalLinks);
    grid->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    controller->presentViewController(grid, true);
    return true;
}

bool Y4AppsGridUtils::shouldHideGridButtonIfChildMode() {
    // Child mode itself is not looked at, so the caller has to combine the two. With the promo off
    // but the HTML grid available the result is false and the button stays.
    return !Y4NativePromoManager::isEnabledAndActive() && !Y4HTMLAppsGridViewController::canShowHTMLGrid();
}

std::shared_ptr<pf::Image> Y4AppsGridUtils::getGridButtonImage() {
    if (Y4NativePromoManager::isEnabledAndActive())
        return nullptr;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    // Without a shared grid the image is null, and setGridButtonStyleAndImage hides a button that
    // has none.
    return grid ? grid->getGridItemButtonImage() : nullptr;
}

void Y4AppsGridUtils::setGridButtonStyleAndImage(const std::shared_ptr<pf::Button>& button,
                                                 const std::shared_ptr<pf::Image>& image) {
    Y4PromoGridButtonController::setGridButtonStyleAndImage(button, image);
}
