/*
 * Lays out the info screen and runs what its controls start. The view is built once from the
 * screen size and from what the installed shell host offers, and a requested page opens only after
 * the screen has appeared. Pages come from one shared page maker, and closing a page closes the
 * screen too. Turning child mode on takes effect at once, while turning it off waits for the
 * parental gate's answer. The screen never dismisses itself: close() asks the delegate to do it.
 */
#include "Classes/Shell/Y4AboutViewController.h"

#include <cmath>

#include "Classes/Shell/Y4BigAboutButton.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/WebView.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsViewController.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {

// One maker serves all instances of the screen. It is empty until setPageMaker is called, and
// until then openPage does nothing.
Y4AboutViewController::PageMaker& pageMaker() {
    static Y4AboutViewController::PageMaker maker;
    return maker;
}

const pf::Color kDarkRed = pf::Color::rgb(107, 17, 17);
const pf::Color kAboutViewControllerGrey = pf::Color::rgb(50, 50, 50);

bool isPad() {
    return pf::Device::isPad();
}

// "_ipad.png" on a tablet, the plain name elsewhere.
std::shared_ptr<pf::Image> deviceImage(const std::string& base) {
    return pf::Image::named(base + (isPad() ? "_ipad.png" : ".png"));
}

using pf::sizeOf;

// Without an installed host child mode counts as off.
bool childModeOn() {
    auto host = Y4ShellHost::installed();
    return host && host->childMode();
}

void logScreen(const char* eid, const char* group) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand(eid, group, true);
}

// The font size given is only the starting size. The fitting call comes last because it depends on
// the text, the wrapping and the unlimited line count set before it.
std::shared_ptr<Y4Label> rowLabel(const pf::Rect& frame, const std::string& text) {
    auto label = pf::View::make<Y4Label>(frame);
    label->setFont(pf::Font::boldSystemFont(isPad() ? 30 : 18));
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(kDarkRed);
    label->setShadowColor(pf::Color::white());
    label->setShadowOffset({1, 1});
    label->setText(text);
    label->setTextAlignment(pf::TextAlignment::Left);
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->adjustFontSizeToFit();
    return label;
}

// Prefers a page made for the given app and falls back to the general one: base "about" with id
// "abc" tries aboutabc.html, then about.html. The fallback is not checked for existence, so
// callers must cope with a path that cannot be read.
std::string bundleHtml(const std::string& base, const std::string& appId) {
    const std::string own = pf::joinName(pf::Sandbox::bundlePath(), base + appId + ".html").value_or("");
    return !appId.empty() && pf::fileExists(own) ? own : pf::joinPath(pf::Sandbox::bundlePath(), base + ".html");
}

} // namespace

void Y4AboutViewController::setPageMaker(PageMaker maker) {
    pageMaker() = std::move(maker);
}

// A missing observer counts as offline.
bool Y4AboutViewController::isInternetConnectionAvailable() {
    auto observer = Y4ReachabilityObserver::sharedObserver();
    return observer && observer->hasInternetReachability();
}

void Y4AboutViewController::showNoInternetDialog() {
    pf::AlertView::make("", pf::localizedString("No internet connection"), {}, {pf::localizedString("OK")})->show();
}

