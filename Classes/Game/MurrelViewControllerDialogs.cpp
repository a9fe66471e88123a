// The game screen's popup chooser (newsletter question, rate dialog, news alert), the look it gives
// the shared rate dialog, and its reactions to the user's settings.
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/NewsletterController.h"
#include "Classes/Shell/Y4AppsGridUtils.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Image.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Promo/Native/Y4NativeNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Settings/Y4CommonSettings.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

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

void MurrelViewController::showParentalGate() {
    m_gw = pf::View::make<Y4ParentalGateView>(
        pf::Rect{0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()});
    m_gw->setDelegate(std::shared_ptr<Y4ParentalGateViewDelegate>(shared_from_this(),
                                                                  static_cast<Y4ParentalGateViewDelegate*>(this)));
    m_gw->viewSetUp();
    m_gw->setBackgroundColor(pf::Color::black(130.0 / 255.0));
    view()->addSubview(m_gw);
}

void MurrelViewController::gateWaySuccess() {
    if (m_gw)
        m_gw->removeFromSuperview();
    m_gw.reset();
    childModeSelected();
}

void MurrelViewController::gateWayFailiure() {
    if (m_gw)
        m_gw->removeFromSuperview();
    m_gw.reset();
    childModeNotSelected();
}

void MurrelViewController::appNewsDidPreventLinkOpenWithUrlForNews(const std::string& url,
                                                                   Y4HTMLNewsViewController& news) {
    Y4AppsGridUtils::showChildModeLinkOpenWithUrlForGrid(
        url, std::dynamic_pointer_cast<Y4HTMLNewsViewController>(news.shared_from_this()));
}

void MurrelViewController::appGridDidPreventLinkOpenWithIndexForGrid(int, Y4NativeNewsViewController& grid) {
    Y4AppsGridUtils::showChildModeLinkOpenForNativeGrid(
        std::static_pointer_cast<Y4NativeNewsViewController>(grid.shared_from_this()));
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

// ---- Reactions to the user's settings -----------------------------------------------------------

namespace {

struct SettingReaction {
    const char* key;
    const char* p1; // the event's first parameter; none: no event of the table
    void (*effect)(MurrelViewController& screen, bool on);
};

const SettingReaction kSettingReactions[] = {
    {Y4CommonSettings::kViolenceEnabled, "violence",
     [](MurrelViewController& s, bool on) { s.setViolenceEnabled(on); }},
    {Y4CommonSettings::kUserRecordedVideos, "recorded-videos",
     [](MurrelViewController& s, bool on) { s.setMediaPreviewEnabled(on); }},
    {Y4CommonSettings::kSuperstarToys, "superstar-toys", nullptr},
    {Y4CommonSettings::kChildMode, "child-mode", nullptr},
    {Y4CommonSettings::kOptOutAdTracking, "disable-interest-ads",
     [](MurrelViewController&, bool on) { Y4AdManager::setAdTrackingDisabled(on); }},
};

void logSettingsEvent(const std::string& eid, const std::string& p1, const std::string& p2) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(eid, "settings", p1, p2, true);
}

} // namespace

void MurrelViewController::appSettingChange(const pf::Notification& notification) {
    std::shared_ptr<Y4SettingsItem> item;
    if (const auto* p = std::any_cast<std::shared_ptr<Y4SettingsItem>>(&notification.payload))
        item = *p;
    if (item) {
        const std::string& key = item->settingKey();
        const auto boolItem = std::dynamic_pointer_cast<Y4SettingsItemBool>(item);
        const bool on = boolItem && boolItem->value();
        for (const auto& reaction : kSettingReactions) {
            if (key != reaction.key)
                continue;
            if (reaction.effect)
                reaction.effect(*this, on);
            logSettingsEvent("change", reaction.p1, on ? "on" : "off");
        }
        if (key == Y4CommonSettings::kClearLoginData) {
            logSettingsEvent("login-data", "decision", "yes");
            MurrelAppDelegate::getDelegate()->resetAllSettings();
        } else if (key == Y4CommonSettings::kOptOutAllAnalytics) {
            if (Y4Analitics::analyticsOptOut()) {
                // One last word before reporting stops: that it was switched off.
                auto event = Y4EventManager::eventWithIdAndGroudId("change", "settings");
                event->addParamForKey(std::string("tracking"), std::string("p1"));
                Y4EventManager::addEventUseActiveEventGroupsListFilter(event, false);
                Y4EventManager::sendEventsNow();
                Y4EventManager::disableReporting();
            } else {
                Y4EventManager::enableReporting();
            }
        }
    }
    if (notification.name == "y4_fb_yt_login_data_reset_notification")
        logSettingsEvent("login-data", "decision", "no");
}
