#pragma once
// Entry point only, until ad mediation is built: the interstitial mediation controller as the
// application delegate and the game screen call it. It keeps the provider order and the delegate it
// is given and notes load requests; it loads and shows no ad yet, so no ad is ever ready.
// Shared instance created on first use; main thread.
#include <memory>
#include <string>
#include <vector>

namespace pf {
class ViewController;
}

// The screen that presents interstitials; every operation is optional. Not owned by the controller.
class Y4InterstitialAdsControllerDelegate {
public:
    virtual ~Y4InterstitialAdsControllerDelegate() = default;
    virtual void pauseForY4InterstitialAdDisplay() {}
    virtual void resumeAfterY4InterstitialAdDisplay() {}
    virtual void Y4InterstitialAdReady() {}
    virtual void Y4InterstitialAdFailed() {}
    virtual bool Y4InterstitialIsChildDirected() { return false; }
};

class Y4InterstitialAdsController {
public:
    static std::shared_ptr<Y4InterstitialAdsController> sharedController();

    // The ordered provider names of the server configuration.
    void setAdProviders(const std::vector<std::string>& providers) { m_adProviders = providers; }
    const std::vector<std::string>& adProviders() const { return m_adProviders; }
    void setDelegate(std::weak_ptr<Y4InterstitialAdsControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<Y4InterstitialAdsControllerDelegate> delegate() const { return m_delegate.lock(); }

    // Notes a load request while providers are known; nothing is requested yet.
    void startLoadingNewAd();
    int loadRequestCount() const { return m_loadRequests; }
    bool isAdReady() const { return false; }
    // Whether an ad was shown over the screen: never yet.
    bool displayLoadedAd(const std::shared_ptr<pf::ViewController>& presenting);

    // Tests only: a controller that was never configured.
    static void resetForTests();

private:
    std::vector<std::string> m_adProviders;
    std::weak_ptr<Y4InterstitialAdsControllerDelegate> m_delegate;
    int m_loadRequests = 0;
};
