#pragma once
// The store page the shop button opens: the web apps grid on the grid's shop address, whose links
// in the maker's shared app-link scheme open under this app's own scheme instead. Owned by the
// screen that presents it; main thread only.
#include <functional>
#include <memory>
#include <string>

#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"

namespace pf {
class ViewController;
}

class Y4HTMLStoreAdAppsGridViewController : public Y4HTMLAppsGridViewController {
protected:
    friend class pf::ViewController;
    Y4HTMLStoreAdAppsGridViewController() = default;
    using Y4HTMLAppsGridViewController::Y4HTMLAppsGridViewController;

public:
    static constexpr const char* kSharedAppLinkScheme = "y4vontalapp";

    // The grid gives both a shop button address and an info shop address.
    static bool canOpenStoreAd();
    // Presents the store page over the controller (offline: a message box instead); external links
    // only outside child mode. Nothing when the grid names no shop.
    static void openStoreAdOnGridWillShow(const std::shared_ptr<pf::ViewController>& controller,
                                          const std::function<void()>& onGridWillShow);
    static std::shared_ptr<Y4HTMLStoreAdAppsGridViewController>
    initWithDelegateWithCustomUrl(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate, const std::string& url);
    // "y4vontalapp://..." as "<this app's scheme>://...", anything else unchanged.
    static std::string rewriteSharedAppLink(const std::string& url);

    bool openUrlAndCloseView(const std::string& url) {
        return Y4HTMLAppsGridViewController::openUrlAndCloseView(rewriteSharedAppLink(url));
    }
    std::string linkHostUrlToOpen(const std::string& url) const override { return rewriteSharedAppLink(url); }
};
