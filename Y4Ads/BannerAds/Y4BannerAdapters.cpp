/*
 * Drives the banner views of several ad networks through one adapter class, with a spec per
 * provider holding the network, log tag, id keys and family. Loading checks whether the provider
 * may run, creates the banner view once, hands it keywords and targeting and starts the request.
 * The view reports back through the simBanner callbacks, which write the ad log and pass the
 * result to the adapter's delegate. Subclasses mostly supply a spec row, and a few add keywords or
 * targeting through hooks that the shared load calls. The factory at the end turns a provider id
 * into the matching adapter.
 */
#include "Y4Ads/BannerAds/Y4BannerAdapters.h"

#include "Platform/Core/NumberText.h"
#include "Y4Ads/Classes/S2S/Y4S2SAdAdapter.h"
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/BannerAds/Y4AdAdapterTarvolt.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4AdMobHelper.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4AdNetworkLibraries.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

using BannerAdaptersFamily = Y4BannerFamily;

// Leaves the age gate line at its default, since few providers need one;
// bannerAdaptersWithAgeGateLine adds it afterwards. A row that needs a site key must also spell
// out plus13, as the Nexage rows do with false.
Y4BannerAdapterSpec row(std::string network, std::string tag, std::string appKey, int index,
                        BannerAdaptersFamily family, bool plus13 = false, std::string siteAppKey = {}) {
    Y4BannerAdapterSpec s;
    s.network = std::move(network);
    s.logTag = std::move(tag);
    s.appKey = std::move(appKey);
    s.fingerprintIndex = index;
    s.family = family;
    s.needs13Plus = plus13;
    s.siteAppKey = std::move(siteAppKey);
    return s;
}

// The names of each library's callbacks, as the ad log shows them after the family's prefix.
struct BannerAdaptersCallbacks {
    std::string didLoad, didFail, willPresent, didDismiss;
};

// The tables are static, so they are built on the first call and the returned reference stays
// valid afterwards.
const BannerAdaptersCallbacks& bannerAdaptersCallbacks(BannerAdaptersFamily family) {
    static const BannerAdaptersCallbacks kMoPub{"adViewDidLoadAd", "adViewDidFailToLoadAd", "willPresentModalViewForAd",
                                                "didDismissModalViewForAd"};
    static const BannerAdaptersCallbacks kAdMob{"adViewDidReceiveAd",
                                                "adView:didFailToReceiveAdWithError:", "adViewWillPresentScreen",
                                                "adViewDidDismissScreen"};
    // Its load results have lines of their own.
    static const BannerAdaptersCallbacks kMMedia{"", "", "inlineAdWillPresentModal", "inlineAdDidCloseModal"};
    static const BannerAdaptersCallbacks kInMobi{"bannerDidFinishLoading",
                                                 "banner:didFailToLoadWithError:", "bannerWillPresentScreen",
                                                 "bannerDidDismissScreen"};
    static const BannerAdaptersCallbacks kIAd{"bannerViewDidLoadAd", "bannerView:didFailToReceiveAdWithError:",
                                              "Banner view is beginning an ad action", "bannerViewActionDidFinish"};
    static const BannerAdaptersCallbacks kFacebook{"adViewDidLoad", "adView:didFailWithError:", "adViewDidClick",
                                                   "adViewDidFinishHandlingClick"};
    switch (family) {
    case BannerAdaptersFamily::MoPub:
        return kMoPub;
    case BannerAdaptersFamily::AdMob:
        return kAdMob;
    case BannerAdaptersFamily::MMedia:
        return kMMedia;
    case BannerAdaptersFamily::InMobi:
        return kInMobi;
    case BannerAdaptersFamily::IAd:
        return kIAd;
    // Facebook leaves the switch so that the last return gives the function a result on this path
    // too. With no default case, a compiler can warn when a new family has no table here.
    case BannerAdaptersFamily::Facebook:
        break;
    }
    return kFacebook;
}

// Takes and returns the spec by value, so a constructor can wrap row() with it directly in its
// initializer list.
Y4BannerAdapterSpec bannerAdaptersWithAgeGateLine(Y4BannerAdapterSpec s, std::string line) {
    s.ageGateLine = std::move(line);
    return s;
}

} // namespace

