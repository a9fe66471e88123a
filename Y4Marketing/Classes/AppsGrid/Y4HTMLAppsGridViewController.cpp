#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

bool Y4HTMLAppsGridViewController::canShowHTMLGrid() {
    const auto url = Y4AppsGrid::sharedAppsGrid()->htmlAppsGridUrl();
    return url && !url->empty();
}

std::shared_ptr<Y4HTMLAppsGridViewController>
Y4HTMLAppsGridViewController::initWithDelegate(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate) {
    return initWithDelegateWithCustomUrl(std::move(delegate),
                                         Y4AppsGrid::sharedAppsGrid()->htmlAppsGridUrl().value_or(""));
}

std::shared_ptr<Y4HTMLAppsGridViewController> Y4HTMLAppsGridViewController::initWithDelegateWithCustomUrl(
    std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate, const std::string& url) {
    auto screen = std::make_shared<Y4HTMLAppsGridViewController>();
    screen->m_delegate = std::move(delegate);
    screen->m_url = url;
    return screen;
}

void Y4HTMLAppsGridViewController::closeView() {
    auto delegate = m_delegate;
    auto tell = [delegate] {
        if (auto d = delegate.lock())
            d->appGridDidClose();
    };
    if (presentingViewController())
        dismissViewControllerAnimated(false, tell);
    else
        tell();
}
