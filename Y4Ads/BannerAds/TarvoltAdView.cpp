/*
 * Fills the banner by one of two routes and turns taps into actions. A refresh loads a built-in
 * image for the default provider; for another it requests a JSON description, then the image it
 * names, and both replies must carry the id held in m_adLoadStart. Both routes meet in
 * displayNewAdImage, and their outcome reaches the delegate through succeed or fail. The tap URL
 * changes only when its picture is ready, so a tap during a download still belongs to the ad on
 * screen.
 */
#include "Y4Ads/BannerAds/TarvoltAdView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ImageView.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridInstalls.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4RedirectFollower.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// Whole seconds, because the value serves both as the clock for the request interval and as the
// integer id of a request.
int nowWholeSeconds() {
    return static_cast<int>(std::floor(pf::Date::now().secondsSinceReference));
}

// The first ad of "ad" (one object or an array), when both its URLs are strings.
std::optional<nlohmann::json> firstAd(const nlohmann::json& body) {
    // The caller passes a null value for an absent or unparsable body, which ends here as "no ad".
    if (!body.is_object() || !body.contains("ad"))
        return std::nullopt;
    nlohmann::json ad = body["ad"];
    if (ad.is_array()) {
        if (ad.empty())
            return std::nullopt;
        // The element is copied before the assignment replaces the array that holds it, so [A, B]
        // becomes A.
        ad = ad[0];
    }
    if (!ad.is_object() || !ad.contains("actionURL") || !ad["actionURL"].is_string() || !ad.contains("imageURL") ||
        !ad["imageURL"].is_string())
        return std::nullopt;
    return ad;
}

} // namespace

// The format is ignored: the size depends only on whether the device is a tablet.
pf::Rect TarvoltAdView::getRectForFormat(int) {
    return pf::Device::isPad() ? pf::Rect{0, 0, 728, 90} : pf::Rect{0, 0, 320, 50};
}

// Loading starts inside the constructor. For kTarvoltP the delegate is asked for its parameters
// before the constructor returns, so it must be ready by then.
TarvoltAdView::TarvoltAdView(std::shared_ptr<Y4AdProvider> provider, int format, TarvoltAdViewDelegate* delegate)
    : pf::View(getRectForFormat(format)), m_adProvider(std::move(provider)), m_adFormat(format), m_delegate(delegate) {
    setClipsToBounds(true);
    setUserInteractionEnabled(true);
    refreshAd();
}

// m_request is either the JSON request or the image request, since the second replaces the first
// in the same field.
TarvoltAdView::~TarvoltAdView() {
    if (m_request)
        m_request->cancelRequest();
    if (m_redirect)
        m_redirect->cancel();
}

void TarvoltAdView::setAdProvider(std::shared_ptr<Y4AdProvider> provider) {
    if (provider == m_adProvider.lock())
        return;
    m_adProvider = std::move(provider);
    // Zero makes the interval count as elapsed, so the next refreshAd asks the new provider at
    // once. It also matches no outstanding request id, so a late reply for the former provider is
    // dropped. Nothing is fetched here.
    m_adLoadStart = 0;
}

void TarvoltAdView::refreshAd() {
    // The provider is held weakly; once it is gone a refresh does nothing and the delegate hears
    // nothing.
    const auto provider = adProvider();
    if (!provider)
        return;
    auto& loop = pf::RunLoop::main();
    if (provider->providerId() == Y4AdProvider::kDefault) {
        // The delay lets the constructor return before the delegate hears a result.
        m_delayedCalls += loop.after(0.1, [this] { loadDefaultAdFromDisk(); });
        return;
    }
    // With a start of 1000, a refresh at 1019 reports the loaded ad again and one at 1020 sends a
    // new request. Inside the interval with no ad loaded, nothing is called: a request still under
    // way reports for itself.
    if (nowWholeSeconds() - m_adLoadStart >= kServerRequestInterval) {
        getNewAdFromServer();
    } else if (m_isAdLoaded) {
        m_delayedCalls += loop.after(0.1, [this] { succeed(); });
    }
}

void TarvoltAdView::succeed() {
    if (m_delegate)
        m_delegate->TarvoltAdRequestSucceeded(*this);
}

void TarvoltAdView::fail(const std::string& reason) {
    Y4AdLogSystem::logToFile("TarvoltAdView: " + reason);
    if (m_delegate)
        m_delegate->TarvoltAdRequestFailed(*this, reason);
}