Y4NetworkBannerAdapter::Y4NetworkBannerAdapter(Y4AdAdapterDelegate* delegate, Y4BannerAdapterSpec spec)
    : Y4BaseAdAdapter(delegate), m_spec(std::move(spec)) {
    // Reads m_spec, not the parameter, which has already been moved from. The version condition
    // matches the one in loadNewAd, so the library is not started on a system where the load would
    // be refused.
    if (m_spec.family == BannerAdaptersFamily::MMedia && Y4AdManagerHelper::isSystemVersionAtLeast("7.0"))
        Y4AdNetworkLibraries::startMillennialMedia();
}

// The view is shared and may outlive the adapter, for example while something else still holds it.
// Clearing its delegate first keeps it from calling back into a destroyed object. There is no view
// if no load got past its checks.
Y4NetworkBannerAdapter::~Y4NetworkBannerAdapter() {
    if (m_view) {
        m_view->setDelegate(nullptr);
        m_view->removeFromSuperview();
    }
}

void Y4NetworkBannerAdapter::log(const std::string& line) const {
    Y4AdLogSystem::logToFile(m_spec.logTag + line);
}

// Gives no id while the 13+ gate is closed, so a caller that skips its own age check still cannot
// get one for such a provider.
std::optional<std::string> Y4NetworkBannerAdapter::getSiteIdKey() const {
    if (m_spec.needs13Plus && !Y4AdManager::are13PlusAdsEnabled())
        return std::nullopt;
    return Y4AdManager::siteIdFromParamsOrApp(dynamicParams(), "placement", m_spec.appKey);
}

// Only specs with a site key, here the two Nexage ones, have a site id. For the others the empty
// result means no "site:" keyword and a cleared library site id.
std::optional<std::string> Y4NetworkBannerAdapter::getSiteId() const {
    if (m_spec.siteAppKey.empty())
        return std::nullopt;
    return Y4AdManager::siteIdFromParamsOrApp(dynamicParams(), "dcn", m_spec.siteAppKey);
}

// Facebook has fixed sizes and iAd reports the size its view has now, so orientation plays no part
// for either. Before the iAd view exists the base class's size applies, and loadNewAd uses that
// size to create the view.
pf::Rect Y4NetworkBannerAdapter::getMaxAdSizeForOrientation(bool isTablet, bool isLandscape) {
    if (m_spec.family == BannerAdaptersFamily::Facebook)
        return isTablet ? pf::Rect{0, 0, 768, 90} : pf::Rect{0, 0, 320, 50};
    if (m_spec.family == BannerAdaptersFamily::IAd && m_view)
        return pf::Rect{0, 0, m_view->frame().size.width, m_view->frame().size.height};
    return Y4BaseAdAdapter::getMaxAdSizeForOrientation(isTablet, isLandscape);
}

// The default is no keywords of its own; the MoPub adapter overrides this. loadNewAd adds gender,
// age and site to whatever comes back.
std::string Y4NetworkBannerAdapter::keywords() {
    return {};
}

