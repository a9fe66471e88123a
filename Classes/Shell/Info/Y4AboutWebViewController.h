#pragma once
// The full-screen info web page (toys, website, how to play): a titled header, a web view filling
// the rest of the screen, a spinner until the first load finishes and a close button. It decides
// which links stay in the page and which leave the app, and can recolour a local page's links.
// The opener owns it, loads into webView() and decides what closing means (onCloseBlock).
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/WebView.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

namespace pf {
class ActivityIndicatorView;
}

class Y4AboutWebViewController : public Y4ViewController, public pf::WebViewDelegate {
protected:
    friend class pf::ViewController;
    Y4AboutWebViewController() = default;

public:
    static std::shared_ptr<Y4AboutWebViewController> initWithTitle(const std::string& title);
    // Makes the info screen open its pages (Toys, My website, How to play) as this page; the app
    // calls it at launch.
    static void installAsInfoScreenPages();
    ~Y4AboutWebViewController() override;

    void viewDidLoad() override;
    // The close button's action.
    void close();

    // Web view delegate.
    void webViewDidFinishLoad(pf::WebView& webView) override;
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView& webView, const std::string& url,
                                                         pf::WebNavigationType type) override;

    const std::function<void()>& onCloseBlock() const { return m_onCloseBlock; }
    void setOnCloseBlock(std::function<void()> block) { m_onCloseBlock = std::move(block); }
    // Made with the view.
    const std::shared_ptr<pf::WebView>& webView() {
        view();
        return m_webView;
    }
    const std::optional<std::string>& htmlColor() const { return m_htmlColor; }
    void setHtmlColor(std::optional<std::string> c) { m_htmlColor = std::move(c); }
    pf::Color webTitleColor() const { return m_webTitleColor; }
    void setWebTitleColor(pf::Color c) { m_webTitleColor = c; }
    const std::shared_ptr<pf::ActivityIndicatorView>& loadIndicator() const { return m_loadIndicator; }
    void setLoadIndicator(std::shared_ptr<pf::ActivityIndicatorView> v) { m_loadIndicator = std::move(v); }
    void setWebView(std::shared_ptr<pf::WebView> v) { m_webView = std::move(v); }
    bool isAboutScreen() const { return m_isAboutScreen; }
    void setIsAboutScreen(bool v) { m_isAboutScreen = v; }
    bool isShopScreen() const { return m_isShopScreen; }
    void setIsShopScreen(bool v) { m_isShopScreen = v; }

private:
    std::function<void()> m_onCloseBlock;
    std::shared_ptr<pf::WebView> m_webView;
    std::optional<std::string> m_htmlColor;
    pf::Color m_webTitleColor = pf::Color::white();
    std::shared_ptr<pf::ActivityIndicatorView> m_loadIndicator;
    bool m_isAboutScreen = false;
    bool m_isShopScreen = false;
    pf::Subscriptions m_actions;
};
