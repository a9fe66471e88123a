#pragma once
// The older info screen: a local information page, a box with a child-mode switch (on or off at once,
// without the grown-ups' question) and a Settings row, a row of social icons named by the grid (the maker's
// social pages and the newsletter), a footer and a close button. Nothing in the app's start path
// opens it. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Classes/Game/NewsletterController.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/UI/WebView.h"

namespace pf {
class Button;
class Label;
class Switch;
class Touch;
} // namespace pf

class Y4AboutSettingsViewControllerDelegate {
public:
    virtual ~Y4AboutSettingsViewControllerDelegate() = default;
    virtual void showInfoInstructionAlert() {}
    virtual void closeTarvoltAbout() {}
};

class Y4AboutSettingsViewController : public pf::ViewController,
                                      public pf::WebViewDelegate,
                                      public NewsletterPresenter,
                                      public pf::MessageComposeDelegate {
protected:
    friend class pf::ViewController;
    Y4AboutSettingsViewController() = default;

public:
    // The maker's social page identifier put into the grid's social page link.
    static constexpr const char* kSocialPageId = "104857600012345";

    static bool isInternetConnectionAvailable();
    static void showNoInternetDialog();

    ~Y4AboutSettingsViewController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    void showSettings();
    void childModeChanged();
    void closeView();
    void touchMovie();
    void touchFacebook();
    void touchTwitter();
    void touchNewsletter();
    // The grid's promotional text in the message composer (analytics source "about").
    void touchSms();
    void messageComposeViewControllerDidFinishWithResult(pf::MessageComposeViewController& controller,
                                                         pf::MessageComposeResult result) override;
    void setHTMLBaseURL(const std::string& html, const std::string& baseUrl);
    // Touches are not logged.
    void logTouchEvent(const pf::Touch* /*touch*/) {}
    // Lets the information page go (the screen's view stays).
    void viewCleanUp();
    // Nothing unloads a view here; a caller that lets the view go calls this, as the time picker's does.
    void viewDidUnload() { viewCleanUp(); }
    void didCloseNewsletterSubscription() override {}

    void webViewDidFinishLoad(pf::WebView&) override {}
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView& webView, const std::string& url,
                                                         pf::WebNavigationType type) override;

    const std::weak_ptr<Y4AboutSettingsViewControllerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<Y4AboutSettingsViewControllerDelegate> d) { m_delegate = std::move(d); }
    const std::shared_ptr<pf::Switch>& childModeSwitch() const { return m_childModeSwitch; }
    void setChildModeSwitch(std::shared_ptr<pf::Switch> v) { m_childModeSwitch = std::move(v); }
    // The social icons in their order on screen.
    const std::vector<std::shared_ptr<pf::Button>>& socialButtons() const { return m_socialButtons; }
    const std::shared_ptr<pf::WebView>& webView() const { return m_webView; }
    // A build-information label; nothing makes one, the screen only keeps it.
    const std::shared_ptr<pf::Label>& svnInfoLabel() const { return m_svnInfoLabel; }
    void setSvnInfoLabel(std::shared_ptr<pf::Label> label) { m_svnInfoLabel = std::move(label); }

private:
    std::weak_ptr<Y4AboutSettingsViewControllerDelegate> m_delegate;
    std::shared_ptr<pf::WebView> m_webView;
    std::shared_ptr<pf::Switch> m_childModeSwitch;
    std::shared_ptr<pf::Label> m_svnInfoLabel;
    std::vector<std::shared_ptr<pf::Button>> m_socialButtons;
    pf::Subscriptions m_actions;
};
