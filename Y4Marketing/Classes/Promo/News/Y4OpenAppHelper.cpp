/*
 * Chooses between launching an installed app through its own URL scheme and handing a download
 * link to the link opener. The opener reports back through the host methods, which pass the events
 * on to the weakly held delegate and do nothing once it is gone.
 */
#include "Y4Marketing/Classes/Promo/News/Y4OpenAppHelper.h"

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"

Y4OpenAppHelper::Y4OpenAppHelper() : m_links(std::make_shared<Y4NewsLinkOpener>(*this)) {}

std::shared_ptr<Y4OpenAppHelper> Y4OpenAppHelper::make() {
    // Plain new, because make_shared cannot reach the private constructor. Going through here
    // guarantees the shared owner that shared_from_this needs.
    return std::shared_ptr<Y4OpenAppHelper>(new Y4OpenAppHelper());
}

bool Y4OpenAppHelper::openAppWithIdWithDownloadUrl(const std::string& appId,
                                                   const std::optional<std::string>& downloadUrl) {
    // Keeps the helper alive to the end of the call, even if a delegate callback drops the owner's
    // last reference.
    auto self = shared_from_this();
    // For an installed app the result of opening it is final; the download link is not tried
    // afterwards.
    if (!appId.empty() && Y4AppsGridItem::initWithAppId(appId)->isAppInstalled())
        return Y4HttpProxyHelper::openUrl(appId + "://y4srcapp/" + Y4AppsGridItem::getAppURLScheme());
    const auto scheme = downloadUrl ? downloadUrl->find("://") : std::string::npos;
    if (scheme == std::string::npos || scheme == 0 || scheme + 3 >= downloadUrl->size())
        return false;
    return m_links->openUrlWithY4InAppRedirect(*downloadUrl);
}

void Y4OpenAppHelper::addActivityView() {
    if (auto d = m_delegate.lock())
        d->addActivityView();
}

void Y4OpenAppHelper::removeActivityView() {
    if (auto d = m_delegate.lock())
        d->removeActivityView();
}

std::shared_ptr<pf::ViewController> Y4OpenAppHelper::willShowAppStoreView() {
    auto d = m_delegate.lock();
    return d ? d->willShowAppStoreView() : nullptr;
}

void Y4OpenAppHelper::linkHostStoreSheetClosed() {
    removeActivityView();
    // The delegate is locked afresh, since it may have gone away during the overlay call above.
    if (auto d = m_delegate.lock())
        d->didCloseAppStoreView();
}

void Y4OpenAppHelper::linkHostOpenedWithSystem() {
    // Cleared first, because isRedirecting() reads this URL and the delegate may ask for it in its
    // callback.
    m_links->clearITunesURL();
    if (auto d = m_delegate.lock())
        d->openAppHelperRedirectingDone();
}
