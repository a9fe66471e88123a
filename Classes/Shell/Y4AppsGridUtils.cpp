#include "Classes/Shell/Y4AppsGridUtils.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"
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
