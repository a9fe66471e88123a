#pragma once
// A network's rewarded-video library as this build knows it (see Y4SimulatedAdNetwork): one library
// per network for the process, with one library-wide delegate and a cache of ads per placement. A load
// is answered from "AdNetworks.json" (kind "rewarded"); a shown video covers the screen with the drawn
// test creative and ends after its "duration" (earned) or when its close box is tapped (not earned).
// Main thread; answers arrive as delayed calls on the main run loop.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"

class Y4SimulatedRewardedLibrary {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/) {}
        virtual void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/, int /*code*/,
                                        bool /*noFill*/) {}
        // Asked before a video is presented; NO keeps it from showing.
        virtual bool simRewardedShouldDisplay(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/) {
            return true;
        }
        virtual void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/) {}
        // The video is on screen; and, when it ends, about to leave it.
        virtual void simRewardedDidAppear(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/) {}
        virtual void simRewardedWillDisappear(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/) {}
        // The video ended; completed when it played to its end.
        virtual void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/,
                                          bool /*completed*/) {}
        virtual void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/) {}
        // A cached ad stopped being playable before it was shown.
        virtual void simRewardedDidLoseAd(Y4SimulatedRewardedLibrary&, const std::string& /*placement*/) {}
    };

    // The reward object a library hands over with a completed video.
    struct Reward {
        std::string currencyType;
        int amount = 0;
        // "5 coins"; the amount alone when the currency is unnamed.
        std::string description() const {
            return currencyType.empty() ? std::to_string(amount) : std::to_string(amount) + " " + currencyType;
        }
    };

    // One library per network and instance: an instance names a separate library object of the same
    // network (two adapters that each own one), answered from the same entry.
    static std::shared_ptr<Y4SimulatedRewardedLibrary> forNetwork(const std::string& network,
                                                                  const std::string& instance = "");
    static void resetForTests();

    explicit Y4SimulatedRewardedLibrary(std::string network) : m_network(std::move(network)) {}
    ~Y4SimulatedRewardedLibrary();
    const std::string& network() const { return m_network; }

    // The library's one delegate, held weakly and kept alive while it hears a report.
    void setDelegate(std::weak_ptr<Delegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<Delegate> delegate() const { return m_delegate.lock(); }
    // NO when the network's entry says its start fails; the library is then not started. The signature
    // is the second credential of a library that takes one.
    bool start(const std::string& appId, const std::string& signature = "");
    // A start that also names the user the library's reports are about.
    bool startWithUserId(const std::string& appId, const std::string& userId) {
        m_userId = userId;
        return start(appId);
    }
    const std::string& userId() const { return m_userId; }
    bool isStarted() const { return m_started; }
    // Whether the library runs on this device at all.
    bool isSupported() const { return Y4SimulatedAdNetwork::answerFor(m_network, "rewarded").deviceSupported; }
    int startCount() const { return m_starts; }
    const std::string& appId() const { return m_appId; }
    const std::string& signature() const { return m_signature; }
    // The library's own crash reporting, on until switched off.
    void setCrashHandlerEnabled(bool enabled) { m_crashHandlerEnabled = enabled; }
    bool crashHandlerEnabled() const { return m_crashHandlerEnabled; }
    // Where the library writes its own log lines (none: they are dropped).
    void setLogSink(std::function<void(const std::string&)> sink) { m_logSink = std::move(sink); }
    // How long a shown video plays before its close box answers (0: at once).
    void setUnrewardedTime(double seconds) { m_unrewardedTime = seconds; }
    double unrewardedTime() const { return m_unrewardedTime; }
    // The orientation the library lays its ads out for ("portrait" or "landscape"; "" until set).
    void setAdOrientation(std::string orientation) { m_adOrientation = std::move(orientation); }
    const std::string& adOrientation() const { return m_adOrientation; }

    // The ad kind a placement is answered as ("rewarded" unless set; an interstitial placement of the
    // same library says "interstitial").
    void setPlacementKind(const std::string& placement, std::string kind) { m_kinds[placement] = std::move(kind); }
    // NO when the library refuses the load at once (its entry's "load" is "error"); no report follows then.
    bool load(const std::string& placement, const std::string& keywords = "");
    // The cached ad of a placement stops being playable (it expired or the library dropped it).
    void dropCachedAd(const std::string& placement);
    // The owner gives up the placement's module: its cached ad and any load under way go, unreported.
    void destroyModule(const std::string& placement);
    int moduleDestroyCount() const { return m_moduleDestroys; }
    bool isLoading(const std::string& placement) const;
    bool isReady(const std::string& placement) const;
    // NO unless an ad is cached for the placement; otherwise it covers the controller's view.
    bool show(const std::string& placement, const std::shared_ptr<pf::ViewController>& controller);
    bool isShowing() const { return m_view != nullptr; }
    // What a completed video of the placement pays.
    Reward rewardFor(const std::string& placement) const;
    // Ends the shown video.
    void finish(bool completed);
    const std::shared_ptr<Y4SimulatedCreativeView>& shownView() const { return m_view; }

private:
    template <class F> void tell(F&& f);
    void logLine(const std::string& line) const;
    std::string kindOf(const std::string& placement) const;

    std::string m_network;
    std::weak_ptr<Delegate> m_delegate;
    bool m_started = false;
    bool m_crashHandlerEnabled = true;
    int m_starts = 0;
    int m_moduleDestroys = 0;
    std::string m_appId, m_signature, m_userId;
    std::function<void(const std::string&)> m_logSink;
    double m_unrewardedTime = 0;
    double m_shownAt = 0;
    std::string m_adOrientation;
    std::map<std::string, double> m_cachedUntil; // placement -> expiry
    std::map<std::string, bool> m_loading;
    std::map<std::string, int> m_moduleGenerations;
    std::map<std::string, std::string> m_kinds;
    std::string m_shownPlacement;
    std::shared_ptr<Y4SimulatedCreativeView> m_view;
    pf::Subscriptions m_answerCalls;
    pf::Subscription m_finishTimer;
    pf::Lifetime m_lifetime;
};
