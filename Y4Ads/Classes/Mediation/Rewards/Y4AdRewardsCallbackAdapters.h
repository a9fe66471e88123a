#pragma once
// The rewarded adapters that ask their network's library for an ad and wait for its callbacks: MoPub
// (general, 13+ and first-look), Facebook Audience Network, AdMob (two placements), AppLovin (general and
// 13+), InMobi (general and 13+) and Leadbolt. Each is a shared instance for the process
// (Y4AdRewardsAdapters) over its network's simulated rewarded library; the library's reports are
// translated into the network's own report operations, which the adapters map to the controller.
// Main thread.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"

// What the callback adapters share: one library object and the mapping of its reports.
class Y4AdRewardsCallbackAdapter : public Y4AdRewardsProviderBase, public Y4SimulatedRewardedLibrary::Delegate {
public:
    bool loadAd() override;
    bool displayAd() override;

    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& unit) override { adDidLoad(unit); }
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& unit, int code, bool) override {
        adDidFail(unit, code);
    }
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) override { adWillAppear(); }
    void simRewardedDidAppear(Y4SimulatedRewardedLibrary&, const std::string&) override { adDidAppear(); }
    void simRewardedWillDisappear(Y4SimulatedRewardedLibrary&, const std::string&) override { adWillDisappear(); }
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary& lib, const std::string& unit, bool completed) override {
        if (completed)
            adShouldReward(lib.rewardFor(unit));
    }
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) override { adDidDisappear(); }

    // The library's reports, named as the MoPub family's; the other networks reword them.
    virtual void adDidLoad(const std::string& unit);
    virtual void adDidFail(const std::string& unit, int code);
    virtual void adWillAppear();
    // Reports that only the MoPub family logs.
    virtual void adDidAppear() {}
    virtual void adWillDisappear() {}
    virtual void adShouldReward(const Y4SimulatedRewardedLibrary::Reward& reward);
    virtual void adDidDisappear();

    std::shared_ptr<Y4SimulatedRewardedLibrary> library() const;

protected:
    Y4AdRewardsCallbackAdapter(std::string network, std::string libraryInstance, std::string prefix)
        : m_network(std::move(network)), m_instance(std::move(libraryInstance)), m_prefix(std::move(prefix)) {}
    // The unit to load and show, or nullopt (after its log line) when the adapter cannot ask.
    virtual std::optional<std::string> unitForLoad() = 0;
    virtual std::optional<std::string> unitForDisplay() { return m_unit; }
    // An ad the library already holds is reported 0.01 s later instead of loading.
    virtual bool readyWhenCached() const { return false; }
    virtual std::string keywords() { return ""; }
    void log(const std::string& text) const;

    std::string m_network, m_instance, m_prefix;
    std::optional<std::string> m_unit;
};

class Y4AdRewardsMopub : public Y4AdRewardsCallbackAdapter {
public:
    Y4AdRewardsMopub() : Y4AdRewardsMopub("MopubClips") {}
    static std::shared_ptr<Y4AdRewardsMopub> sharedMopub();
    std::optional<std::string> getMopubId() const;
    virtual std::optional<std::string> getIdAndTakeCareOf13Plus();
    bool isCorrectID(const std::string& unit) const { return getMopubId() == unit; }
    static std::optional<std::string> getMopubError(int code);
    virtual void addGenderAndAgeToKeywords(std::string&) {}
    void adDidExpire(const std::string& unit);

    void adDidLoad(const std::string& unit) override;
    void adDidFail(const std::string& unit, int code) override;
    void adDidAppear() override { log("AdDidAppear"); }
    void adWillDisappear() override { log("AdWillDisappear"); }
    void adShouldReward(const Y4SimulatedRewardedLibrary::Reward& reward) override;

    static void resetForTests();

protected:
    explicit Y4AdRewardsMopub(std::string tableName)
        : Y4AdRewardsCallbackAdapter("mopub", "", "MoPub rewarded: "), m_tableName(std::move(tableName)) {}
    virtual std::optional<std::string> appId() const;
    std::optional<std::string> unitForLoad() override;
    bool readyWhenCached() const override { return true; }
    std::string keywords() override;
    std::string m_tableName;
};

class Y4AdRewardsMopub13Plus : public Y4AdRewardsMopub {
public:
    Y4AdRewardsMopub13Plus() : Y4AdRewardsMopub("MopubClips-13plus") {}
    static std::shared_ptr<Y4AdRewardsMopub13Plus> sharedMopub();
    std::optional<std::string> getIdAndTakeCareOf13Plus() override;
    void addGenderAndAgeToKeywords(std::string& keywords) override;

protected:
    std::optional<std::string> appId() const override;
};

class Y4AdRewardsMopubFirst : public Y4AdRewardsMopub {
public:
    Y4AdRewardsMopubFirst() : Y4AdRewardsMopub("MopubClips-first") {}
    static std::shared_ptr<Y4AdRewardsMopubFirst> sharedMopub();

protected:
    std::optional<std::string> appId() const override;
};

class Y4AdRewardsFacebook : public Y4AdRewardsCallbackAdapter {
public:
    Y4AdRewardsFacebook() : Y4AdRewardsCallbackAdapter("facebook", "", "Facebook: ") {}
    static std::shared_ptr<Y4AdRewardsFacebook> sharedFacebook();
    bool displayAd() override;
    bool isAdReady() const;
    void adWillAppear() override;
    // The server-side reward confirmation failed: counted as a load failure.
    void rewardedVideoAdServerRewardDidFail();

protected:
    std::optional<std::string> unitForLoad() override;
};

