#pragma once
// An interstitial provider that shows one of the maker's own HTML news pages as a full-screen ad: it
// asks the channel URL of the server configuration ("y4Interstitials" in the ad settings) for a news
// item, preloads the item's full page in a news screen of its own and presents that screen when the
// interstitial controller displays the ad. Nothing in the app asks for it: the controller's name
// table has no entry for it. One shared instance (sharedNewsAd), made on first use; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"

class Y4AsyncHttpRequest;
class Y4NewsItem;
class Y4InterstitialNewsAd;

// The news screen of the ad: it reports to the provider instead of the shared news object.
class Y4HTMLNewsAdViewController : public Y4HTMLNewsViewController {
protected:
    friend class pf::ViewController;
    Y4HTMLNewsAdViewController() = default;
    using Y4HTMLNewsViewController::Y4HTMLNewsViewController;

public:
    // Not owned.
    void setAdDelegate(Y4InterstitialNewsAd* d) { m_adDelegate = d; }

    void didCloseDialogForHTMLNewsView() override;
    void newsHTMLViewDidFinishLoading() override;
    void didPreventLinkOpenWithUrl(const std::string&) override {}
    void webViewDidFailLoadWithError(pf::WebView& webView, const pf::Error& error) override;

private:
    Y4InterstitialNewsAd* m_adDelegate = nullptr;
};

class Y4InterstitialNewsAd : public Y4InterstitialAdsProviderBase {
public:
    static constexpr double kRequestTimeout = 60;

    static std::shared_ptr<Y4InterstitialNewsAd> sharedNewsAd();
    ~Y4InterstitialNewsAd() override;

    bool requestNewAd() override;
    bool requestNewAdWithUrlAndChannelId(const std::optional<std::string>& url,
                                         const std::optional<std::string>& channelId);
    void gotNewsAd(Y4AsyncHttpRequest& request);
    void preloadNewsAd(const std::shared_ptr<Y4NewsItem>& item);
    bool isAdReady() override { return m_isNewsAdReady; }
    bool displayAd() override;

    // From its news screen.
    void newsHTMLViewDidFinishLoading(Y4HTMLNewsViewController& screen);
    void newsHTMLViewDidFailToLoad(Y4HTMLNewsViewController& screen);
    void didCloseDialogForHTMLNewsView(Y4HTMLNewsViewController& screen);

    // The channel request's address for a channel URL.
    static std::string channelRequestUrl(const std::string& url);

    const std::optional<std::string>& appId() const { return m_appId; }
    const std::optional<std::string>& newsContainerSha1() const { return m_newsContainerSha1; }
    const std::shared_ptr<Y4HTMLNewsAdViewController>& newsAdView() const { return m_newsAdView; }
    const std::shared_ptr<Y4NewsItem>& newsItem() const { return m_newsItem; }

    // Tests only: the next sharedNewsAd is a new one.
    static void resetForTests();

private:
    bool m_isNewsAdReady = false;
    std::optional<std::string> m_appId;
    std::optional<std::string> m_newsContainerSha1;
    std::shared_ptr<Y4HTMLNewsAdViewController> m_newsAdView;
    std::shared_ptr<Y4NewsItem> m_newsItem;
};
