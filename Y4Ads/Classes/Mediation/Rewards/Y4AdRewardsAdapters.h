#pragma once
// The rewarded adapters' shared instances and the controller's table of provider keys. Every network
// adapter is one instance of its class for the process, made on first use; the same object serves
// every load sequence. Main thread.
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"

class Y4AdRewardsAdapters {
public:
    template <class T> static std::shared_ptr<T> shared() {
        auto& slot = instances()[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return std::static_pointer_cast<T>(slot);
    }
    // The shared adapter for a provider key of the table (compared ignoring case), its providerId set
    // to the key as the table writes it; null for "SponsorPay" and unknown keys.
    static std::shared_ptr<Y4AdRewardsProviderBase> adapterForProviderKey(const std::string& key);
    // Tests only: the adapters, fan-outs and simulated libraries as at start.
    static void resetSharedAdaptersForTests();

private:
    static std::map<std::type_index, std::shared_ptr<Y4AdRewardsProviderBase>>& instances();
};
