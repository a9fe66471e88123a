#pragma once
// The app's server configuration client: the shared Y4AppsGrid of this app, set up with the app's
// endpoint and intervals, reading the members of the document that only this app uses (Facebook
// sharing switch, info page addresses, grid button position, sharing orders) and logging the first run.
// Installed as the shared grid on first use; lives for the process. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

class AppsGridNews : public Y4AppsGrid {
public:
    static constexpr double kRefreshInterval = 86400;
    static constexpr double kPushTokenRefreshInterval = 604800;

    // The shared grid, an app grid made and installed on first use. A plain grid that was installed
    // before stays the shared one (it is not replaced) and is the answer.
    static std::shared_ptr<Y4AppsGrid> sharedAppsGridNews();
    // The shared grid when it is the app's own (made on first use like sharedAppsGridNews), else
    // null: a plain grid reads none of the app's members.
    static std::shared_ptr<AppsGridNews> sharedAppGrid();
    // The grid endpoint on the primary backend host for this device (tablet or phone).
    static std::string gridBaseURL();
    // The display class the launch compares with the last one: "1024" on a tablet, "960" on a phone
    // with a retina display, "480" otherwise.
    static std::string getDisplayResolutionStr();

    void updateAppsGridWithJSONDictIsCachedData(const nlohmann::json& dict, bool isCachedData) override;
    void updateGridItemsCallbackSuccess(bool firstLoad) override;
    void updateGridItemsCallbackFailed(bool firstLoad) override;

    bool isiOSFBSharingEnabled() const { return m_facebookSharingEnabled; }
    void setIsiOSFBSharingEnabled(bool v) { m_facebookSharingEnabled = v; }
    bool facebookSharingEnabled() const { return m_facebookSharingEnabled; }
    // The Toys page and website addresses of the info screen.
    const std::optional<std::string>& infoShopUrl() const { return m_infoShopUrl; }
    void setInfoShopUrl(std::optional<std::string> v) { m_infoShopUrl = std::move(v); }
    const std::optional<std::string>& infoWebsiteUrl() const { return m_infoWebsiteUrl; }
    void setInfoWebsiteUrl(std::optional<std::string> v) { m_infoWebsiteUrl = std::move(v); }
    bool isGridButtonPosMirrored() const { return m_mirroredGridButtonPosition; }
    void setIsGridButtonPosMirrored(bool v) { m_mirroredGridButtonPosition = v; }
    bool mirroredGridButtonPosition() const { return m_mirroredGridButtonPosition; }
    // The destinations for videos and images, in server order ("FB", "YT", ...); empty when the
    // configuration never named any. An empty or missing list keeps the order before it.
    const std::vector<std::string>& shareVideoPriorityList() const { return m_shareVideoPriorityList; }
    void setShareVideoPriorityList(std::vector<std::string> v) { m_shareVideoPriorityList = std::move(v); }
    const std::vector<std::string>& shareImagePriorityList() const { return m_shareImagePriorityList; }
    void setShareImagePriorityList(std::vector<std::string> v) { m_shareImagePriorityList = std::move(v); }

    // Tests only: no shared grid, so the next sharedAppsGridNews makes a new client.
    static void resetSharedForTests();

private:
    bool m_facebookSharingEnabled = false;
    std::optional<std::string> m_infoShopUrl;
    std::optional<std::string> m_infoWebsiteUrl;
    bool m_mirroredGridButtonPosition = false;
    std::vector<std::string> m_shareVideoPriorityList;
    std::vector<std::string> m_shareImagePriorityList;
};