void TarvoltAdView::loadDefaultAdFromDisk() {
    // With no action URL left, a tap falls through to the delegate's default-ad click.
    m_adImageUrl.reset();
    m_adActionUrl.reset();
    m_pendingAd.reset();
    // The names are asked for once. Keeping the generator lets its order go on from one refresh to
    // the next, so a list the delegate changes later is not picked up.
    if (!m_imgNames) {
        auto names = m_delegate ? m_delegate->TarvoltAdDefaultImages(*this) : std::nullopt;
        if (!names || names->empty()) {
            fail("Default ad image not found.");
            return;
        }
        m_imgNames = std::make_unique<Y4PermutationGenerator<std::string>>(*names);
    }
    const auto name = m_imgNames->nextObject();
    std::shared_ptr<pf::Image> image;
    // Decoded when the banner is first drawn, not at launch.
    if (name)
        image = pf::Image::fromFileDeferred(pf::Sandbox::pathForResource(*name));
    // Covers both a generator that gave no name and a file that gave no image.
    if (!image) {
        fail("Default ad image not found.");
        return;
    }
    const std::string path = pf::Sandbox::pathForResource(*name);
    displayNewAdImage(image, [path] { return pf::Image::fromFile(path, 2); });
    m_isAdLoaded = true;
    succeed();
}

std::string TarvoltAdView::getParametersForRequest() {
    const auto provider = adProvider();
    const bool extended = provider && provider->providerId() == Y4AdProvider::kTarvoltP;
    auto params = getParametersForRequest(extended);
    if (extended) {
        if (auto grid = Y4AppsGrid::sharedAppsGrid(); grid && grid->reportingId())
            params["rId"] = *grid->reportingId();
        if (auto aId = Y4Utils::getY4AdvertisingId())
            params["aId"] = *aId;
        if (pf::UserDefaults::standard().boolForKey(Y4AdManager::kAdTrackingDisabledKey))
            params["iBAD"] = "true";
        // Merged last, so a delegate's key replaces one of the same name set above.
        if (m_delegate)
            if (auto extra = m_delegate->TarvoltAdRequestParameters(); extra && extra->is_object())
                for (auto it = extra->begin(); it != extra->end(); ++it)
                    params[it.key()] = it.value();
    }
    return Y4URLUtils::createQueryStringFromDict(params);
}

void TarvoltAdView::getNewAdFromServer() {
    const auto provider = adProvider();
    // Leaves before m_adLoadStart changes, so a provider without a URL does not use up the
    // interval.
    if (!provider || !provider->providerUrl())
        return;
    const std::string base = *provider->providerUrl();
    // A base that already has a query is continued with "&": "page?x=1" becomes "page?x=1&w=...",
    // while "page" becomes "page?w=...".
    const std::string url = base + (base.find('?') == std::string::npos ? "?" : "&") + getParametersForRequest();
    const bool extended = provider->providerId() == Y4AdProvider::kTarvoltP;
    if (m_request)
        m_request->cancelRequest();
    m_request = Y4AsyncHttpRequest::initWithURLHttpMethod(url, extended ? "POST" : "GET");
    // The start time is also the request's id; the reply handlers compare the two to recognise the
    // current request.
    m_adLoadStart = nowWholeSeconds();
    m_request->setRequestId(m_adLoadStart);
    m_request->setTimeoutInterval(10);
    // The callback captures a bare this, so it is tied to m_lifetime.
    m_request->setCallbackSelector(m_lifetime.guard([this](Y4AsyncHttpRequest& r) { gotNewAdFromServer(r); }));
    if (extended) {
        std::string ia;
        // Entries are joined with commas: "a" and "b" send "ia=a,b", and an empty list sends
        // "ia=".
        if (auto installs = Y4AppsGridInstalls::sharedInstalls())
            for (const auto& app : installs->getInstalledAppsArray())
                ia += (ia.empty() ? "" : ",") + app;
        m_request->sendRequestWithBody("ia=" + ia);
    } else {
        m_request->sendRequest();
    }
}

void TarvoltAdView::gotNewAdFromServer(Y4AsyncHttpRequest& request) {
    // A reply to a request that a newer one replaced.
    if (request.requestId() != m_adLoadStart)
        return;
    if (!request.isHTTPSuccess() || request.httpError()) {
        fail(request.getErrorString());
        return;
    }
    const auto text = request.getDataAsString();
    // Missing text and text that does not parse both become null, so they share the one failure
    // below.
    const auto body = text ? pf::parseBoundedJson(*text).value_or(nlohmann::json()) : nlohmann::json();
    const auto ad = firstAd(body);
    if (!ad) {
        fail("Malformed JSON received.");
        return;
    }
    // Held apart from m_adActionUrl until the image has arrived.
    m_pendingAd = *ad;
    getNewAdImageRequestId((*m_pendingAd)["imageURL"].get<std::string>(), request.requestId());
}

