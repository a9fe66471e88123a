#pragma once
// The house-ad banner ("house ad"): the app's built-in banner images in a random order that goes
// through all of them before repeating, or an ad described by the maker's server ("tarvolt:" and
// "tarvoltp:" names) whose image it downloads. A tap opens the ad's action URL (following the
// maker's redirect service first), a link into the app through its delegate, or the built-in ad's
// default action. Also builds the common query parameters of the ads library's own requests.
// Owned by its adapter; main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/Utils/Y4PermutationGenerator.h"

namespace pf {
class Image;
class ImageView;
class MessageComposeDelegate;
class MessageComposeViewController;
class ViewController;
} // namespace pf
class Y4AdProvider;
class Y4AsyncHttpRequest;
class Y4RedirectFollower;

class TarvoltAdViewDelegate {
public:
    virtual ~TarvoltAdViewDelegate() = default;
    virtual void TarvoltAdRequestSucceeded(class TarvoltAdView& view) = 0;
    virtual void TarvoltAdRequestFailed(class TarvoltAdView& view, const std::string& reason) = 0;
    virtual std::optional<std::vector<std::string>> TarvoltAdDefaultImages(class TarvoltAdView&) {
        return std::nullopt;
    }
    virtual std::optional<nlohmann::json> TarvoltAdRequestParameters() { return std::nullopt; }
    virtual void TarvoltAdClickOnDefaultAd(class TarvoltAdView&) {}
    // Whether the link was taken.
    virtual bool TarvoltAdClickWithAppLink(const std::string& /*url*/) { return false; }
    virtual void TarvoltAdWillPresentFullScreen(class TarvoltAdView&) {}
    virtual void TarvoltAdDidDismissFullScreen(class TarvoltAdView&) {}
    // The view controller a full-screen composer opens over; none: it cannot open.
    virtual std::shared_ptr<pf::ViewController> TarvoltAdViewControllerForFullScreen(class TarvoltAdView&) {
        return nullptr;
    }
};

class TarvoltAdView : public pf::View {
public:
    static constexpr double kServerRequestInterval = 20;

    // "w" and "h" (the banner's pixel size) always; with full every parameter of the device and app.
    static nlohmann::ordered_json getParametersForRequest(bool full);
    static pf::Rect getRectForFormat(int format);

protected:
    friend class pf::View;
    TarvoltAdView(std::shared_ptr<Y4AdProvider> provider, int format, TarvoltAdViewDelegate* delegate);

public:
    ~TarvoltAdView() override;

    void setAdProvider(std::shared_ptr<Y4AdProvider> provider);
    std::shared_ptr<Y4AdProvider> adProvider() const { return m_adProvider.lock(); }
    TarvoltAdViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TarvoltAdViewDelegate* d) { m_delegate = d; }
    void refreshAd();
    // The query text of this view's provider.
    std::string getParametersForRequest();

    // The setters change the fields only (nothing is fetched, shown or laid out again).
    int adFormat() const { return m_adFormat; }
    void setAdFormat(int v) { m_adFormat = v; }
    bool isAdLoaded() const { return m_isAdLoaded; }
    void setIsAdLoaded(bool v) { m_isAdLoaded = v; }
    const std::optional<std::string>& adImageUrl() const { return m_adImageUrl; }
    void setAdImageUrl(std::optional<std::string> v) { m_adImageUrl = std::move(v); }
    const std::optional<std::string>& adActionUrl() const { return m_adActionUrl; }
    void setAdActionUrl(std::optional<std::string> v) { m_adActionUrl = std::move(v); }
    const std::optional<nlohmann::json>& pendingAd() const { return m_pendingAd; }
    void setPendingAd(std::optional<nlohmann::json> v) { m_pendingAd = std::move(v); }
    const std::shared_ptr<pf::Image>& adImage() const { return m_adImage; }
    void setAdImage(std::shared_ptr<pf::Image> v) { m_adImage = std::move(v); }
    const std::shared_ptr<pf::ImageView>& adView() const { return m_adView; }
    void setAdView(std::shared_ptr<pf::ImageView> v) { m_adView = std::move(v); }
    int adLoadStart() const { return m_adLoadStart; }
    void setAdLoadStart(int v) { m_adLoadStart = v; }
    Y4PermutationGenerator<std::string>* imgNames() const { return m_imgNames.get(); }
    void setImgNames(std::unique_ptr<Y4PermutationGenerator<std::string>> v) { m_imgNames = std::move(v); }
    const std::shared_ptr<pf::View>& activityView() const { return m_activityView; }
    void setActivityView(std::shared_ptr<pf::View> v) { m_activityView = std::move(v); }
    bool isBusy() const { return m_activityView != nullptr; }
    // Where the last redirect chain ended, and the redirects it followed.
    const std::optional<std::string>& iTunesURL() const { return m_iTunesURL; }
    void setITunesURL(std::optional<std::string> v) { m_iTunesURL = std::move(v); }
    int redirectCount() const { return m_redirectCount; }
    void setRedirectCount(int v) { m_redirectCount = v; }

    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    // A tap's action: the redirect service, the app's own link, or another page.
    void openUrlWithY4InAppRedirect(const std::string& url);

private:
    void loadDefaultAdFromDisk();
    void getNewAdFromServer();
    void gotNewAdFromServer(Y4AsyncHttpRequest& request);
    void getNewAdImageRequestId(const std::string& imageUrl, int requestId);
    void gotNewAdImage(Y4AsyncHttpRequest& request);
    void displayNewAdImage(const std::shared_ptr<pf::Image>& image,
                           const std::function<std::shared_ptr<pf::Image>()>& atScale2);
    void succeed();
    void fail(const std::string& reason);
    // A text-message link opens the composer over the app, framed by will-present and did-dismiss.
    void showMessageComposer(const std::string& message, const std::string& originalUrl);
    void messageComposerDidFinish(pf::MessageComposeViewController& composer);
    void openUrlAndCloseView(const std::string& url);
    // The delegate's answer to a link in the app's own scheme; NO without a delegate.
    bool openAdLinkInApp(const std::string& url);
    void addActivityView();
    void removeActivityView();

    // Not owned: the provider owns the adapter that owns this view.
    std::weak_ptr<Y4AdProvider> m_adProvider;
    int m_adFormat;
    TarvoltAdViewDelegate* m_delegate;
    std::optional<std::string> m_adImageUrl;
    std::optional<std::string> m_adActionUrl;
    std::optional<nlohmann::json> m_pendingAd;
    bool m_isAdLoaded = false;
    int m_adLoadStart = 0;
    std::shared_ptr<pf::ImageView> m_adView;
    std::shared_ptr<pf::Image> m_adImage;
    std::unique_ptr<Y4PermutationGenerator<std::string>> m_imgNames;
    std::shared_ptr<pf::View> m_activityView;
    std::optional<std::string> m_iTunesURL;
    int m_redirectCount = 0;
    std::shared_ptr<Y4AsyncHttpRequest> m_request;
    std::shared_ptr<Y4RedirectFollower> m_redirect;
    std::shared_ptr<pf::MessageComposeDelegate> m_composerDelegate;
    pf::Subscriptions m_delayedCalls;
    pf::Lifetime m_lifetime;
};
