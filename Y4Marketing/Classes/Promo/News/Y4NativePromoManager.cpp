#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"

#include "Platform/Core/DispatchQueue.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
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

void Y4NativePromoManager::onFirstSceneInit() {
    auto event = Y4EventManager::eventWithIdAndGroudId("app-scene", "promo-unity");
    pf::DispatchQueue::main().async([event] { Y4EventManager::addEventUseActiveEventGroupsListFilter(event, true); });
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