// Returns false when the load is refused, and then no callback follows from this call. True means
// the outcome comes later through the delegate. The refusals all come before the view is created
// or asked for an ad, so a new check belongs above that point too.
bool Y4NetworkBannerAdapter::loadNewAd() {
    std::optional<std::string> id;
    const bool needsAdId =
        m_spec.family == BannerAdaptersFamily::AdMob || m_spec.family == BannerAdaptersFamily::Facebook;
    if (needsAdId && !Y4AdManagerHelper::hasAdvertisingIdentifierManager()) {
        Y4AdLogSystem::logToFile(m_spec.family == BannerAdaptersFamily::Facebook ? "iOS5 no supported"
                                                                                 : "iOS5 not supported");
        return false;
    }
    // getSiteIdKey would refuse as well, but checking here allows the provider's own line in the
    // log. Specs without such a line, like the AdX 13+ one, are refused silently.
    if (m_spec.needs13Plus && !Y4AdManager::are13PlusAdsEnabled()) {
        if (!m_spec.ageGateLine.empty())
            Y4AdLogSystem::logToFile(m_spec.ageGateLine);
        return false;
    }
    // The Millennial Media library needs iOS 7.0, the InMobi one a system newer than 6.1.
    if (m_spec.family == BannerAdaptersFamily::MMedia && !Y4AdManagerHelper::isSystemVersionAtLeast("7.0"))
        return false;
    if (m_spec.family == BannerAdaptersFamily::InMobi && Y4BaseViewController::foundationVersionNumber() <= 993)
        return false;
    if (m_spec.family == BannerAdaptersFamily::IAd) {
        // The platform's iAd banner view is missing where the network does not run.
        if (!Y4SimulatedAdNetwork::answerFor(m_spec.network, "banner").deviceSupported)
            return false;
        // The iAd spec has an empty app key, so a fixed id stands in; the view's constructor below
        // needs a value.
        id = "iad";
    } else {
        id = getSiteIdKey();
        // InMobi takes its id as a number: a missing one reads as 0, like a wrong one.
        if (!id && m_spec.family != BannerAdaptersFamily::InMobi)
            return false;
    }
    if (m_spec.family == BannerAdaptersFamily::InMobi) {
        std::size_t used = 0;
        // A missing id, one that does not parse and a plain 0 all end up as 0 and are refused.
        // Past this point the id holds a value for each family, which the dereference at the
        // view's creation relies on.
        if (!id || pf::integerFromText<long long>(*id, &used).value_or(0) == 0) {
            Y4AdLogSystem::logToFile("WRONG INMOBI POS ID!!!");
            return false;
        }
        Y4AdManager::initInMobiWithAccountId(std::nullopt);
        if (Y4AdManager::isDebugMode())
            Y4SimulatedAdNetwork::library("inmobi").logLevel = 2;
        // Each load reports its page's dismissal once; what the last load left pending goes.
        m_pendingReports.cancelAll();
        m_wasDismissed = false;
    }
    // The level belongs to the library, not to this adapter. Setting it at each load lets a change
    // of debug mode take effect with the next MoPub request.
    if (m_spec.family == BannerAdaptersFamily::MoPub)
        Y4SimulatedAdNetwork::library("mopub").logLevel = Y4AdManager::isDebugMode() ? 0 : 70;
    // Asked anew for each load and passed on to the view, and also to the Millennial Media and
    // Facebook libraries. Without a delegate the request counts as not child directed.
    const bool childDirected = m_delegate && m_delegate->Y4AdRequestIsChildDirected(*this);
    const bool tablet = pf::Device::isPad();
    // Must be read before the view is created below; the InMobi log line at the end still needs to
    // tell a first load from a reload.
    const bool firstLoad = !m_view;
    if (firstLoad) {
        const auto size = getMaxAdSizeForOrientation(tablet, false);
        // Facebook's tablet banner is flexible: as wide as the screen, then cut to the adapter's maximum.
        const double width = m_spec.family == BannerAdaptersFamily::Facebook && tablet
                                 ? pf::Screen::main().bounds().size.width
                                 : size.size.width;
        m_view = pf::View::make<Y4SimulatedBannerView>(pf::Rect{0, 0, width, size.size.height}, m_spec.network, *id);
        // Set before the load starts, so that no report from the view can be missed.
        m_view->setDelegate(this);
        // Landing pages of these networks cover the banner view's root view controller.
        if (m_spec.family != BannerAdaptersFamily::InMobi && m_spec.family != BannerAdaptersFamily::IAd)
            m_view->setPresentingController(m_lifetime.guard([this]() -> std::shared_ptr<pf::ViewController> {
                // Looked up when the view asks, not stored at creation, so a root view controller
                // replaced in the meantime is the one that gets covered.
                return m_delegate ? m_delegate->Y4AdRootViewControllerForAdAdapter(*this) : nullptr;
            }));
        // The library's inline size codes: 4 is its tablet leaderboard, 0 its phone banner.
        if (m_spec.family == BannerAdaptersFamily::MMedia)
            m_view->setSizeCode(tablet ? 4 : 0);
        if (m_spec.family == BannerAdaptersFamily::IAd)
            log(Y4Utils::describeView(*m_view));
    } else if (m_spec.family == BannerAdaptersFamily::IAd) {
        // The view loads on its own: an ad it holds is reported as it stands, else its callbacks tell.
        if (m_view->hasAd())
            m_pendingReports += pf::RunLoop::main().after(0.1, [this] {
                if (m_delegate)
                    m_delegate->Y4AdDidLoad(*this);
            });
        return true;
    }
    // Only the first iAd load gets here, as a reload has already returned above. The keyword and
    // targeting steps below are for the other networks.
    if (m_spec.family == BannerAdaptersFamily::IAd) {
        m_view->loadAd();
        return true;
    }
    if (m_spec.family == BannerAdaptersFamily::Facebook) {
        const double maxWidth = getMaxAdSizeForOrientation(tablet, false).size.width;
        auto f = m_view->frame();
        // On a tablet 1024 points wide the view is created at 1024 and cut here to 768; on a phone
        // it is 320 from the start and stays so. On a reload a width already within the maximum is
        // left alone.
        f.size.width = std::min(f.size.width, maxWidth);
        m_view->setFrame(f);
        Y4AdNetworkLibraries::prepareFacebookRequest(childDirected);
    }
    std::string text = keywords();
    addGenderAndAgeToKeywords(text);
    // The comma is added only after existing text: "a:1" with site "x" becomes "a:1,site:x", while
    // empty text becomes "site:x".
    if (auto site = getSiteId())
        text += (text.empty() ? "" : ",") + std::string("site:") + *site;
    // These fields sit on the one shared library entry, also for the Nexage providers, whose own
    // network name is different. The site id is assigned even when empty, so one left by another
    // provider does not go out with this request. Both load results clear it again.
    if (m_spec.family == BannerAdaptersFamily::MMedia) {
        auto& lib = Y4SimulatedAdNetwork::library("millenialmedia");
        lib.siteId = getSiteId();
        lib.coppaCompliant = childDirected;
    }
    if (m_spec.family == BannerAdaptersFamily::AdMob) {
        // The request starts out fresh for each load and is filled by a virtual hook, which the
        // 13+ AdX adapter overrides to add gender and age.
        Y4SimulatedAdTargeting request;
        addGenderAndAgeToRequest(request);
        m_view->setTargeting(request);
    }
    // Keywords and the child-directed flag have to be on the view before loadAd, or this request
    // would go out with those of the previous load.
    m_view->setKeywords(text);
    m_view->setChildDirected(childDirected);
    m_view->loadAd();
    switch (m_spec.family) {
    case BannerAdaptersFamily::MoPub:
        Y4AdLogSystem::logToFile("MoPub banner ad request start with keywords: " + text + " (" +
                                 std::to_string(text.size()) + " chars)");
        break;
    case BannerAdaptersFamily::InMobi:
        Y4AdLogSystem::logToFile(firstLoad ? "InMobi banner clean load" : "InMobi banner reload");
        break;
    default:
        break;
    }
    return true;
}