void Y4AboutViewController::viewDidLoad() {
    Y4ViewController::viewDidLoad();
    const bool pad = isPad();
    const double sw = Y4CatUtils::realScreenWidth(), sh = Y4CatUtils::realScreenHeight();
    // Three layouts follow from these flags: tablet, upright phone with stacked buttons, and
    // landscape phone with the buttons in a row. tallPhone compares the longer side, so a 320 by
    // 568 screen counts as tall either way round.
    const bool landscapePhone = !pad && sw > sh;
    const bool tallPhone = !pad && std::max(sw, sh) == 568;
    auto root = view();

    // Panel.
    std::shared_ptr<pf::ResizableImageView> panel;
    if (pad) {
        auto image = pf::Image::named("general_popup_ipad.png");
        const pf::Size is = sizeOf(image);
        // Insets of half the image on each side keep the corners unscaled and stretch only the
        // middle when the panel is larger than its picture.
        panel = pf::View::make<pf::ResizableImageView>(
            image, pf::EdgeInsets{is.height / 2, is.width / 2, is.height / 2, is.width / 2});
        panel->setFrame(pf::Rect(0, 0, 620, 700));
        if (m_mainBackgroundImage) {
            auto background = pf::View::make<pf::ImageView>(m_mainBackgroundImage);
            background->setCenter({sw / 2, sh / 2});
            root->addSubview(background);
        }
        // Added after the background and before the panel, so it darkens the first and leaves the
        // second bright.
        auto dim = pf::View::make<pf::View>(pf::Rect(0, 0, sw, sh));
        dim->setBackgroundColor(pf::Color::black(180.0 / 255));
        root->addSubview(dim);
    } else {
        auto image = pf::Image::named("general_about_background.jpg");
        const pf::Size is = sizeOf(image);
        panel = pf::View::make<pf::ResizableImageView>(
            image, pf::EdgeInsets{is.height / 2, is.width / 2, is.height / 2, is.width / 2});
        panel->setFrame(pf::Rect(0, 0, sw, sh));
        root->setFrame(pf::Rect(0, 0, sw, sh));
    }
    panel->setCenter({sw / 2, sh / 2});
    panel->setUserInteractionEnabled(true);

    const double margin = pad ? 60 : (landscapePhone && tallPhone ? 50 : 10);
    // The y of the first big button inside the scroll view; in landscape all of them share it.
    double top = (pad || tallPhone) ? 160 : (landscapePhone ? 105 : 115);

    // Close button.
    auto closeImage = deviceImage("about_close_button");
    const pf::Size cs = sizeOf(closeImage);
    const double panelWidth = landscapePhone ? sw : panel->frame().width();
    m_closeButton = pf::Button::custom(pad ? pf::Rect(panelWidth - 8 - cs.width, 8, cs.width, cs.height)
                                           : pf::Rect(panelWidth - cs.width, 0, cs.width, cs.height));
    m_closeButton->setImage(closeImage);
    m_closeButton->setExclusiveTouch(true);
    // The handler holds a plain this, so it must not run once the screen is gone. Its subscription
    // is kept in m_actions, a member of the screen, as are those of the other controls.
    m_actions += m_closeButton->addAction(pf::ControlEvent::TouchUpInside, [this] { close(); });

    // Scroll view.
    const double scrollY = landscapePhone ? 5 : cs.height + ((pad || tallPhone) ? 20 : 0);
    auto scroll = pf::View::make<pf::ScrollView>(pf::Rect(0, scrollY, sw, panel->frame().height() - cs.height));
    scroll->setScrollEnabled(true);

    // Child-mode row.
    auto smallImage = deviceImage("about_small_button");
    const pf::Size smallSize = sizeOf(smallImage);
    const double rowHeight = smallSize.height - (landscapePhone ? 6 : 0);
    auto childRow = pf::View::make<pf::ImageView>(smallImage);
    childRow->setFrame(pf::Rect(margin, 0, smallSize.width, rowHeight));
    childRow->setUserInteractionEnabled(true);
    const double labelX = pad ? 26 : 18;
    // The part taken off leaves room at the right end for the switch or the arrow.
    const double labelWidth = smallSize.width - (pad ? 200 : 130);
    childRow->addSubview(rowLabel(pf::Rect(labelX, 10, labelWidth, rowHeight - 20), pf::localizedString("Child Mode")));
    m_childModeSwitch = pf::View::make<pf::Switch>();
    const pf::Size switchSize = m_childModeSwitch->frame().size;
    const double rightInset = pad ? 26 : (landscapePhone ? 12 : 18);
    // The right edge ends rightInset before the row's end, and the height is centred on whole
    // points: a row of 50 and a switch of 31 give floor(9.5) = 9.
    m_childModeSwitch->setFrame(pf::Rect(smallSize.width - rightInset - switchSize.width,
                                         std::floor((rowHeight - switchSize.height) / 2), switchSize.width,
                                         switchSize.height));
    m_actions += m_childModeSwitch->addAction(pf::ControlEvent::ValueChanged, [this] { childModeChanged(); });
    m_childModeSwitch->setOn(childModeOn(), false);
    childRow->addSubview(m_childModeSwitch);

    // Settings row.
    m_settingsButton = pf::Button::custom(pf::Rect(margin, childRow->frame().maxY() + 5, smallSize.width, rowHeight));
    m_settingsButton->setBackgroundImage(smallImage);
    m_settingsButton->setExclusiveTouch(true);
    m_actions += m_settingsButton->addAction(pf::ControlEvent::TouchUpInside, [this] { settingsPressed(); });
    m_settingsButton->addSubview(
        rowLabel(pf::Rect(labelX, 10, labelWidth, rowHeight - 20), pf::localizedString("Settings")));
    auto arrowImage = deviceImage("about_arrow");
    const pf::Size as = sizeOf(arrowImage);
    auto arrow = pf::View::make<pf::ImageView>(arrowImage);
    arrow->setFrame(pf::Rect(smallSize.width - rightInset - as.width, std::floor((rowHeight - as.height) / 2), as.width,
                             as.height));
    m_settingsButton->addSubview(arrow);
    if (landscapePhone) {
        childRow->setCenter({sw / 2, childRow->center().y});
        m_settingsButton->setCenter({sw / 2, m_settingsButton->center().y});
    }

    // Big buttons.
    if (auto host = Y4ShellHost::installed()) {
        m_toysUrl = host->infoShopUrl();
        m_websiteUrl = host->infoWebsiteUrl();
    }
    auto htpImage = deviceImage("about_htp");
    const pf::Size hs = sizeOf(htpImage);
    // Each missing button moves the stack down by half a button, which keeps it centred on the
    // space for three. With buttons 100 high and top 160, three span 160 to 460; a lone one starts
    // at 260 and ends at 360, with the same middle of 310.
    if (!landscapePhone) {
        if (!m_toysUrl)
            top += hs.height / 2;
        if (!m_websiteUrl)
            top += hs.height / 2;
    }
    double left = margin;
    m_bigButtons.clear();
    // Places one button and moves the position on, to the right in landscape and downwards
    // otherwise, so the order of the calls is the order on screen. The step comes from the
    // how-to-play image for every button, so the three pictures need the same size.
    auto addBig = [&](const char* image, const char* title, void (Y4AboutViewController::*action)()) {
        std::shared_ptr<pf::Button> button = Y4BigAboutButton::initWithPointAndImageAndTitle(
            {left, top}, deviceImage(image), pf::localizedString(title));
        m_actions += button->addAction(pf::ControlEvent::TouchUpInside, [this, action] { (this->*action)(); });
        m_bigButtons.push_back(button);
        if (landscapePhone)
            left += hs.width + 18;
        else
            top += hs.height + (pad ? 6 : 0);
    };
    if (m_toysUrl)
        addBig("about_toys", "Toys", &Y4AboutViewController::toysButtonTouched);
    if (m_websiteUrl)
        addBig("about_website", "My website", &Y4AboutViewController::websiteButtonTouched);
    addBig("about_htp", "How to play", &Y4AboutViewController::htpButtonTouched);
    scroll->setContentSize({sw, top});

    // Footer: a small page of the bundle whose links leave the app.
    const double panelHeight = tallPhone ? sh : panel->frame().height();
    // Outside landscape the footer is measured from the panel's bottom: on a tablet 700 - 110 =
    // 590, and with a height of 80 it ends 30 above the edge. In landscape it follows the row of
    // buttons.
    const double footerY = landscapePhone ? top + hs.height + 8 : panelHeight - (pad ? 110 : 70);
    m_footer = pf::WebView::make(
        pf::Rect(0, footerY, landscapePhone ? sw : panel->frame().width(), pad ? 80 : (landscapePhone ? 58 : 65)));
    m_footer->setOpaque(false);
    m_footer->setBackgroundColor(pf::Color::clear());
    m_footer->setDrawsBackground(false);
    // Set before the page is loaded, so that the load's own callbacks already reach this screen.
    m_footer->setDelegate(this);
    m_footer->setBounces(false);
    m_footer->setScrollEnabled(false);
    {
        auto host = Y4ShellHost::installed();
        const std::string footer = bundleHtml("footer", host ? host->currentAppID() : std::string());
        // The base address lets relative links and pictures in the page resolve inside the bundle.
        // If the file cannot be read the footer stays blank.
        if (auto html = pf::readFileText(footer))
            m_footer->loadHTMLStringBaseURL(*html, "file://" + pf::Sandbox::bundlePath() + "/");
    }

    scroll->addSubview(childRow);
    scroll->addSubview(m_settingsButton);
    for (const auto& b : m_bigButtons)
        scroll->addSubview(b);
    if (landscapePhone)
        scroll->addSubview(m_closeButton);
    else
        panel->addSubview(m_closeButton);
    panel->addSubview(scroll);
    panel->addSubview(m_footer);
    // Outside landscape the close button joined the panel before the scroll view and the footer,
    // so it is raised to keep it from being covered.
    panel->bringSubviewToFront(m_closeButton);
    root->addSubview(panel);
}

