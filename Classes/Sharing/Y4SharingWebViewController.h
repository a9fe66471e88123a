#pragma once
// A small modal screen for a sharing service's web page: a navigation bar with a loading spinner
// and a cancel button over a web view. On the tablet it fits the page to the screen's width once
// loaded; the device's idle timer runs while it is shown, except during a load. The owner loads
// the page after the screen appeared and dismisses it. Main thread only.
#include <memory>

#include "Y4Marketing/Classes/UI/Y4ViewController.h"
#include "Platform/UI/WebView.h"

namespace pf {
class ActivityIndicatorView;
struct NavigationItem;
} // namespace pf

class Y4SharingWebViewController : public Y4ViewController, public pf::WebViewDelegate {
protected:
    friend class pf::ViewController;
    Y4SharingWebViewController() = default;

public:
    ~Y4SharingWebViewController() override;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The cancel button's action.
    void onClosePress();

    void webViewDidStartLoad(pf::WebView& webView) override;
    void webViewDidFinishLoad(pf::WebView& webView) override;
    void webViewDidFailLoadWithError(pf::WebView& webView, const pf::Error& error) override;

    bool prevIdleTimerDisabled() const { return m_prevIdleTimerDisabled; }
    void setPrevIdleTimerDisabled(bool v) { m_prevIdleTimerDisabled = v; }
    const std::shared_ptr<pf::ActivityIndicatorView>& spinner() const { return m_spinner; }
    void setSpinner(std::shared_ptr<pf::ActivityIndicatorView> s) { m_spinner = std::move(s); }
    const std::shared_ptr<pf::NavigationItem>& navItem() const { return m_navItem; }
    void setNavItem(std::shared_ptr<pf::NavigationItem> i) { m_navItem = std::move(i); }
    const std::shared_ptr<pf::WebView>& webView() const { return m_webView; }
    void setWebView(std::shared_ptr<pf::WebView> w) { m_webView = std::move(w); }

private:
    void letIdleTimerRun();
    void loadEnded();

    bool m_prevIdleTimerDisabled = false;
    std::shared_ptr<pf::ActivityIndicatorView> m_spinner;
    std::shared_ptr<pf::NavigationItem> m_navItem;
    std::shared_ptr<pf::WebView> m_webView;
};
