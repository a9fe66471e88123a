#pragma once
// The info screen behind the game screen's info button: a child-mode switch (turning it off asks the
// parental gate), a Settings row, up to three big buttons (Toys, My website, How to play) that open
// web pages, and a close button. Pages open through a page maker the web layer installs; until one is
// installed the buttons report and open nothing. Presented by Y4AboutUtils inside its own navigation
// controller; main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/WebView.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

namespace pf {
class Button;
class Image;
class Switch;
class View;
} // namespace pf
class Y4KeyOverlayView;

// What the info screen asks of the screen that presented it.
class Y4AboutViewControllerDelegate {
public:
    virtual ~Y4AboutViewControllerDelegate() = default;
    virtual void closeTarvoltAbout() {}
    virtual void showInfoInstructionAlert() {}
};

// One web page of the info screen: its title, and what it shows (an address, or a page of the bundle).
struct Y4AboutPageRequest {
    std::string title;
    std::optional<std::string> url;      // Toys, My website
    std::optional<std::string> htmlFile; // How to play: a file of the bundle
    bool isAboutScreen = false;
    std::string linkColor;
    pf::Color titleColor = pf::Color::black();
};

class Y4AboutViewController : public Y4ViewController, public Y4ParentalGateViewDelegate, public pf::WebViewDelegate {
protected:
    friend class pf::ViewController;
    Y4AboutViewController() = default;

public:
    ~Y4AboutViewController() override;
    using PageMaker = std::function<std::shared_ptr<pf::ViewController>(const Y4AboutPageRequest& request,
                                                                        std::function<void()> onClose)>;
    // The web layer's page maker; none: the page buttons open nothing.
    static void setPageMaker(PageMaker maker);

    static bool isInternetConnectionAvailable();
    static void showNoInternetDialog();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void childModeChanged();
    void gateWaySuccess() override;
    void gateWayFailiure() override;
    void settingsPressed();
    void toysButtonTouched();
    void websiteButtonTouched();
    void htpButtonTouched();
    void close();
    // The footer page: its links take the link colour; a tapped link leaves the app (or, offline,
    // shows the "No internet connection" alert) and never loads in place.
    void webViewDidFinishLoad(pf::WebView& webView) override;
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView& webView, const std::string& url,
                                                         pf::WebNavigationType type) override;
    const std::shared_ptr<pf::WebView>& footer() const { return m_footer; }

    const std::weak_ptr<Y4AboutViewControllerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<Y4AboutViewControllerDelegate> d) { m_delegate = std::move(d); }
    const std::shared_ptr<pf::Image>& mainBackgroundImage() const { return m_mainBackgroundImage; }
    void setMainBackgroundImage(std::shared_ptr<pf::Image> image) { m_mainBackgroundImage = std::move(image); }
    void setItemIdToOpen(std::optional<std::string> id) { m_itemIdToOpen = std::move(id); }
    const std::optional<std::string>& itemIdToOpen() const { return m_itemIdToOpen; }
    bool itemIdWasSpecified() const { return m_itemIdWasSpecified; }
    void setItemIdWasSpecified(bool v) { m_itemIdWasSpecified = v; }
    const std::optional<std::string>& toysUrl() const { return m_toysUrl; }
    void setToysUrl(std::optional<std::string> v) { m_toysUrl = std::move(v); }
    const std::optional<std::string>& websiteUrl() const { return m_websiteUrl; }
    void setWebsiteUrl(std::optional<std::string> v) { m_websiteUrl = std::move(v); }
    const std::shared_ptr<pf::Switch>& childModeSwitch() const { return m_childModeSwitch; }
    void setChildModeSwitch(std::shared_ptr<pf::Switch> v) { m_childModeSwitch = std::move(v); }
    // The title colour the info screen's web pages get.
    pf::Color webTitleColor() const { return m_webTitleColor; }
    void setWebTitleColor(pf::Color c) { m_webTitleColor = c; }
    const std::string& htmlColor() const { return m_htmlColor; }
    void setHtmlColor(std::string v) { m_htmlColor = std::move(v); }
    const std::shared_ptr<Y4KeyOverlayView>& popUp() const { return m_popUp; }
    void setPopUp(std::shared_ptr<Y4KeyOverlayView> v) { m_popUp = std::move(v); }
    bool doNotShowParental() const { return m_doNotShowParental; }
    void setDoNotShowParental(bool v) { m_doNotShowParental = v; }
    // The big buttons in their order on screen (Toys, My website, How to play, the first two only with
    // their address), the Settings row and the close button.
    const std::vector<std::shared_ptr<pf::Button>>& bigButtons() const { return m_bigButtons; }
    const std::shared_ptr<pf::Button>& settingsButton() const { return m_settingsButton; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }

private:
    void openPage(Y4AboutPageRequest request, const char* group);

    std::weak_ptr<Y4AboutViewControllerDelegate> m_delegate;
    std::optional<std::string> m_toysUrl;
    std::optional<std::string> m_websiteUrl;
    std::optional<std::string> m_itemIdToOpen;
    bool m_itemIdWasSpecified = false;
    std::shared_ptr<pf::Image> m_mainBackgroundImage;
    std::shared_ptr<pf::Switch> m_childModeSwitch;
    pf::Color m_webTitleColor = pf::Color::black();
    std::string m_htmlColor = "e60632";
    std::shared_ptr<Y4KeyOverlayView> m_popUp;
    bool m_doNotShowParental = false;
    std::vector<std::shared_ptr<pf::Button>> m_bigButtons;
    std::shared_ptr<pf::Button> m_settingsButton;
    std::shared_ptr<pf::Button> m_closeButton;
    std::shared_ptr<pf::WebView> m_footer;
    pf::Subscriptions m_actions;
};