// The footer was given a bare pointer to this screen and may be shared, so the pointer is cleared
// before the screen goes.
Y4AboutViewController::~Y4AboutViewController() {
    if (m_footer)
        m_footer->setDelegate(nullptr);
}

// Recolours the links after loading, since the elements must exist first. m_htmlColor holds the
// digits without the leading #, which the script adds; when it is empty the page keeps its own
// colours.
void Y4AboutViewController::webViewDidFinishLoad(pf::WebView& webView) {
    if (m_htmlColor.empty())
        return;
    webView.evaluateJavaScript("var divs = document.getElementsByTagName('a');for(var i = 0; i < divs.length; "
                               "i++){divs[i].setAttribute('style', 'color:#" +
                               m_htmlColor + "');}");
}

bool Y4AboutViewController::webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                                            pf::WebNavigationType type) {
    // The footer's own initial load also passes through here and has to be let in, or the footer
    // would stay empty.
    if (type != pf::WebNavigationType::LinkClicked)
        return true;
    // A tapped link never loads inside the footer.
    if (isInternetConnectionAvailable())
        pf::Application::shared().openURL(url);
    else
        showNoInternetDialog();
    return false;
}

// settingsPressed shows the bar for the settings screen, so it has to be hidden again on the way
// back.
void Y4AboutViewController::viewWillAppear(bool animated) {
    Y4ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true, true);
}

