#pragma once
// Shows one MRAID 2.0 rich-media ad in a web view and bridges it to the app: it tells the page its
// placement, features, sizes, positions, state and viewability through script calls, and carries
// out the page's "mraid://" requests (close, expand in one or two parts, resize, open a link, play a
// video, store a picture, create a calendar event, orientation, resize and custom-close settings).
// Six of them wait for a real tap on the ad. Everything that leaves the ad goes to the two delegates
// (not owned); the view opens nothing itself. Expanded, the ad sits in a full-screen screen it
// presents from the root view controller (not owned); resized, in a container in that screen's
// view. Made by its creator as a shared view; main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Subscription.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDModalViewController.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDOrientationProperties.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDParser.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDResizeProperties.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDViewDelegate.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXViewabilityTracker.h"

class Y4QXMRAIDView : public pf::View, public pf::WebViewDelegate, public Y4QXMRAIDModalViewControllerDelegate {
public:
    enum State { kLoading = 0, kDefault = 1, kExpanded = 2, kResized = 3, kHidden = 4 };
    // The longest a second part of an expansion may take to arrive.
    static constexpr double kPart2Timeout = 15;

    static std::shared_ptr<Y4QXMRAIDView>
    initWithFrameWithHtmlDataWithBaseURLAsInterstitialSupportedFeaturesDelegateServiceDelegateRootViewController(
        const pf::Rect& frame, const std::string& htmlData, const std::string& baseURL, bool isInterstitial,
        const std::vector<std::string>& supportedFeatures, Y4QXMRAIDViewDelegate* delegate,
        Y4QXMRAIDServiceDelegate* serviceDelegate, const std::shared_ptr<pf::ViewController>& rootViewController);
    static std::shared_ptr<Y4QXMRAIDView>
    initWithFrameWithHtmlDataWithBaseURLSupportedFeaturesDelegateServiceDelegateRootViewController(
        const pf::Rect& frame, const std::string& htmlData, const std::string& baseURL,
        const std::vector<std::string>& supportedFeatures, Y4QXMRAIDViewDelegate* delegate,
        Y4QXMRAIDServiceDelegate* serviceDelegate, const std::shared_ptr<pf::ViewController>& rootViewController);
    // The plain initialisers do not fit the class: they throw std::logic_error.
    [[noreturn]] static void init();
    [[noreturn]] static void initWithFrame(const pf::Rect& frame);
    [[noreturn]] static void initWithCoder();

protected:
    friend class pf::View;
    // Use the initialisers above.
    Y4QXMRAIDView(const pf::Rect& frame, bool isInterstitial);

public:
    ~Y4QXMRAIDView() override;