// Null until a first load has passed its checks. Each call also applies the fingerprint for the
// spec's index, so this is more than a plain getter.
std::shared_ptr<pf::View> Y4NetworkBannerAdapter::getAdView() {
    addFingerprint(m_spec.fingerprintIndex);
    return m_view;
}

// Tells "no ad available" apart from a real failure. The three inputs serve different families:
// the view's flag for MoPub, the error details for Facebook and the code for the rest.
bool Y4NetworkBannerAdapter::isNoFill(const Y4SimulatedBannerView& view, int code, bool viewNoFillFlag) const {
    switch (m_spec.family) {
    case BannerAdaptersFamily::MoPub:
        // The MoPub view sets its own flag when the network answered that it has no ad.
        return viewNoFillFlag;
    case BannerAdaptersFamily::Facebook: {
        // The library tells no fill apart only by the detail it attaches to the error.
        static const nlohmann::json::json_pointer kBannerAdaptersFbNoFill("/FBAdErrorDetailKey/msg");
        // The object and path checks come first because at() throws on a missing path. Details of
        // {"FBAdErrorDetailKey":{"msg":"No fill"}} count as no fill; another text or a missing msg
        // counts as an ordinary error.
        const auto& info = view.lastErrorInfo();
        return info.is_object() && info.contains(kBannerAdaptersFbNoFill) &&
               info.at(kBannerAdaptersFbNoFill) == "No fill";
    }
    default: {
        // The others tell it by their own error code.
        const auto noFillCode = Y4SimulatedAdNetwork::noFillCode(m_spec.network);
        return noFillCode && code == *noFillCode;
    }
    }
}

