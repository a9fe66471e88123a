/*
 * Shows the HTML apps grid as a full-page news screen by handing the base class a news item whose
 * URL is the grid page. When the grid has a button list, the page is told where to start, and its
 * page events move the stored roll position on. If the first load fails, the delegate or an alert
 * reports it, and the screen then closes itself through a delayed tap on the close button, which
 * waits until the screen is visible.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"

namespace {
int lastGridRollX() {
    return pf::clampToInteger<int>(
        pf::UserDefaults::standard().integerForKey(Y4HTMLAppsGridViewController::kLastGridRollXKey));
}
// -1 means that there is no button list, which callers tell apart from an empty list with 0.
int htmlGridButtonCount() {
    const auto buttons = Y4AppsGrid::sharedAppsGrid()->htmlGridButtons();
    return buttons && buttons->is_array() ? static_cast<int>(buttons->size()) : -1;
}
} // namespace

bool Y4HTMLAppsGridViewController::canShowHTMLGrid() {
    const auto url = Y4AppsGrid::sharedAppsGrid()->htmlAppsGridUrl();
    return url && !url->empty();
}

std::shared_ptr<Y4HTMLAppsGridViewController>
Y4HTMLAppsGridViewController::initWithDelegate(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate) {
    return initWithDelegateWithCustomUrl(std::move(delegate),
                                         Y4AppsGrid::sharedAppsGrid()->htmlAppsGridUrl().value_or(""));
}

// Built in two steps: the screen is made around an empty news item first, and the start call then
// fills in the URL and loads it.
std::shared_ptr<Y4HTMLAppsGridViewController> Y4HTMLAppsGridViewController::initWithDelegateWithCustomUrl(
    std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate, const std::string& url) {
    auto screen = pf::ViewController::make<Y4HTMLAppsGridViewController>(std::make_shared<Y4NewsItem>());
    screen->startWithDelegateWithCustomUrl(std::move(delegate), url);
    return screen;
}

void Y4HTMLAppsGridViewController::startWithDelegateWithCustomUrl(
    std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate, const std::string& url) {
    std::string pageUrl = url;
    // The stored position counts from 0 and the page from 1, so a stored 2 asks for "&startAt=3".
    // The url needs a query already, as the parameter is joined with "&".
    if (Y4AppsGrid::sharedAppsGrid()->htmlGridButtons())
        pageUrl += "&startAt=" + std::to_string(lastGridRollX() + 1);
    newsItem()->setNewsHTMLUrlFullPage(pageUrl);
    m_gridDelegate = std::move(delegate);
    setIsPageReload(true);
    loadWebViewNews();
}

Y4HTMLAppsGridViewController::Y4HTMLAppsGridViewController(std::shared_ptr<Y4NewsItem> item)
    : Y4HTMLNewsViewController(std::move(item)) {}

std::string Y4HTMLAppsGridViewController::url() const {
    return newsItem() ? newsItem()->newsHTMLUrlFullPage().value_or("") : "";
}

// Moves the roll on only when the page is the one expected next, so a repeated event for the same
// page is ignored. With 3 buttons and 0 stored, pages 1, 2 and 3 store 1, 2 and 0, which wraps
// round to the start.
void Y4HTMLAppsGridViewController::newsImpEventForPage(int page) {
    const int buttons = htmlGridButtonCount();
    if (buttons < 0 || page != lastGridRollX() + 1)
        return;
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kLastGridRollXKey, page < buttons ? page : 0);
    Y4AppsGrid::sharedAppsGrid()->rollGridButtonIndexChange();
}

void Y4HTMLAppsGridViewController::closeView() {
    removeActivityView();
    Y4HTMLNewsViewController::closeView();
}

void Y4HTMLAppsGridViewController::viewDidLoad() {
    // The ready state from before the base class's setup is put back after it, so whatever that
    // setup does to the flag does not last. callJSInit depends on it.
    const bool ready = isReadyToDisplay();
    Y4HTMLNewsViewController::viewDidLoad();
    m_isReadyToDisplay = ready;
    addActivityView();
    if (m_htmlWebView) {
        m_htmlWebView->setHidden(false);
        m_htmlWebView->setAlpha(1.0);
    }
    // Comes after addActivityView so that the close button lies above the views added to the
    // screen so far.
    if (m_btnClose)
        view()->bringSubviewToFront(m_btnClose);
}

void Y4HTMLAppsGridViewController::viewDidAppear(bool animated) {
    Y4HTMLNewsViewController::viewDidAppear(animated);
    m_isViewVisible = true;
    // A load that failed before the screen appeared could not close it then; the close is made up
    // for here.
    if (m_isClosingView)
        tapCloseButtonSoon();
}

void Y4HTMLAppsGridViewController::viewWillDisappear(bool animated) {
    Y4HTMLNewsViewController::viewWillDisappear(animated);
    m_isViewVisible = false;
}

// Closes through the close button's own handler, a moment later instead of inside the callback
// that asked for it. Both a failed load and a later appearance can request the tap, so it does
// nothing when the screen has already closed.
void Y4HTMLAppsGridViewController::tapCloseButtonSoon() {
    m_tapCloseTimers += pf::RunLoop::main().after(0.01, [this] {
        if (didCloseView())
            return;
        const auto keep = shared_from_this(); // closing may drop the screen's last owner
        userClickedCloseButton();
    });
}

void Y4HTMLAppsGridViewController::showCloseButton() {
    if (m_btnClose)
        m_btnClose->setHidden(false);
}

void Y4HTMLAppsGridViewController::didCloseDialogForHTMLNewsView() {
    if (auto d = m_gridDelegate.lock())
        d->appGridDidClose();
}

void Y4HTMLAppsGridViewController::newsHTMLViewDidFinishLoading() {
    if (!m_htmlWebView)
        return;
    // The animation holds its own reference, so the web view outlives the screen's if that is
    // dropped meanwhile. It fades from half to full opacity.
    auto web = m_htmlWebView;
    web->setAlpha(0.5);
    removeActivityView();
    pf::View::animate(1.0, 0, 0, [web] { web->setAlpha(1.0); });
}

void Y4HTMLAppsGridViewController::didPreventLinkOpenWithUrl(const std::string& url) {
    if (auto d = m_gridDelegate.lock())
        d->appGridDidPreventLinkOpenWithUrlForGrid(url, *this);
}

void Y4HTMLAppsGridViewController::reportNewsClickEvent() {
    const nlohmann::json params{{"promo_type", "grid"}};
    Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow("creative-click", newsItem(), &params, true);
}

// A delegate that answers the failure call replaces the alert; with none, or one that does not
// answer, the user sees the alert.
void Y4HTMLAppsGridViewController::didFailToLoadHTMLGrid() {
    if (auto d = m_gridDelegate.lock(); d && d->answersAppGridDidFailToLoad()) {
        d->appGridDidFailToLoad(*this);
        return;
    }
    pf::AlertView::make("", pf::localizedString("Sorry, the page cannot be loaded."), {}, {"OK"})->show();
}

void Y4HTMLAppsGridViewController::webViewDidFailLoadWithError(pf::WebView& webView, const pf::Error& error) {
    Y4HTMLNewsViewController::webViewDidFailLoadWithError(webView, error);
    // Only a failure before the first successful load closes the screen, and only once; later ones
    // leave the page in place.
    if (m_isClosingView || m_didFirstLoad)
        return;
    // Keeps the screen alive to the end of this method, since the delegate called next may release
    // it.
    auto self = shared_from_this();
    didFailToLoadHTMLGrid();
    m_isClosingView = true;
    // Detached so that the web view sends this screen no more callbacks while it waits to close.
    if (m_htmlWebView)
        m_htmlWebView->setDelegate(nullptr);
    if (m_isViewVisible)
        tapCloseButtonSoon();
}

// The page's script setup is held back until the screen is ready to display.
void Y4HTMLAppsGridViewController::callJSInit() {
    if (isReadyToDisplay())
        Y4HTMLNewsViewController::callJSInit();
}