// m_pendingAd must be set before the call, as it is read here without a check.
void TarvoltAdView::getNewAdImageRequestId(const std::string& imageUrl, int requestId) {
    if (m_isAdLoaded && m_adImageUrl == imageUrl) {
        // The same picture: nothing to download, but the new ad's action counts.
        m_adActionUrl = (*m_pendingAd)["actionURL"].get<std::string>();
        m_pendingAd.reset();
        succeed();
        return;
    }
    // Taking over m_request lets a newer request or the destructor cancel the image download.
    m_request = Y4AsyncHttpRequest::initWithURLHttpMethod(imageUrl, "GET");
    // The id of the JSON request is passed on, so a newer refresh makes this image reply stale
    // too.
    m_request->setRequestId(requestId);
    m_request->setTimeoutInterval(10);
    m_request->setCallbackSelector(m_lifetime.guard([this](Y4AsyncHttpRequest& r) { gotNewAdImage(r); }));
    m_request->sendRequest();
}

void TarvoltAdView::gotNewAdImage(Y4AsyncHttpRequest& request) {
    if (request.requestId() != m_adLoadStart)
        return;
    if (!request.isHTTPSuccess() || request.httpError()) {
        fail(request.getErrorString());
        return;
    }
    const auto data = request.receivedData();
    auto image = data ? pf::Image::fromData(*data) : nullptr;
    if (!image) {
        fail("Malformed image data received.");
        return;
    }
    // loadDefaultAdFromDisk or setPendingAd can clear the pending ad while the image is on its
    // way.
    if (!m_pendingAd) {
        fail("No pending ad?!");
        return;
    }
    // Both strings are copied out before the reset destroys the JSON that holds them.
    m_adActionUrl = (*m_pendingAd)["actionURL"].get<std::string>();
    const std::string imageUrl = (*m_pendingAd)["imageURL"].get<std::string>();
    m_pendingAd.reset();
    if (imageUrl != m_adImageUrl)
        displayNewAdImage(image, [data] { return pf::Image::fromData(*data, 2); });
    // Recorded only after the picture was decoded, so a failed download cannot make the next ad
    // look like "the same picture".
    m_adImageUrl = imageUrl;
    m_isAdLoaded = true;
    succeed();
}

void TarvoltAdView::displayNewAdImage(const std::shared_ptr<pf::Image>& image,
                                      const std::function<std::shared_ptr<pf::Image>()>& atScale2) {
    const auto rect = getRectForFormat(m_adFormat);
    // The image view is created once and reused by later ads.
    if (!m_adView) {
        m_adView = pf::View::make<pf::ImageView>(rect);
        m_adView->setClipsToBounds(true);
        // An image larger than the banner shows its top-left part.
        m_adView->setContentMode(pf::ContentMode::TopLeft);
        m_adView->setUserInteractionEnabled(false);
        addSubview(m_adView);
    }
    m_adView->setFrame(rect);
    // Takes the banner's size but keeps the origin the owner gave the view.
    setFrame(pf::Rect{frame().origin, rect.size});
    auto shown = image;
    // Exactly twice the banner size: 320 by 50 gives 640 by 100, and 728 by 90 gives 1456 by 180.
    // Decoded at scale 2, such an image fills the banner instead of showing its top-left quarter.
    // Other sizes keep the first decoding, as does a second decoding that fails.
    const bool retinaPhone = !pf::Device::isPad() && image->pixelWidth() == 640 && image->pixelHeight() == 100;
    const bool retinaTablet = pf::Device::isPad() && image->pixelWidth() == 1456 && image->pixelHeight() == 180;
    if (Y4Utils::isRetinaDisplay() && (retinaPhone || retinaTablet) && atScale2)
        if (auto sharp = atScale2())
            shown = sharp;
    m_adView->setImage(shown);
    m_adImage = shown;
}

void TarvoltAdView::touchesBegan(const pf::TouchSet&, const pf::Event*) {
    // The activity view doubles as the busy flag, so further taps are ignored while a redirect is
    // followed.
    if (m_activityView || !m_isAdLoaded)
        return;
    if (m_adActionUrl && !m_adActionUrl->empty()) {
        // Message links are tested first, since they go to the composer and not to the URL opener.
        if (const auto message = Y4News::getSmsMsgFromUrl(*m_adActionUrl)) {
            showMessageComposer(*message, *m_adActionUrl);
            return;
        }
        openUrlWithY4InAppRedirect(*m_adActionUrl);
        return;
    }
    // An ad without an action URL reacts only under the default provider; for a server's ad the
    // tap does nothing.
    if (const auto provider = adProvider(); m_delegate && provider && provider->providerId() == Y4AdProvider::kDefault)
        m_delegate->TarvoltAdClickOnDefaultAd(*this);
}