void Y4NetworkBannerAdapter::simBannerDidLoad(Y4SimulatedBannerView&) {
    if (m_spec.family == BannerAdaptersFamily::MMedia) {
        // The request is over, so its site id is taken off the shared library entry; the failure
        // callback does the same.
        Y4SimulatedAdNetwork::library("millenialmedia").siteId.reset();
        Y4AdLogSystem::logToFile("MMedia: Inline request succeeded.");
    } else {
        log(bannerAdaptersCallbacks(m_spec.family).didLoad);
    }
    if (m_delegate)
        m_delegate->Y4AdDidLoad(*this);
}

void Y4NetworkBannerAdapter::simBannerDidFail(Y4SimulatedBannerView& view, int code, bool noFill) {
    const auto error = pf::Error{m_spec.network, code, ""};
    // The error's message is empty, so the log shows domain and code only. An AdMob failure with
    // code 3 reads "GoogleAdMob: adView:didFailToReceiveAdWithError: admob 3".
    const std::string described = error.domain + " " + std::to_string(code);
    if (m_spec.family == BannerAdaptersFamily::MMedia) {
        Y4SimulatedAdNetwork::library("millenialmedia").siteId.reset();
        Y4AdLogSystem::logToFile("MMedia: Inline ad failed: " + described + ".");
    } else {
        log(bannerAdaptersCallbacks(m_spec.family).didFail + " " + described);
    }
    if (m_delegate)
        m_delegate->Y4AdDidFailToLoadWithError(*this,
                                               buildY4NoFillLoadErrorIsNoFill(error, isNoFill(view, code, noFill)));
}

void Y4NetworkBannerAdapter::simBannerWillPresentModal(Y4SimulatedBannerView&) {
    log(bannerAdaptersCallbacks(m_spec.family).willPresent);
    if (m_delegate)
        m_delegate->Y4AdWillPresentModalView(*this);
}

void Y4NetworkBannerAdapter::simBannerDidDismissModal(Y4SimulatedBannerView&) {
    log(bannerAdaptersCallbacks(m_spec.family).didDismiss);
    // Repeats are still logged above, but only the first one reaches the delegate, which would
    // otherwise see several dismissals for one page. The next InMobi load clears the flag.
    if (m_spec.family == BannerAdaptersFamily::InMobi) {
        // The library may announce the dismissal more than once per load.
        if (m_wasDismissed)
            return;
        m_wasDismissed = true;
    }
    if (m_delegate)
        m_delegate->Y4AdDidDismissModalView(*this);
}

Y4AdAdapterMoPub::Y4AdAdapterMoPub(Y4AdAdapterDelegate* d)
    : Y4AdAdapterMoPub(d, row("mopub", "MoPub: ", "mopub_id", 14, BannerAdaptersFamily::MoPub)) {}
// Lets a subclass bring its own spec while keeping the MoPub keywords; the AdMob, Millennial Media
// and InMobi adapters are extended in the same way.
Y4AdAdapterMoPub::Y4AdAdapterMoPub(Y4AdAdapterDelegate* d, Y4BannerAdapterSpec spec)
    : Y4NetworkBannerAdapter(d, std::move(spec)) {}

// Building the text changes state: the first call sends y4mopubfirst as "1" and clears the flag,
// so the next one sends "0". loadNewAd calls this once per load and only after its checks, so a
// refused load does not use up the "1".
std::string Y4AdAdapterMoPub::keywords() {
    auto params = Y4AdManager::getAdRequestParams();
    params["y4mopubfirst"] = m_moPubIsFirstSequenceRequest ? "1" : "0";
    m_moPubIsFirstSequenceRequest = false;
    params["y4seqcount"] = std::to_string(m_adSeqCount);
    return Y4AdManager::getKeywordsWithParams(params);
}

