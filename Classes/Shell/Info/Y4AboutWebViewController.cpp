/*
 * Shows a web page under a titled header and tells its opener when the close button is pressed.
 * The info screen reaches it through a maker function that turns a request into a configured page
 * and starts the load. The view is built on the first call of webView(); after that the web view's
 * delegate calls drive the page, removing the spinner, restyling links and sorting out which
 * addresses leave the app.
 */
#include "Classes/Shell/Info/Y4AboutWebViewController.h"

#include <algorithm>
#include <cctype>

#include "Classes/Shell/Y4AboutViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

namespace {

// The suffix goes between base and extension: "about_header" gives "about_header_ipad.png" on a
// tablet and "about_header.png" elsewhere.
std::string aboutWebViewControllerImageName(const std::string& base, const std::string& ext = ".png") {
    return base + (pf::Device::isPad() ? "_ipad" : "") + ext;
}

double imageHeight(const std::shared_ptr<pf::Image>& image) {
    return image ? image->size().height : 0;
}

// The casts matter: std::tolower is undefined for negative values, and a plain char holding a
// UTF-8 byte can be negative.
bool containsIgnoringCase(const std::string& text, const std::string& needle) {
    auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
    });
    return it != text.end();
}

} // namespace

std::shared_ptr<Y4AboutWebViewController> Y4AboutWebViewController::initWithTitle(const std::string& title) {
    auto page = pf::ViewController::make<Y4AboutWebViewController>();
    page->setTitle(title);
    return page;
}

void Y4AboutWebViewController::installAsInfoScreenPages() {
    Y4AboutViewController::setPageMaker([](const Y4AboutPageRequest& request, std::function<void()> onClose) {
        auto page = initWithTitle(request.title);
        page->setWebTitleColor(request.titleColor);
        page->setIsAboutScreen(request.isAboutScreen);
        if (!request.linkColor.empty())
            page->setHtmlColor(request.linkColor);
        page->setOnCloseBlock(std::move(onClose));
        // This call builds the view, and viewDidLoad() copies the title and its colour into the
        // label, so both have to be set above it. The close block and link colour are read later,
        // when they are needed.
        const auto& webView = page->webView();
        // An address wins over a file when the request has both.
        if (request.url) {
            webView->loadRequest(*request.url);
        } else if (request.htmlFile) {
            // A missing page still opens (empty), so the close button takes the user back.
            const auto html = pf::readFileText(*request.htmlFile);
            // The trailing slash makes the bundle folder itself the base, so relative image and
            // style paths in the page resolve inside it.
            webView->loadHTMLStringBaseURL(html.value_or(""), "file://" + pf::Sandbox::bundlePath() + "/");
        }
        return std::static_pointer_cast<pf::ViewController>(page);
    });
}

