/*
 * The library's front door for the host app: static calls that pass the work to the shared grid,
 * push, news and network objects. Its own state is three main-thread flags, of which the started
 * flag matters most. Until an init call has set it, the calls for the grid button, pending news,
 * the grid screen, a forced refresh, a new delegate and push registration do nothing or answer
 * null or false. Settings and reads of configuration go to the shared grid without that test, so
 * an app can make them before init.
 */
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Services/StoreReview.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridVersionCheck.h"
#include "Y4Marketing/Classes/Core/Y4VelhavenInternal.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// Process-wide options of the facade (main thread only).
bool s_started = false;
bool s_statusBarZeroSize = false;
bool s_iOS8Orientation = false;

// Does not look at the started flag; callers that depend on a started library test it themselves.
std::shared_ptr<Y4AppsGrid> velhavenGrid() {
    return Y4AppsGrid::sharedAppsGrid();
}

// The leading number of the system version ("10.3.1" reads 10.3).
double systemVersionNumber() {
    std::size_t used = 0;
    // An unreadable version counts as 0, so the version tests below then answer as for a very old
    // system.
    return pf::doubleFromText(pf::Device::current().systemVersion, &used).value_or(0);
}

} // namespace

std::string Y4Velhaven::getLibVersion() {
    return "5.7.1";
}

void Y4Velhaven::initWithDelegate(std::weak_ptr<Y4VelhavenDelegate> delegate) {
    initWithDelegateWithDebugMode(std::move(delegate), false);
}

void Y4Velhaven::initWithDelegateWithDebugMode(std::weak_ptr<Y4VelhavenDelegate> delegate, bool debugMode) {
    // The flag is set only after the start returns, so a call made back into this class during the
    // start still finds the library not started. A repeated init is not refused here: it runs the
    // start again with the new delegate.
    Y4VelhavenInternal::sharedNetwork()->startWithDelegateWithDebugMode(std::move(delegate), debugMode);
    s_started = true;
}

bool Y4Velhaven::isStarted() {
    return s_started;
}

void Y4Velhaven::setDelegate(std::weak_ptr<Y4VelhavenDelegate> delegate) {
    // Before the start a delegate given here is dropped, not remembered; the first one has to come
    // with init.
    if (s_started)
        Y4VelhavenInternal::sharedNetwork()->setDelegate(std::move(delegate));
}

std::shared_ptr<pf::Button> Y4Velhaven::getGridButton() {
    // The test comes before the call, so asking too early gives null without touching the internal
    // object.
    return s_started ? Y4VelhavenInternal::getGridButton() : nullptr;
}

std::shared_ptr<pf::Image> Y4Velhaven::getGridButtonImage() {
    return s_started ? Y4VelhavenInternal::getGridButtonImage() : nullptr;
}

std::shared_ptr<pf::Image> Y4Velhaven::getGridButtonImageRetina() {
    return s_started ? Y4VelhavenInternal::getGridButtonImageRetina() : nullptr;
}

bool Y4Velhaven::showPendingNewsIfAvailable() {
    // False has two meanings: the library has not started, or the network object itself answered
    // no.
    return s_started && Y4VelhavenInternal::sharedNetwork()->showPendingNewsIfAvailable();
}

bool Y4Velhaven::showAppsGridViewIfAvailable() {
    return s_started && Y4VelhavenInternal::sharedNetwork()->showAppsGridViewIfAvailable();
}

// Works before init as well, which lets the app choose the button's form before the grid is
// started.
void Y4Velhaven::disableRetinaGridButton() {
    velhavenGrid()->setRetinaGridButtonDisabled(true);
}

std::string Y4Velhaven::getAppUUID() {
    // The same identifier that reward links carry as "uid" and that the receiving side compares.
    return Y4Utils::appUUID();
}

std::string Y4Velhaven::getAppUUIDShort() {
    return Y4Utils::appUUIDShort();
}