Y4AdAdapterMoPubTwitter::Y4AdAdapterMoPubTwitter(Y4AdAdapterDelegate* d)
    : Y4AdAdapterMoPub(d, row("mopub", "MoPub: ", "mopub_twitter_id", 49, BannerAdaptersFamily::MoPub, true)) {}

bool Y4AdAdapterMoPubTwitter::loadNewAd() {
    // The shared load would refuse too, but silently, because this spec has no age gate line.
    // Checking here first puts the reason in the log.
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        Y4AdLogSystem::logToFile("Y4AdAdapterMoPubTwitter: Age gate FAILED");
        return false;
    }
    return Y4AdAdapterMoPub::loadNewAd();
}

// loadNewAd calls this hook right after keywords(), so gender and age follow the MoPub parameters.
// The age gate has already been passed by then.
void Y4AdAdapterMoPubTwitter::addGenderAndAgeToKeywords(std::string& keywords) {
    Y4AdManagerHelper::addGenderAndAgeToKeywords(keywords);
}

Y4AdAdapterAdMob::Y4AdAdapterAdMob(Y4AdAdapterDelegate* d)
    : Y4NetworkBannerAdapter(d, row("admob", "GoogleAdMob: ", "admob_id", 12, BannerAdaptersFamily::AdMob)) {}
// The AdX adapters share AdMob's behaviour and log tag. The network name "adx" selects their own
// no-fill code, and the app key tells one placement from another.
Y4AdAdapterAdX::Y4AdAdapterAdX(Y4AdAdapterDelegate* d)
    : Y4AdAdapterAdMob(d, row("adx", "GoogleAdMob: ", "adx_id", 46, BannerAdaptersFamily::AdMob)) {}
Y4AdAdapterAdX2nd::Y4AdAdapterAdX2nd(Y4AdAdapterDelegate* d)
    : Y4AdAdapterAdMob(d, row("adx", "GoogleAdMob: ", "adx2nd_id", 47, BannerAdaptersFamily::AdMob)) {}
Y4AdAdapterAdX13Plus::Y4AdAdapterAdX13Plus(Y4AdAdapterDelegate* d)
    : Y4AdAdapterAdMob(d, row("adx", "GoogleAdMob: ", "adx13plus_id", 48, BannerAdaptersFamily::AdMob, true)) {}
void Y4AdAdapterAdX13Plus::addGenderAndAgeToRequest(Y4SimulatedAdTargeting& request) {
    Y4AdMobHelper::addGenderAndAgeToRequest(request);
}
Y4AdAdapterMMedia::Y4AdAdapterMMedia(Y4AdAdapterDelegate* d)
    : Y4NetworkBannerAdapter(d, row("millenialmedia", "MMedia: ", "mmedia_id", 13, BannerAdaptersFamily::MMedia)) {}
Y4AdAdapterMMediaPremium::Y4AdAdapterMMediaPremium(Y4AdAdapterDelegate* d)
    : Y4AdAdapterMMedia(d, row("millenialmedia", "MMedia: ", "mmedia_premium_id", 13, BannerAdaptersFamily::MMedia)) {}
// The last argument is the site key, which makes getSiteId return a value and so adds the site to
// the keywords and to the library entry. The RTB variant differs only in its placement key.
Y4AdAdapterMMediaNexage::Y4AdAdapterMMediaNexage(Y4AdAdapterDelegate* d)
    : Y4AdAdapterMMedia(
          d, row("nexage", "MMedia: ", "nexage_banner_pos", 19, BannerAdaptersFamily::MMedia, false, "nexage_dcn")) {}
Y4AdAdapterMMediaNexageRTB::Y4AdAdapterMMediaNexageRTB(Y4AdAdapterDelegate* d)
    : Y4AdAdapterMMedia(d, row("nexage", "MMedia: ", "nexage_rtb_banner_pos", 19, BannerAdaptersFamily::MMedia, false,
                               "nexage_dcn")) {}
