/*
 * Serves a news page as an interstitial. requestNewAd reads the ad address from the grid's
 * attributes and fetches a JSON description; gotNewsAd turns that into a news item, and
 * preloadNewsAd loads its page in an off-screen view controller. Only when the page has finished
 * loading is the ad ready, and displayAd then presents that same controller once. The screen
 * reports back through a plain pointer, so it is detached whenever the provider lets go of it, and
 * reports from a screen that is no longer current are ignored.
 */
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialNewsAd.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Date.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
std::shared_ptr<Y4InterstitialNewsAd>& interstitialNewsAdSlot() {
    static std::shared_ptr<Y4InterstitialNewsAd> ad; // main thread only
    return ad;
}

// A missing key and a value of another type both give nullopt, so a malformed answer cannot throw
// from get.
std::optional<std::string> interstitialNewsAdStringAt(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}
} // namespace

// ---- news screen ----------------------------------------------------------------------------------

void Y4HTMLNewsAdViewController::didCloseDialogForHTMLNewsView() {
    if (m_adDelegate)
        m_adDelegate->didCloseDialogForHTMLNewsView(*this);
}

void Y4HTMLNewsAdViewController::newsHTMLViewDidFinishLoading() {
    if (m_adDelegate)
        m_adDelegate->newsHTMLViewDidFinishLoading(*this);
}

void Y4HTMLNewsAdViewController::webViewDidFailLoadWithError(pf::WebView&, const pf::Error&) {
    endPageLoadWork();
    // Sets the load-error flag, clears ready-to-display and reports "cdn-load" when online.
    didFailLoadingNews("cdn-load");
    // Told last, because this report can make the interstitial controller move on to its next
    // provider at once.
    if (m_adDelegate)
        m_adDelegate->newsHTMLViewDidFailToLoad(*this);
}

// ---- provider -------------------------------------------------------------------------------------

std::shared_ptr<Y4InterstitialNewsAd> Y4InterstitialNewsAd::sharedNewsAd() {
    if (!interstitialNewsAdSlot())
        interstitialNewsAdSlot() = std::make_shared<Y4InterstitialNewsAd>();
    return interstitialNewsAdSlot();
}

void Y4InterstitialNewsAd::resetForTests() {
    interstitialNewsAdSlot().reset();
}

Y4InterstitialNewsAd::~Y4InterstitialNewsAd() {
    // The screen can outlive the provider, for instance while it is still presented, and would
    // then call back through a dangling pointer.
    if (m_newsAdView)
        m_newsAdView->setAdDelegate(nullptr);
}

bool Y4InterstitialNewsAd::requestNewAd() {
    // Cleared before the checks, so a request that cannot start also leaves no earlier ad marked
    // ready. Each false below is returned without a report to the delegate; the controller then
    // simply takes the next provider.
    m_isNewsAdReady = false;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    const auto ad = grid ? grid->adAttributes() : nullptr;
    if (!ad || !ad->is_object())
        return false;
    auto channel = ad->find("y4Interstitials");
    if (channel == ad->end() || !channel->is_object())
        return false;
    const auto url = interstitialNewsAdStringAt(*channel, "url");
    if (!url)
        return false;
    return requestNewAdWithUrlAndChannelId(url, interstitialNewsAdStringAt(*channel, "channelId"));
}