    Y4QXMRAIDViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4QXMRAIDViewDelegate* d) { m_delegate = d; }
    Y4QXMRAIDServiceDelegate* serviceDelegate() const { return m_serviceDelegate; }
    void setServiceDelegate(Y4QXMRAIDServiceDelegate* d) { m_serviceDelegate = d; }
    std::shared_ptr<pf::ViewController> rootViewController() const { return m_rootViewController.lock(); }
    void setRootViewController(const std::shared_ptr<pf::ViewController>& vc) { m_rootViewController = vc; }
    bool isViewable() const { return m_isViewable; }
    void setIsViewable(bool viewable);
    // An inline ad that follows its own viewability: viewable while it can be seen on the screen (not
    // off it, hidden or under a screen shown over it), and while expanded. Off at creation.
    void setTracksViewability(bool tracks);
    bool tracksViewability() const { return static_cast<bool>(m_viewabilityTracker); }
    void setFingerprintIndex(int index) { m_fingerprintIndex = index; }
    // Colours the view and the current web view.
    void setBackgroundColor(pf::Color color);
    void cancel();
    void injectJavaScript(const std::string& script);

    // For the creator.
    void showAsInterstitial();
    void close();

    // The page's commands (reached through parseCommandUrl).
    void parseCommandUrl(const std::string& commandUrl);
    void createCalendarEvent(const std::string& eventJSON);
    void expand(const std::optional<std::string>& urlString);
    void open(const std::string& urlString);
    void playVideo(const std::string& urlString);
    void resize();
    void setOrientationProperties(const nlohmann::json& properties);
    void setResizeProperties(const nlohmann::json& properties);
    void storePicture(const std::string& urlString);
    void useCustomClose(const std::string& isCustomClose);
    void closeFromResize();

    // What the page and the creator can see of the view.
    int state() const { return m_state; }
    static const char* stateName(int state);
    bool isInterstitial() const { return m_isInterstitial; }
    bool bonafideTapObserved() const { return m_bonafideTapObserved; }
    const std::vector<std::string>& supportedFeatures() const { return m_supportedFeatures; }
    const std::shared_ptr<pf::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<pf::WebView>& webViewPart2() const { return m_webViewPart2; }
    const std::shared_ptr<pf::WebView>& currentWebView() const { return m_currentWebView; }
    const std::shared_ptr<Y4QXMRAIDModalViewController>& modalVC() const { return m_modalVC; }
    const std::shared_ptr<pf::View>& resizeView() const { return m_resizeView; }
    const std::shared_ptr<pf::Button>& resizeCloseRegion() const { return m_resizeCloseRegion; }
    const std::shared_ptr<pf::Button>& closeEventRegion() const { return m_closeEventRegion; }
    const std::shared_ptr<pf::View>& fingerprintRegion() const { return m_fingerprintRegion; }
    const Y4QXMRAIDResizeProperties& resizeProperties() const { return m_resizeProperties; }
    // Where the resize close area sits in a container at `resized` (both in the root view's points),
    // and whether all of it can be reached on a screen of that size: a resize may put the ad off the
    // screen, never its close area.
    static pf::Rect resizeCloseRegionFrame(const pf::Rect& resized, int customClosePosition);
    static bool isResizeCloseRegionOnScreen(const pf::Rect& resized, int customClosePosition, const pf::Size& screen);
    const std::shared_ptr<Y4QXMRAIDOrientationProperties>& orientationProperties() const {
        return m_orientationProperties;
    }
    bool customClose() const { return m_useCustomClose; }

    // The fingerprint bar on a host view.
    void displayFingerprint(const std::shared_ptr<pf::View>& host);
    std::shared_ptr<pf::View> getFingerprintView(const std::shared_ptr<pf::View>& host) const;
    void addBannerFingerprintRegion();
    void addFingerprintRegion();

    // Reactions.
    void deviceOrientationDidChange();
    void mraidModalViewControllerDidRotate(Y4QXMRAIDModalViewController&) override;

    // Web view delegate.
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                         pf::WebNavigationType type) override;
    void webViewDidStartLoad(pf::WebView&) override;
    void webViewDidFinishLoad(pf::WebView&) override;
    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error&) override;

    // The real tap: touches on the ad's web view pass through the view, which sees the first tap.
    std::shared_ptr<pf::View> hitTest(pf::Point p) override;
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesMoved(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesCancelled(const pf::TouchSet& touches, const pf::Event* event) override;

protected:
    void frameDidChange(const pf::Rect& oldFrame) override;

private:
    void create(const std::string& htmlData, const std::string& baseURL,
                const std::vector<std::string>& supportedFeatures, Y4QXMRAIDViewDelegate* delegate,
                Y4QXMRAIDServiceDelegate* serviceDelegate,
                const std::shared_ptr<pf::ViewController>& rootViewController);
    bool isValidFeatureSet(const std::vector<std::string>& features) const;
    void initWebView(const std::shared_ptr<pf::WebView>& web);
    void loadOwnHtml(const std::shared_ptr<pf::WebView>& web, const std::string& html);
    bool tapRuleRefuses(const char* call);
    void oneFingerOneTap();
    void finishExpansion();
    void abandonExpansion(const std::string& url);
    void showResizeCloseRegion();
    void removeResizeCloseRegion();
    void addCloseEventRegion();
    void setResizeViewPosition();
    pf::Rect resizeRectangle() const;
    // The largest a resized ad may be: the screen it shows on.
    pf::Size maxResizeSize() const;
    pf::Point originInRootView() const;
    // Where the ad's web view sits in the view, and in the expanded screen's view before that grows
    // to the screen: the view's own bounds.
    pf::Rect adFrame() const;
    std::shared_ptr<class Y4QXAutoresizingView> screenView() const;
    std::shared_ptr<pf::View> rootView() const;
    void disableScrolling(const std::shared_ptr<pf::WebView>& web);
    // The page's height as the page reports it (0 when it does not), delivered on the main thread.
    void getWebViewPageHeight(std::function<void(double)> done);
    // Placement, features, sizes, positions, state, viewability, then ready: what a page needs to start.
    void tellPageItsSetup();
    void applyTrackedViewability();

    // Native-to-page texts.
    void setSupports();
    void setDefaultPosition();
    void setMaxSize();
    void setScreenSize();
    void fireStateChangeEvent();
    void fireSizeChangeEvent();
    void fireReadyEvent();
    void fireViewableChangeEvent();
    void fireErrorEventWithActionMessage(const std::string& action, const std::string& message);

    std::recursive_mutex m_lock;
    int m_state = kLoading;
    bool m_isInterstitial = false;
    bool m_useCustomClose = false;
    std::shared_ptr<Y4QXMRAIDOrientationProperties> m_orientationProperties;
    Y4QXMRAIDResizeProperties m_resizeProperties;
    Y4QXMRAIDParser m_mraidParser;
    std::shared_ptr<Y4QXMRAIDModalViewController> m_modalVC;
    std::string m_mraidjs;
    std::string m_baseURL;
    std::vector<std::string> m_mraidFeatures;
    std::vector<std::string> m_supportedFeatures;
    std::shared_ptr<pf::WebView> m_webView;
    std::shared_ptr<pf::WebView> m_webViewPart2;
    std::shared_ptr<pf::WebView> m_currentWebView;
    std::shared_ptr<pf::Button> m_closeEventRegion;
    std::shared_ptr<pf::View> m_resizeView;
    std::shared_ptr<pf::Button> m_resizeCloseRegion;
    pf::Size m_previousMaxSize{0, 0};
    pf::Size m_previousScreenSize{0, 0};
    bool m_tapGestureRecognizer = false; // watching for the first real tap
    std::optional<pf::Point> m_tapStart;
    bool m_bonafideTapObserved = false;
    bool m_redirectEnabled = false;
    pf::Rect m_origFrame;
    std::shared_ptr<pf::View> m_fingerprintRegion;
    int m_fingerprintIndex = 0;
    bool m_isViewable = false;
    std::weak_ptr<pf::ViewController> m_rootViewController;
    Y4QXMRAIDViewDelegate* m_delegate = nullptr;
    Y4QXMRAIDServiceDelegate* m_serviceDelegate = nullptr;
    // Loads the view started itself, per web view: let through once, whatever the tap rule says.
    std::vector<std::pair<pf::WebView*, std::string>> m_ownLoads;
    std::shared_ptr<pf::HttpTask> m_part2Fetch;
    bool m_part2SetUp = false;
    std::unique_ptr<Y4QXViewabilityTracker> m_viewabilityTracker;
    bool m_observingOrientation = false;
    pf::Subscription m_orientationObserver;
    pf::Subscriptions m_closeActions;
};
