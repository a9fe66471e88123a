#pragma once
// The dealings of one ad network's process-wide library that its interstitial and its rewarded
// adapter have in common: how a request is started, polled or given up on, what the library's
// reports mean and how an ad is shown. Each adapter owns one core of its network and tells it which
// side it is (placement, log prefix); the core reports back through Y4NetworkAdSide, and its delayed
// calls are the adapter's own pending calls. What the two kinds do differently (rewards, the
// controller they restart, extra log lines) stays in the adapters. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"

namespace pf {
class ViewController;
}

// The adapter a core works for.
class Y4NetworkAdSide {
public:
    virtual ~Y4NetworkAdSide() = default;
    virtual void sideReady() = 0;
    virtual void sideFailed() = 0;
    virtual void sideWillBeShown() = 0;
    virtual void sideDismissed() = 0;
    // A delayed call scheduled on the adapter, so that cancelling its pending calls cancels it too.
    virtual void sideLater(const std::string& operation, double delay, std::function<void()> call) = 0;
    // Cancels the adapter's pending calls of one operation, or all of them for "".
    virtual void sideCancel(const std::string& operation) = 0;
    virtual std::shared_ptr<pf::ViewController> sideParent() const = 0;
};

// Chartboost: the library caches on request and is polled every second for up to 20 s; it asks before
// it shows anything, and an ad it offers unasked is a load that is not shown.
class Y4ChartboostAdCore {
public:
    static constexpr double kPollInterval = 1.0;
    static constexpr double kPollLimit = 20.0;
    // location: the library's cache key; cachedLine: the log line's text before the seconds.
    Y4ChartboostAdCore(Y4NetworkAdSide& side, std::string location, std::string cachedLine);

    // Starts the library with the app id and signature and the fan-out as its delegate, has cache() ask
    // it for an ad, and polls.
    void startRequest(const std::string& appId, const std::string& signature, const std::function<void()>& cache);
    void cachePollingLoop();
    void startPollingLoop();
    void cancelPollingLoop();
    bool isCached() const;
    bool isAdReady() const { return m_didLoadAd && !m_canDisplayAd && isCached(); }
    // NO unless ready; otherwise the library is asked to show the ad.
    bool display();

    bool shouldRequest() const { return !m_canDisplayAd && !m_didLoadAd; }
    bool shouldDisplay();
    void didFailToLoad(const std::string& logLine);
    void didDismiss();
    void didClose() { m_didLoadAd = false; }

    bool canDisplayAd() const { return m_canDisplayAd; }
    bool didLoadAd() const { return m_didLoadAd; }

private:
    Y4NetworkAdSide& m_side;
    std::string m_location, m_cachedLine;
    bool m_canDisplayAd = false;
    bool m_didLoadAd = false;
    double m_reqStartTime = 0;
};

// Domob: each adapter has its own video manager, made on its first request; the first request waits
// for the library, every later one is given up after 3 s.
class Y4DomobAdCore {
public:
    static constexpr double kQuickLoadTimeout = 3.0;
    // logPrefix: "DomobInterstitial: " or "DomobRewarded: "; instance: the manager's own library object.
    Y4DomobAdCore(Y4NetworkAdSide& side, std::string logPrefix, std::string instance, std::string placementKind);

    // Makes the manager on the first call. YES when an ad is ready already (the caller says so);
    // otherwise the manager is asked for a video and, from the second request on, quickCheck is armed.
    bool startRequest(const std::string& publisherId,
                      const std::weak_ptr<Y4SimulatedRewardedLibrary::Delegate>& delegate,
                      const std::string& alreadyLoadedLine, std::function<void()> quickCheck);
    // NO unless ready; the manager presents its video over the adapter's screen.
    bool display(double unrewardedTime = 0);

