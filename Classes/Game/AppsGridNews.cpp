/*
 * Supplies the app's own grid client and reads the app-specific members of each configuration
 * document. The first request for the shared grid builds and configures a client, then installs
 * it; later requests return whatever is installed. Each document goes through the base class
 * first, and then the app's members are taken from it. Switches and addresses follow the latest
 * document, while the sharing orders survive a document that names none.
 */
#include "Classes/Game/AppsGridNews.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// The texts of a non-empty array member; nothing when the member is missing, of another type or
// holds no text.
bool readOrder(const nlohmann::json& dict, const char* key, std::vector<std::string>& out) {
    // The output is written only on success, so the caller's earlier order stays when this returns
    // false. An array such as ["FB", 3, "YT"] yields FB and YT.
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_array() || it->empty())
        return false;
    std::vector<std::string> order;
    for (const auto& v : *it)
        if (v.is_string())
            order.push_back(v.get<std::string>());
    if (order.empty())
        return false;
    out = std::move(order);
    return true;
}

} // namespace

std::string AppsGridNews::gridBaseURL() {
    // The tablet endpoint on the tablet interface, and on an iPad that runs the phone interface.
    const bool tablet = pf::Device::isPad() || Y4AppsGrid::isIPad();
    return "http://" + Y4ClientConfig::primaryBackendHost() +
           (tablet ? "/rest/brindleKin/v3/iPad/" : "/rest/brindleKin/v3/iPhone/");
}

std::string AppsGridNews::getDisplayResolutionStr() {
    if (pf::Device::isPad())
        return "1024";
    return Y4Utils::isRetinaDisplay() ? "960" : "480";
}

std::shared_ptr<AppsGridNews> AppsGridNews::sharedAppGrid() {
    // The cast gives null when the installed grid is a plain Y4AppsGrid.
    return std::dynamic_pointer_cast<AppsGridNews>(sharedAppsGridNews());
}

std::shared_ptr<Y4AppsGrid> AppsGridNews::sharedAppsGridNews() {
    if (hasSharedAppsGrid())
        return sharedAppsGrid();
    auto grid = std::make_shared<AppsGridNews>();
    grid->setAppsGridBaseURL(gridBaseURL());
    grid->setAppsGridRefreshInterval(kRefreshInterval);
    grid->setPushTokenRefreshInterval(kPushTokenRefreshInterval);
    grid->setVideoSharingGalleryEnabled(false);
    // Installed last, so the shared grid already has its address and intervals when others can
    // reach it.
    setSharedAppsGrid(grid);
    return grid;
}

void AppsGridNews::updateAppsGridWithJSONDictIsCachedData(const nlohmann::json& dict, bool isCachedData) {
    Y4AppsGrid::updateAppsGridWithJSONDictIsCachedData(dict, isCachedData);
    if (!dict.is_object())
        return;
    // A missing member switches sharing off rather than keeping the previous value; only the exact
    // text "true" switches it on.
    const auto fbSharing = Y4JSONArrayExt::getStringFromJSONDictForKey(dict, "iOSFBSharing");
    setIsiOSFBSharingEnabled(fbSharing && *fbSharing == "true");
    setInfoShopUrl(Y4JSONArrayExt::getStringFromJSONDictForKey(dict, "infoShopUrl"));
    setInfoWebsiteUrl(Y4JSONArrayExt::getStringFromJSONDictForKey(dict, "infoWebsiteUrl"));
    bool mirrored = false;
    if (const auto grid = Y4JSONArrayExt::getDictionaryFromJSONDictForKey(dict, "grid")) {
        if (auto position = Y4JSONArrayExt::getStringFromJSONDictForKey(*grid, "bP")) {
            // Lowercased so that "Mirrored" matches too. The unsigned char parameter matters,
            // since std::tolower is undefined for negative values other than EOF.
            std::transform(position->begin(), position->end(), position->begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            mirrored = *position == "mirrored";
        }
    }
    setIsGridButtonPosMirrored(mirrored);
    readOrder(dict, "iosVideoShare", m_shareVideoPriorityList);
    readOrder(dict, "iosImageShare", m_shareImagePriorityList);
}

void AppsGridNews::updateGridItemsCallbackSuccess(bool firstLoad) {
    sharedAppsGrid()->setSendRewardedPushParam(false);
    // Both conditions are needed: the first load of a later run and a refresh during the first run
    // log nothing.
    if (firstLoad && firstInstall())
        Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("first-run", "session", false);
}

void AppsGridNews::updateGridItemsCallbackFailed(bool) {}

void AppsGridNews::resetSharedForTests() {
    setSharedAppsGrid(nullptr);
}
