/*
 * Sends an ad's click one of three ways: telephone links are dropped, a click without a store URL
 * opens the in-app browser, and a click with one is requested silently before the store URL opens.
 * On the silent path the main run loop keeps turning while follow() sends one request per hop, and
 * its completion handler talks to the waiting call through m_stop and m_nRecirect. The store URL
 * and fingerprint values are read at click time, so they must be set beforehand.
 */
#include "Y4Ads/Classes/S2S/Y4AdDestinationDisplayAgent.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"

std::shared_ptr<Y4AdDestinationDisplayAgent> Y4AdDestinationDisplayAgent::agentWithDelegate(void* delegate) {
    auto agent = std::make_shared<Y4AdDestinationDisplayAgent>();
    agent->m_delegate = delegate;
    return agent;
}

Y4AdDestinationDisplayAgent::~Y4AdDestinationDisplayAgent() {
    // The window holds the overlay too, so dropping the member alone would leave it on screen; it
    // has to be taken out of its superview.
    if (m_task)
        m_task->cancel();
    hideProgressOverlay();
}

void Y4AdDestinationDisplayAgent::displayDestinationForURL(const std::string& url) {
    if (url.rfind("tel:", 0) == 0) {
        interceptTelephoneURL(url);
        return;
    }
    if (m_appStoreUrl.empty()) {
        showBrowser(url);
        return;
    }
    showProgressOverlay();
    m_stop = false;
    m_nRecirect = 0;
    m_req = pf::HttpRequest{};
    m_req.url = url;
    // With automatic redirects off, a 3xx answer comes back to follow(), which counts it and picks
    // the next address.
    m_req.followRedirects = false;
    m_req.timeout = kClickTimeout;
    follow(url);
    // The caller waits for the click to resolve, as the engine's own agent does.
    pf::RunLoop::main().runUntil([this] { return m_stop || m_nRecirect > kMaxRedirects; }, kClickTimeout * 2);
    if (!m_stop && m_task)
        m_task->cancel();
    hideProgressOverlay();
    // Reached whether the click resolved, ran out of redirects or timed out: the store URL is
    // opened in each case.
    pf::Application::shared().openURL(m_appStoreUrl);
}

void Y4AdDestinationDisplayAgent::showProgressOverlay() {
    hideProgressOverlay();
    auto window = pf::Application::shared().keyWindow();
    if (!window)
        return;
    const pf::Rect b = window->bounds();
    m_progressOverlay = pf::View::make<pf::View>(b);
    m_progressOverlay->setBackgroundColor(pf::Color::clear());
    m_progressOverlay->setAutoresizingMask(pf::Autoresizing::FlexibleWidth | pf::Autoresizing::FlexibleHeight);
    const double side = 140;
    // Centred in the window: at 320 by 480 the box starts at (320 - 140) / 2 = 90 across and (480
    // - 140) / 2 = 170 down.
    auto box = pf::View::make<pf::View>(pf::Rect{(b.size.width - side) / 2, (b.size.height - side) / 2, side, side});
    box->setBackgroundColor(pf::Color::black(0.6));
    box->setCornerRadius(8);
    auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    spinner->setCenter({side / 2, side / 2});
    spinner->startAnimating();
    box->addSubview(spinner);
    m_progressOverlay->addSubview(box);
    window->addSubview(m_progressOverlay);
}

void Y4AdDestinationDisplayAgent::hideProgressOverlay() {
    if (m_progressOverlay)
        m_progressOverlay->removeFromSuperview();
    m_progressOverlay.reset();
}

void Y4AdDestinationDisplayAgent::follow(const std::string& url) {
    pf::HttpRequest request = m_req; // the first request's headers, pointing at the new place
    request.url = url;
    pf::HttpCallbacks callbacks;
    callbacks.onComplete = m_lifetime.guard([this, url](pf::HttpResult& result) {
        // Cleared before follow(next), which stores the next hop's task in this same member;
        // clearing it afterwards would drop that one.
        m_task.reset();
        const auto location = result.headers.get("Location");
        if (!result.error && result.status >= 300 && result.status < 400 && location) {
            ++m_nRecirect;
            // Nine redirects are followed. The tenth makes the count 10, and this return leaves
            // m_stop false: the count itself ends the wait.
            if (m_nRecirect > kMaxRedirects)
                return;
            std::string next = *location;
            // A relative location continues on the same server.
            if (next.find("://") == std::string::npos) {
                // The search starts past the scheme's own slashes, so the first slash found ends
                // the host name.
                const auto hostEnd = url.find('/', url.find("://") + 3);
                const std::string origin = hostEnd == std::string::npos ? url : url.substr(0, hostEnd);
                next = origin + (next.rfind("/", 0) == 0 ? next : "/" + next);
            }
            follow(next);
            return;
        }
        m_stop = true;
    });
    m_task = pf::HttpClient::shared().send(request, callbacks);
    if (!m_task)
        m_stop = true; // not an http(s) URL: nothing to follow
}

void Y4AdDestinationDisplayAgent::showBrowser(const std::string& url) {
    m_browser = Y4QXBrowser::initWithDelegateWithFeatures(this, {"disableStatusBar", "scalePagesToFit"});
    m_browser->setFingerprintIndexForAdType(m_fingerprintIndex, m_fingerprintType);
    m_browser->loadRequest(url);
}

void Y4AdDestinationDisplayAgent::vandrelBrowserClosed(Y4QXBrowser&) {
    // Released on the next turn: the browser is still unwinding its own call.
    auto browser = std::move(m_browser);
    pf::RunLoop::main().post([browser] {});
}

void Y4AdDestinationDisplayAgent::vandrelBrowserWillExitApp(Y4QXBrowser&) {}