    bool isReady() const { return m_isReady; }
    void setReady(bool v) { m_isReady = v; }
    bool isLoading() const { return m_isLoading; }
    void setLoading(bool v) { m_isLoading = v; }
    const std::shared_ptr<Y4SimulatedRewardedLibrary>& manager() const { return m_manager; }

private:
    Y4NetworkAdSide& m_side;
    std::string m_logPrefix, m_instance, m_placementKind;
    bool m_wasInitialized = false, m_notFirstLoad = false, m_isLoading = false, m_isReady = false;
    std::string m_publisherId;
    std::shared_ptr<Y4SimulatedRewardedLibrary> m_manager;
};

// Vungle: one library for both kinds, started once through its fan-out, which holds the placements
// and says when a cached ad's playability changes.
class Y4VungleAdCore {
public:
    Y4VungleAdCore(Y4NetworkAdSide& side, bool interstitial, std::string logPrefix);
    std::optional<std::string> placement() const;
    bool isReady() const;
    // YES when the placement holds an ad already (ready follows 0.01 s later); otherwise the adapter is
    // loading from here on.
    bool beginLoad();
    bool display();
    // A playability report while loading: the outcome. Returns NO when the adapter was not loading.
    bool playableChangedWhileLoading(bool playable);
    // The ready ad that the controller holds went stale.
    bool lostReadyAd(bool playable, bool isCurrent) const { return isCurrent && m_wasReady && !playable; }
    // The quick check's outcome.
    void quickCheck();

    bool isLoading() const { return m_isLoading; }
    // The library refused the load at once: nothing is awaited.
    void loadRefused() { m_isLoading = false; }
    bool wasReady() const { return m_wasReady; }
    void setWasReady(bool v) { m_wasReady = v; }

private:
    Y4NetworkAdSide& m_side;
    bool m_interstitial;
    std::string m_logPrefix;
    bool m_isLoading = false, m_wasReady = false;
};

// AppOnboard: one library for both kinds, started once through its fan-out, which holds the zones and
// passes on the load reports; a presentation is shown only when the library is willing.
class Y4AppOnboardAdCore {
public:
    static constexpr double kQuickLoadTimeout = 1.0;
    Y4AppOnboardAdCore(Y4NetworkAdSide& side, bool interstitial);
    std::optional<std::string> zone() const;
    bool isReady() const;
    bool isAdPlayable() const { return isReady(); }
    // YES when the library had been started before; otherwise the fan-out starts it now.
    static bool initAppOnboard();
    // After the adapter joined the fan-out: an ad ready already is reported 0.01 s later; otherwise the
    // adapter is loading and, when armQuickCheck, gives the library one second.
    void beginLoad(bool armQuickCheck);
    void quickLoadAdTimeout();
    bool display();
    // The fan-out's load reports, heard only while loading.
    void adDidLoad();
    void adFailedToLoad();
    bool isLoading() const { return m_isLoading; }

private:
    Y4NetworkAdSide& m_side;
    bool m_interstitial;
    bool m_isLoading = false;
};

// Unity Ads: one library for both kinds with a placement each; readiness comes from the fan-out or a
// quick check one second after every request.
class Y4UnityAdsAdCore {
public:
    static constexpr double kQuickLoadTimeout = 1.0;
    // The library's error code for an ad that is being shown.
    static constexpr int kErrorShowing = 3;
    Y4UnityAdsAdCore(Y4NetworkAdSide& side, std::string placement);
    bool isReady() const;
    // Loading from here on; quickCheck runs one second later (an earlier one is cancelled).
    void beginLoad(std::function<void()> quickCheck);
    bool display();
    // The fan-out's reports.
    void ready();
    void error(int code);
    // The shown ad finished: whether it was being displayed (pending calls are cancelled).
    bool finish();

    bool isLoading() const { return m_isLoading; }
    void setLoading(bool v) { m_isLoading = v; }
    bool isDisplaying() const { return m_isDisplaying; }

private:
    Y4NetworkAdSide& m_side;
    std::string m_placement;
    bool m_isLoading = false, m_isDisplaying = false;
};
