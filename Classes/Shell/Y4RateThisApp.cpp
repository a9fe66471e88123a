/*
 * Decides whether the user may be asked for a rating, runs the dialog and records the outcome.
 * State lives in two stores: the user defaults hold the last popup time and the stars, and a
 * property list holds the ask count and date. A dialog's result comes back through
 * rateDialogFinished, which first slides the overlay away, then records the ask, opens the store
 * if chosen and tells the delegate. The subclass shares the same instance slot and puts its own
 * checks in front.
 */
#include "Classes/Shell/Y4RateThisApp.h"

#include <nlohmann/json.hpp>

#include "Classes/Shell/Y4RateThisAppView.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// Returns a reference so that callers can install, replace or clear the instance, and look at the
// slot without creating a controller.
std::shared_ptr<Y4RateThisApp>& rateThisAppSharedSlot() {
    static std::shared_ptr<Y4RateThisApp> instance;
    return instance;
}

bool debugMode() {
    const auto news = Y4News::sharedNews();
    return news && news->debugMode();
}

std::optional<std::string> serverRateAppUrl() {
    // Asks whether a grid exists first, so a rating check made early does not have to go through
    // sharedAppsGrid().
    if (!Y4AppsGrid::hasSharedAppsGrid())
        return std::nullopt;
    return Y4AppsGrid::sharedAppsGrid()->rateAppUrl();
}

std::optional<pf::Plist> readProperties() {
    return pf::PropertyList::readFile(Y4RateThisApp::documentsPath(Y4RateThisApp::kPropertiesFileName),
                                      Y4RateThisApp::kMaxPropertiesFileBytes);
}

} // namespace

std::shared_ptr<Y4RateThisApp> Y4RateThisApp::initAndUseApplicationId(const std::string& applicationId) {
    auto controller = std::make_shared<Y4RateThisApp>();
    controller->setApplicationIdString(applicationId);
    return controller;
}

std::shared_ptr<Y4RateThisApp> Y4RateThisApp::sharedRateApp() {
    if (!rateThisAppSharedSlot())
        rateThisAppSharedSlot() = std::make_shared<Y4RateThisApp>();
    return rateThisAppSharedSlot();
}

void Y4RateThisApp::setSharedRateApp(std::shared_ptr<Y4RateThisApp> instance) {
    rateThisAppSharedSlot() = std::move(instance);
}

bool Y4RateThisApp::rateAppApplicationId(std::weak_ptr<Y4RateAppDelegate> delegate, const std::string& applicationId) {
    // This is a static call to the base check, so the child mode test in Y4RateApp is not part of
    // it.
    if (Y4RateThisApp::hasUserRatedApplication())
        return false;
    sharedRateApp()->showUserApplicationRateDialogAndUseApplicationId(std::move(delegate), applicationId);
    return true;
}

bool Y4RateThisApp::hasUserRatedApplication() {
    // A missing, empty or one-character address from the server switches asking off.
    if (serverRateAppUrl().value_or("").size() < 2)
        return true;
    if (!Y4ReachabilityObserver::sharedObserver()->hasInternetReachability())
        return true;
    // Debug mode skips the popup spacing, the stars and the ask count, but the address and network
    // tests above still apply.
    if (debugMode())
        return false;
    if (!canShowPopUpAlert())
        return true;
    if (pf::UserDefaults::standard().integerForKey(kStarsKey) >= 1)
        return true;
    // A missing or unreadable file counts as never asked.
    const auto properties = readProperties();
    if (!properties || !properties->contains(kRateCountKey))
        return false;
    // A count of 3 ends the asking: either three asks were recorded, or one rating that set the
    // count to kMaxAsks.
    if ((*properties)[kRateCountKey].asInteger() > 2)
        return true;
    // A missing date reads as the distant past, so the interval counts as over. The interval is
    // 57600 seconds, or 16 hours; an ask also resets the popup time, so outside debug mode the
    // 18-hour spacing tested above holds for longer.
    const pf::Date askedAt = (*properties)[kRateDateKey].asDate(pf::Date::distantPast());
    return pf::Date::now() < askedAt.addingTimeInterval(kAskInterval);
}

std::int32_t Y4RateThisApp::getUserRateCount() {
    const auto properties = readProperties();
    // The stored integer is clamped, not truncated, so a huge value cannot wrap to a small or
    // negative count.
    return properties ? pf::clampToInteger<std::int32_t>((*properties)[kRateCountKey].asInteger()) : 0;
}

