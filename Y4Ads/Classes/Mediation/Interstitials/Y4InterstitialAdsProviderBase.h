#pragma once
// The base of every interstitial adapter: the provider record the controller fills in (ids, names,
// dynamic parameters, queue position) and the operations an adapter overrides. Adapters report to
// their delegate (the interstitial controller) through Y4InterstitialAdsDelegate. Owned by the
// controller's queue, or shared for the process where the network library is; main thread.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pf {
class ViewController;
}

class Y4InterstitialAdsProviderBase;

// How adapters report; the controller is the only implementation. Not owned by the adapters.
class Y4InterstitialAdsDelegate {
public:
    virtual ~Y4InterstitialAdsDelegate() = default;
    virtual void interstitalAdReady(Y4InterstitialAdsProviderBase& adapter) = 0;
    virtual void interstitalAdFailed(Y4InterstitialAdsProviderBase& adapter) = 0;
    virtual void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase& adapter) = 0;
    virtual void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase& adapter) = 0;
    virtual void interstitialAdWasShown(Y4InterstitialAdsProviderBase& adapter) = 0;
    virtual std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() = 0;
    virtual bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase& adapter) = 0;
};

class Y4InterstitialAdsProviderBase : public std::enable_shared_from_this<Y4InterstitialAdsProviderBase> {
public:
    virtual ~Y4InterstitialAdsProviderBase() = default;

    // YES when a request to the network was started (ready or failed follows, or the controller's
    // timeout); NO without a report when a gate fails or no id is found.
    virtual bool requestNewAd() { return false; }
    virtual bool isAdReady() { return false; }
    virtual bool displayAd() { return false; }
    virtual void releaseAd() {}

    Y4InterstitialAdsDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4InterstitialAdsDelegate* d) { m_delegate = d; }
    const std::string& providerId() const { return m_providerId; }
    void setProviderId(const std::string& v) { m_providerId = v; }
    const std::string& providerName() const { return m_providerName; }
    void setProviderName(const std::string& v) { m_providerName = v; }
    const std::optional<std::string>& s2sParams() const { return m_s2sParams; }
    void setS2sParams(const std::optional<std::string>& v) { m_s2sParams = v; }
    // Null when the name carried no parameters.
    const nlohmann::json* dynamicParams() const { return m_dynamicParams ? &*m_dynamicParams : nullptr; }
    void setDynamicParams(std::optional<nlohmann::json> v) { m_dynamicParams = std::move(v); }
    int priorityIndexInList() const { return m_priorityIndexInList; }
    void setPriorityIndexInList(int v) { m_priorityIndexInList = v; }

protected:
    std::shared_ptr<pf::ViewController> parentController() const {
        return m_delegate ? m_delegate->fullScreenAdControllerParent() : nullptr;
    }

    Y4InterstitialAdsDelegate* m_delegate = nullptr;
    std::string m_providerId;
    std::string m_providerName;
    std::optional<std::string> m_s2sParams;
    std::optional<nlohmann::json> m_dynamicParams;
    int m_priorityIndexInList = 0;
};
