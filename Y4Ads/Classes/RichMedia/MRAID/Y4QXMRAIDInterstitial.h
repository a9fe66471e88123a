#pragma once
// A full-screen MRAID ad: owns one MRAID view made with the interstitial placement, loads the ad at
// once, reports when it is ready or failed, shows it over the root view controller on request and
// reports its showing, hiding and links. The ad's outside requests go on to its own service
// delegate. Delegates and the root view controller are not owned. Made by its user as a shared
// object; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDViewDelegate.h"

class Y4QXMRAIDInterstitial;

class Y4QXMRAIDInterstitialDelegate {
public:
    virtual ~Y4QXMRAIDInterstitialDelegate() = default;
    virtual void mraidInterstitialAdReady(Y4QXMRAIDInterstitial&) {}
    virtual void mraidInterstitialAdFailed(Y4QXMRAIDInterstitial&) {}
    virtual void mraidInterstitialWillShow(Y4QXMRAIDInterstitial&) {}
    virtual void mraidInterstitialDidHide(Y4QXMRAIDInterstitial&) {}
    virtual void mraidInterstitialNavigateWithURL(Y4QXMRAIDInterstitial&, const std::string& /*url*/) {}
};

class Y4QXMRAIDInterstitial : public Y4QXMRAIDViewDelegate,
                              public Y4QXMRAIDServiceDelegate,
                              public std::enable_shared_from_this<Y4QXMRAIDInterstitial> {
public:
    // Over the main screen's bounds.
    static std::shared_ptr<Y4QXMRAIDInterstitial>
    initWithSupportedFeaturesWithHtmlDataWithBaseURLDelegateServiceDelegateRootViewController(
        const std::vector<std::string>& features, const std::string& htmlData, const std::string& baseURL,
        Y4QXMRAIDInterstitialDelegate* delegate, Y4QXMRAIDServiceDelegate* serviceDelegate,
        const std::shared_ptr<pf::ViewController>& rootViewController);
    static std::shared_ptr<Y4QXMRAIDInterstitial>
    initWithSupportedFeaturesWithHtmlDataWithBaseURLDelegateServiceDelegateRootViewControllerFrame(
        const std::vector<std::string>& features, const std::string& htmlData, const std::string& baseURL,
        Y4QXMRAIDInterstitialDelegate* delegate, Y4QXMRAIDServiceDelegate* serviceDelegate,
        const std::shared_ptr<pf::ViewController>& rootViewController, const pf::Rect& frame);
    // Throws std::logic_error: an interstitial needs its ad.
    [[noreturn]] static void init();

    Y4QXMRAIDInterstitial() = default; // for std::make_shared; use the initialisers
    ~Y4QXMRAIDInterstitial() override;

    Y4QXMRAIDInterstitialDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4QXMRAIDInterstitialDelegate* d) { m_delegate = d; }
    Y4QXMRAIDServiceDelegate* serviceDelegate() const { return m_serviceDelegate; }
    void setServiceDelegate(Y4QXMRAIDServiceDelegate* d) { m_serviceDelegate = d; }

    bool isAdReady() const { return m_isReady; }
    void show();
    void close();
    void setFingerprintIndex(int index);
    void setRootViewController(const std::shared_ptr<pf::ViewController>& vc);
    std::shared_ptr<pf::ViewController> rootViewController() const;
    void setIsViewable(bool viewable);
    bool isViewable() const;
    void setBackgroundColor(pf::Color color);
    std::optional<pf::Color> backgroundColor() const;
    const std::shared_ptr<Y4QXMRAIDView>& mraidView() const { return m_mraidView; }

    // The view's reports.
    void mraidViewAdReady(Y4QXMRAIDView&) override;
    void mraidViewAdFailed(Y4QXMRAIDView&) override;
    void mraidViewWillExpand(Y4QXMRAIDView&) override;
    void mraidViewDidClose(Y4QXMRAIDView&) override;
    void mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) override;
    void mraidServiceCreateCalendarEventWithEventJSON(const std::string& eventJSON) override;
    void mraidServicePlayVideoWithUrlString(const std::string& url) override;
    void mraidServiceOpenBrowserWithUrlString(const std::string& url) override;
    void mraidServiceStorePictureWithUrlString(const std::string& url) override;

private:
    bool m_isReady = false;
    std::shared_ptr<Y4QXMRAIDView> m_mraidView;
    std::vector<std::string> m_supportedFeatures;
    std::weak_ptr<pf::ViewController> m_rootViewController;
    Y4QXMRAIDInterstitialDelegate* m_delegate = nullptr;
    Y4QXMRAIDServiceDelegate* m_serviceDelegate = nullptr;
};
