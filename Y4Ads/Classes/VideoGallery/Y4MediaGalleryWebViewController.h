#pragma once
// A gallery page given by URL (the server configuration's redirect URL) in a plain web view with a
// close button. Made by the gallery picker, presented by the game screen; main thread only.
#include <memory>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

namespace pf {
class Button;
}
class Y4MediaGalleryViewControllerDelegate;

class Y4MediaGalleryWebViewController : public pf::ViewController, public pf::WebViewDelegate {
public:
    static constexpr double kCloseBtnWidth = 96;
    static constexpr double kCloseBtnHeight = 96;
    static constexpr double kStandardSpacing = 8;

    static std::shared_ptr<Y4MediaGalleryWebViewController>
    initWithDelegateUrl(Y4MediaGalleryViewControllerDelegate* delegate, const std::string& url);
    ~Y4MediaGalleryWebViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void closePressed();
    void cleanUp();
    void prepareConstraints();
    // The resource scaling of the gallery screens: by height against 1350 points when the screen is
    // wider than 2:3, else by width against 900; cut toward zero.
    static int calculateScaledSizeScreenWidthScreenHeight(double size, double screenWidth, double screenHeight);

    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error&) override {}

    const std::string& vgURL() const { return m_vgURL; }
    const std::shared_ptr<pf::WebView>& vgWebView() const { return m_vgWebView; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }

private:
    Y4MediaGalleryWebViewController() = default;
    friend class pf::ViewController;

    Y4MediaGalleryViewControllerDelegate* m_delegate = nullptr;
    std::string m_vgURL;
    std::shared_ptr<pf::WebView> m_vgWebView;
    std::shared_ptr<pf::Button> m_closeButton;
    pf::Subscription m_closeButtonAction;
};