Y4AdAdapterInMobi::Y4AdAdapterInMobi(Y4AdAdapterDelegate* d)
    : Y4NetworkBannerAdapter(d, row("inmobi", "InMobi: ", "inmobi_pos_id", 16, BannerAdaptersFamily::InMobi)) {}
// The true marks the spec as 13+, so the shared load checks the age gate and writes the added line
// when it refuses.
Y4AdAdapterInMobi13Plus::Y4AdAdapterInMobi13Plus(Y4AdAdapterDelegate* d)
    : Y4AdAdapterInMobi(d, bannerAdaptersWithAgeGateLine(row("inmobi", "InMobi: ", "inmobi_13plus_pos_id", 50,
                                                             BannerAdaptersFamily::InMobi, true),
                                                         "InMobi: Age gate FAILED")) {}
// The app key stays empty because loadNewAd never looks up an id for this family.
Y4AdAdapteriAds::Y4AdAdapteriAds(Y4AdAdapterDelegate* d)
    : Y4NetworkBannerAdapter(d, row("iad", "iAd ", "", 17, BannerAdaptersFamily::IAd)) {}
Y4AdAdapterFB::Y4AdAdapterFB(Y4AdAdapterDelegate* d)
    : Y4NetworkBannerAdapter(d, bannerAdaptersWithAgeGateLine(row("facebook", "FacebookBannerAd: ", "fb_id", 21,
                                                                  BannerAdaptersFamily::Facebook, true),
                                                              "Y4AdAdapterFB: Age gate FAILED")) {}

// Creates a new adapter on each call and hands it the delegate pointer. The result is null for an
// id without a case here, so the caller has to check it; a new provider needs a case as well as an
// adapter class.
std::shared_ptr<Y4BaseAdAdapter> Y4BannerAdapters::adapterForProviderId(int id, Y4AdAdapterDelegate* d) {
    switch (id) {
    case Y4AdProvider::kAdMob:
        return std::make_shared<Y4AdAdapterAdMob>(d);
    case Y4AdProvider::kAdX:
        return std::make_shared<Y4AdAdapterAdX>(d);
    case Y4AdProvider::kAdX2nd:
        return std::make_shared<Y4AdAdapterAdX2nd>(d);
    case Y4AdProvider::kAdX13Plus:
        return std::make_shared<Y4AdAdapterAdX13Plus>(d);
    case Y4AdProvider::kNexage:
        return std::make_shared<Y4AdAdapterMMediaNexage>(d);
    case Y4AdProvider::kNexageRTB:
        return std::make_shared<Y4AdAdapterMMediaNexageRTB>(d);
    case Y4AdProvider::kFacebook:
        return std::make_shared<Y4AdAdapterFB>(d);
    case Y4AdProvider::kIAd:
        return std::make_shared<Y4AdAdapteriAds>(d);
    case Y4AdProvider::kInMobi:
        return std::make_shared<Y4AdAdapterInMobi>(d);
    case Y4AdProvider::kInMobi13Plus:
        return std::make_shared<Y4AdAdapterInMobi13Plus>(d);
    case Y4AdProvider::kMoPub:
        return std::make_shared<Y4AdAdapterMoPub>(d);
    case Y4AdProvider::kMoPubTwitter:
        return std::make_shared<Y4AdAdapterMoPubTwitter>(d);
    case Y4AdProvider::kMMedia:
        return std::make_shared<Y4AdAdapterMMedia>(d);
    case Y4AdProvider::kMMediaPremium:
        return std::make_shared<Y4AdAdapterMMediaPremium>(d);
    // Three provider ids share one adapter class.
    case Y4AdProvider::kDefault:
    case Y4AdProvider::kTarvolt:
    case Y4AdProvider::kTarvoltP:
        return std::make_shared<Y4AdAdapterTarvolt>(d);
    case Y4AdProvider::kS2S:
        // The setting is read when the adapter is created; one already made keeps its renderer if
        // the setting changes later.
        if (Y4S2SConfig::usesNexageRenderer())
            return std::make_shared<Y4S2SAdAdapter>(d);
        return std::make_shared<Y4S2SMPAdAdapter>(d);
    default:
        return nullptr;
    }
}
