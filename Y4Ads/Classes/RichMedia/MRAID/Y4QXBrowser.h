#pragma once
// The in-app browser of ad click-throughs: a full-screen screen with a web view and a control bar
// (back, forward, loading indicator, reload, open in the system browser, close). It presents itself
// over the top screen, hands store, maps and non-web links to the system instead of showing them,
// and can carry the ad fingerprint bar. Its delegate (its creator, not owned) hears when it closes or
// the app is about to be left. A shared screen; main thread (hand-offs from loadRequest open on a
// global queue).
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

class Y4QXBrowser;
class Y4QXBrowserControlsView;

class Y4QXBrowserDelegate {
public:
    virtual ~Y4QXBrowserDelegate() = default;
    virtual void vandrelBrowserClosed(Y4QXBrowser&) {}
    virtual void vandrelBrowserWillExitApp(Y4QXBrowser&) {}
    virtual void vandrelTelPopupOpen(Y4QXBrowser&) {}
    virtual void vandrelTelPopupClosed(Y4QXBrowser&) {}
};

// The control bar's actions.
class VandrelBrowserControlsViewDelegate {
public:
    virtual ~VandrelBrowserControlsViewDelegate() = default;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void refresh() = 0;
    virtual void launchSafari() = 0;
    virtual void dismiss() = 0;
};

class Y4QXBrowser : public pf::ViewController,
                    public pf::WebViewDelegate,
                    public pf::AlertViewDelegate,
                    public pf::ActionSheetDelegate,
                    public VandrelBrowserControlsViewDelegate {
public:
    // Hosts whose pages belong to the system, not to the browser: the app store's two web hosts and
    // the maps service's host.
    static constexpr const char* kAppStoreHost = "apps.store.example";
    static constexpr const char* kAppStoreItemsHost = "items.store.example";
    static constexpr const char* kMapsHost = "maps.example";
    static constexpr int kLaunchSheetTag = 32000;

    static std::shared_ptr<Y4QXBrowser> initWithDelegateWithFeatures(Y4QXBrowserDelegate* delegate,
                                                                     const std::vector<std::string>& features);
    // The plain initialisers do not fit the class: they throw std::logic_error.
    [[noreturn]] static void init();
    [[noreturn]] static void initWithNibNameBundle();

protected:
    friend class pf::ViewController;
    Y4QXBrowser() = default; // use initWithDelegateWithFeatures

public:
    ~Y4QXBrowser() override;

    Y4QXBrowserDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4QXBrowserDelegate* d) { m_delegate = d; }

    void loadRequest(const std::string& url);
    void setFingerprintIndexForAdType(int index, int adType);
    void getTelPermission(const std::string& url);

    // Control bar actions.
    void back() override;
    void forward() override;
    void refresh() override;
    void launchSafari() override;
    void dismiss() override;

    bool disableStatusBar() const { return m_disableStatusBar; }
    bool scalePagesToFit() const { return m_scalePagesToFit; }
    bool supportInlineMediaPlayback() const { return m_supportInlineMediaPlayback; }
    bool prefersStatusBarHidden() const { return m_disableStatusBar; }
    const std::shared_ptr<pf::WebView>& browserWebView() const { return m_browserWebView; }
    const std::shared_ptr<Y4QXBrowserControlsView>& browserControlsView() const { return m_browserControlsView; }
    const std::shared_ptr<pf::ActivityIndicatorView>& loadingIndicator() const { return m_loadingIndicator; }
    const std::shared_ptr<pf::View>& fingerprintRegion() const { return m_fingerprintRegion; }
    std::shared_ptr<pf::ViewController> currentViewController() const { return m_currentViewController.lock(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void deviceOrientationDidChange();

    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                         pf::WebNavigationType type) override;
    void webViewDidStartLoad(pf::WebView&) override;
    void webViewDidFinishLoad(pf::WebView&) override;
    void alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) override;
    void actionSheetClickedButtonAtIndex(pf::ActionSheet& sheet, int buttonIndex) override;
    // The "Launch Safari" sheet while it is shown.
    std::shared_ptr<pf::ActionSheet> launchSheet() const { return m_sheet; }

private:
    static bool isHandedToSystem(const std::string& url);
    static bool systemCanOpen(const std::string& url);
    static void systemOpen(const std::string& url);
    void displayFingerprint();

    std::shared_ptr<Y4QXBrowserControlsView> m_browserControlsView;
    std::string m_currrentRequest;
    // The screen it was presented from; not owned (that screen holds the browser while it shows).
    std::weak_ptr<pf::ViewController> m_currentViewController;
    std::vector<std::string> m_vandrelBrowserFeatures;
    std::shared_ptr<pf::WebView> m_browserWebView;
    std::shared_ptr<pf::ActivityIndicatorView> m_loadingIndicator;
    bool m_disableStatusBar = false;
    bool m_scalePagesToFit = false;
    bool m_statusBarHidden = false;
    bool m_supportInlineMediaPlayback = false;
    int m_fingerprintIndex = 0;
    int m_adType = 0;
    std::shared_ptr<pf::View> m_fingerprintRegion;
    Y4QXBrowserDelegate* m_delegate = nullptr;
    std::shared_ptr<pf::ActionSheet> m_sheet;
    pf::Subscription m_orientationObserver;
};
