// The ad-provider lists fetched alone between two grids, when the grid lets them refresh on their own.
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"

namespace {
using pf::replaceAll;

constexpr const char* kAppsGridAdProvidersLastCheckedAdProvidersKey = "lastCheckedAdProviders";

pf::UserDefaults& appsGridAdProvidersDefaults() {
    return pf::UserDefaults::standard();
}

void storeOrRemove(const char* key, const Y4AppsGrid::JsonPtr& value) {
    if (value)
        appsGridAdProvidersDefaults().setObject(key, pf::Plist::fromJson(*value));
    else
        appsGridAdProvidersDefaults().removeObjectForKey(key);
}

} // namespace

void Y4AppsGrid::checkAdProvidersRefresh() {
    const auto ad = adAttributes();
    int refreshMinutes = 0;
    if (ad && ad->is_object())
        if (auto it = ad->find("adProvidersRefreshInMinutes"); it != ad->end())
            refreshMinutes = y4grid::intValue(*it);
    if (refreshMinutes <= 0)
        return;
    const auto fileDate = Y4FileLib::getFileModificationDate(dataFilePath());
    double base = fileDate ? fileDate->secondsSinceReference : 0;
    if (const auto stored = appsGridAdProvidersDefaults().objectForKey(kAppsGridAdProvidersLastCheckedAdProvidersKey);
        stored && stored->isNumber())
        base = std::max(base, stored->asReal());
    if (std::fabs(y4grid::now() - base) > refreshMinutes * 60.0)
        updateGridAdProviders();
}

void Y4AppsGrid::updateGridAdProviders() {
    m_gridLoadErrorString.reset();
    if (!Y4ReachabilityObserver::sharedObserver()->hasInternetReachability())
        return;
    const std::string base = replaceAll(appsGridBaseURL().value_or(""), "brindleKin", "ads/providers");
    auto request = Y4AsyncHttpRequest::initWithStringURL(createGridUrlWithParamsGetNews(base, false));
    std::weak_ptr<Y4AppsGrid> weak = weak_from_this();
    request->setCallbackSelectorTarget(
        [weak](Y4AsyncHttpRequest& r) {
            if (auto self = weak.lock())
                self->updateGridAdProvidersCallback(r);
        },
        weak);
    request->setBase64Auth(std::nullopt);
    request->setTimeoutInterval(Y4HttpProxyHelper::isDevelGAEUsed() ? 60 : 30);
    request->setAcceptEncodingGZip(true);
    request->setDownloadLimit(Y4DownloadLimits::limitFor(Y4DownloadKind::ProviderList));
    request->setIsContentTypeJSON(true);
    request->setHttpMethod("GET");
    request->sendRequest();
}

void Y4AppsGrid::updateGridAdProvidersCallback(Y4AsyncHttpRequest& request) {
    if (!request.isHTTPSuccess())
        return;
    std::optional<nlohmann::json> answer;
    if (const auto text = request.getDataAsString(); text && pf::isValidUtf8(*text))
        answer = Y4JSONArrayExt::getDictionaryFromJSONStr(*text);
    // A maintenance page or a damaged answer is not an empty list: the lists in force stay.
    if (!answer || !answer->is_object())
        return;
    const nlohmann::json& dict = *answer;

    setAdProvidersList(y4grid::arrayMember(dict, "adProviderPriority"));
    setAdRewardsProvidersList(y4grid::arrayMember(dict, "adRewardsProviders"));
    setFullScreenAdProvidersList(y4grid::arrayMember(dict, "fullPageAdProviders"));
    setVastAdProvidersList(y4grid::arrayMember(dict, "vastAdProviders"));
    setUserDataFromGrid(y4grid::objectMember(dict, "uD"));
    m_myWanIp.set(y4grid::stringMember(dict, "ip"));

    appsGridAdProvidersDefaults().setDouble(kAppsGridAdProvidersLastCheckedAdProvidersKey, y4grid::now());
    storeOrRemove("adProvidersList", adProvidersList());
    storeOrRemove("adRewardsProvidersList", adRewardsProvidersList());
    storeOrRemove("fullScreenAdProvidersList", fullScreenAdProvidersList());
    storeOrRemove("vastAdProvidersList", vastAdProvidersList());
    storeOrRemove("userDataFromGrid", userDataFromGrid());
    if (const auto address = my_WAN_IP())
        appsGridAdProvidersDefaults().setString("my_WAN_IP", *address);
    else
        appsGridAdProvidersDefaults().removeObjectForKey("my_WAN_IP");
    postAdProvidersHaveBeenUpdated();
}

void Y4AppsGrid::postAdProvidersHaveBeenUpdated() {
    pf::NotificationCenter::defaultCenter().post(kAdProvidersUpdatedNotification);
}