// The web view was given a plain pointer to this page and is shared through webView(), so it can
// outlive the page; clearing the delegate prevents calls into a destroyed object.
Y4AboutWebViewController::~Y4AboutWebViewController() {
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

void Y4AboutWebViewController::viewDidLoad() {
    Y4ViewController::viewDidLoad();
    const double width = Y4CatUtils::realScreenWidth(), height = Y4CatUtils::realScreenHeight();
    const double inset = pf::Device::isPad() ? 10 : 5;

    auto background = pf::View::make<pf::ImageView>(pf::Image::named("general_about_background.jpg"));
    background->setFrame({{0, 0}, {width, height}});
    background->setUserInteractionEnabled(true);

    auto closeImage = pf::Image::named(aboutWebViewControllerImageName("about_close_button"));
    auto closeButton = pf::Button::custom();
    closeButton->setImage(closeImage);
    // Without its image the button still gets a 44 by 44 area, so the page can be closed.
    const pf::Size closeSize = closeImage ? closeImage->size() : pf::Size{44, 44};
    closeButton->setFrame({{width - closeSize.width, 0}, closeSize});
    // Held weakly so that the page's own button does not keep the page alive.
    std::weak_ptr<Y4AboutWebViewController> weak =
        std::static_pointer_cast<Y4AboutWebViewController>(shared_from_this());
    m_actions += closeButton->addAction(pf::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock())
            self->close();
    });

    // The header image gives only the strip's height.
    const double headerHeight = imageHeight(pf::Image::named(aboutWebViewControllerImageName("about_header")));
    auto header = pf::View::make<pf::ImageView>(pf::Rect{{0, 0}, {width, headerHeight}});

    // The full-width label starts at -inset, which moves the centred text left by that amount: on
    // a 320 wide phone its middle is at 155 instead of 160.
    auto titleLabel = pf::View::make<Y4Label>(pf::Rect{{-inset, 0}, {width, headerHeight - inset}});
    titleLabel->setText(title());
    titleLabel->setFont(pf::Font::boldSystemFont(pf::Device::isPad() ? 48 : 24));
    titleLabel->setBackgroundColor(pf::Color::clear());
    titleLabel->setTextColor(m_webTitleColor);
    titleLabel->setShadowOffset({1, 1});
    titleLabel->setTextAlignment(pf::TextAlignment::Center);
    titleLabel->setLineBreakMode(pf::LineBreakMode::WordWrap);
    titleLabel->setNumberOfLines(0);
    titleLabel->adjustFontSizeToFit();

    // The web view starts inset above the header's lower edge and is taller by the same amount, so
    // it still ends at the screen's bottom. With a 60 high header on a 480 high phone it starts at
    // 55, is 425 high and ends at 480.
    m_webView = pf::WebView::make({{0, headerHeight - inset}, {width, height - headerHeight + inset}});
    m_webView->setDelegate(this);
    m_webView->setBackgroundColor(pf::Color::clear());
    m_webView->setOpaque(false);

    m_loadIndicator = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    m_loadIndicator->setCenter(m_webView->center());
    m_loadIndicator->startAnimating();

    // The order sets what lies on top: the web view covers the header's lowest strip, and the
    // close button comes after it so that the overlap cannot cover the button.
    header->addSubview(titleLabel);
    background->addSubview(header);
    background->addSubview(m_webView);
    background->addSubview(closeButton);
    background->addSubview(m_loadIndicator);
    view()->addSubview(background);
}

// The block may release the page's last owner, so keepAlive holds the object until the member has
// been cleared. The local copy keeps the function alive while it runs, even if it replaces
// onCloseBlock. Clearing afterwards makes a second press do nothing and frees what the block
// captured.
void Y4AboutWebViewController::close() {
    auto keepAlive = shared_from_this();
    if (auto block = m_onCloseBlock) {
        block();
        m_onCloseBlock = nullptr;
    }
}

// Runs again for later loads: the spinner is gone by then, but the link colour and body class must
// be applied anew because a new document does not have them.
void Y4AboutWebViewController::webViewDidFinishLoad(pf::WebView& webView) {
    if (m_loadIndicator) {
        m_loadIndicator->stopAnimating();
        m_loadIndicator->removeFromSuperview();
        m_loadIndicator.reset();
    }
    // The colour is given without the hash sign, which the script adds: "ff0000" becomes
    // color:#ff0000. Setting the whole style attribute replaces inline styles the links had.
    if (m_htmlColor)
        webView.evaluateJavaScript("var divs = document.getElementsByTagName('a');for(var i = 0; i < divs.length; "
                                   "i++){divs[i].setAttribute('style', 'color:#" +
                                   *m_htmlColor + "');}");
    if (pf::Device::isPad() && m_isAboutScreen)
        webView.evaluateJavaScript("document.getElementsByTagName('body')[0].className='ipad'");
}

// A marked address leaves the app whatever the screen or navigation type. An unmarked one leaves
// only when it is a clicked link on the about screen; other loads, including the page's first,
// stay inside. Returning false also when offline keeps the current page in place behind the alert.
bool Y4AboutWebViewController::webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                                               pf::WebNavigationType type) {
    const bool marked = containsIgnoringCase(url, "y4browser=true");
    if (!marked && (type != pf::WebNavigationType::LinkClicked || !m_isAboutScreen))
        return true;
    if (pf::Reachability::internet().currentStatus() != pf::NetworkStatus::NotReachable) {
        pf::Application::shared().openURL(url);
    } else {
        pf::AlertView::make("", pf::localizedString("No internet connection"), {}, {pf::localizedString("OK")})->show();
    }
    return false;
}
