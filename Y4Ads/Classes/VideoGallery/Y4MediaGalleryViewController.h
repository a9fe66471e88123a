#pragma once
// The web video gallery: a web view over the cached gallery pages ("index.html", the list, and
// "play.html", one video). It keeps the user inside those pages, refuses pages of the video service
// other than its embedded player (or what the server's black-list pattern names), hands "y4url" links
// to the app or the system, and resolves links on the maker's backend hosts (at most five requests)
// before it opens them. Made by the gallery picker, presented by the game screen; main thread only.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/BoundedPattern.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

namespace pf {
class Button;
}
class Y4RedirectFollower;
class Y4MediaGalleryViewControllerDelegate;

class Y4MediaGalleryViewController : public pf::ViewController, public pf::WebViewDelegate {
public:
    static constexpr const char* kMusicVideoPrefix = "y4vontalapp://video/";
    static constexpr const char* kVideoHost = "www.youtube.com";

    static std::shared_ptr<Y4MediaGalleryViewController>
    initWithDelegateAndMusicVideoId(Y4MediaGalleryViewControllerDelegate* delegate,
                                    const std::optional<std::string>& musicVideoId);
    static std::shared_ptr<Y4MediaGalleryViewController> initWithDelegate(Y4MediaGalleryViewControllerDelegate* d) {
        return initWithDelegateAndMusicVideoId(d, std::nullopt);
    }
    ~Y4MediaGalleryViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // pf::WebViewDelegate
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView& web, const std::string& url,
                                                         pf::WebNavigationType type) override;
    // A page starts loading: the black list's budget is renewed for it.
    void webViewDidStartLoad(pf::WebView& web) override;
    void webViewDidFailLoadWithError(pf::WebView& web, const pf::Error& error) override;

    bool isRedirectUrl(const std::optional<std::string>& url) const;
    bool openUrlAndCloseView(const std::string& url);
    bool openNewsLinkInApp(const std::string& url);
    void addActivityView();
    void removeActivityView();
    void closeButtonPressed();
    void closeView();

    // "lc": the user's language, "pt" and "zh" without their region.
    static std::string galleryLanguage(const std::string& language);
    // The cached page's local URL with the query of a video link (if any), "lc" and "uid".
    static std::string playRequestUrl(const std::string& musicVideoId);
    static std::string listRequestUrl();
    // Forgets the server's black-list patterns compiled so far. For tests alone.
    static void resetBlackListsForTests();

    bool webError() const { return m_webError; }
    const std::string& initialRequest() const { return m_initialRequest; }
    const std::shared_ptr<pf::WebView>& web() const { return m_web; }
    const std::shared_ptr<pf::View>& activityView() const { return m_activityView; }
    std::string iTunesURL() const;
    // Requests sent while resolving the last backend link.
    int redirectCount() const;
    int videosShown() const { return m_videosShown.load(); }
    const std::optional<std::string>& musicVideoId() const { return m_musicVideoId; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }

private:
    Y4MediaGalleryViewController() = default;
    friend class pf::ViewController;
    // Follows a backend link hop by hop (at most five requests), then opens where it led.
    void resolveLink(const std::string& url);
    void resolveFinished();

    bool m_webError = false;
    Y4MediaGalleryViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<pf::WebView> m_web;
    std::string m_initialRequest;
    std::shared_ptr<pf::View> m_activityView;
    std::string m_iTunesURL;
    std::atomic<int> m_videosShown{0};
    std::optional<std::string> m_musicVideoId;
    std::shared_ptr<pf::Button> m_closeButton;
    std::shared_ptr<Y4RedirectFollower> m_follower;
    pf::Subscription m_closeButtonAction;
    // What the server's black-list pattern may cost the page loading now.
    pf::PatternBudget m_blackListBudget;
};