// Opens the requested page once. This waits for the screen to appear because the page is presented
// on top of it. An unknown id, or one whose address is absent, opens nothing but still counts as
// specified, which affects the animation in openPage and the hint in close().
void Y4AboutViewController::viewDidAppear(bool animated) {
    Y4ViewController::viewDidAppear(animated);
    if (!m_itemIdToOpen)
        return;
    const std::string id = *m_itemIdToOpen;
    if (id == "shop" && m_toysUrl)
        toysButtonTouched();
    else if (id == "web" && m_websiteUrl)
        websiteButtonTouched();
    else if (id == "howtoplay")
        htpButtonTouched();
    m_itemIdWasSpecified = true;
    // Cleared because this method runs again when the screen reappears, and the page would
    // otherwise open a second time.
    m_itemIdToOpen.reset();
}

// Has the maker build the page and presents it, logging entry and exit under the group. The group
// pointer is kept by callbacks that run later, so pass a string literal. Without a maker, or if it
// returns no page, nothing happens.
void Y4AboutViewController::openPage(Y4AboutPageRequest request, const char* group) {
    auto& maker = pageMaker();
    if (!maker)
        return;
    request.titleColor = m_webTitleColor;
    // Both flags are needed: during the automatic opening m_itemIdToOpen is still set and
    // m_itemIdWasSpecified is not yet, and afterwards it is the other way round.
    const bool animated = !m_itemIdWasSpecified && !m_itemIdToOpen;
    // The page keeps the closing callback, so a strong reference there could leave the screen and
    // the page holding each other.
    std::weak_ptr<pf::ViewController> weakSelf = weak_from_this();
    auto page = maker(request, [weakSelf, group] {
        auto self = std::static_pointer_cast<Y4AboutViewController>(weakSelf.lock());
        if (!self)
            return;
        // Closing a page closes the whole info screen.
        self->dismissCompatibleViewControllerAnimatedCompletion(false, [weakSelf, group] {
            logScreen("screen-exit", group);
            // Locked afresh, because the screen may have gone while the page was being dismissed;
            // the exit is logged either way.
            if (auto s = std::static_pointer_cast<Y4AboutViewController>(weakSelf.lock()))
                s->close();
        });
    });
    if (!page)
        return;
    page->view()->setFrame(pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()));
    presentCompatibleViewControllerAnimatedCompletion(page, animated, [group] { logScreen("screen-enter", group); });
}

