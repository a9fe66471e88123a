/*
 * Builds a full-screen web page with a header, a back button and a spinner, and loads the stored
 * address as soon as the view exists. The address and title are set on the page beforehand and
 * read once in viewDidLoad(). From then on the web view reports to the page, while the back button
 * leads through closeYoutubePreveiew() to the owner's method of the same name.
 */
#include "Classes/Shell/Media/Y4YouTubeController.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

namespace {
// A scheme, a colon and at least one character, no line break among them.
bool youTubeControllerIsUrl(const std::string& s) {
    // For "https:" the colon is at 5 and the size is 6, so 5 + 1 < 6 fails and the address is
    // refused.
    const std::size_t colon = pf::urlSchemeColon(s);
    return colon != std::string::npos && colon + 1 < s.size() && s.find_first_of("\r\n") == std::string::npos;
}
} // namespace

// Just stores the address; nothing is loaded until the view is built, so setUrl() and
// setLabelTitle() still take effect before that.
std::shared_ptr<Y4YouTubeController> Y4YouTubeController::initURL(const std::string& url) {
    auto page = pf::ViewController::make<Y4YouTubeController>();
    page->m_url = url;
    return page;
}

// The web view holds a plain pointer to the page and can outlive it through web(), so the pointer
// is cleared here.
Y4YouTubeController::~Y4YouTubeController() {
    if (m_web)
        m_web->setDelegate(nullptr);
}

void Y4YouTubeController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    const bool pad = pf::Device::isPad();
    const double p = pad ? 20 : 10, q = pad ? 10 : 5;
    const double width = Y4CatUtils::realScreenWidth(), height = Y4CatUtils::realScreenHeight();
    auto root = view();
    root->setFrame({root->frame().origin, {width, height}});
    root->setBackgroundColor(pf::Color::black());
    // The page turns with the device: everything follows the view's new size.
    const unsigned flexible = pf::Autoresizing::FlexibleWidth | pf::Autoresizing::FlexibleHeight |
                              pf::Autoresizing::FlexibleRightMargin | pf::Autoresizing::FlexibleBottomMargin;
    root->setAutoresizingMask(flexible);

    auto headerImage = pf::Image::named(pad ? "about_header_ipad.png" : "about_header.png");
    auto backImage = pf::Image::named(pad ? "back_button_ipad.png" : "back_button.png");
    auto backgroundImage = pf::Image::named(pad ? "about_bg_ipad.png" : "about_bg.png");
    const pf::Size headerSize = headerImage ? headerImage->size() : pf::Size{};
    const pf::Size backSize = backImage ? backImage->size() : pf::Size{44, 44};

    auto background = pf::View::make<pf::ImageView>(backgroundImage);
    background->setUserInteractionEnabled(true);
    background->setFrame({{0, 0}, {width, height}});
    background->setAutoresizingMask(flexible);

    auto back = pf::Button::custom({{0, 0}, backSize});
    back->setImage(backImage);
    // A weak reference, so that the button's action does not keep the page alive.
    std::weak_ptr<Y4YouTubeController> weak = std::static_pointer_cast<Y4YouTubeController>(shared_from_this());
    m_actions += back->addAction(pf::ControlEvent::TouchDown, [weak] {
        if (auto self = weak.lock())
            self->closeYoutubePreveiew();
    });

    auto header = pf::View::make<pf::ImageView>(headerImage);
    // The back button is a child of the header, so the header has to accept touches for the button
    // to get them.
    header->setUserInteractionEnabled(true);
    header->setFrame({{0, 0}, {width, headerSize.height}});
    // There is no flexible height here: when the device turns, the header widens but keeps its
    // height.
    header->setAutoresizingMask(pf::Autoresizing::FlexibleWidth | pf::Autoresizing::FlexibleRightMargin);

    // The same margin is kept on both sides so that the title is centred on the screen and clear
    // of the back button. On a 320 wide phone with a 44 wide button, x is 54 and the title is 212
    // wide.
    const double x = std::floor(backSize.width + p);
    auto title = pf::View::make<Y4Label>(pf::Rect{{x, 0}, {width - 2 * x, headerSize.height - p}});
    title->setAutoresizingMask(pf::Autoresizing::FlexibleLeftMargin | pf::Autoresizing::FlexibleWidth |
                               pf::Autoresizing::FlexibleRightMargin);
    title->setFont(pf::Font::boldSystemFont(pad ? 40 : 20));
    title->setBackgroundColor(pf::Color::clear());
    title->setTextColor(pf::Color::white());
    title->setShadowColor(pf::Color::black());
    title->setShadowOffset({1, 1});
    title->setText(m_labelTitle);
    title->setTextAlignment(pf::TextAlignment::Center);
    title->setLineBreakMode(pf::LineBreakMode::TruncateTail);
    title->setNumberOfLines(1);
    // Moves the title level with the back button's middle, replacing the vertical position from
    // its frame.
    title->setCenter({width / 2, back->center().y});

    // The web view reaches q under the header and still ends at the screen's bottom: with a 50
    // high header on a 480 high phone it starts at 45 and is 435 high.
    m_web = pf::WebView::make({{0, headerSize.height - q}, {width, height - headerSize.height + q}});
    m_web->setAutoresizingMask(flexible);
    m_web->setBackgroundColor(pf::Color::clear());
    m_web->setOpaque(false);
    m_web->setDelegate(this);
    m_web->setBounces(false);
    // An address that is no URL loads nothing.
    if (youTubeControllerIsUrl(m_url))
        m_web->loadRequest(m_url);

    m_loadIndicator = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    m_loadIndicator->setCenter(m_web->center());
    m_loadIndicator->startAnimating();

    header->addSubview(back);
    header->addSubview(title);
    // The web view goes in before the header, so the header covers the overlapping strip and its
    // back button stays reachable.
    background->addSubview(m_web);
    background->addSubview(header);
    background->addSubview(m_loadIndicator);
    root->addSubview(background);
}

// The spinner is detached but the pointer is kept, so a later finished load repeats these calls on
// it.
void Y4YouTubeController::webViewDidFinishLoad(pf::WebView&) {
    if (m_loadIndicator) {
        m_loadIndicator->stopAnimating();
        m_loadIndicator->removeFromSuperview();
    }
}

// The web view is missing if the view was never built, hence the check. The owner is held weakly;
// if it is gone, the page is blanked but nothing here dismisses it.
void Y4YouTubeController::closeYoutubePreveiew() {
    if (m_web) {
        m_web->stopLoading();
        m_web->loadRequest("about:blank");
    }
    if (auto d = m_delegate.lock())
        d->closeYoutubePreveiew();
}

// A phone refuses orientation 2 and accepts 1, 3 and 4; a tablet accepts whatever is asked.
bool Y4YouTubeController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return pf::Device::isPad() || orientation == 1 || orientation == 3 || orientation == 4;
}

// Bit n stands for orientation n and must agree with the method above: 26 is 2 + 8 + 16, the bits
// 1, 3 and 4, and 30 adds 4, which is bit 2.
unsigned Y4YouTubeController::supportedInterfaceOrientations() const {
    return pf::Device::isPad() ? 30 : 26;
}
