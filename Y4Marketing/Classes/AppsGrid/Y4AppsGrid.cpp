#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
std::shared_ptr<Y4AppsGrid>& sharedSlot() {
    static std::shared_ptr<Y4AppsGrid> grid;
    return grid;
}
} // namespace

std::shared_ptr<Y4AppsGrid> Y4AppsGrid::sharedAppsGrid() {
    if (!sharedSlot())
        sharedSlot() = std::make_shared<Y4AppsGrid>();
    return sharedSlot();
}

bool Y4AppsGrid::hasSharedAppsGrid() {
    return sharedSlot() != nullptr;
}

void Y4AppsGrid::setSharedAppsGrid(std::shared_ptr<Y4AppsGrid> grid) {
    sharedSlot() = std::move(grid);
}

nlohmann::json Y4AppsGrid::genericProxyPingParams() {
    nlohmann::json params = nlohmann::json::object();
    params["appname"] = Y4AppsGridItem::getAppURLScheme();
    params["v"] = pf::Sandbox::bundleVersion();
    params["dm"] = Y4News::sharedNews()->debugMode() ? "1" : "0";
    params["uid"] = Y4Utils::appUUID();
    return params;
}