// This and the following getters read what the shared grid holds at the moment of the call, so a
// result may change after a grid update.
Y4Velhaven::JsonPtr Y4Velhaven::getAdRewardsProviders() {
    return velhavenGrid()->adRewardsProvidersList();
}
Y4Velhaven::JsonPtr Y4Velhaven::getInterstitalAdProviders() {
    return velhavenGrid()->fullScreenAdProvidersList();
}
Y4Velhaven::JsonPtr Y4Velhaven::getBannerAdProviders() {
    // The grid's plain provider list is the one for banners; full-screen and video ads have lists
    // of their own.
    return velhavenGrid()->adProvidersList();
}
Y4Velhaven::JsonPtr Y4Velhaven::getVastAdProviders() {
    return velhavenGrid()->vastAdProvidersList();
}
int Y4Velhaven::getInterstitalAdsTimespan() {
    return velhavenGrid()->fullScreenAdsTimespan();
}
Y4Velhaven::JsonPtr Y4Velhaven::getExtendedAppAttributes() {
    return velhavenGrid()->extendedAppAttributes();
}
Y4Velhaven::OptString Y4Velhaven::getCountryCode() {
    return velhavenGrid()->clientCountryCode();
}
int Y4Velhaven::getFloaterAdTimespan() {
    return velhavenGrid()->floaterAdTimespan();
}
Y4Velhaven::OptString Y4Velhaven::getFloaterAdUrl() {
    return velhavenGrid()->floaterAd();
}
int Y4Velhaven::getVideoRollAdTimespan() {
    return velhavenGrid()->videoRollAdTimespan();
}
Y4Velhaven::OptString Y4Velhaven::getVideoPreRollAdUrl() {
    return velhavenGrid()->videoPreRollAd();
}
Y4Velhaven::OptString Y4Velhaven::getVideoPostRollAdUrl() {
    return velhavenGrid()->videoPostRollAd();
}
Y4Velhaven::OptString Y4Velhaven::getReportingId() {
    return velhavenGrid()->reportingId();
}

void Y4Velhaven::registerForPushNotificationsIfTriedBefore() {
    if (s_started)
        Y4AppsGridPush::sharedPush()->registerForPushNotificationsIfTriedBefore();
}

void Y4Velhaven::registerForPushNotificationsIfEnabled() {
    // The start is the only condition tested here; anything further is decided by the push object.
    if (s_started)
        Y4AppsGridPush::sharedPush()->registerForPushNotifications();
}

void Y4Velhaven::registerPushNotificationsToken(const std::optional<std::vector<std::uint8_t>>& token) {
    // A token that arrives before the start is dropped, not stored, so it has to be passed again
    // afterwards.
    if (s_started)
        Y4AppsGridPush::sharedPush()->registerPushNotificationsToken(token);
}

void Y4Velhaven::registerPushNotificationsTokenWithHexString(const OptString& hexToken) {
    if (s_started)
        Y4AppsGridPush::sharedPush()->registerPushNotificationsTokenWithHexString(hexToken);
}

void Y4Velhaven::enableLocalNotificationsMode() {
    // A one-way switch: this class offers no call that turns the mode off again.
    velhavenGrid()->setLocalNotificationMode(true);
}

// Prepares the session for a start from a push: news waits longer, the grid's request gets the
// rewarded-push parameter, events are marked, and the remembered check dates of grid and news are
// cleared.
void Y4Velhaven::setPushReceivedMode() {
    Y4News::sharedNews()->setWaitLongerAtStartup(true);
    auto g = velhavenGrid();
    g->setSendRewardedPushParam(true);
    // The shared grid's own date is left alone while an update is running; the two invalidations
    // below have no such condition.
    if (!g->gridUpdateInProgress())
        g->setLastDateCheck(0);
    Y4EventManager::setRewardedPushInSession();
    Y4AppsGrid::invalidateLastCheckDate();
    Y4News::invalidateLastCheckDate();
}

void Y4Velhaven::setPushNotificationPayload(const nlohmann::json& payload) {
    // Needs no start, so the payload the app was launched with can be handed over before init.
    Y4AppsGridPush::sharedPush()->setPushPayload(payload);
}

