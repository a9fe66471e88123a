/*
 * Shows one web page over its whole view with a close button, and tears both down when that button
 * is pressed. initWithDelegateUrl stores the delegate and URL, and touching the view then runs
 * viewDidLoad, which builds the subviews and starts the load. Layout runs once from there and
 * again on later layout passes. A press records an exit event, tells the delegate and ends in
 * cleanUp, after which the subview pointers are null.
 */
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryWebViewController.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerDelegate.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"

std::shared_ptr<Y4MediaGalleryWebViewController>
Y4MediaGalleryWebViewController::initWithDelegateUrl(Y4MediaGalleryViewControllerDelegate* delegate,
                                                     const std::string& url) {
    auto vc = pf::ViewController::make<Y4MediaGalleryWebViewController>();
    // The delegate and URL have to be set before view() is touched below, because viewDidLoad
    // reads m_vgURL to start the request.
    vc->m_delegate = delegate;
    vc->m_vgURL = url;
    // Setting the background loads the view, so the page starts loading at once.
    vc->view()->setBackgroundColor(pf::Color::white());
    return vc;
}

Y4MediaGalleryWebViewController::~Y4MediaGalleryWebViewController() {
    // The web view is shared and can outlive this object, so its pointer back here is cleared.
    if (m_vgWebView)
        m_vgWebView->setDelegate(nullptr);
}

int Y4MediaGalleryWebViewController::calculateScaledSizeScreenWidthScreenHeight(double size, double screenWidth,
                                                                                double screenHeight) {
    // At 768 by 1024 the ratio 0.75 selects height: 96 * 1024 / 1350 = 72.8, cut to 72. At 320 by
    // 568 the ratio 0.56 selects width: 96 * 320 / 900 = 34.1, cut to 34.
    if (screenWidth / screenHeight > 0.6666667)
        return static_cast<int>(size * screenHeight / 1350);
    return static_cast<int>(size * screenWidth / 900);
}

void Y4MediaGalleryWebViewController::viewDidLoad() {
    auto root = view();
    m_vgWebView = pf::WebView::make(root->bounds());
    m_vgWebView->setDelegate(this);
    m_vgWebView->setAllowsInlineMediaPlayback(true);
    m_vgWebView->setMediaPlaybackRequiresUserAction(false);
    root->addSubview(m_vgWebView);
    m_closeButton = pf::Button::custom();
    if (auto image = pf::Image::named(pf::Device::isPad() ? "Y4Resources.bundle/images/about_close_button_ipad.png"
                                                          : "Y4Resources.bundle/images/about_close_button.png"))
        m_closeButton->setImage(image);
    m_closeButtonAction = m_closeButton->addAction(pf::ControlEvent::TouchDown, [this] { closePressed(); });
    root->addSubview(m_closeButton);
    prepareConstraints();
    m_vgWebView->loadRequest(m_vgURL);
}

void Y4MediaGalleryWebViewController::prepareConstraints() {
    const pf::Rect screen = pf::Screen::main().bounds();
    // Sorting the sides gives portrait values in either orientation, so the button gets the same
    // size however the device is held.
    const double w = std::min(screen.size.width, screen.size.height);
    const double h = std::max(screen.size.width, screen.size.height);
    const double side = calculateScaledSizeScreenWidthScreenHeight(kCloseBtnWidth, w, h);
    const double height = calculateScaledSizeScreenWidthScreenHeight(kCloseBtnHeight, w, h);
    // The x is a placeholder: viewDidLayoutSubviews keeps the y and size set here and works out x
    // from the view's width.
    m_closeButton->setFrame(pf::Rect(0, kStandardSpacing, side, height));
    viewDidLayoutSubviews();
}

// The web view fills the view and the close button keeps to its top right corner, whatever the size.
void Y4MediaGalleryWebViewController::viewDidLayoutSubviews() {
    const pf::Rect b = view()->bounds();
    if (m_vgWebView)
        m_vgWebView->setFrame(b);
    // In a view 768 wide, a button 72 wide gets x = 768 - 8 - 72 = 688. The null checks matter
    // because cleanUp drops the subviews while the view can still be laid out.
    if (m_closeButton) {
        const pf::Rect f = m_closeButton->frame();
        m_closeButton->setFrame(
            pf::Rect(b.size.width - kStandardSpacing - f.size.width, f.origin.y, f.size.width, f.size.height));
    }
}

void Y4MediaGalleryWebViewController::closePressed() {
    Y4EventManager::addEventUseActiveEventGroupsListFilter(
        Y4EventManager::eventWithIdAndGroudId("gallery-exit", std::string("video-gallery")), true);
    if (m_delegate)
        m_delegate->dissmissMediaGallery();
    cleanUp();
}

void Y4MediaGalleryWebViewController::cleanUp() {
    // The web view doubles as the mark that cleanup is done: a second call returns here.
    if (!m_vgWebView)
        return;
    // Detached first, so that loading the blank page reports nothing back to this object.
    m_vgWebView->setDelegate(nullptr);
    m_vgWebView->loadRequest("about:blank");
    m_vgWebView->stopLoading();
    m_vgWebView->removeFromSuperview();
    m_vgWebView.reset();
    if (m_closeButton) {
        m_closeButton->removeFromSuperview();
        m_closeButton.reset();
    }
    m_vgURL.clear();
}
