#pragma once
// A full-screen page that shows one shared video's web page under a header with a back button.
// Every link opens inside the page. Closing blanks the page first (a playing video stops) and then
// asks the owner, which dismisses it. The owner is not owned. Main thread only.
#include <memory>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

namespace pf {
class ActivityIndicatorView;
}

// Optional operation of the page's owner.
class Y4YouTubeControllerDelegate {
public:
    virtual ~Y4YouTubeControllerDelegate() = default;
    virtual void closeYoutubePreveiew() {}
};

class Y4YouTubeController : public pf::ViewController, public pf::WebViewDelegate {
protected:
    friend class pf::ViewController;
    Y4YouTubeController() = default;

public:
    static std::shared_ptr<Y4YouTubeController> initURL(const std::string& url);
    ~Y4YouTubeController() override;

    void viewDidLoad() override;
    void webViewDidFinishLoad(pf::WebView& webView) override;
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string&,
                                                         pf::WebNavigationType) override {
        return true;
    }
    void closeYoutubePreveiew();

    bool shouldAutorotate() const override { return true; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    const std::string& labelTitle() const { return m_labelTitle; }
    void setLabelTitle(const std::string& t) { m_labelTitle = t; }
    std::weak_ptr<Y4YouTubeControllerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<Y4YouTubeControllerDelegate> d) { m_delegate = std::move(d); }
    const std::string& url() const { return m_url; }
    void setUrl(const std::string& u) { m_url = u; }
    const std::shared_ptr<pf::WebView>& web() const { return m_web; }
    void setWeb(std::shared_ptr<pf::WebView> w) { m_web = std::move(w); }
    const std::shared_ptr<pf::ActivityIndicatorView>& loadIndicator() const { return m_loadIndicator; }
    void setLoadIndicator(std::shared_ptr<pf::ActivityIndicatorView> i) { m_loadIndicator = std::move(i); }

private:
    std::string m_url;
    std::string m_labelTitle;
    std::weak_ptr<Y4YouTubeControllerDelegate> m_delegate;
    std::shared_ptr<pf::WebView> m_web;
    std::shared_ptr<pf::ActivityIndicatorView> m_loadIndicator;
    pf::Subscriptions m_actions;
};