std::string Y4RateThisApp::documentsPath(const std::string& fileName) {
    return Y4Utils::documentsPath(fileName);
}

void Y4RateThisApp::resetPopUpAlertTime() {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setDouble(kPopupTimeKey, pf::Date::now().secondsSinceReference);
    defaults.synchronize();
}

bool Y4RateThisApp::canShowPopUpAlert() {
    const double last = pf::UserDefaults::standard().doubleForKey(kPopupTimeKey);
    if (last < 100)
        return true;
    const double interval = debugMode() ? kDebugPopupInterval : kPopupInterval;
    // With a stored time of 1000 and the normal interval of 64800, popups are allowed again only
    // after 65800; in debug mode, after 1090.
    return last + interval < pf::Date::now().secondsSinceReference;
}

bool Y4RateThisApp::isShown() {
    return rateThisAppSharedSlot() && rateThisAppSharedSlot()->m_rateAppView;
}

void Y4RateThisApp::userWasAskedToRateApplication(bool rated) {
    // An ask counts as a popup too, so it also delays the other popups that use this spacing.
    resetPopUpAlertTime();
    // Starts from the existing file so that its other keys survive the rewrite; a missing or
    // unreadable file starts from an empty dictionary.
    pf::Plist properties = readProperties().value_or(pf::Plist(pf::PlistDict{}));
    auto& dict = properties.dict();
    std::int64_t count = 1;
    if (auto it = dict.find(kRateCountKey); it != dict.end())
        count = pf::addClamped<std::int64_t>(it->second.asInteger(), 1);
    // Jumps straight to 3, which passes the "more than 2" test in hasUserRatedApplication. Without
    // a rating the count goes 1, 2, 3 over successive asks.
    if (rated)
        count = kMaxAsks;
    dict[kRateDateKey] = pf::Date::now();
    dict[kRateCountKey] = count;
    pf::PropertyList::writeFile(documentsPath(kPropertiesFileName), properties, pf::Durability::Synced,
                                kMaxPropertiesFileBytes);
}

void Y4RateThisApp::userGotRateRequest(std::weak_ptr<Y4RateAppDelegate> delegate) {
    auto shared = sharedRateApp();
    shared->setDelegate(std::move(delegate));
    userWasAskedToRateApplication(false);
    shared->finishRatingApp();
}

void Y4RateThisApp::showUserApplicationRateDialogAndUseApplicationId(std::weak_ptr<Y4RateAppDelegate> delegate,
                                                                     const std::string& applicationId) {
    // While a dialog is up or sliding away, a second request is dropped and the first delegate and
    // identifier stay in force.
    if (m_rateAppView)
        return;
    m_delegate = std::move(delegate);
    m_applicationIdString = applicationId;
    auto box = Y4RateThisAppView::make(*this);
    m_rateAppView = Y4KeyOverlayView::initAndAddToKeyWindow();
    m_rateAppView->addSubviewAndCenterItWithSlideUpAnimationOnDone(box, [] {});
}

void Y4RateThisApp::rateDialogFinished(bool rateInStore) {
    // Runs in two passes. The first starts the slide and returns; when it ends, the callback
    // clears the overlay and calls this method again, which then goes on to the recording below.
    // The reset must come before that call, or it would start another slide. Until then isShown()
    // stays true. The weak pointer lets the controller go away during the animation, in which case
    // nothing is recorded.
    if (m_rateAppView) {
        std::weak_ptr<Y4RateThisApp> weak = weak_from_this();
        m_rateAppView->slideDownSubviewsAndRemoveFromSuperview([weak, rateInStore] {
            if (auto self = weak.lock()) {
                self->m_rateAppView.reset();
                self->rateDialogFinished(rateInStore);
            }
        });
        return;
    }
    if (rateInStore) {
        userWasAskedToRateApplication(true);
        if (m_canOpenExternalLinks) {
            openRateAppUrl();
        } else if (auto d = delegate(); d && d->answersRateThisAppDidPreventRateAppLinkOpen()) {
            d->rateThisAppDidPreventRateAppLinkOpen();
            return;
        }
    } else {
        userWasAskedToRateApplication(false);
    }
    finishRatingApp();
}

void Y4RateThisApp::openRateAppUrl() {
    std::string url = serverRateAppUrl().value_or("");
    if (url.empty())
        url = kStoreReviewUrl;
    // The identifier fills the placeholder in the server's address as well as in the built-in one.
    pf::Application::shared().openURL(NSString_Y4Additions::stringByReplacingPlaceholder(url, m_applicationIdString));
}