bool Y4Velhaven::cleanAppIfAppVersionChanged() {
    return Y4AppsGridVersionCheck::cleanAppIfAppVersionChanged();
}

void Y4Velhaven::setPlayerId(const OptString& playerId) {
    velhavenGrid()->setPlayerId(playerId);
}

void Y4Velhaven::deletePlayerAndGrid() {
    velhavenGrid()->deleteCurrentPlayerIdAndGrid();
}

// The value comes before the key. Both are strings, so swapped arguments compile without
// complaint.
void Y4Velhaven::addGridRequestQueryParameterForKey(const std::string& value, const std::string& key) {
    velhavenGrid()->addOptionalUrlParameterForKey(value, key);
}

// Value first here too; a string converts to JSON by itself, so the compiler does not catch a
// swap.
void Y4Velhaven::addGridRequestBodyParameterForKey(const nlohmann::json& value, const std::string& key) {
    velhavenGrid()->addOptionalBodyParameterForKey(value, key);
}

// Returned by value, so changes to the result do not reach the grid; the ordered type keeps the
// parameters in insertion order.
nlohmann::ordered_json Y4Velhaven::getGridRequestQueryParameters() {
    return velhavenGrid()->getGridRequestQueryParameters();
}

bool Y4Velhaven::hasCachedGrid() {
    return Y4AppsGrid::hasCachedGrid();
}

bool Y4Velhaven::isOnline() {
    return Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
}

bool Y4Velhaven::isGridUpdateInProgress() {
    // The grid hands out the running update itself, and null means there is none.
    return s_started && velhavenGrid()->gridUpdateInProgress() != nullptr;
}

void Y4Velhaven::forceGridRefresh() {
    if (s_started)
        Y4VelhavenInternal::sharedNetwork()->forceGridRefresh();
}

void Y4Velhaven::setKeychainPrefix(const std::string& prefix) {
    Y4Utils::setKeychainPrefix(prefix);
}

void Y4Velhaven::enableNativePromoMode() {
    Y4NativePromoManager::enableNativePromo();
}

void Y4Velhaven::setBirthYear(int year) {
    // Negative years are ignored, but 0 is passed on as "0"; 1990 becomes the text "1990".
    if (year >= 0)
        velhavenGrid()->setAgeGateYearParameter(std::to_string(year));
}

void Y4Velhaven::setGender(int gender) {
    // Unlike the birth year, 0 is ignored as well, so a gender once set cannot be reset through
    // this call.
    if (gender > 0)
        velhavenGrid()->setUsersGender(gender);
}

bool Y4Velhaven::requestRateAppIfAppropriate() {
    // System review requests exist from iOS 10.3 on. "10.3.1" reads as 10.3 and goes on, while
    // "10.2.1" reads as 10.2 and gives false.
    if (systemVersionNumber() < 10.3)
        return false;
    pf::StoreReview::requestReview();
    // True says that the request was made; whether a dialog appears is up to the system.
    return true;
}

bool Y4Velhaven::statusBarZeroSizeOniOS7() {
    // The version is tested on reading, not on setting: an option switched on under system 6.1 is
    // stored but reads back as false.
    return s_statusBarZeroSize && systemVersionNumber() >= 7;
}

void Y4Velhaven::setStatusBarZeroSizeOniOS7(bool on) {
    s_statusBarZeroSize = on;
}

void Y4Velhaven::enableiOS8OrientationForY4Windows(bool enabled) {
    s_iOS8Orientation = enabled;
}

bool Y4Velhaven::iOS8OrientationForY4WindowsEnabled() {
    return s_iOS8Orientation;
}

// Clears the three flags and the internal object; the shared grid, push and news objects are not
// reset directly here.
void Y4Velhaven::resetForTests() {
    s_started = false;
    s_statusBarZeroSize = false;
    s_iOS8Orientation = false;
    Y4VelhavenInternal::resetForTests();
}
