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
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4TapAlertView.h"

void Y4AppsGridUtils::showAppGridTapAlertViewOnView(const std::string& message, const std::shared_ptr<pf::View>& view) {
    if (!view)
        return;
    auto background =
        pf::Image::named(pf::Device::isPad() ? "tapalertview_background_ipad.png" : "tapalertview_background.png");
    auto alert = Y4TapAlertView::initWithFrameWithMessageWithBackImageWithTextColorWithTextOffset(
        view->frame(), message, background, pf::Color::white(), {0, 0});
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

void Y4AppsGridUtils::showChildModeLinkOpenWithUrlForGrid(const std::string& url,
                                                          const std::shared_ptr<Y4HTMLNewsViewController>& screen) {
    if (!screen)
        return;
    const bool storePage = dynamic_cast<Y4HTMLStoreAdAppsGridViewController*>(screen.get()) != nullptr;
    auto gate = Y4ChildModeInstructionsControl::initWithUniversalSettings();
    std::weak_ptr<Y4ChildModeInstructionsControl> weakGate = gate;
    std::weak_ptr<Y4HTMLNewsViewController> weakScreen = screen;
    gate->setOnConfirmBlock([weakGate, weakScreen, storePage, url] {
        if (storePage)
            Y4Analitics::eventWithArgs("ShopGate", nlohmann::json{{"pass", "yes"}});
        if (auto g = weakGate.lock())
            g->removeFromSuperview();
        if (auto s = weakScreen.lock(); s && !url.empty())
            s->openUrlWithY4InAppRedirect(url);
    });
    gate->setOnCancelBlock([weakGate, weakScreen, storePage] {
        auto g = weakGate.lock();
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

bool Y4AppsGridUtils::showY4GridOnViewControllerCanShowExternalLinksOnGridWillShow(
    const std::shared_ptr<pf::ViewController>& controller, bool canShowExternalLinks,
    const std::function<void()>& onGridWillShow) {
    Y4VelhavenInternal::reportGridClickEvent();
    if (!controller || controller->presentedViewController())
        return false;
    const bool online = Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
    if (Y4NativePromoManager::isEnabledAndActive()) {
        if (!online) {
            showNoInternetConnectionTapAlertOnView(controller->view());
            return false;
        }
        auto promo = Y4NativePromoManager::sharedManager();
        if (!promo->isNativeGridReady())
            return false;
        if (onGridWillShow)
            onGridWillShow();
        return promo->showNativeGridCanShowExternalLinks(controller, canShowExternalLinks);
    }
    if (!Y4HTMLAppsGridViewController::canShowHTMLGrid())
        return false;
    if (!online) {
        showNoInternetConnectionTapAlertOnView(controller->view());
        return false;
    }
    if (onGridWillShow)
        onGridWillShow();
    auto grid = Y4HTMLAppsGridViewController::initWithDelegate(
        std::dynamic_pointer_cast<Y4HTMLAppsGridViewControllerDelegate>(controller));
    grid->setCanOpenExternalLinks(canShowExternalLinks);
    controller->presentViewController(grid, true);
    return true;
}

bool Y4AppsGridUtils::shouldHideGridButtonIfChildMode() {
    return !Y4NativePromoManager::isEnabledAndActive() && !Y4HTMLAppsGridViewController::canShowHTMLGrid();
}

std::shared_ptr<pf::Image> Y4AppsGridUtils::getGridButtonImage() {
    if (Y4NativePromoManager::isEnabledAndActive())
        return nullptr;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    return grid ? grid->getGridItemButtonImage() : nullptr;
}

void Y4AppsGridUtils::setGridButtonStyleAndImage(const std::shared_ptr<pf::Button>& button,
                                                 const std::shared_ptr<pf::Image>& image) {
    if (!button)
        return;
    const double side = pf::Device::isPad() ? 120 : 60;
    const pf::Rect f = button->frame();
    if (f.size.width != side || f.size.height != side)
        button->setFrame(pf::Rect(f.origin, {side, side}));
    button->imageView()->setContentMode(pf::ContentMode::ScaleAspectFit);
    button->setClipsToBounds(true);
    button->setTitle(std::string());
    button->setBackgroundImage(image);
    button->setImage(nullptr);
    button->setExclusiveTouch(true);
    button->setHidden(!image);
}
