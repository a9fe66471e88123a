#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"

namespace {
std::shared_ptr<Y4PremiumAdManager>& slot() {
    static std::shared_ptr<Y4PremiumAdManager> manager; // main thread only
    return manager;
}
} // namespace

std::shared_ptr<Y4PremiumAdManager> Y4PremiumAdManager::sharedManager() {
    if (!slot())
        slot() = std::make_shared<Y4PremiumAdManager>();
    return slot();
}

bool Y4PremiumAdManager::displayRichMediaAdForPositionWithRootController(const std::string&,
                                                                         const std::shared_ptr<pf::ViewController>&) {
    return false;
}

bool Y4PremiumAdManager::isThisLastRootController(const std::shared_ptr<pf::ViewController>&) {
    return false;
}

void Y4PremiumAdManager::resetForTests() {
    slot().reset();
}