void Y4AboutViewController::toysButtonTouched() {
    if (!isInternetConnectionAvailable()) {
        showNoInternetDialog();
        return;
    }
    openPage({pf::localizedString("Toys"), m_toysUrl, std::nullopt, false, {}}, "screen-toys");
}

void Y4AboutViewController::websiteButtonTouched() {
    if (!isInternetConnectionAvailable()) {
        showNoInternetDialog();
        return;
    }
    openPage({pf::localizedString("My website"), m_websiteUrl, std::nullopt, false, {}}, "screen-web");
}

// Needs no connection check, as the page comes from the bundle.
void Y4AboutViewController::htpButtonTouched() {
    auto host = Y4ShellHost::installed();
    const std::string appId = host ? host->currentAppID() : std::string();
    openPage({pf::localizedString("How to play"), std::nullopt, bundleHtml("about", appId), true, m_htmlColor},
             "screen-how-to");
}

void Y4AboutViewController::settingsPressed() {
    logScreen("screen-enter", "screen-settings");
    // Pushing works only when the screen was presented inside a navigation controller, as
    // Y4AboutUtils does.
    auto* nav = navigationController();
    if (!nav)
        return;
    nav->pushViewController(pf::ViewController::make<Y4SettingsViewController>(), true);
    nav->setNavigationBarHidden(false, true);
}

// Turning on stores the mode and closes the screen without a question. Turning off only shows the
// gate: the switch already reads off while the host stays on, until one of the two gate callbacks
// brings them together again.
void Y4AboutViewController::childModeChanged() {
    if (m_childModeSwitch->isOn()) {
        if (auto host = Y4ShellHost::installed())
            host->setChildMode(true);
        close();
        return;
    }
    // Stops when there is nothing to change, when a gate is already up, or when close() has begun.
    if (m_childModeSwitch->isOn() == childModeOn() || m_doNotShowParental)
        return;
    m_doNotShowParental = true;
    // This pointer shares ownership of the whole screen but points at its gate delegate part.
    auto gate = Y4ParentalGateView::makeFullScreen(std::shared_ptr<Y4ParentalGateViewDelegate>(
        shared_from_this(), static_cast<Y4ParentalGateViewDelegate*>(this)));
    m_popUp = Y4KeyOverlayView::initAndAddToKeyWindow();
    m_popUp->addSubviewAndCenterItWithSlideUpAnimationOnDone(gate, [] {});
}

// Hands the switch's state to the host, so switch off and mode on become both off. The screen
// stays open, and clearing the flag lets a later flip ask again.
void Y4AboutViewController::gateWaySuccess() {
    if (m_childModeSwitch->isOn() != childModeOn())
        if (auto host = Y4ShellHost::installed())
            host->setChildMode(m_childModeSwitch->isOn());
    if (m_popUp)
        m_popUp->removeFromSuperview();
    m_doNotShowParental = false;
}

// The host was never changed, so the switch goes back instead: off with the mode still on returns
// to on.
void Y4AboutViewController::gateWayFailiure() {
    if (m_childModeSwitch->isOn() != childModeOn())
        m_childModeSwitch->setOn(!m_childModeSwitch->isOn(), false);
    if (m_popUp)
        m_popUp->removeFromSuperview();
    m_doNotShowParental = false;
}

// Ignored while the gate's overlay is on screen, so the question has to be answered first. The
// flag set here keeps a new gate from opening during closing.
void Y4AboutViewController::close() {
    if (m_popUp && m_popUp->superview())
        return;
    m_doNotShowParental = true;
    auto d = m_delegate.lock();
    // The hint tells how to leave child mode, so it is given only while the mode is on, and not
    // when the screen was opened for a particular page.
    if (childModeOn() && !m_itemIdWasSpecified && d)
        d->showInfoInstructionAlert();
    if (d)
        d->closeTarvoltAbout();
}
