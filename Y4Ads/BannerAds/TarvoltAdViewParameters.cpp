/*
 * Builds the values sent with a house-ad request as an ordered JSON object, so they keep the order
 * in which they are added: the banner size alone, or the size followed by app, device, language
 * and network details when the full set is wanted.
 */
#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Ads/BannerAds/TarvoltAdView.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

nlohmann::ordered_json TarvoltAdView::getParametersForRequest(bool full) {
    const bool pad = pf::Device::isPad();
    const int scale = Y4Utils::isRetinaDisplay() ? 2 : 1;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // Sizes go out in pixels, as text: a retina iPad sends 728 * 2 = "1456" by 90 * 2 = "180", a
    // phone without retina "320" by "50".
    params["w"] = std::to_string((pad ? 728 : 320) * scale);
    params["h"] = std::to_string((pad ? 90 : 50) * scale);
    if (!full)
        return params;
    params["appid"] = Y4AppsGridItem::getAppURLScheme();
    params["v"] = pf::Sandbox::bundleVersion();
    params["platform"] = pad ? "iPad" : "iPhone";
    params["lc"] = Y4LocalizationLib::getUserLanguageSetting();
    params["y4msg"] = Y4News::canUseSmsView() ? "1" : "0";
    auto reach = Y4ReachabilityObserver::sharedObserver();
    // A missing observer counts as no wifi, because && binds tighter than the conditional
    // operator.
    params["wifi"] = reach && reach->hasWifiInternetReachability() ? "true" : "false";
    params["adlv"] = Y4AdManager::kAdLibVersion;
    params["os"] = pf::Device::current().systemVersion;
    params["model"] = Y4UIDeviceHardware::platform();
    params["lv"] = Y4AdManager::kPromoLibVersion;
    return params;
}
