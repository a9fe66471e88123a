/*
 * Looks up the two AppLovin keys among the registered site ids; each is empty until setAdsSiteIds
 * has stored it.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderKeys.h"

#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

std::optional<std::string> Y4AdRewardsProviderKeys::getAppLovinSDKKey() {
    return Y4AdManager::getAdsSiteId("applovin_sdk_key");
}

std::optional<std::string> Y4AdRewardsProviderKeys::getAppLovin13PlusSDKKey() {
    return Y4AdManager::getAdsSiteId("applovin_13plus_sdk_key");
}
