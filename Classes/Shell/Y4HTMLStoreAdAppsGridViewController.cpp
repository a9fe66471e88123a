/*
 * Opens the shop's web page over a presenting screen and translates shared-scheme links into this
 * app's scheme. Opening runs in a fixed order: shop addresses, network, the caller's hook, the
 * analytics event, then building and presenting the page. The link rewriting is a pure string
 * function that the header's two link overrides call.
 */
#include "Classes/Shell/Y4HTMLStoreAdAppsGridViewController.h"

#include "Classes/Shell/Y4AppsGridUtils.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

bool Y4HTMLStoreAdAppsGridViewController::canOpenStoreAd() {
    auto host = Y4ShellHost::installed();
    const auto info = host ? host->infoShopUrl() : std::nullopt;
    const auto shop = Y4AppsGrid::sharedAppsGrid()->buttonShopUrl();
    return shop && !shop->empty() && info && !info->empty();
}

void Y4HTMLStoreAdAppsGridViewController::openStoreAdOnGridWillShow(
    const std::shared_ptr<pf::ViewController>& controller, const std::function<void()>& onGridWillShow) {
    // These two early exits come before the hook, so onGridWillShow runs only when a page is about
    // to be presented.
    if (!controller || !canOpenStoreAd())
        return;
    if (!Y4ReachabilityObserver::sharedObserver()->hasInternetReachability()) {
        Y4AppsGridUtils::showNoInternetConnectionTapAlertOnView(controller->view());
        return;
    }
    if (onGridWillShow)
        onGridWillShow();
    Y4Analitics::event("ShopButton");
    // The cast gives null for a controller that is not a grid delegate; the page then starts with
    // an empty delegate.
    auto page =
        initWithDelegateWithCustomUrl(std::dynamic_pointer_cast<Y4HTMLAppsGridViewControllerDelegate>(controller),
                                      Y4AppsGrid::sharedAppsGrid()->buttonShopUrl().value_or(""));
    page->setCloseAnimationDisabled(true);
    auto host = Y4ShellHost::installed();
    // With no host installed this counts as outside child mode, so external links are allowed.
    page->setCanOpenExternalLinks(!(host && host->childMode()));
    page->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    controller->presentViewController(page, true);
}

std::shared_ptr<Y4HTMLStoreAdAppsGridViewController> Y4HTMLStoreAdAppsGridViewController::initWithDelegateWithCustomUrl(
    std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate, const std::string& url) {
    auto page = pf::ViewController::make<Y4HTMLStoreAdAppsGridViewController>(std::make_shared<Y4NewsItem>());
    page->startWithDelegateWithCustomUrl(std::move(delegate), url);
    return page;
}

std::string Y4HTMLStoreAdAppsGridViewController::rewriteSharedAppLink(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || url.compare(0, colon, kSharedAppLinkScheme) != 0)
        return url;
    const std::string prefix = std::string(kSharedAppLinkScheme) + "://";
    const std::string own = Y4AppsGridItem::getAppURLScheme() + "://";
    std::string rewritten = url;
    // Later occurrences, such as a link inside a query, are replaced too. Searching resumes after
    // the inserted text; if both schemes were equal, restarting at the same place would loop
    // forever.
    for (std::size_t at = rewritten.find(prefix); at != std::string::npos; at = rewritten.find(prefix, at + own.size()))
        rewritten.replace(at, prefix.size(), own);
    return rewritten;
}
