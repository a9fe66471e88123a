#pragma once
// The premium ad's view: a rich-media banner of the MoPub network. The network is simulated (kind
// "premium" of Y4SimulatedAdNetwork): its answer carries the ad's page, which an MRAID view inside
// this view renders in the platform web view with a transparent page background. A "really
// transparent" ad lets touches on its fully transparent pixels fall through to the views below: the
// hit test reads the alpha of a bitmap of the rendered view, rebuilt at most every 0.5 s. Owned by
// the premium ads controller; the delegate is not owned. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDViewDelegate.h"

namespace pf {
class ViewController;
}
class Y4MoPubTransparentAdView;

// What the network's ad server answered for the last request.
struct Y4MoPubAdConfiguration {
    std::optional<std::string> adHtml;
};

// The network library's ad view callbacks; every operation is optional.
class Y4MoPubAdViewDelegate {
public:
    virtual ~Y4MoPubAdViewDelegate() = default;
    virtual void adViewDidLoadAd(Y4MoPubTransparentAdView&) {}
    virtual void adViewDidFailToLoadAd(Y4MoPubTransparentAdView&) {}
    virtual void willPresentModalViewForAd(Y4MoPubTransparentAdView&) {}
    virtual void didDismissModalViewForAd(Y4MoPubTransparentAdView&) {}
    virtual void adViewShouldClose(Y4MoPubTransparentAdView&) {}
    virtual std::shared_ptr<pf::ViewController> viewControllerForPresentingModalView() { return nullptr; }
};

class Y4MoPubTransparentAdView : public pf::View, public Y4QXMRAIDViewDelegate, public Y4QXMRAIDServiceDelegate {
public:
    // A link to this address asks the ad's host to close it.
    static constexpr const char* kCloseUrl = "y4premium://close";
    static constexpr double kBitmapLifetime = 0.5;

protected:
    friend class pf::View;
    Y4MoPubTransparentAdView(const pf::Rect& frame, std::string adUnitId);

public:
    ~Y4MoPubTransparentAdView() override;

    void setDelegate(Y4MoPubAdViewDelegate* delegate) { m_delegate = delegate; }
    Y4MoPubAdViewDelegate* delegate() const { return m_delegate; }
    const std::string& adUnitId() const { return m_adUnitId; }
    void setKeywords(const std::string& keywords) { m_keywords = keywords; }
    const std::string& keywords() const { return m_keywords; }
    // The ad never refreshes by itself here; kept so that callers can say so.
    void stopAutomaticallyRefreshingContents() {}

    void loadAd();
    // The requesting configuration of the last answer (none before one arrived).
    const std::optional<Y4MoPubAdConfiguration>& adConfiguration() const { return m_configuration; }
    // The rendered ad (an MRAID view), once the network filled.
    std::shared_ptr<pf::View> contentView() const;
    // The controller the ad presents its expanded screen from.
    void setRootViewController(const std::shared_ptr<pf::ViewController>& root);

    bool isReallyTransparentAd() const { return m_isReallyTransparentAd; }
    void setIsReallyTransparentAd(bool v) { m_isReallyTransparentAd = v; }
    bool shouldCreateScreenshotForExpanding() const { return !m_isReallyTransparentAd; }

    // Hit test.
    bool pointInside(pf::Point p) const override;
    bool pointInsideBitmapMode(pf::Point p) const;
    void refreshBitmap() const;
    bool isPointTransparent(double x, double y) const;
    // RGBA bytes, premultiplied, alpha last; empty when none was made.
    const std::vector<std::uint8_t>& bitmap() const { return m_bitmap; }
    std::optional<double> bitmapLastCreated() const { return m_bitmapLastCreated; }

    // MRAID view
    void mraidViewAdReady(Y4QXMRAIDView&) override;
    void mraidViewAdFailed(Y4QXMRAIDView&) override;
    void mraidViewWillExpand(Y4QXMRAIDView&) override;
    void mraidViewDidClose(Y4QXMRAIDView&) override;
    void mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) override;
    void mraidServiceOpenBrowserWithUrlString(const std::string& url) override;

protected:
    void hiddenDidChange() override;

private:
    void answer(bool filled, const std::string& html);
    void dropContent();

    std::string m_adUnitId;
    std::string m_keywords;
    Y4MoPubAdViewDelegate* m_delegate = nullptr;
    std::optional<Y4MoPubAdConfiguration> m_configuration;
    std::shared_ptr<Y4QXMRAIDView> m_mraid;
    bool m_expanded = false;
    bool m_isReallyTransparentAd = false;
    mutable std::vector<std::uint8_t> m_bitmap;
    mutable std::optional<double> m_bitmapLastCreated;
    pf::Subscriptions m_delayedCalls; // the network's answer, a failure report
};
