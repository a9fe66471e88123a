/*
 * Shows a web page under a navigation bar with a spinner and a cancel button. viewWillAppear
 * builds the views once, and from then on the web view's callbacks drive both the spinner and the
 * app's idle timer. A load keeps the device awake; its end, good or bad, goes through loadEnded,
 * which lets the timer run again.
 */
#include "Classes/Sharing/Y4SharingWebViewController.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationBar.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

// The web view was given this object as a plain delegate pointer, so it is cleared in case the web
// view outlives the screen.
Y4SharingWebViewController::~Y4SharingWebViewController() {
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

void Y4SharingWebViewController::viewWillAppear(bool animated) {
    Y4ViewController::viewWillAppear(animated);
    // A web view that exists means the screen was built at an earlier appearance.
    if (m_webView)
        return;
    const bool pad = pf::Device::isPad();
    m_spinner = pf::View::make<pf::ActivityIndicatorView>(pad ? pf::ActivityIndicatorStyle::Gray
                                                              : pf::ActivityIndicatorStyle::White);
    m_navItem = std::make_shared<pf::NavigationItem>();
    m_navItem->leftBarButtonItem = pf::BarButtonItem::withCustomView(m_spinner);
    // The controller owns the navigation item, which owns the button, so a strong reference in the
    // button's action would keep the controller alive for good.
    std::weak_ptr<Y4SharingWebViewController> weak =
        std::static_pointer_cast<Y4SharingWebViewController>(shared_from_this());
    m_navItem->rightBarButtonItem = pf::BarButtonItem::systemCancel([weak] {
        if (auto self = weak.lock())
            self->onClosePress();
    });
    // Off the pad, 44 points are left for the bar: a screen of 320 by 480 gives a content size of
    // 320 by 436.
    const pf::Size content =
        pad ? pf::Size{540, 576}
            : pf::Size{std::floor(Y4CatUtils::realScreenWidth()), std::floor(Y4CatUtils::realScreenHeight() - 44)};
    // The screen takes its content size (a form sheet on the pad).
    view()->setFrame({view()->frame().origin, {content.width, content.height + pf::NavigationBar::kHeight}});
    auto bar = pf::View::make<pf::NavigationBar>(pf::Rect{{0, 0}, {content.width, pf::NavigationBar::kHeight}});
    bar->pushNavigationItem(m_navItem);
    view()->addSubview(bar);
    m_webView = pf::WebView::make({{0, 44}, content});
    m_webView->setDelegate(this);
    view()->addSubview(m_webView);
}

void Y4SharingWebViewController::viewDidAppear(bool animated) {
    Y4ViewController::viewDidAppear(animated);
    // The earlier setting is remembered, then the timer is allowed to run while the page is merely
    // being read; webViewDidStartLoad disables it again for a load.
    m_prevIdleTimerDisabled = pf::Application::shared().isIdleTimerDisabled();
    pf::Application::shared().setIdleTimerDisabled(false);
}

void Y4SharingWebViewController::viewWillDisappear(bool animated) {
    Y4ViewController::viewWillDisappear(animated);
    // If the timer was enabled before this screen, a load still under way must not leave it
    // disabled.
    if (!m_prevIdleTimerDisabled)
        letIdleTimerRun();
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

void Y4SharingWebViewController::onClosePress() {
    if (m_webView)
        m_webView->stopLoading();
}

void Y4SharingWebViewController::letIdleTimerRun() {
    // Disabled and at once enabled again, so the timer starts counting anew.
    pf::Application::shared().setIdleTimerDisabled(true);
    pf::Application::shared().setIdleTimerDisabled(false);
}

// Finished and failed loads both end here, so a failure also stops the spinner and frees the
// timer.
void Y4SharingWebViewController::loadEnded() {
    letIdleTimerRun();
    if (m_spinner)
        m_spinner->stopAnimating();
}

void Y4SharingWebViewController::webViewDidStartLoad(pf::WebView&) {
    pf::Application::shared().setIdleTimerDisabled(true);
    if (m_spinner)
        m_spinner->startAnimating();
}

void Y4SharingWebViewController::webViewDidFinishLoad(pf::WebView& webView) {
    loadEnded();
    if (pf::Device::isPad()) {
        // The page is told to lay itself out to the width of this view: at 540 the added tag reads
        // "width=540". It is added after loading, when the document has a head to hold it.
        const int width = int(view()->bounds().size.width);
        webView.evaluateJavaScript("var element = document.createElement('meta');element.name = "
                                   "\"viewport\";element.content = \"width=" +
                                   std::to_string(width) +
                                   "\";var head = document.getElementsByTagName('head')[0];head.appendChild(element);");
    }
}

void Y4SharingWebViewController::webViewDidFailLoadWithError(pf::WebView&, const pf::Error&) {
    loadEnded();
}