namespace {
// Turns the composer's delegate interface into a plain function. The result is dropped, so a sent
// and a cancelled message are handled alike.
class ComposerDelegate : public pf::MessageComposeDelegate {
public:
    explicit ComposerDelegate(std::function<void(pf::MessageComposeViewController&)> finished)
        : m_finished(std::move(finished)) {}
    void messageComposeViewControllerDidFinishWithResult(pf::MessageComposeViewController& composer,
                                                         pf::MessageComposeResult) override {
        if (m_finished)
            m_finished(composer);
    }
    std::function<void(pf::MessageComposeViewController&)> m_finished;
};
} // namespace

void TarvoltAdView::showMessageComposer(const std::string& message, const std::string& originalUrl) {
    // Without a delegate the parent is null, so the check below also covers the later uses of
    // m_delegate.
    auto parent = m_delegate ? m_delegate->TarvoltAdViewControllerForFullScreen(*this) : nullptr;
    // Without a composer nothing opens, and a will-present would leave the banner paused for good.
    if (!parent || !Y4News::canUseSmsView())
        return;
    // Stored in a member so that the object outlives this call and is there when the composer
    // finishes.
    m_composerDelegate = std::make_shared<ComposerDelegate>(
        m_lifetime.guard([this](pf::MessageComposeViewController& c) { messageComposerDidFinish(c); }));
    m_delegate->TarvoltAdWillPresentFullScreen(*this);
    Y4News::showSmsWithMSgAndViewControllerAndDelegateAndAnaliticsSourceAndOriginalUrl(
        message, parent, m_composerDelegate, "ad", originalUrl);
}

void TarvoltAdView::messageComposerDidFinish(pf::MessageComposeViewController& composer) {
    // The composer is dismissed before the delegate hears of it, and without animation, so
    // did-dismiss does not come in the middle of a transition.
    if (auto presenter = composer.presentingViewController())
        presenter->dismissViewControllerAnimated(false);
    if (m_delegate)
        m_delegate->TarvoltAdDidDismissFullScreen(*this);
}

void TarvoltAdView::openUrlWithY4InAppRedirect(const std::string& url) {
    // Only the test and the redirect request use the HTTPS form; a URL that is no redirect is
    // opened as it was given.
    if (!Y4RedirectFollower::isRedirectUrl(Y4URLUtils::changeURLSchemeToHTTPS(url))) {
        openUrlAndCloseView(url);
        return;
    }
    addActivityView();
    if (!m_redirect)
        m_redirect = std::make_shared<Y4RedirectFollower>();
    // Cleared so that the end and count of an earlier chain are not taken for this one's.
    m_iTunesURL.reset();
    m_redirectCount = 0;
    // The first callback keeps the running count. The second receives the final URL, opens it and
    // only then lifts the overlay, so taps stay blocked until the page was asked for.
    m_redirect->start(Y4URLUtils::changeURLSchemeToHTTPS(url),
                      m_lifetime.guard([this](const std::string&, int count) { m_redirectCount = count; }),
                      m_lifetime.guard([this](const std::string& reached) {
                          m_iTunesURL = reached;
                          openUrlAndCloseView(reached);
                          removeActivityView();
                      }));
}

void TarvoltAdView::openUrlAndCloseView(const std::string& url) {
    const std::string scheme = Y4AppsGridItem::getAppURLScheme();
    if (!scheme.empty() && url.rfind(scheme + "://", 0) == 0 && openAdLinkInApp(url))
        return;
    Y4HttpProxyHelper::openUrl(url);
}

bool TarvoltAdView::openAdLinkInApp(const std::string& url) {
    return m_delegate && m_delegate->TarvoltAdClickWithAppLink(url);
}

void TarvoltAdView::addActivityView() {
    // Keeps at most one overlay; an older one would otherwise stay in the view with no pointer
    // left to remove it.
    removeActivityView();
    m_activityView = pf::View::make(bounds());
    m_activityView->setBackgroundColor(pf::Color::black(0.7));
    auto spinner = pf::View::make<pf::ActivityIndicatorView>(
        pf::Device::isPad() ? pf::ActivityIndicatorStyle::WhiteLarge : pf::ActivityIndicatorStyle::White);
    spinner->setCenter({bounds().size.width / 2, bounds().size.height / 2});
    spinner->startAnimating();
    m_activityView->addSubview(spinner);
    addSubview(m_activityView);
}

void TarvoltAdView::removeActivityView() {
    if (m_activityView)
        m_activityView->removeFromSuperview();
    // Clearing the pointer is what lets taps through again, as touchesBegan and isBusy test it and
    // not the view tree.
    m_activityView.reset();
}
