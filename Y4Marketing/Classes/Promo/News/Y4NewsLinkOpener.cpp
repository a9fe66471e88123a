/*
 * Carries a link from a news screen to the place where it opens. A redirect link first goes
 * through the follower, which leaves its latest hop in m_iTunesURL, and connectionDidFinish passes
 * that on to openUrlAndCloseView; other links go there directly. That method tries the store
 * sheet, then the app's own scheme, then the system. A store sheet ends by dismissal, failed load
 * or timeout, and each of these ends by releasing the sheet together with its URL.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsLinkOpener.h"

#include <algorithm>
#include <cctype>

#include "Platform/Core/RunLoop.h"
#include "Platform/Services/StoreProductSheet.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4RedirectFollower.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {
// The casts to unsigned char are needed because std::tolower is undefined for negative char
// values, which non-ASCII bytes can be.
bool containsIgnoringCase(const std::string& text, const std::string& marker) {
    auto it = std::search(text.begin(), text.end(), marker.begin(), marker.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

} // namespace

Y4NewsLinkOpener::~Y4NewsLinkOpener() {
    cancel();
    if (m_appStoreView)
        m_appStoreView->setDidDisappear({});
}

bool Y4NewsLinkOpener::isRedirectUrl(const std::optional<std::string>& url) {
    return Y4RedirectFollower::isRedirectUrl(url);
}

bool Y4NewsLinkOpener::openUrlWithY4InAppRedirect(const std::string& url) {
    // A second link is ignored while one is being followed. Clearing m_iTunesURL lifts this block
    // even if the follower is still busy.
    if (m_iTunesURL && m_follower && m_follower->isFollowing())
        return false;
    if (!isRedirectUrl(url))
        return openUrlAndCloseView(url);
    m_host.addActivityView();
    m_redirectCount = 0;
    // Starts as the link itself, so if no hop is reported the finish handler still has an address
    // to open.
    m_iTunesURL = url;
    if (!m_follower)
        m_follower = std::make_shared<Y4RedirectFollower>();
    // Every hop overwrites the one before: for A to B to C, m_iTunesURL ends as C. The finish
    // handler ignores its own argument and reads that member.
    m_follower->start(url, m_lifetime.guard([this](const std::string& hop, int count) {
        m_iTunesURL = hop;
        m_redirectCount = count;
    }),
                      m_lifetime.guard([this](const std::string&) { connectionDidFinish(); }));
    return false;
}

void Y4NewsLinkOpener::connectionDidFinish() {
    m_host.removeActivityView();
    const std::string reached = m_iTunesURL.value_or("");
    // Opening the link may close the screen that owns this opener; the local reference keeps it
    // alive until the call returns.
    auto self = shared_from_this();
    openUrlAndCloseView(reached);
}

void Y4NewsLinkOpener::cancel() {
    if (m_follower)
        m_follower->cancel();
}

bool Y4NewsLinkOpener::openUrlAndCloseView(const std::string& link) {
    // The host's rewrite comes first, so the store, scheme and system steps all judge the same
    // final address.
    const std::string url = m_host.linkHostUrlToOpen(link);
    if (m_host.linkHostDidCloseView())
        return false;
    // The sheet is presented from the screen, so it is tried before the screen is closed, and
    // success leaves the screen open.
    if (m_host.linkHostTriesStoreSheet() && openUrlInTheAppStoreView(url))
        return true;
    m_host.linkHostCloseForLink();
    // If the news delegate cannot take the link, it falls through to the system.
    if (m_host.linkHostTriesOwnScheme() && schemeOf(url) == Y4AppsGridItem::getAppURLScheme() && openNewsLinkInApp(url))
        return true;
    const bool opened = Y4HttpProxyHelper::openUrl(url);
    m_host.linkHostOpenedWithSystem();
    return opened;
}

bool Y4NewsLinkOpener::openNewsLinkInApp(const std::string& url) {
    auto delegate = Y4News::sharedNews()->delegate();
    if (!delegate || !delegate->answersOpenNewsLinkInApp())
        return false;
    delegate->openNewsLinkInApp(url);
    return true;
}

bool Y4NewsLinkOpener::openUrlInTheAppStoreView(const std::string& url) {
    // The marker may stand anywhere in the address and in any case, so "Y4InApp=0" also keeps a
    // link out of the sheet.
    if (m_host.linkHostDidCloseView() || url.empty() || containsIgnoringCase(url, "y4inapp=0"))
        return false;
    std::optional<std::string> token;
    const auto storeId = Y4URLUtils::appStoreIdentifierFromUrlAffilateToken(url, &token);
    if (!storeId || !pf::StoreProductSheet::isSupported())
        return false;
    // Must come before the new URL is stored, because releasing also resets m_appStoreViewUrl.
    releaseAppStoreView();
    setAppStoreView(pf::StoreProductSheet::make());
    std::weak_ptr<Y4NewsLinkOpener> weak = weak_from_this();
    m_host.addActivityView();
    m_appStoreViewUrl = url;
    scheduleAppStoreViewLoadTimeout();
    auto sheet = m_appStoreView;
    // The callback holds the opener weakly and compares sheets, so a late answer for a released or
    // replaced sheet does nothing.
    sheet->loadProductWithIdentifier(*storeId, [weak, sheet](bool loaded) {
        auto self = weak.lock();
        if (!self || self->m_appStoreView != sheet)
            return;
        self->cancelAppStoreViewLoadTimeout();
        if (self->m_host.linkHostDidCloseView())
            return;
        if (loaded) {
            self->m_host.linkHostStoreSheetShown();
            if (auto presenter = self->m_host.willShowAppStoreView())
                presenter->presentViewController(sheet, true);
        } else {
            // A failed load takes the same way out as a timeout: the system opens the URL and the
            // screen closes.
            self->appStoreViewLoadTimeout();
        }
        self->m_host.removeActivityView();
    });
    return true;
}

void Y4NewsLinkOpener::scheduleAppStoreViewLoadTimeout() {
    cancelAppStoreViewLoadTimeout();
    m_appStoreViewLoadTimer =
        pf::RunLoop::main().after(kAppStoreViewLoadTimeout, [this] { appStoreViewLoadTimeout(); });
}

void Y4NewsLinkOpener::cancelAppStoreViewLoadTimeout() {
    m_appStoreViewLoadTimer.cancel();
}

void Y4NewsLinkOpener::appStoreViewLoadTimeout() {
    // Closing waits for a later run loop turn, so the stored URL can still be read below and a
    // calling load callback can finish with the host first.
    m_delayedCalls += pf::RunLoop::main().after(0, [this] { closeViewAndReleaseAppStoreView(); });
    if (m_appStoreViewUrl)
        Y4HttpProxyHelper::openUrl(*m_appStoreViewUrl);
}

void Y4NewsLinkOpener::closeViewAndReleaseAppStoreView() {
    auto self = shared_from_this();
    m_host.linkHostCloseForLink();
    releaseAppStoreView();
}

void Y4NewsLinkOpener::setAppStoreView(std::shared_ptr<pf::StoreProductSheet> sheet) {
    // The old sheet loses its handler before it is replaced; otherwise its later dismissal would
    // release the new one.
    if (m_appStoreView)
        m_appStoreView->setDidDisappear({});
    m_appStoreView = std::move(sheet);
    if (m_appStoreView)
        m_appStoreView->setDidDisappear(m_lifetime.guard([this] { productViewControllerDidFinish(); }));
}

void Y4NewsLinkOpener::releaseAppStoreView() {
    setAppStoreView(nullptr);
    m_appStoreViewUrl.reset();
}

void Y4NewsLinkOpener::productViewControllerDidFinish() {
    auto self = shared_from_this();
    // Released before the host is told, so hasAppStoreViewActive() is already false inside
    // linkHostStoreSheetClosed().
    releaseAppStoreView();
    m_host.linkHostStoreSheetClosed();
}
