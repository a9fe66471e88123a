/*
 * Registers the app for push notifications and reports the device token, with the notification
 * types now allowed, to an address supplied by the grid. An incoming token is stored in the grid
 * and sent when the last accepted report is too old or the types have changed. A successful answer
 * writes its time and types to the user defaults, and these two values drive the later decisions.
 * A timer then repeats the check for a limited number of rounds, to catch a choice the user makes
 * meanwhile. Without an address in the grid no token is sent.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/Crypto.h"
#include "Platform/Services/PushNotifications.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

constexpr unsigned kAllTypes =
    pf::PushNotifications::kBadge | pf::PushNotifications::kSound | pf::PushNotifications::kAlert;

// The slot is created on first use and can be emptied by resetForTests, after which sharedPush
// builds a new object.
std::shared_ptr<Y4AppsGridPush>& appsGridPushSharedSlot() {
    static std::shared_ptr<Y4AppsGridPush> push;
    return push;
}

pf::UserDefaults& appsGridPushDefaults() {
    return pf::UserDefaults::standard();
}

// The platform offers one of two interfaces for this question; callers test the answer with the
// same bits either way.
unsigned enabledTypes() {
    return pf::PushNotifications::offersUserNotificationSettings()
               ? pf::PushNotifications::currentUserNotificationTypes()
               : pf::PushNotifications::enabledRemoteNotificationTypes();
}

} // namespace

std::shared_ptr<Y4AppsGridPush> Y4AppsGridPush::sharedPush() {
    // The object has to be owned by a shared_ptr, since sending a token calls shared_from_this.
    if (!appsGridPushSharedSlot())
        appsGridPushSharedSlot().reset(new Y4AppsGridPush());
    return appsGridPushSharedSlot();
}

void Y4AppsGridPush::resetForTests() {
    appsGridPushSharedSlot().reset();
}

std::shared_ptr<Y4AppsGrid> Y4AppsGridPush::grid() {
    return Y4AppsGrid::sharedAppsGrid();
}

// The address in the grid is the switch. It says nothing about the user's permission, which the
// isRegistered methods read from the system.
bool Y4AppsGridPush::arePushNotificationsEnabled() const {
    return grid()->pushNotificationsURL().has_value();
}

// The ordered type keeps the members in the order of insertion, where a plain JSON object would
// sort them by name.
nlohmann::ordered_json Y4AppsGridPush::genericPushParameters() {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    params["appname"] = Y4AppsGridItem::getAppURLScheme();
    params["v"] = pf::Sandbox::bundleVersion();
    params["model"] = Y4UIDeviceHardware::platform();
    params["uid"] = Y4Utils::appUUID();
    params["os"] = pf::Device::current().systemVersion;
    params["lc"] = Y4LocalizationLib::getUserLanguageSetting();
    params["tz"] = y4grid::localTimeZoneName();
    params["tzo"] = Y4Utils::getTimeZoneOffsetNumber();
    return params;
}

// The bit mask as decimal text, so bits 1 and 4 give "5". The same text is sent as "pns" and
// compared with the stored status.
std::string Y4AppsGridPush::getPushSubscriptionStatus() const {
    return std::to_string(enabledTypes());
}

bool Y4AppsGridPush::isRegisteredForPushAlerts() const {
    return (enabledTypes() & pf::PushNotifications::kAlert) != 0;
}

bool Y4AppsGridPush::isRegisteredForPushAlertsAndBadges() const {
    const unsigned both = pf::PushNotifications::kAlert | pf::PushNotifications::kBadge;
    // Both bits are required; alerts without badges do not count.
    return (enabledTypes() & both) == both;
}

bool Y4AppsGridPush::isRegisteredForPushAlertsBadgesOrSounds() const {
    return (enabledTypes() & kAllTypes) != 0;
}

std::optional<std::string> Y4AppsGridPush::getPushNotificationsURL(const std::string& hexToken) const {
    const auto endpoint = grid()->pushNotificationsURL();
    if (!endpoint)
        return std::nullopt;
    nlohmann::ordered_json params = genericPushParameters();
    params["pt"] = hexToken;
    params["lv"] = Y4Velhaven::getLibVersion();
    params["pns"] = getPushSubscriptionStatus();
    // The player id is added only when one is known, so the parameter can be absent.
    if (const auto pid = grid()->currentPlayerId())
        params["pid"] = *pid;
    return Y4URLUtils::urlStringWithParametersWithParams(*endpoint, params);
}

double Y4AppsGridPush::getLastPushRegistrationTimestamp() const {
    return appsGridPushDefaults().doubleForKey(kLastRegistrationKey);
}

bool Y4AppsGridPush::didRegisterPushToken() const {
    // A time of 10 or less counts as not registered; an accepted registration stores the current
    // time, which is far larger.
    return getLastPushRegistrationTimestamp() > 10;
}

bool Y4AppsGridPush::isPushRegistrationStatusInSyncWithServer() const {
    const auto stored = appsGridPushDefaults().stringForKey(kLastRegistrationStatusKey);
    return stored && *stored == getPushSubscriptionStatus();
}

// An update under way comes first and blocks another. After that either age or a changed status is
// enough: with an interval of 86400, a last time of 1000 and a present time of 90000, the
// difference of 89000 sends again even if the types are the same.
bool Y4AppsGridPush::shouldSendPushTokenUpdate() const {
    if (m_pushTokenUpdateInProgress)
        return false;
    if (pf::Date::now().secondsSinceReference - getLastPushRegistrationTimestamp() > grid()->pushTokenRefreshInterval())
        return true;
    const auto stored = appsGridPushDefaults().stringForKey(kLastRegistrationStatusKey);
    if (!stored)
        return true;
    return *stored != getPushSubscriptionStatus();
}

void Y4AppsGridPush::sendPushProviderDeviceToken(const std::string& hexToken) {
    const auto url = getPushNotificationsURL(hexToken);
    if (!url)
        return;
    auto request = Y4AsyncHttpRequest::initWithStringURL(*url);
    // The callback holds a weak pointer, so a pending request does not keep this object alive and
    // a late answer to a destroyed one is dropped.
    std::weak_ptr<Y4AppsGridPush> weak = weak_from_this();
    request->setCallbackSelectorTarget(
        [weak](Y4AsyncHttpRequest& r) {
            if (auto self = weak.lock())
                self->sendPushProviderDeviceTokenCallback(r);
        },
        std::weak_ptr<const void>(shared_from_this()));
    request->setBase64Auth(std::nullopt);
    request->setTimeoutInterval(kRegistrationTimeout);
    // The status at the time of sending travels with the request, and the callback stores this
    // one. If the user changes the types meanwhile, the stored and current texts differ and a
    // later check sends again.
    request->setRequestIdStr(getPushSubscriptionStatus());
    // Raised before the send, because the callback lowers it; raised afterwards, it could stay up
    // after an early answer and block later updates.
    m_pushTokenUpdateInProgress = true;
    if (!request->sendRequestWithBody(std::nullopt))
        m_pushTokenUpdateInProgress = false; // refused: no answer will come, so the next check may send
}

void Y4AppsGridPush::sendPushProviderDeviceTokenCallback(Y4AsyncHttpRequest& request) {
    // Lowered before the result is looked at, so a failed request does not block the next one.
    m_pushTokenUpdateInProgress = false;
    // A failure leaves the stored time and status untouched, so the reason for sending remains and
    // a later check tries again.
    if (!request.isHTTPSuccess() || request.httpError())
        return;
    appsGridPushDefaults().setDouble(kLastRegistrationKey, pf::Date::now().secondsSinceReference);
    appsGridPushDefaults().setString(kLastRegistrationStatusKey, request.requestIdStr());
    appsGridPushDefaults().synchronize();
}

void Y4AppsGridPush::registerForPushWithProvider(const std::vector<std::uint8_t>& token) {
    registerForPushWithProviderWithHexString(pf::crypto::hexString(token, true));
}

void Y4AppsGridPush::registerForPushWithProviderWithHexString(const std::string& hexToken) {
    // Stored first, because the monitoring below reads the token from the grid.
    grid()->setPushDeviceToken(hexToken);
    if (shouldSendPushTokenUpdate())
        sendPushProviderDeviceToken(hexToken);
    // Started even when nothing was sent, since the allowed types may still change.
    monitorPushNotificationStatusForSomeTime();
}

void Y4AppsGridPush::registerPushNotificationsToken(const std::optional<std::vector<std::uint8_t>>& token) {
    if (token && arePushNotificationsEnabled())
        registerForPushWithProvider(*token);
}

void Y4AppsGridPush::registerPushNotificationsTokenWithHexString(const std::optional<std::string>& hexToken) {
    if (hexToken && arePushNotificationsEnabled())
        registerForPushWithProviderWithHexString(*hexToken);
}

void Y4AppsGridPush::monitorPushNotificationStatusForSomeTime() {
    // Starting from zero gives each new token a full series of checks.
    m_pushSubStatusLoopCount = 0;
    if (arePushNotificationsEnabled() && grid()->pushDeviceToken())
        monitorPushNotificationStatusLoop();
}

// The first check runs at once and the others by timer, so a limit of 3 would mean two waits.
void Y4AppsGridPush::monitorPushNotificationStatusLoop() {
    ++m_pushSubStatusLoopCount;
    // Cancels a timer still pending from an earlier series, so that a restart does not leave two
    // loops running.
    m_monitorTimer.cancel();
    if (const auto token = grid()->pushDeviceToken(); token && shouldSendPushTokenUpdate())
        sendPushProviderDeviceToken(*token);
    if (m_pushSubStatusLoopCount < kMonitorChecks)
        m_monitorTimer = pf::RunLoop::main().after(kMonitorInterval, [this] { monitorPushNotificationStatusLoop(); });
}

void Y4AppsGridPush::setPushPayload(const nlohmann::json& payload) {
    std::optional<std::string> pnd;
    if (payload.is_object())
        if (auto it = payload.find("pnd"); it != payload.end() && it->is_string())
            pnd = it->get<std::string>();
    // Anything but a text under "pnd" passes none on, which replaces the data of an earlier push.
    grid()->setPushPayloadDataToSend(pnd);
}

bool Y4AppsGridPush::didFirstRegisterForRemoteNotificationTypes() const {
    return appsGridPushDefaults().boolForKey(kAskedSystemKey);
}

void Y4AppsGridPush::setDidFirstRegisterForRemoteNotificationTypes() {
    if (didFirstRegisterForRemoteNotificationTypes())
        return;
    appsGridPushDefaults().setBool(kAskedSystemKey, true);
    appsGridPushDefaults().synchronize();
}

void Y4AppsGridPush::sendPushSubscriptionStatusEvent() {
    if (appsGridPushDefaults().boolForKey(kStatusReadKey))
        return;
    (void)getPushSubscriptionStatus(); // read once after the first registration; nothing reports it
    appsGridPushDefaults().setBool(kStatusReadKey, true);
    appsGridPushDefaults().synchronize();
}

bool Y4AppsGridPush::didTryToRegisterForPushNotificationsBefore() const {
    return appsGridPushDefaults().boolForKey(kTriedBeforeKey);
}

void Y4AppsGridPush::registerForPushNotificationsIfTriedBefore() {
    // One of the three signs is enough. Without them the app has not asked before, and this method
    // leaves the first request to a direct call of registerForPushNotifications.
    if (didTryToRegisterForPushNotificationsBefore() || didFirstRegisterForRemoteNotificationTypes() ||
        isRegisteredForPushAlertsBadgesOrSounds())
        registerForPushNotifications();
}

void Y4AppsGridPush::registerForPushNotifications() {
    if (!didTryToRegisterForPushNotificationsBefore())
        appsGridPushDefaults().setBool(kTriedBeforeKey, true);
    const bool enabled = arePushNotificationsEnabled();
    // The settings are requested once per object, and local notifications alone are reason enough
    // even if the grid has no push address.
    if (!m_didRequestSettings && pf::PushNotifications::offersUserNotificationSettings() &&
        (enabled || grid()->localNotificationMode())) {
        m_didRequestSettings = true;
        pf::PushNotifications::registerUserNotificationSettings(kAllTypes);
    }
    // The remote flag is still down when the address is missing, so a later call can finish the
    // registration once a grid supplies one.
    if (!enabled || m_didRequestRemote)
        return;
    m_didRequestRemote = true;
    // This check has to come before the flag is set at the end: on the very first registration it
    // is still unset, and the status event is left to a later one.
    if (didFirstRegisterForRemoteNotificationTypes())
        sendPushSubscriptionStatusEvent();
    if (pf::PushNotifications::offersUserNotificationSettings())
        pf::PushNotifications::registerForRemoteNotifications();
    else
        pf::PushNotifications::registerForRemoteNotificationTypes(kAllTypes);
    setDidFirstRegisterForRemoteNotificationTypes();
}
