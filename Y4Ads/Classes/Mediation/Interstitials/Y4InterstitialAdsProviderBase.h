#pragma once
// The base of every interstitial adapter: the provider record the controller fills in (ids, names,
// dynamic parameters, queue position) and the operations an adapter overrides. Adapters report to
// their delegate (the interstitial controller) through Y4InterstitialAdsDelegate. Owned by the
// controller's queue, or shared for the process where the network library is; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Y4Ads/Classes/Mediation/Y4AdProviderRecord.h"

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

class Y4InterstitialAdsProviderBase : public std::enable_shared_from_this<Y4InterstitialAdsProviderBase>,
                                      public Y4AdProviderRecord {
public:
    virtual ~Y4InterstitialAdsProviderBase() = default;

    // YES when a request to the network was started (ready or failed follows, or the controller's
    // timeout); NO without a report when a gate fails or no id is found.
    virtual bool requestNewAd() { return false; }
    virtual bool isAdReady() { return false; }
    virtual bool displayAd() { return false; }
    virtual void releaseAd() {}
    // The process's instance of an adapter that is shared; none for the others.
    static std::shared_ptr<Y4InterstitialAdsProviderBase> sharedController() { return nullptr; }

    Y4InterstitialAdsDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4InterstitialAdsDelegate* d) { m_delegate = d; }

protected:
    std::shared_ptr<pf::ViewController> parentController() const {
        return m_delegate ? m_delegate->fullScreenAdControllerParent() : nullptr;
    }

    Y4InterstitialAdsDelegate* m_delegate = nullptr;
};