std::string Y4InterstitialNewsAd::channelRequestUrl(const std::string& url) {
    std::string query;
    if (auto grid = Y4AppsGrid::sharedAppsGrid()) {
        // The configuration request's own parameters, without the rewarded-push switch.
        const bool push = grid->sendRewardedPushParam();
        grid->setSendRewardedPushParam(false);
        query = grid->createGridUrlWithParamsGetNews("", false);
        grid->setSendRewardedPushParam(push);
        if (!query.empty() && query.front() == '?')
            query.erase(0, 1);
    }
    char ts[32];
    // Milliseconds since 1970 without a fraction. The floor matters because %.0f rounds:
    // 1700000000.1239 seconds gives 1700000000123, not 1700000000124.
    std::snprintf(ts, sizeof ts, "%.0f", std::floor(pf::Date::now().timeIntervalSince1970() * 1000));
    query += std::string("&ts=") + ts;
    if (auto grid = Y4AppsGrid::sharedAppsGrid(); grid && grid->reportingId())
        query += "&rId=" + Y4URLUtils::URL_UTF8EncodedString(*grid->reportingId());
    if (const auto aId = Y4Utils::getY4AdvertisingId())
        query += "&aId=" + Y4URLUtils::URL_UTF8EncodedString(*aId);
    if (Y4AdManager::isAdTrackingDisabled())
        query += "&iBAD=true";
    // The query lost its leading '?' above, so the joining sign depends on the address alone:
    // "/ad" with "v=2" becomes "/ad?v=2", and "/ad?x=1" becomes "/ad?x=1&v=2".
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

// The channel id is accepted but not used. True means only that the request was sent; the outcome
// arrives in gotNewsAd.
bool Y4InterstitialNewsAd::requestNewAdWithUrlAndChannelId(const std::optional<std::string>& url,
                                                           const std::optional<std::string>&) {
    if (!url)
        return false;
    auto request = Y4AsyncHttpRequest::initWithStringURL(channelRequestUrl(*url));
    // Weak, so a pending request does not keep the provider alive and an answer that comes after
    // its end is dropped. The cast is needed because shared_from_this yields the base type.
    std::weak_ptr<Y4InterstitialNewsAd> weak = std::static_pointer_cast<Y4InterstitialNewsAd>(shared_from_this());
    request->setCallbackSelector([weak](Y4AsyncHttpRequest& r) {
        if (auto self = weak.lock())
            self->gotNewsAd(r);
    });
    request->setTimeoutInterval(kRequestTimeout);
    request->sendRequest();
    return true;
}

void Y4InterstitialNewsAd::gotNewsAd(Y4AsyncHttpRequest& request) {
    if (request.isHTTPSuccess() && !request.httpError()) {
        const auto text = request.getDataAsString();
        // Missing or unparsable text becomes a null JSON value, which fails the is_object test.
        // Together with an HTTP error, or an item without a full-page address, it falls through to
        // the single failure report at the end.
        const auto answer = text ? pf::parseBoundedJson(*text).value_or(nlohmann::json()) : nlohmann::json();
        Y4AdLogSystem::logInfo("Y4InterstitialNewsAd: " + (text ? *text : std::string()));
        if (answer.is_object()) {
            m_newsContainerSha1 = interstitialNewsAdStringAt(answer, "newsContainerSha1");
            m_appId = interstitialNewsAdStringAt(answer, "appId");
            auto item = Y4NewsItem::newsItemWithDictionary(answer);
            if (item && item->newsHTMLUrlFullPage()) {
                m_newsItem = item;
                preloadNewsAd(item);
                return;
            }
        }
    }
    Y4AdLogSystem::logInfo("Y4InterstitialNewsAd: FAIL");
    if (m_delegate)
        m_delegate->interstitalAdFailed(*this);
}

void Y4InterstitialNewsAd::preloadNewsAd(const std::shared_ptr<Y4NewsItem>& item) {
    // A replaced screen may still be loading; detached, it can no longer report into this
    // provider.
    if (m_newsAdView)
        m_newsAdView->setAdDelegate(nullptr);
    m_newsAdView = pf::ViewController::make<Y4HTMLNewsAdViewController>(item);
    m_newsAdView->setAdDelegate(this);
    m_newsAdView->setCanOpenExternalLinks(true);
    auto grid = Y4AppsGrid::sharedAppsGrid();
    const auto gridSha1 = grid ? grid->newsZIPIndexSHA1() : std::nullopt;
    // The cached news container may be used only if the answer and the grid both name a SHA-1 and
    // the two are equal. If either is missing or they differ, the screen is told not to load from
    // the cached index page.
    const bool containerUsable = m_newsContainerSha1 && gridSha1 && *m_newsContainerSha1 == *gridSha1;
    m_newsAdView->setDoNotLoadNewsFromCachedIndexHTML(!containerUsable);
    // Loading starts last, so that its reports find the delegate and the settings above in place.
    m_newsAdView->loadWebViewNews();
}

void Y4InterstitialNewsAd::newsHTMLViewDidFinishLoading(Y4HTMLNewsViewController& screen) {
    if (&screen != m_newsAdView.get())
        return;
    m_isNewsAdReady = true;
    if (m_delegate)
        m_delegate->interstitalAdReady(*this);
}

void Y4InterstitialNewsAd::newsHTMLViewDidFailToLoad(Y4HTMLNewsViewController& screen) {
    if (&screen != m_newsAdView.get())
        return;
    m_isNewsAdReady = false;
    if (m_delegate)
        m_delegate->interstitalAdFailed(*this);
}

bool Y4InterstitialNewsAd::displayAd() {
    auto parent = parentController();
    // Refusing returns false with no report; the controller then removes its cover and clears its
    // flag itself.
    if (!parent || !m_isNewsAdReady || !m_newsAdView)
        return false;
    m_appId.reset();
    // Announced before presenting, so the controller has paused the app and taken its spinner
    // cover away when the page appears.
    if (m_delegate)
        m_delegate->interstitalAdWillBeShown(*this);
    m_newsAdView->setModalPresentationStyle(pf::ModalPresentationStyle::FullScreen);
    m_newsAdView->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    parent->presentViewController(m_newsAdView, true);
    m_newsAdView->setNewsDisplayTime(pf::Date::now().secondsSinceReference);
    // One preloaded page serves one display. The screen itself stays in m_newsAdView, since its
    // close is recognised by comparing against it.
    m_isNewsAdReady = false;
    return true;
}

void Y4InterstitialNewsAd::didCloseDialogForHTMLNewsView(Y4HTMLNewsViewController& screen) {
    if (&screen != m_newsAdView.get())
        return;
    // Detached and released before the report, so the provider holds no used screen when the
    // dismissal reaches the controller.
    m_newsAdView->setAdDelegate(nullptr);
    m_newsAdView.reset();
    if (m_delegate)
        m_delegate->interstitalAdWasDismissed(*this);
}
