#include "Y4Ads/Classes/S2S/Y4MPWebView.h"

#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"

Y4MPWebView::Y4MPWebView(const pf::Rect& frame, bool forceUIWebView) : pf::View(frame) {
    setUpWebView(forceUIWebView);
}

void Y4MPWebView::setUpWebView(bool forceUIWebView) {
    m_usesUIWebView = forceUIWebView;
    m_webView = pf::WebView::make(bounds());
    setBackgroundColor(pf::Color::clear());
    setClipsToBounds(true);
    setOpaque(false);
    m_webView->setBackgroundColor(pf::Color::clear());
    m_webView->setOpaque(false);
    m_webView->setScrollEnabled(false);
    m_webView->setAllowsInlineMediaPlayback(false);
    // The newer kind asks a user action for sound from system 10.0 on; the older one for all media.
    m_webView->setMediaPlaybackRequiresUserAction(forceUIWebView || !y4qx::systemVersionBelow("10.0"));
    addSubview(m_webView);
}

void Y4MPWebView::frameDidChange(const pf::Rect&) {
    m_webView->setFrame(bounds());
}
