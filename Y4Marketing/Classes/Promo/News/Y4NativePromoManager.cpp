#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoGridButtonController.h"

namespace {
std::shared_ptr<Y4NativePromoManager>& sharedSlot() {
    static std::shared_ptr<Y4NativePromoManager> manager;
    return manager;
}
} // namespace

bool Y4NativePromoManager::isEnabled() {
    return sharedSlot() != nullptr;
}

bool Y4NativePromoManager::isEnabledAndActive() {
    return isEnabled() && Y4AppsGrid::sharedAppsGrid()->hasNativePromoEnabled();
}

std::shared_ptr<Y4NativePromoManager> Y4NativePromoManager::sharedManager() {
    return sharedSlot();
}

void Y4NativePromoManager::enableNativePromo() {
    if (sharedSlot())
        return;
    sharedSlot().reset(new Y4NativePromoManager());
    Y4AppsGrid::setBQPromoNewsGroupEventsEnabled(true);
}

std::shared_ptr<Y4PromoGridButtonController>
Y4NativePromoManager::promoGridButtonControllerForButton(const std::shared_ptr<pf::Button>& button) {
    return std::make_shared<Y4PromoGridButtonController>(button);
}

bool Y4NativePromoManager::isNativeGridReady() const {
    return false;
}

bool Y4NativePromoManager::showNativeGridCanShowExternalLinks(const std::shared_ptr<pf::ViewController>&, bool) {
    return false;
}

void Y4NativePromoManager::resetForTests() {
    sharedSlot().reset();
}
