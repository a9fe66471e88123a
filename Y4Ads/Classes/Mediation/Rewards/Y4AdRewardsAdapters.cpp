#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsAdapters.h"

#include <cctype>

#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProbingAdapters.h"

namespace {

std::string lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::map<std::type_index, std::shared_ptr<Y4AdRewardsProviderBase>>& Y4AdRewardsAdapters::instances() {
    static std::map<std::type_index, std::shared_ptr<Y4AdRewardsProviderBase>> all; // main thread only
    return all;
}

std::shared_ptr<Y4AdRewardsProviderBase> Y4AdRewardsAdapters::adapterForProviderKey(const std::string& key) {
    using Maker = std::shared_ptr<Y4AdRewardsProviderBase> (*)();
    static const std::pair<const char*, Maker> table[] = {
        {"VungleClips", [] { return std::shared_ptr<Y4AdRewardsProviderBase>(Y4AdRewardsVungle::sharedVungle()); }},
        {"ApplifierClips",
         [] { return std::shared_ptr<Y4AdRewardsProviderBase>(Y4AdRewardsUnityAds::sharedInstance()); }},
        {"ChartboostClips",
         [] { return std::shared_ptr<Y4AdRewardsProviderBase>(Y4AdRewardsChartboost::sharedChartboost()); }},
        {"SupersonicClips",
         [] { return std::shared_ptr<Y4AdRewardsProviderBase>(Y4AdRewardsSupersonic::sharedSupersonic()); }},
        {"DomobClips", [] { return std::shared_ptr<Y4AdRewardsProviderBase>(Y4AdRewardsDomob::sharedDomob()); }},
        {"AppOnboardClips-13plus",
         [] { return std::shared_ptr<Y4AdRewardsProviderBase>(Y4AdRewardsAppOnboard::sharedAppOnboard()); }},
    };
    const auto wanted = lower(key);
    for (const auto& [name, make] : table) {
        if (wanted != lower(name))
            continue;
        auto adapter = make();
        adapter->setProviderId(name);
        return adapter;
    }
    return nullptr;
}

void Y4AdRewardsAdapters::resetSharedAdaptersForTests() {
    instances().clear();
    Y4AdRewardsSupersonic::resetForTests();
    Y4VungleDelegateWrapper::resetForTests();
    Y4AppOnboardDelegateWrapper::resetForTests();
    Y4UnityAdsDelegateWrapper::resetForTests();
    Y4CBDelegateWrapper::resetForTests();
    Y4SimulatedRewardedLibrary::resetForTests();
}
