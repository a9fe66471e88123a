// The game screen's popup chooser (newsletter question, rate dialog, news alert) and the look it
// gives the shared rate dialog.
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/NewsletterController.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"

void MurrelViewController::styleRateThisApp() {
    const bool tablet = pf::Device::isPad();
    auto& rate = Y4RateApp::sharedRateApp();
    rate.setBackgroundImage(pf::Image::named(tablet ? "general_popup_ipad.png" : "general_popup.png"));
    rate.setButtonImage(pf::Image::named(tablet ? "general_popup_button_ipad.png" : "general_popup_button.png"));
    rate.setButtonLabelColor(pf::Color::white());
    rate.setLabelShadowColor(pf::Color::white(0));
    rate.setLabelColor(pf::Color::rgb(50, 50, 50));
    rate.setCloseButtonOffset(tablet ? pf::Size{-20, 20} : pf::Size{-5, 5});
    rate.setButtonFontName(std::string("HelveticaNeue-Bold"));
    rate.setButtonShadowColor(pf::Color::black(250.0 / 255.0));
    rate.setButtonShadowOffset({0, 1});
}

bool MurrelViewController::showNewsletterOrNewsAlertAndShowRateThisApp(bool newsletter, bool rate) {
    if (isChildModeActive() || !MurrelAppDelegate::canShowPopUpAlert() ||
        AnimRecording::sharedRecording()->isRecording())
        return false;
    auto self = std::dynamic_pointer_cast<pf::ViewController>(shared_from_this());
    if (newsletter && !NewsletterController::sharedNewsletter()->checkIfUserHasSubscribedToNewsletter(self)) {
        pauseAnimations();
        MurrelAppDelegate::resetPopUpAlertTime();
        return true;
    }
    const auto grid = Y4AppsGrid::hasSharedAppsGrid() ? Y4AppsGrid::sharedAppsGrid() : nullptr;
    if (rate && shouldShowRateThisApp() && grid && grid->didStartWithCachedGrid()) {
        pauseAnimations();
        showRateThisApp();
        MurrelAppDelegate::resetPopUpAlertTime();
        return true;
    }
    if (newsletter && NewsletterController::sharedNewsletter()->didShowNewsletterAlert())
        return false;
    if (auto news = Y4News::sharedNews(); news && news->checkIfInAppNewsAlertToShow()) {
        pauseAnimations();
        MurrelAppDelegate::resetPopUpAlertTime();
        return true;
    }
    return false;
}

bool MurrelViewController::shouldShowRateThisApp() {
    return !Y4RateApp::hasUserRatedApplication();
}

void MurrelViewController::showRateThisApp() {
    Y4RateApp::sharedRateApp().showUserApplicationRateDialog(
        std::shared_ptr<Y4RateAppDelegate>(shared_from_this(), static_cast<Y4RateAppDelegate*>(this)));
}

void MurrelViewController::userFinishedRatingApp() {
    Y4RateApp::sharedRateApp().setDelegate({});
    resumeAnimations();
}
