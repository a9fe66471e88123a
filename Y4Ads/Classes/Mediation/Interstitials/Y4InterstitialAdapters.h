#pragma once
// The interstitial adapters: one class per provider name of the controller's table, each over its
// network's interstitial object (here the simulated network). The per-request adapters (AdMob and
// AdX, MoPub, Millennial Media and Nexage, AppLovin, Facebook, InMobi) share one implementation that
// their network family tunes; the adapters over process-wide network libraries are in
// Y4LibraryInterstitialAdapters.h.
// Server-to-server names make the S2S adapters. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4LibraryInterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"

enum class Y4InterstitialFamily { AdMob, MoPub, MMedia, AppLovin, Facebook, InMobi, SharedLibrary };

struct Y4InterstitialAdapterSpec {
    std::string providerId;
    std::string network;    // the simulated network's name
    std::string logTag;     // ad-log prefix of the network callbacks
    std::string dynamicKey; // id key of the dynamic parameters
    std::string appKey;     // id key of the app's ids ("" for none)
    Y4InterstitialFamily family;
    bool needsAdId = false; // the platform's advertising identifier must exist
    bool needs13Plus = false;
    std::string siteDynamicKey; // Nexage's site id
    std::string siteAppKey;
    std::string secondDynamicKey; // Chartboost's signature
    std::string secondAppKey;
    std::string defaultId; // used when no id is found (Leadbolt's placement "inapp")
    bool sharedLibrary = false;
    std::string ageGateLine; // the ad-log line of a failed 13+ gate ("" for none)
};

class Y4NetworkInterstitialAdapter : public Y4InterstitialAdsProviderBase, public Y4SimulatedInterstitial::Delegate {
public:
    explicit Y4NetworkInterstitialAdapter(Y4InterstitialAdapterSpec spec);
    ~Y4NetworkInterstitialAdapter() override;

    bool requestNewAd() override;
    bool isAdReady() override;
    bool displayAd() override;
    void releaseAd() override;

    // The placement: dynamic parameters first, then (unless hard-coded ids are off) the app's id.
    std::optional<std::string> getSiteIdKey() const;
    // Requests with the given unit (NO for none); the request of every family ends here.
    bool requestNewAdWithInterstitialId(const std::optional<std::string>& id);
    // MoPub: the controller is let go (its retain count logged), then, for a closed ad, dismissed.
    void cleanUpMoPub();
    void cleanUpMoPubAndInvokeAdDismissed();
    // Millennial Media: the dismissed interstitial is let go, so the next request makes a new one.
    void cleanUp();
    std::optional<std::string> getSiteId() const;
    virtual void addGenderAndAgeToKeywords(std::string&) {}
    // The AdMob family's hook: what the request carries of the user; nothing but for AdX 13+.
    virtual void addGenderAndAgeToRequest(Y4SimulatedAdTargeting&) {}
    const Y4InterstitialAdapterSpec& spec() const { return m_spec; }
    const std::shared_ptr<Y4SimulatedInterstitial>& networkAd() const { return m_ad; }

    void simInterstitialDidLoad(Y4SimulatedInterstitial&) override;
    void simInterstitialDidFail(Y4SimulatedInterstitial&, int code, bool noFill) override;
    void simInterstitialWillPresent(Y4SimulatedInterstitial&) override;
    void simInterstitialDidDismiss(Y4SimulatedInterstitial&) override;

protected:
    bool gatesPass() const;
    void log(const std::string& callback) const;
    void dropNetworkAd();
    void reportReadySoon();

    Y4InterstitialAdapterSpec m_spec;
    std::shared_ptr<Y4SimulatedInterstitial> m_ad;
    bool m_wasShown = false;
    pf::Subscriptions m_delayedCalls;
};

#define Y4_INTERSTITIAL_ADAPTER(Name, Base)                                                                            \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        Name();                                                                                                        \
        explicit Name(Y4InterstitialAdapterSpec spec) : Base(std::move(spec)) {}                                       \
    };

Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsAdMob, Y4NetworkInterstitialAdapter)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsAdX, Y4InterstitialAdsAdMob)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsAdX2nd, Y4InterstitialAdsAdMob)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsMoPub, Y4NetworkInterstitialAdapter)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsMoPubVideo, Y4InterstitialAdsMoPub)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsMoPubFirstLook, Y4InterstitialAdsMoPub)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsMMedia, Y4NetworkInterstitialAdapter)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsMMediaPremium, Y4InterstitialAdsMMedia)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsMMediaNexage, Y4InterstitialAdsMMedia)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsMMediaNexageRTB, Y4InterstitialAdsMMedia)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsAppLovin, Y4NetworkInterstitialAdapter)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsAppLovin13Plus, Y4InterstitialAdsAppLovin)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsFB, Y4NetworkInterstitialAdapter)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsInMobi, Y4NetworkInterstitialAdapter)
Y4_INTERSTITIAL_ADAPTER(Y4InterstitialAdsInMobi13Plus, Y4InterstitialAdsInMobi)

class Y4InterstitialAdsAdX13Plus : public Y4InterstitialAdsAdMob {
public:
    Y4InterstitialAdsAdX13Plus();
    void addGenderAndAgeToRequest(Y4SimulatedAdTargeting& request) override;
};

class Y4InterstitialAdsMoPubTwitter : public Y4InterstitialAdsMoPub {
public:
    Y4InterstitialAdsMoPubTwitter();
    void addGenderAndAgeToKeywords(std::string& keywords) override;
};

#undef Y4_INTERSTITIAL_ADAPTER

class Y4InterstitialAdapters {
public:
    // The table's adapter for a provider part (compared ignoring case), shared ones fetched; null for
    // an unknown name.
    static std::shared_ptr<Y4InterstitialAdsProviderBase> adapterForProvider(const std::string& provider);
    static std::shared_ptr<Y4InterstitialAdsProviderBase> serverToServerAdapterForName(const std::string& name);
    static void resetSharedAdaptersForTests();
    // Puts a stand-in in a shared adapter's slot ("vungle", "Supersonic", ...): one of the slot's class.
    static void setSharedAdapterForTests(const std::string& key,
                                         std::shared_ptr<Y4InterstitialAdsProviderBase> adapter);
};
