/*
 * Holds the shared controller in a function-local slot, creating it on first request, and counts
 * load requests made while providers are configured.
 */
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"

namespace {
std::shared_ptr<Y4InterstitialAdsController>& slot() {
    static std::shared_ptr<Y4InterstitialAdsController> controller; // main thread only
    return controller;
}
} // namespace

std::shared_ptr<Y4InterstitialAdsController> Y4InterstitialAdsController::sharedController() {
    if (!slot())
        slot() = std::make_shared<Y4InterstitialAdsController>();
    return slot();
}

void Y4InterstitialAdsController::startLoadingNewAd() {
    if (!m_adProviders.empty())
        ++m_loadRequests;
}

bool Y4InterstitialAdsController::displayLoadedAd(const std::shared_ptr<pf::ViewController>&) {
    return false;
}

// Empties the slot only; existing holders keep their controller, and the next sharedController
// call makes another.
void Y4InterstitialAdsController::resetForTests() {
    slot().reset();
}
