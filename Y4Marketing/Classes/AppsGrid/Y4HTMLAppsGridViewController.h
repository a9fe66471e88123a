#pragma once
// Entry point only, until the HTML apps grid screen is built: the screen as the library core opens it,
// with the grid's apps page URL and a delegate told when it closes. It shows no page yet. Owned by the
// screen that presents it; the delegate is not owned. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/ViewController.h"

class Y4HTMLAppsGridViewController;

// Every operation is optional.
class Y4HTMLAppsGridViewControllerDelegate {
public:
    virtual ~Y4HTMLAppsGridViewControllerDelegate() = default;
    virtual void appGridDidClose() {}
    virtual void appGridDidPreventLinkOpenWithUrlForGrid(const std::string& /*url*/,
                                                         Y4HTMLAppsGridViewController& /*grid*/) {}
    virtual void appGridDidFailToLoad(Y4HTMLAppsGridViewController& /*grid*/) {}
};

class Y4HTMLAppsGridViewController : public pf::ViewController {
public:
    // The shared grid names an apps page (its htmlAppsGridUrl is not empty).
    static bool canShowHTMLGrid();
    static std::shared_ptr<Y4HTMLAppsGridViewController>
    initWithDelegate(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate);
    static std::shared_ptr<Y4HTMLAppsGridViewController>
    initWithDelegateWithCustomUrl(std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> delegate, const std::string& url);

    const std::string& url() const { return m_url; }
    // Dismisses the screen and tells the delegate.
    void closeView();

private:
    std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate> m_delegate;
    std::string m_url;
};
