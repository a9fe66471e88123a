/*
 * Shows one simulated ad page inside a transparent view and passes its events on to a delegate.
 * loadAd asks the network and, after the answer's delay, answer either reports a failure or builds
 * the MRAID view, whose callbacks then come back to the mraid methods here. That content lives in
 * m_mraid, which dropContent takes apart before the next load and at destruction. The hit test is
 * separate from loading: it draws the view into a cached bitmap and looks up one alpha byte.
 */
#include "Y4Ads/Classes/Mediation/Premium/Y4MoPubTransparentAdView.h"

#include "Platform/Core/Date.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"

namespace {

constexpr const char* kNetwork = "mopub";

// The drawn test page of a network that fills without a page of its own: a card in the middle of an
// otherwise transparent page.
std::string testPage(const Y4SimulatedAdAnswer& a) {
    // Scales 0..1 to 0..255 and truncates, so 0.5 becomes 127.
    auto channel = [](double v) { return std::to_string(int(v * 255)); };
    return "<html><head></head><body><div style='position:absolute;left:15%;top:30%;width:70%;height:40%;"
           "background:rgb(" +
           channel(a.color.r) + "," + channel(a.color.g) + "," + channel(a.color.b) +
           ");color:white;font:bold 40px sans-serif;display:flex;align-items:center;justify-content:center'>"
           "Test ad: " +
           a.title + "</div></body></html>";
}

} // namespace

Y4MoPubTransparentAdView::Y4MoPubTransparentAdView(const pf::Rect& frame, std::string adUnitId)
    : pf::View(frame), m_adUnitId(std::move(adUnitId)) {
    setBackgroundColor(pf::Color::clear());
    setOpaque(false);
}

Y4MoPubTransparentAdView::~Y4MoPubTransparentAdView() {
    dropContent();
}

// Both delegates are cleared before cancel, so whatever the MRAID view reports while it stops
// can't come back to this object. contentView hands out shared ownership, so the MRAID view may
// outlive this one and must not keep pointers to it.
void Y4MoPubTransparentAdView::dropContent() {
    if (!m_mraid)
        return;
    m_mraid->setDelegate(nullptr);
    m_mraid->setServiceDelegate(nullptr);
    m_mraid->cancel();
    m_mraid->removeFromSuperview();
    m_mraid.reset();
    m_expanded = false;
}

std::shared_ptr<pf::View> Y4MoPubTransparentAdView::contentView() const {
    return m_mraid;
}

void Y4MoPubTransparentAdView::setRootViewController(const std::shared_ptr<pf::ViewController>& root) {
    if (m_mraid)
        m_mraid->setRootViewController(root);
}

void Y4MoPubTransparentAdView::loadAd() {
    // An answer still pending from an earlier loadAd is cancelled first; otherwise it could arrive
    // after this request and fill the view with the older page.
    m_delayedCalls.cancelAll();
    dropContent();
    m_configuration.reset();
    Y4SimulatedAdNetwork::noteRequest({kNetwork, "premium", m_adUnitId, m_keywords, false, -1, {}});
    const auto a = Y4SimulatedAdNetwork::answerFor(kNetwork, "premium");
    const bool filled = a.result == Y4SimulatedAdAnswer::Result::Fill;
    const std::string html = filled ? (a.html.empty() ? testPage(a) : a.html) : std::string();
    m_delayedCalls += pf::RunLoop::main().after(a.delay, [this, filled, html] { answer(filled, html); });
}

void Y4MoPubTransparentAdView::answer(bool filled, const std::string& html) {
    if (!filled) {
        // A configuration without adHtml means that the network answered and had no ad; no
        // configuration at all means that no answer has come yet.
        m_configuration = Y4MoPubAdConfiguration{};
        if (m_delegate)
            m_delegate->adViewDidFailToLoadAd(*this);
        return;
    }
    m_configuration = Y4MoPubAdConfiguration{html};
    std::shared_ptr<pf::ViewController> root =
        m_delegate ? m_delegate->viewControllerForPresentingModalView() : nullptr;
    // Pages of the simulated network may name files beside AdNetworks.json.
    m_mraid =
        Y4QXMRAIDView::initWithFrameWithHtmlDataWithBaseURLSupportedFeaturesDelegateServiceDelegateRootViewController(
            bounds(), html, "file://" + pf::Sandbox::libraryPath() + "/", {}, this, this, root);
    if (!m_mraid)
        return;
    m_mraid->setBackgroundColor(pf::Color::clear());
    if (const auto& web = m_mraid->webView())
        web->setDrawsBackground(false);
    // The controller loads the ad hidden, so its page starts as not viewable; hiddenDidChange
    // tells the page when that changes.
    m_mraid->setIsViewable(!isHidden());
    addSubview(m_mraid);
}

