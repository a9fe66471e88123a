#pragma once
// One banner provider of the server's list: the numeric id that selects its adapter, its house-ad URL
// or server-to-server description, its dynamic parameters, weight and places in the list, and the
// adapter that loads it. Made and owned by the banner view; main thread.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/UI/View.h"
#include "Y4Ads/BannerAds/Y4BaseAdAdapter.h"

class Y4AdProvider {
public:
    enum Id {
        kIAd = 1,
        kInMobi = 2,
        kMobclix2 = 3,
        kMMedia = 4,
        kTarvolt = 5,
        kTarvoltP = 6,
        kAdMob = 7,
        kYoumi = 8,
        kFaad = 9,
        kChartboost = 10,
        kFlurryClips = 11,
        kCauly = 12,
        kNexage = 13,
        kNexageNP = 14,
        kMoPub = 16,
        kJumptap = 18,
        kAdam = 19,
        kFacebook = 20,
        kNexageRTB = 21,
        kInneractive = 22,
        kLeadbolt = 23,
        kMMediaPremium = 24,
        kAdX = 25,
        kManage = 26,
        kAppLovin = 28,
        kS2S = 29,
        kMoPubTwitter = 30,
        kAdX2nd = 31,
        kInMobi13Plus = 32,
        kAdX13Plus = 33,
        kDefault = 99,
        kInMobi3d = 230
    };

    // Null for a name no provider answers to.
    static std::shared_ptr<Y4AdProvider> providerFromString(const std::string& name);
    Y4AdProvider(int providerId, std::optional<std::string> url)
        : m_providerId(providerId), m_providerUrl(std::move(url)) {}

    // "tarvolt:" / "tarvoltp:" for the server house ads, else the name.
    std::string shortProviderName() const;

    const std::optional<std::string>& providerUrl() const { return m_providerUrl; }
    const std::string& providerName() const { return m_providerName; }
    void setProviderName(const std::string& v) { m_providerName = v; }
    int providerId() const { return m_providerId; }
    int providerWeight() const { return m_providerWeight; }
    void setProviderWeight(int v) { m_providerWeight = v; }
    // Carried for whoever made the record; the banner view neither sets nor reads it.
    const std::shared_ptr<pf::View>& providerView() const { return m_providerView; }
    void setProviderView(std::shared_ptr<pf::View> v) { m_providerView = std::move(v); }
    const std::shared_ptr<Y4BaseAdAdapter>& adAdapter() const { return m_adAdapter; }
    void setAdAdapter(std::shared_ptr<Y4BaseAdAdapter> a) { m_adAdapter = std::move(a); }
    const std::optional<std::string>& s2sParams() const { return m_s2sParams; }
    void setS2sParams(std::optional<std::string> v) { m_s2sParams = std::move(v); }
    const std::optional<nlohmann::json>& dynamicParams() const { return m_dynamicParams; }
    void setDynamicParams(std::optional<nlohmann::json> v) { m_dynamicParams = std::move(v); }
    int priorityIndexInList() const { return m_priorityIndexInList; }
    void setPriorityIndexInList(int v) { m_priorityIndexInList = v; }
    int indexInPriorityList() const { return m_indexInPriorityList; }
    void setIndexInPriorityList(int v) { m_indexInPriorityList = v; }

private:
    int m_providerId;
    std::optional<std::string> m_providerUrl;
    std::string m_providerName;
    int m_providerWeight = 0;
    std::shared_ptr<pf::View> m_providerView;
    std::shared_ptr<Y4BaseAdAdapter> m_adAdapter;
    std::optional<std::string> m_s2sParams;
    std::optional<nlohmann::json> m_dynamicParams;
    int m_priorityIndexInList = 0;
    int m_indexInPriorityList = 0;
};
