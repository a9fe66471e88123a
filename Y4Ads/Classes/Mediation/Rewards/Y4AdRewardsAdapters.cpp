/*
 * Finds the one shared adapter behind a provider key and puts all that shared state back for
 * tests. The lookup walks a fixed table of names and makers; a maker calls its class's shared
 * accessor, so asking for a key twice gives the same object. The instance map is indexed by C++
 * type and not by key, so the key is known only to the table and to the adapter that was last
 * handed out under it.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsAdapters.h"

#include <cctype>
#include <vector>

#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsCallbackAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsPlumo.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProbingAdapters.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

std::map<std::type_index, std::shared_ptr<Y4AdRewardsProviderBase>>& Y4AdRewardsAdapters::instances() {
    // Main thread only; never destroyed: an adapter lets go of its library's resources in its own
    // destructor, which must not run while the process's statics are being torn down.
    static auto* all = new std::map<std::type_index, std::shared_ptr<Y4AdRewardsProviderBase>>;
    return *all;
}

std::shared_ptr<Y4AdRewardsProviderBase> Y4AdRewardsAdapters::adapterForProviderKey(const std::string& key) {
    using Ptr = std::shared_ptr<Y4AdRewardsProviderBase>;
    using Maker = Ptr (*)();
    // A row holds a plain function pointer, so building the table makes no adapter. Rows must keep
    // naming different classes: the provider id is written to the shared object, and two keys on
    // one class would overwrite each other's id.
    static const std::pair<const char*, Maker> table[] = {
        {"VungleClips", []() -> Ptr { return Y4AdRewardsVungle::sharedVungle(); }},
        {"ApplifierClips", []() -> Ptr { return Y4AdRewardsUnityAds::sharedInstance(); }},
        {"LeadboltClips", []() -> Ptr { return Y4AdRewardsLeadbolt::sharedLeadbolt(); }},
        {"ChartboostClips", []() -> Ptr { return Y4AdRewardsChartboost::sharedChartboost(); }},
        {"ApplovinClips", []() -> Ptr { return Y4AdRewardsAppLovin::sharedAppLovin(); }},
        {"PlumoClips", []() -> Ptr { return Y4AdRewardsPlumo::sharedPlumo(); }},
        {"SupersonicClips", []() -> Ptr { return Y4AdRewardsSupersonic::sharedSupersonic(); }},
        {"MopubClips", []() -> Ptr { return Y4AdRewardsMopub::sharedMopub(); }},
        {"DomobClips", []() -> Ptr { return Y4AdRewardsDomob::sharedDomob(); }},
        {"InmobiClips", []() -> Ptr { return Y4AdRewardsInMobi::sharedInmobi(); }},
        {"InmobiClips-13plus", []() -> Ptr { return Y4AdRewardsInMobi13Plus::sharedInmobi(); }},
        {"ApplovinClips-13plus", []() -> Ptr { return Y4AdRewardsAppLovin13Plus::sharedAppLovin13Plus(); }},
        {"MopubClips-13plus", []() -> Ptr { return Y4AdRewardsMopub13Plus::sharedMopub(); }},
        {"FacebookClips", []() -> Ptr { return Y4AdRewardsFacebook::sharedFacebook(); }},
        {"AdMobClips", []() -> Ptr { return Y4AdRewardsAdmob::sharedAdmob(); }},
        {"MopubClips-first", []() -> Ptr { return Y4AdRewardsMopubFirst::sharedMopub(); }},
        {"AdMobClips-2nd", []() -> Ptr { return Y4AdRewardsAdmob2nd::sharedAdmob2nd(); }},
        {"AppOnboardClips-13plus", []() -> Ptr { return Y4AdRewardsAppOnboard::sharedAppOnboard(); }},
    };
    // Whole names are compared, so a shorter key never catches a longer one: "mopubclips-FIRST"
    // passes over "MopubClips", matches "MopubClips-first" and leaves that last spelling as the
    // provider id.
    const auto wanted = Y4AdManager::lowercased(key);
    for (const auto& [name, make] : table) {
        if (wanted != Y4AdManager::lowercased(name))
            continue;
        auto adapter = make();
        adapter->setProviderId(name);
        return adapter;
    }
    return nullptr;
}

void Y4AdRewardsAdapters::resetSharedAdaptersForTests() {
    // Adapters live for the process, and some are held by what they hold (a network's unit keeps its
    // delegate): the dropped ones stay reachable rather than become a leak of the tests' own making.
    static auto* dropped = new std::vector<std::shared_ptr<Y4AdRewardsProviderBase>>;
    // The move leaves null slots for clear() to remove, and no adapter destructor runs here
    // because the dropped list still owns the objects.
    for (auto& [type, adapter] : instances())
        dropped->push_back(std::move(adapter));
    instances().clear();
    // State outside the map needs its own reset. With MoPub's flag left set, for example, a new
    // adapter would skip starting the library.
    Y4AdRewardsSupersonic::resetForTests();
    Y4AdRewardsMopub::resetForTests();
    Y4VungleDelegateWrapper::resetForTests();
    Y4AppOnboardDelegateWrapper::resetForTests();
    Y4UnityAdsDelegateWrapper::resetForTests();
    Y4CBDelegateWrapper::resetForTests();
    Y4SimulatedRewardedLibrary::resetForTests();
}
