#pragma once
// The web view of server-to-server MRAID ads: a view that holds the engine's web view, set up with
// the ads' media settings (no inline media; sound or media only after a user action), a clear
// background, clipping and no scrolling. Owned by its ad view; main thread.
#include <memory>

#include "Platform/UI/WebView.h"

class Y4MPWebView : public pf::View {
public:
    // forceUIWebView: the older web view kind, whose media settings differ a little.

protected:
    friend class pf::View;
    Y4MPWebView(const pf::Rect& frame, bool forceUIWebView);

public:
    const std::shared_ptr<pf::WebView>& webView() const { return m_webView; }
    bool usesUIWebView() const { return m_usesUIWebView; }

protected:
    void frameDidChange(const pf::Rect& oldFrame) override;

private:
    void setUpWebView(bool forceUIWebView);

    std::shared_ptr<pf::WebView> m_webView;
    bool m_usesUIWebView = false;
};