void Y4RateThisApp::finishRatingApp() {
    if (auto d = delegate())
        d->userFinishedRatingApp();
}

// Unlike rateDialogFinished, this records no ask and does not look at m_canOpenExternalLinks.
void Y4RateThisApp::finishRatingApp(bool openStore) {
    if (openStore)
        openRateAppUrl();
    finishRatingApp();
}

void Y4RateThisApp::sendRateCommentWithRating(const std::string& comment, std::int32_t stars) {
    std::string body = comment;
    // The byte size is only a quick first test. A comment of 6000 two-byte characters is 12000
    // bytes and enters the block, but the loop reaches its end before 10000 characters, so nothing
    // is cut.
    if (body.size() > kMaxCommentLength) {
        // Characters, not bytes: never cut a UTF-8 sequence apart.
        std::size_t at = 0, count = 0;
        while (at < body.size() && count < kMaxCommentLength) {
            const unsigned char c = static_cast<unsigned char>(body[at]);
            // The lead byte gives the sequence length: 0xC3 is below 0xE0, so the step is 2.
            at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ++count;
        }
        // A broken last sequence can step past the end; without the min, resize would pad the text
        // with zero bytes.
        body.resize(std::min(at, body.size()));
    }
    // These parameters travel in the address, while the comment alone forms the request body.
    nlohmann::ordered_json params = Y4AppsGrid::hasSharedAppsGrid()
                                        ? Y4AppsGrid::sharedAppsGrid()->genericUrlParameters()
                                        : nlohmann::ordered_json::object();
    params["appId"] = Y4AppsGridItem::getAppURLScheme();
    params["devel"] = debugMode() ? "true" : "false";
    params["stars"] = std::to_string(stars);
    const std::string url = "http://" + Y4ClientConfig::primaryBackendHost() + "/rest/brindleKin/v1/rate-app/" +
                            (pf::Device::isPad() ? "ipad" : "iphone") + "/";
    auto request =
        Y4AsyncHttpRequest::initWithURLHttpMethod(Y4URLUtils::urlStringWithParametersWithParams(url, params), "POST");
    request->setIsContentTypeJSON(false);
    // Said plainly: a client's default form type would have the comment parsed as form fields.
    request->setHttpHeaders({{"Content-Type", "text/plain; charset=utf-8"}});
    // The weak pointer serves as both the capture and the target, so a pending request does not
    // keep the controller alive.
    std::weak_ptr<Y4RateThisApp> weak = weak_from_this();
    request->setCallbackSelectorTarget(
        [weak](Y4AsyncHttpRequest& r) {
            if (auto self = weak.lock())
                self->callBackSendRateComment(r);
        },
        std::weak_ptr<const void>(weak));
    request->sendRequestWithBody(body);
}

void Y4RateThisApp::resetForTests() {
    // The overlay is taken off the window first, because dropping the controller only releases its
    // reference to it.
    if (auto& shared = rateThisAppSharedSlot(); shared && shared->m_rateAppView)
        shared->m_rateAppView->removeFromSuperview();
    rateThisAppSharedSlot().reset();
}

// ---- The product's controller -------------------------------------------------------------------

Y4RateApp& Y4RateApp::sharedRateApp() {
    // A plain controller already in the slot fails the cast and is replaced, and its delegate and
    // settings are not carried over.
    auto current = std::dynamic_pointer_cast<Y4RateApp>(rateThisAppSharedSlot());
    if (!current) {
        current = std::make_shared<Y4RateApp>();
        setSharedRateApp(current);
    }
    return *current;
}

// Hides the base function of the same name rather than overriding it, so child mode is checked
// only in calls made through Y4RateApp.
bool Y4RateApp::hasUserRatedApplication() {
    if (auto host = Y4ShellHost::installed(); host && host->childMode())
        return true;
    return Y4RateThisApp::hasUserRatedApplication();
}

void Y4RateApp::showUserApplicationRateDialog(std::weak_ptr<Y4RateAppDelegate> delegate) {
    // If the platform's request was made, it is recorded as one ask and the delegate hears at
    // once; otherwise the app's own dialog opens with the identifier for this device.
    if (Y4Velhaven::requestRateAppIfAppropriate()) {
        userGotRateRequest(std::move(delegate));
        return;
    }
    showUserApplicationRateDialogAndUseApplicationId(std::move(delegate),
                                                     pf::Device::isPad() ? kTabletStoreId : kPhoneStoreId);
}
