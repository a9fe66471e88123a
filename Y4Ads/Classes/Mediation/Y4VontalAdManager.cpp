#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"

namespace {
bool s_didInitAds = false; // main thread only
}

void Y4VontalAdManager::initAds() {
    s_didInitAds = true;
}

bool Y4VontalAdManager::didInitAds() {
    return s_didInitAds;
}

void Y4VontalAdManager::resetForTests() {
    s_didInitAds = false;
}