void Y4MoPubTransparentAdView::hiddenDidChange() {
    if (m_mraid)
        m_mraid->setIsViewable(!isHidden());
}

void Y4MoPubTransparentAdView::mraidViewAdReady(Y4QXMRAIDView&) {
    if (m_delegate)
        m_delegate->adViewDidLoadAd(*this);
}

void Y4MoPubTransparentAdView::mraidViewAdFailed(Y4QXMRAIDView&) {
    // Reported on the next turn: the MRAID view may still be inside its creation.
    m_delayedCalls += pf::RunLoop::main().after(0, [this] {
        dropContent();
        if (m_delegate)
            m_delegate->adViewDidFailToLoadAd(*this);
    });
}

void Y4MoPubTransparentAdView::mraidViewWillExpand(Y4QXMRAIDView&) {
    m_expanded = true;
    if (m_delegate)
        m_delegate->willPresentModalViewForAd(*this);
}

void Y4MoPubTransparentAdView::mraidViewDidClose(Y4QXMRAIDView&) {
    // The flag is read and cleared before the delegate is called. It tells two closes apart: after
    // an expansion the modal screen was dismissed, without one the banner itself asks to go.
    const bool wasExpanded = m_expanded;
    m_expanded = false;
    if (!m_delegate)
        return;
    if (wasExpanded)
        m_delegate->didDismissModalViewForAd(*this);
    else
        m_delegate->adViewShouldClose(*this);
}

void Y4MoPubTransparentAdView::mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) {
    // The close link is consumed here even without a delegate and doesn't reach the browser.
    if (url == kCloseUrl) {
        if (m_delegate)
            m_delegate->adViewShouldClose(*this);
        return;
    }
    mraidServiceOpenBrowserWithUrlString(url);
}

void Y4MoPubTransparentAdView::mraidServiceOpenBrowserWithUrlString(const std::string& url) {
    Y4AdLogSystem::logInfo("MoPub premium: opening " + url);
    pf::Application::shared().openURL(url);
}

// ---- hit test -------------------------------------------------------------------------------------

bool Y4MoPubTransparentAdView::pointInside(pf::Point p) const {
    return m_isReallyTransparentAd ? pointInsideBitmapMode(p) : pf::View::pointInside(p);
}

bool Y4MoPubTransparentAdView::pointInsideBitmapMode(pf::Point p) const {
    if (!pf::View::pointInside(p))
        return false;
    const double now = pf::Date::now().secondsSinceReference;
    // A bitmap made at 10.0 s still serves a touch at 10.3 s, while one at 10.5 s rebuilds it, so
    // the alpha may lag an animated page by up to half a second.
    if (m_bitmap.empty() || !m_bitmapLastCreated || now - *m_bitmapLastCreated >= kBitmapLifetime)
        refreshBitmap();
    if (isPointTransparent(p.x, p.y))
        return false;
    Y4AdLogSystem::logInfo("pointInsideBitmapMode should display...");
    return true;
}

void Y4MoPubTransparentAdView::refreshBitmap() const {
    m_bitmap.clear();
    m_bitmapLastCreated.reset();
    const int width = int(bounds().size.width), height = int(bounds().size.height);
    if (width <= 0 || height <= 0)
        return;
    pf::Canvas canvas(width, height, 1.0);
    const_cast<Y4MoPubTransparentAdView*>(this)->drawHierarchy(canvas);
    // Canvas pixels are native-endian premultiplied ARGB words; the bitmap is R, G, B, A bytes.
    const auto* words = reinterpret_cast<const std::uint32_t*>(canvas.pixels());
    const std::size_t count = std::size_t(width) * height;
    m_bitmap.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = words[i];
        // For example 0x80402010 is stored as 40, 20, 10, 80 in hex, which puts alpha at offset 3
        // of each pixel, where isPointTransparent reads it.
        m_bitmap[i * 4 + 0] = std::uint8_t(v >> 16);
        m_bitmap[i * 4 + 1] = std::uint8_t(v >> 8);
        m_bitmap[i * 4 + 2] = std::uint8_t(v);
        m_bitmap[i * 4 + 3] = std::uint8_t(v >> 24);
    }
    m_bitmapLastCreated = pf::Date::now().secondsSinceReference;
}

bool Y4MoPubTransparentAdView::isPointTransparent(double x, double y) const {
    if (x < 0 || y < 0)
        return false;
    const std::size_t rowLength = std::size_t(frame().size.width) * 4;
    // With a width of 320, the point (10.7, 2.2) gives 1280 * 2 + 10 * 4 + 3 = 2603, the alpha
    // byte of pixel 10 in row 2.
    const std::size_t offset = rowLength * std::size_t(y) + std::size_t(x) * 4 + 3;
    // An offset past the end, as with an empty bitmap, counts as not transparent, so the view
    // keeps the touch.
    return offset < m_bitmap.size() && m_bitmap[offset] == 0;
}
