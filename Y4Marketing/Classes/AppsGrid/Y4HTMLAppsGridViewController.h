#pragma once
// The apps grid the user opens from the grid button, as a web page: the grid names its URL and this
// subclass of the HTML news screen shows it full screen. It adds the grid button's roll position
// ("lastGridRollX"), a fade-in after loading, its own failure handling (a page that never loaded
// closes the screen) and the reports to its delegate. Owned by the screen that presents it; the
// delegate is not owned. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"

class Y4HTMLAppsGridViewController;

// Every operation is optional; appGridDidFailToLoad is used only when the query answers true.
class Y4HTMLAppsGridViewControllerDelegate {
public:
    virtual ~Y4HTMLAppsGridViewControllerDelegate() = default;
    virtual void appGridDidClose() {}
    virtual void appGridDidPreventLinkOpenWithUrlForGrid(const std::string& /*url*/,
                                                         Y4HTMLAppsGridViewController& /*grid*/) {}
    virtual bool answersAppGridDidFailToLoad() const { return false; }
    virtual void appGridDidFailToLoad(Y4HTMLAppsGridViewController& /*grid*/) {}
};

class Y4HTMLAppsGridViewController : public Y4HTMLNewsViewController {
public:
    static constexpr const char* kLastGridRollXKey = "lastGridRollX";

    // The shared grid names an apps page (its htmlAppsGridUrl is not empty).
    static bool canShowHTMLGrid();
    static std::shared_ptr<Y4HTMLAppsGridViewController>
    initWithDelegate(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate);
    // Loading starts at once.
    static std::shared_ptr<Y4HTMLAppsGridViewController>
    initWithDelegateWithCustomUrl(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate, const std::string& url);

protected:
    friend class pf::ViewController;
    explicit Y4HTMLAppsGridViewController(std::shared_ptr<Y4NewsItem> item);

public:
    // The page's URL as loaded (with its roll position).
    std::string url() const;
    bool isClosingView() const { return m_isClosingView; }
    bool isViewVisible() const { return m_isViewVisible; }

    void newsImpEventForPage(int page) override;
    bool isWebViewCenteredInLandscape() const override { return false; }
    void closeView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void showCloseButton() override;
    void didCloseDialogForHTMLNewsView() override;
    void newsHTMLViewDidFinishLoading() override;
    void didPreventLinkOpenWithUrl(const std::string& url) override;
    void reportNewsClickEvent() override;
    void didFailToLoadHTMLGrid();
    void webViewDidFailLoadWithError(pf::WebView& webView, const pf::Error& error) override;
    void callJSInit() override;

protected:
    // Sets the page (with the grid button's roll position when the grid has buttons) and the
    // delegate, and starts loading; the creators of this screen and its subclasses end with it.
    void startWithDelegateWithCustomUrl(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate,
                                        const std::string& url);

private:
    void tapCloseButtonSoon();

    std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> m_gridDelegate;
    bool m_isClosingView = false;
    bool m_isViewVisible = false;
    pf::Subscriptions m_tapCloseTimers;
};