class Y4AdRewardsAdmob : public Y4AdRewardsCallbackAdapter {
public:
    Y4AdRewardsAdmob() : Y4AdRewardsCallbackAdapter("admob", "", "Y4AdRewardsAdmob: ") {}
    static std::shared_ptr<Y4AdRewardsAdmob> sharedAdmob();
    virtual std::optional<std::string> getAdId() const;

protected:
    std::optional<std::string> unitForLoad() override { return getAdId(); }
};

class Y4AdRewardsAdmob2nd : public Y4AdRewardsAdmob {
public:
    static std::shared_ptr<Y4AdRewardsAdmob2nd> sharedAdmob2nd();
    std::optional<std::string> getAdId() const override;
};

class Y4AdRewardsAppLovin : public Y4AdRewardsCallbackAdapter {
public:
    Y4AdRewardsAppLovin() : Y4AdRewardsAppLovin("applovin") {}
    static std::shared_ptr<Y4AdRewardsAppLovin> sharedAppLovin();
    virtual std::optional<std::string> getIdAndTakeCareFor13Plus();
    virtual bool checkIfICanLoad() { return true; }
    const std::optional<std::string>& sdkKey() const { return m_sdkKey; }

    void adDidFail(const std::string& unit, int code) override;
    void adWillAppear() override;
    void adShouldReward(const Y4SimulatedRewardedLibrary::Reward& reward) override;
    void adDidDisappear() override;

protected:
    explicit Y4AdRewardsAppLovin(std::string instance)
        : Y4AdRewardsCallbackAdapter("applovin", instance, "AppLovin: ") {}
    std::optional<std::string> unitForLoad() override;
    bool m_wasVideoStarted = false;
    bool m_haveSdk = false;
    std::optional<std::string> m_sdkKey;
};

class Y4AdRewardsAppLovin13Plus : public Y4AdRewardsAppLovin {
public:
    Y4AdRewardsAppLovin13Plus() : Y4AdRewardsAppLovin("applovin-13plus") {}
    static std::shared_ptr<Y4AdRewardsAppLovin13Plus> sharedAppLovin13Plus();
    std::optional<std::string> getIdAndTakeCareFor13Plus() override;
    bool checkIfICanLoad() override;
};

class Y4AdRewardsInMobi : public Y4AdRewardsCallbackAdapter {
public:
    Y4AdRewardsInMobi() : Y4AdRewardsInMobi("inmobi") {}
    static std::shared_ptr<Y4AdRewardsInMobi> sharedInmobi();
    // The placement as a 64-bit number, 0 when there is none (or the gate is closed).
    virtual long long getIdAndTakeCareFor13Plus();
    void adDidLoad(const std::string& unit) override;
    // The library could not present a loaded ad: the show ends as a close.
    void interstitialDidFailToPresent();

protected:
    explicit Y4AdRewardsInMobi(std::string instance)
        : Y4AdRewardsCallbackAdapter("inmobi", instance, "InMobiRewarded: ") {}
    virtual std::optional<std::string> appId() const;
    std::optional<std::string> unitForLoad() override;
    bool readyWhenCached() const override { return true; }
    bool m_wasInitialized = false;
};

class Y4AdRewardsInMobi13Plus : public Y4AdRewardsInMobi {
public:
    Y4AdRewardsInMobi13Plus() : Y4AdRewardsInMobi("inmobi-13plus") {}
    static std::shared_ptr<Y4AdRewardsInMobi13Plus> sharedInmobi();
    long long getIdAndTakeCareFor13Plus() override;

protected:
    std::optional<std::string> appId() const override;
};

class Y4AdRewardsLeadbolt : public Y4AdRewardsCallbackAdapter {
public:
    Y4AdRewardsLeadbolt() : Y4AdRewardsCallbackAdapter("leadbolt", "", "AdRewardsLeadbolt: ") {}
    // Gives up the library's module it loaded, through the library it holds (safe at any time).
    ~Y4AdRewardsLeadbolt() override;
    static std::shared_ptr<Y4AdRewardsLeadbolt> sharedLeadbolt();
    bool loadAd() override;
    bool displayAd() override;
    void initAndLoadNewAd();
    bool isReady() const;
    std::string getPlacementID() const;
    bool isCached() const { return m_isCached; }

    // The library's module reports, for the adapter's own placement only.
    void moduleCached(const std::string& placement);
    void moduleLoaded(const std::string& placement);
    void moduleClosed(const std::string& placement);
    void moduleFailed(const std::string& placement);
    void mediaFinished(const std::string& placement, bool viewCompleted);
    void adDidClose();

    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& unit) override { moduleCached(unit); }
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& unit, int, bool) override {
        moduleFailed(unit);
    }
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& unit) override { moduleLoaded(unit); }
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string& unit, bool completed) override {
        mediaFinished(unit, completed);
    }
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string& unit) override { moduleClosed(unit); }

protected:
    std::optional<std::string> unitForLoad() override { return getPlacementID(); }

private:
    void destroyModule();

    bool m_isCached = false;
    bool m_tryingToDisplayAd = false;
    // The library and placement of the module last loaded; none before the first load.
    std::shared_ptr<Y4SimulatedRewardedLibrary> m_moduleLibrary;
    std::string m_modulePlacement;
};
