#include "Classes/Shell/Y4AppsGridUtils.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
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
