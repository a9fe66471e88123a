/*
 * Turns one name from the server's list into a provider record. Names with the "s2s:" prefix are
 * handled first and keep their whole text; the others are split by Y4AdManager into a provider
 * name and dynamic parameters, and that name decides the numeric id that later selects the
 * adapter. A name that matches nothing gives null, which the banner view skips when it builds its
 * queue.
 */
#include "Y4Ads/BannerAds/Y4AdProvider.h"

#include <cctype>
#include <utility>

#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

std::shared_ptr<Y4AdProvider> Y4AdProvider::providerFromString(const std::string& name) {
    // Case is ignored for the prefix test alone; the rest is cut from the name as written, so
    // "S2S:Abc" gives the parameters "Abc".
    if (Y4AdManager::lowercased(name).rfind("s2s:", 0) == 0) {
        auto p = std::make_shared<Y4AdProvider>(kS2S, std::nullopt);
        p->m_s2sParams = name.substr(4);
        p->m_providerName = name;
        return p;
    }
    const auto record = Y4AdManager::extractDynamicPlacements(name);
    const std::string provider = record[Y4AdManager::kProviderKey].get<std::string>();
    static const std::pair<const char*, int> table[] = {
        {"admob", kAdMob},
        {"adx", kAdX},
        {"adx-2nd", kAdX2nd},
        {"adx-13plus", kAdX13Plus},
        {"nexage", kNexage},
        {"nexage-rtb", kNexageRTB},
        {"nexagenp", kNexageNP},
        {"facebook", kFacebook},
        {"iad", kIAd},
        {"inmobi", kInMobi},
        {"inmobi-13plus", kInMobi13Plus},
        {"inmobi3d", kInMobi3d},
        {"mopub", kMoPub},
        {"mopub-twitter", kMoPubTwitter},
        {"millenialmedia", kMMedia},
        {"millenialmedia-premium", kMMediaPremium},
        {"y4default", kDefault},
        {"leadbolt", kLeadbolt},
        {"mobclix2", kMobclix2},
        {"youmi", kYoumi},
        {"faad", kFaad},
        {"chartboost", kChartboost},
        {"flurryclips", kFlurryClips},
        {"cauly", kCauly},
        {"jumptap", kJumptap},
        {"adam", kAdam},
        {"inneractive", kInneractive},
        {"manage", kManage},
        {"applovin", kAppLovin},
    };
    std::shared_ptr<Y4AdProvider> p;
    // The house-ad prefixes are told apart exactly as written.
    if (provider.rfind("tarvoltp:", 0) == 0) {
        // The prefix is nine characters long, so what follows it becomes the provider's URL; the
        // shorter one below drops eight.
        p = std::make_shared<Y4AdProvider>(kTarvoltP, provider.substr(9));
    } else if (provider.rfind("tarvolt:", 0) == 0) {
        p = std::make_shared<Y4AdProvider>(kTarvolt, provider.substr(8));
    } else {
        // Table keys are lower case, so "AdMob" from the server still finds "admob".
        const auto key = Y4AdManager::lowercased(provider);
        for (const auto& [n, id] : table)
            if (key == n)
                p = std::make_shared<Y4AdProvider>(id, std::nullopt);
    }
    if (!p)
        return nullptr;
    p->m_providerName = provider;
    // Without parameters in the record the optional stays empty, and the banner view then uses its
    // own load timeout.
    if (record.contains(Y4AdManager::kParamsKey))
        p->m_dynamicParams = record[Y4AdManager::kParamsKey];
    return p;
}

std::string Y4AdProvider::shortProviderName() const {
    if (m_providerId == kTarvolt)
        return "tarvolt:";
    if (m_providerId == kTarvoltP)
        return "tarvoltp:";
    return m_providerName;
}
