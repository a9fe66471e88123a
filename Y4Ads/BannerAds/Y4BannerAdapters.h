#pragma once
// The banner network adapters: one class per network and id variant over the network's banner view
// (here the simulated network's). They share one implementation that the network's row tunes: id
// key, gates, fingerprint index, keywords. The banner view creates them through adapterForProviderId.
// Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Y4Ads/BannerAds/Y4BaseAdAdapter.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"

enum class Y4BannerFamily { MoPub, AdMob, MMedia, InMobi, IAd, Facebook };

struct Y4BannerAdapterSpec {
    std::string network;
    std::string logTag;
    std::string appKey;
    int fingerprintIndex = 0;
    Y4BannerFamily family = Y4BannerFamily::AdMob;
    bool needs13Plus = false;
    std::string siteAppKey;  // Nexage's site id
    std::string ageGateLine; // the ad-log line of a failed 13+ gate ("" for none)
};

class Y4NetworkBannerAdapter : public Y4BaseAdAdapter, public Y4SimulatedBannerView::Delegate {
public:
    Y4NetworkBannerAdapter(Y4AdAdapterDelegate* delegate, Y4BannerAdapterSpec spec);
    ~Y4NetworkBannerAdapter() override;

    bool loadNewAd() override;
    std::shared_ptr<pf::View> getAdView() override;
    pf::Rect getMaxAdSizeForOrientation(bool isTablet, bool isLandscape) override;
    std::optional<std::string> getSiteIdKey() const;
    std::optional<std::string> getSiteId() const;
    int getFingerprintIndex() const { return m_spec.fingerprintIndex; }
    virtual void addGenderAndAgeToKeywords(std::string&) {}
    // The AdMob family's hook: what the request carries of the user; nothing but for AdX 13+.
    virtual void addGenderAndAgeToRequest(Y4SimulatedAdTargeting&) {}
    const Y4BannerAdapterSpec& spec() const { return m_spec; }
    // InMobi: the full-screen page's dismissal was reported for the current load.
    bool wasDismissed() const { return m_wasDismissed; }
    const std::shared_ptr<Y4SimulatedBannerView>& networkView() const { return m_view; }

    void simBannerDidLoad(Y4SimulatedBannerView&) override;
    void simBannerDidFail(Y4SimulatedBannerView&, int code, bool noFill) override;
    void simBannerWillPresentModal(Y4SimulatedBannerView&) override;
    void simBannerDidDismissModal(Y4SimulatedBannerView&) override;

protected:
    virtual std::string keywords();
    void log(const std::string& line) const;
    bool isNoFill(const Y4SimulatedBannerView& view, int code, bool viewNoFillFlag) const;

    Y4BannerAdapterSpec m_spec;
    std::shared_ptr<Y4SimulatedBannerView> m_view;
    bool m_wasDismissed = false;
    // Reports of an ad the view already holds; they go with the adapter.
    pf::Subscriptions m_pendingReports;
};

class Y4AdAdapterMoPub : public Y4NetworkBannerAdapter {
public:
    explicit Y4AdAdapterMoPub(Y4AdAdapterDelegate* delegate);
    bool moPubIsFirstSequenceRequest() const { return m_moPubIsFirstSequenceRequest; }
    void setMoPubIsFirstSequenceRequest(bool v) { m_moPubIsFirstSequenceRequest = v; }
    int adSeqCount() const { return m_adSeqCount; }
    void setAdSeqCount(int v) { m_adSeqCount = v; }

protected:
    Y4AdAdapterMoPub(Y4AdAdapterDelegate* delegate, Y4BannerAdapterSpec spec);
    std::string keywords() override;

private:
    bool m_moPubIsFirstSequenceRequest = false;
    int m_adSeqCount = 0;
};

class Y4AdAdapterMoPubTwitter : public Y4AdAdapterMoPub {
public:
    explicit Y4AdAdapterMoPubTwitter(Y4AdAdapterDelegate* delegate);
    bool loadNewAd() override;
    void addGenderAndAgeToKeywords(std::string& keywords) override;
};

// The base member of a family takes its row; the variants derive from it with theirs.
#define Y4_BANNER_FAMILY_BASE(Name)                                                                                    \
    class Name : public Y4NetworkBannerAdapter {                                                                       \
    public:                                                                                                            \
        explicit Name(Y4AdAdapterDelegate* delegate);                                                                  \
                                                                                                                       \
    protected:                                                                                                         \
        Name(Y4AdAdapterDelegate* delegate, Y4BannerAdapterSpec spec)                                                  \
            : Y4NetworkBannerAdapter(delegate, std::move(spec)) {}                                                     \
    };
#define Y4_BANNER_VARIANT(Name, Base)                                                                                  \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        explicit Name(Y4AdAdapterDelegate* delegate);                                                                  \
    };
Y4_BANNER_FAMILY_BASE(Y4AdAdapterAdMob)
Y4_BANNER_VARIANT(Y4AdAdapterAdX, Y4AdAdapterAdMob)
Y4_BANNER_VARIANT(Y4AdAdapterAdX2nd, Y4AdAdapterAdMob)
Y4_BANNER_FAMILY_BASE(Y4AdAdapterMMedia)
Y4_BANNER_VARIANT(Y4AdAdapterMMediaPremium, Y4AdAdapterMMedia)
Y4_BANNER_VARIANT(Y4AdAdapterMMediaNexage, Y4AdAdapterMMedia)
Y4_BANNER_VARIANT(Y4AdAdapterMMediaNexageRTB, Y4AdAdapterMMedia)
Y4_BANNER_FAMILY_BASE(Y4AdAdapterInMobi)
Y4_BANNER_VARIANT(Y4AdAdapterInMobi13Plus, Y4AdAdapterInMobi)
Y4_BANNER_FAMILY_BASE(Y4AdAdapteriAds)
Y4_BANNER_FAMILY_BASE(Y4AdAdapterFB)
#undef Y4_BANNER_FAMILY_BASE
#undef Y4_BANNER_VARIANT

class Y4AdAdapterAdX13Plus : public Y4AdAdapterAdMob {
public:
    explicit Y4AdAdapterAdX13Plus(Y4AdAdapterDelegate* delegate);
    void addGenderAndAgeToRequest(Y4SimulatedAdTargeting& request) override;
};

class Y4BannerAdapters {
public:
    // The adapter class of a provider id, or null for ids no adapter serves.
    static std::shared_ptr<Y4BaseAdAdapter> adapterForProviderId(int providerId, Y4AdAdapterDelegate* delegate);
};
