/*
 * Builds the info screen in code: a box with the child mode switch and the Settings row, an HTML
 * page from the bundle, a row of social icons and a close button. Child mode lives in the shell
 * host, and the links and their visibility come from the shared apps grid; either may be absent,
 * and the code then falls back or does nothing. Controls call methods that hand the work to the
 * navigation controller, the delegate or the URL helper. The web view reports back here, so it is
 * detached before this object goes.
 */
#include "Classes/Shell/Y4AboutSettingsViewController.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsViewController.h"
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {

// Pad images have a name of their own: "about_arrow" becomes "about_arrow_ipad.png" on a pad and
// "about_arrow.png" elsewhere.
std::string aboutSettingsViewControllerImageName(const std::string& base) {
    return base + (pf::Device::isPad() ? "_ipad.png" : ".png");
}

using pf::sizeOf;

// Without an installed host, child mode counts as off.
bool aboutSettingsViewControllerAppChildMode() {
    auto host = Y4ShellHost::installed();
    return host && host->childMode();
}

// Asks whether a shared grid exists before fetching it, and gives null when there is none. Callers
// must check the result.
std::shared_ptr<Y4AppsGrid> aboutSettingsViewControllerGrid() {
    return Y4AppsGrid::hasSharedAppsGrid() ? Y4AppsGrid::sharedAppsGrid() : nullptr;
}

} // namespace

bool Y4AboutSettingsViewController::isInternetConnectionAvailable() {
    return Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
}

void Y4AboutSettingsViewController::showNoInternetDialog() {
    pf::AlertView::make("", pf::localizedString("No internet connection"), {}, {pf::localizedString("OK")})->show();
}

Y4AboutSettingsViewController::~Y4AboutSettingsViewController() {
    // The web view holds this object as its delegate, so it has to be detached before the members
    // are destroyed.
    viewCleanUp();
}

void Y4AboutSettingsViewController::viewCleanUp() {
    // Makes a repeated call harmless: after the first one the member is empty. It also covers a
    // screen whose view was never loaded.
    if (!m_webView)
        return;
    // The delegate is cleared first, so that removing the web view cannot call back into this
    // screen.
    m_webView->setDelegate(nullptr);
    m_webView->removeFromSuperview();
    m_webView.reset();
}

void Y4AboutSettingsViewController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    setTitle(pf::localizedString("Info"));
    auto root = view();
    const bool isPad = pf::Device::isPad();
    const double screenW = Y4CatUtils::realScreenWidth(), screenH = Y4CatUtils::realScreenHeight();
    if (isPad)
        root->setFrame(pf::Rect(root->frame().origin, {540, 620}));
    const pf::Rect vb = root->bounds();

    auto background =
        pf::View::make<pf::ImageView>(pf::Image::named(aboutSettingsViewControllerImageName("about_info_background")));
    background->setFrame(isPad ? vb : pf::Rect(0, 0, screenW, screenH));
    root->addSubview(background);

    // Settings box: child mode, a divider, the Settings row.
    auto boxImage = pf::Image::named(aboutSettingsViewControllerImageName("about_settings_background"));
    const pf::Size bs = sizeOf(boxImage);
    auto box = pf::View::make<pf::View>(pf::Rect(isPad ? 16 : 8, isPad ? 16 : 8, bs.width, bs.height));
    auto boxBackground = pf::View::make<pf::ImageView>(boxImage);
    boxBackground->setFrame(pf::Rect({0, 0}, bs));
    box->addSubview(boxBackground);
    const double rowX = isPad ? 14 : 7, rowY = isPad ? 11 : 5, rowH = isPad ? 34 : 27;
    const pf::Font font = pf::Font::boldSystemFont(isPad ? 28 : 18);
    auto styleLabel = [&](pf::Label& label) {
        label.setFont(font);
        label.setBackgroundColor(pf::Color::clear());
        label.setTextColor(pf::Color::white());
        label.setShadowColor(pf::Color::black());
        label.setShadowOffset({1, 1});
    };
    auto childRow = pf::View::make<pf::View>(pf::Rect(rowX, rowY, bs.width - 2 * rowX, rowH));
    const std::string childText = pf::localizedString("Child Mode");
    // The label is made as wide as its translated text, measured within 200 points on a phone or
    // 400 on a pad.
    const pf::Size ts = NSString_Y4Additions::y4SizeWithFontConstrainedToSizeLineBreakMode(
        childText, font, isPad ? pf::Size{400, 50} : pf::Size{200, 50}, pf::LineBreakMode::WordWrap);
    auto childLabel = pf::View::make<pf::Label>(pf::Rect(0, (rowH - 25) / 2, ts.width, 25));
    styleLabel(*childLabel);
    childLabel->setText(childText);
    childRow->addSubview(childLabel);
    m_childModeSwitch = pf::View::make<pf::Switch>();
    const pf::Size ss = m_childModeSwitch->frame().size;
    // Flush with the row's right edge and centred in its height. A switch taller than the row gets
    // a negative y and overhangs equally: 31 high in a row of 27 gives -2.
    m_childModeSwitch->setFrame(
        pf::Rect(childRow->frame().width() - ss.width, (rowH - ss.height) / 2, ss.width, ss.height));
    // The state is taken from the host before the action is attached, so setting it up cannot
    // reach childModeChanged.
    m_childModeSwitch->setOn(aboutSettingsViewControllerAppChildMode(), false);
    m_actions += m_childModeSwitch->addAction(pf::ControlEvent::ValueChanged, [this] { childModeChanged(); });
    childRow->addSubview(m_childModeSwitch);
    box->addSubview(childRow);

    const double gap = isPad ? 7 : 5;
    // The box is stacked downwards. On a phone the first row ends at 5 + 27 = 32, the divider sits
    // at 32 + 5 = 37 and the Settings row starts at 38 + 5 = 43. On a pad the divider is at 52 and
    // the row at 60.
    auto divider = pf::View::make<pf::View>(pf::Rect(3, childRow->frame().maxY() + gap, bs.width - 6, 1));
    divider->setBackgroundColor(pf::Color::rgb(211, 211, 211));
    box->addSubview(divider);
    auto settingsRow =
        pf::View::make<pf::View>(pf::Rect(rowX, divider->frame().maxY() + gap, bs.width - 2 * rowX, rowH));
    // The button fills the whole row, so a tap anywhere along the title's line opens the settings,
    // not just one on the text.
    auto settingsButton = pf::Button::custom(settingsRow->bounds());
    settingsButton->setTitle(pf::localizedString("Settings"));
    settingsButton->titleLabel()->setFont(font);
    settingsButton->setTitleColor(pf::Color::white());
    settingsButton->setTitleShadowColor(pf::Color::black());
    settingsButton->setContentHorizontalAlignment(pf::ContentHorizontalAlignment::Left);
    m_actions += settingsButton->addAction(pf::ControlEvent::TouchUpInside, [this] { showSettings(); });
    settingsRow->addSubview(settingsButton);
    auto arrow = pf::View::make<pf::ImageView>(pf::Image::named(aboutSettingsViewControllerImageName("about_arrow")));
    const pf::Size as = sizeOf(arrow->image());
    arrow->setFrame(pf::Rect(settingsRow->frame().width() - as.width, (rowH - as.height) / 2, as.width, as.height));
    settingsRow->addSubview(arrow);
    box->addSubview(settingsRow);
    root->addSubview(box);

    // The information page.
    const double pageGap = isPad ? 11 : 5;
    const double pageY = box->frame().maxY() + pageGap;
    // The height leaves a fixed strip free at the bottom, however tall the box is. On a phone the
    // page ends 66 - 8 = 58 points above the lower edge, on a pad 96 - 16 = 80, which leaves room
    // for the icons and the footer.
    m_webView = pf::WebView::make(
        pf::Rect(0, pageY, vb.width(), vb.height() - box->frame().height() - (isPad ? 96 : 66) - pageGap));
    // The clear, non-opaque web view lets the background image show behind the page's text.
    m_webView->setBackgroundColor(pf::Color::clear());
    m_webView->setOpaque(false);
    m_webView->setDelegate(this);
    m_webView->setBounces(false);
    // Placed directly above the background, and so beneath the settings box that was added
    // earlier.
    root->insertSubviewAboveSubview(m_webView, background);

    auto footer =
        pf::View::make<pf::ImageView>(pf::Image::named(isPad ? "about_footer_ipad.png" : "about_info_footer.png"));
    const pf::Size fs = sizeOf(footer->image());
    footer->setFrame(pf::Rect(0, vb.height() - fs.height, fs.width, fs.height));
    // Goes above the page, so the footer covers it wherever the two overlap.
    root->insertSubviewAboveSubview(footer, m_webView);

    // Social icons from the grid, centred as one row.
    auto g = aboutSettingsViewControllerGrid();
    struct Icon {
        const char* image;
        std::function<void()> action;
    };
    std::vector<Icon> icons;
    // A link of "0" in the grid switches its icon off. Without a grid the list stays empty and no
    // icon is made.
    if (g && g->aboutFBLink() != "0")
        icons.push_back({"facebook", [this] { touchFacebook(); }});
    if (g && g->aboutTWLink() != "0")
        icons.push_back({"twitter", [this] { touchTwitter(); }});
    if (g && g->newsletterSubscribeEmail())
        icons.push_back({"mail", [this] { touchNewsletter(); }});
    const double side = isPad ? 50 : 40, iconGap = isPad ? 22 : 7;
    const double rowWidth = isPad ? 540 : 320;
    const double mailWidth = sizeOf(pf::Image::named(isPad ? "mail50.png" : "mail40.png")).width;
    // The row's start, cut to a whole point; each icon counts as one gap plus the width of the
    // mail image. On a phone with three icons and a mail image 40 wide: (320 - 3 * 47 - 3.5) / 2 =
    // 87.75, so x is 87 and the first button starts at 94.
    double x = std::trunc((rowWidth - icons.size() * (iconGap + mailWidth) - iconGap / 2) / 2);
    // Compares the longer side, so the result does not depend on which way round the screen is
    // reported.
    const bool tall = std::max(screenW, screenH) == 568;
    const double top = isPad ? 550 : (tall ? 520 : 432);
    for (const auto& icon : icons) {
        auto button = pf::Button::custom(pf::Rect(x + iconGap, top, side, side));
        button->setImage(pf::Image::named(std::string(icon.image) + (isPad ? "50.png" : "40.png")));
        m_actions += button->addAction(pf::ControlEvent::TouchDown, icon.action);
        root->addSubview(button);
        root->bringSubviewToFront(button);
        m_socialButtons.push_back(button);
        // The next button starts one gap after this one's right edge: on a phone, buttons begin at
        // 94, 141 and 188 in the example above.
        x = button->frame().maxX();
    }

    auto closeImage =
        pf::Image::named(isPad ? "Y4Resources.bundle/images/ipad-close.png" : "Y4Resources.bundle/images/close.png");
    const pf::Size cs = sizeOf(closeImage);
    const double inset = isPad ? 0 : 5;
    auto close = pf::Button::custom(pf::Rect(screenW - cs.width - inset, inset, cs.width, cs.height));
    close->setBackgroundImage(closeImage);
    m_actions += close->addAction(pf::ControlEvent::TouchDown, [this] { closeView(); });
    root->addSubview(close);

    // The page: the running content's own, else the plain one.
    auto host = Y4ShellHost::installed();
    // The id picks the page: "7" looks for about7.html in the bundle. With no host the id is empty
    // and the name is already the plain about.html.
    const std::string appId = host ? host->currentAppID() : std::string();
    std::string page = pf::joinName(pf::Sandbox::bundlePath(), "about" + appId + ".html").value_or("");
    // Covers content that has no page of its own, as well as an id from which no path could be
    // made.
    if (!pf::fileExists(page))
        page = pf::joinPath(pf::Sandbox::bundlePath(), "about.html");
    // The base URL ends in a slash so that relative images and styles in the page resolve inside
    // the bundle. If the file cannot be read, nothing is loaded and the rest of the screen still
    // works.
    if (auto html = pf::readFileText(page))
        m_webView->loadHTMLStringBaseURL(*html, "file://" + pf::Sandbox::bundlePath() + "/");
}

void Y4AboutSettingsViewController::viewWillAppear(bool animated) {
    pf::ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true, true);
}

unsigned Y4AboutSettingsViewController::supportedInterfaceOrientations() const {
    // The installed host decides on rotation here and in the method below; the base class answers
    // only when there is no host.
    auto host = Y4ShellHost::installed();
    return host ? host->supportedInterfaceOrientations() : pf::ViewController::supportedInterfaceOrientations();
}

bool Y4AboutSettingsViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    auto host = Y4ShellHost::installed();
    return host ? host->shouldAutorotateToInterfaceOrientation(orientation)
                : pf::ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void Y4AboutSettingsViewController::showSettings() {
    auto* nav = navigationController();
    // Without a navigation controller there is nothing to push onto, and the row does nothing.
    if (!nav)
        return;
    nav->pushViewController(pf::ViewController::make<Y4SettingsViewController>(), true);
    // This screen hides the bar, but the settings screen needs it for the way back.
    nav->setNavigationBarHidden(false, true);
}

// Either way the switch takes effect at once: this screen asks no grown-ups' question.
void Y4AboutSettingsViewController::childModeChanged() {
    if (auto host = Y4ShellHost::installed())
        host->setChildMode(m_childModeSwitch->isOn());
}

void Y4AboutSettingsViewController::closeView() {
    // The locked reference keeps the delegate alive through both calls below. With the delegate
    // gone, the button does nothing.
    auto d = m_delegate.lock();
    if (!d)
        return;
    // Asked at closing time rather than remembered from viewDidLoad, since the switch on this
    // screen may have changed it. The alert comes in addition to closing, and before it.
    if (aboutSettingsViewControllerAppChildMode())
        d->showInfoInstructionAlert();
    d->closeTarvoltAbout();
}

void Y4AboutSettingsViewController::touchFacebook() {
    // The connection is checked at the tap, so the user gets a message instead of a page that
    // cannot load.
    if (!isInternetConnectionAvailable()) {
        showNoInternetDialog();
        return;
    }
    // The grid is fetched again, because the one seen when the icons were built is not kept. The
    // link is a template whose placeholder is filled with the page id before opening.
    if (auto g = aboutSettingsViewControllerGrid())
        Y4HttpProxyHelper::openUrl(NSString_Y4Additions::stringByReplacingPlaceholder(g->aboutFBLink(), kSocialPageId));
}

void Y4AboutSettingsViewController::touchTwitter() {
    if (!isInternetConnectionAvailable()) {
        showNoInternetDialog();
        return;
    }
    // Unlike the other social link, this one is opened exactly as the grid gives it.
    if (auto g = aboutSettingsViewControllerGrid())
        Y4HttpProxyHelper::openUrl(g->aboutTWLink());
}

void Y4AboutSettingsViewController::touchNewsletter() {
    // Passes this screen along as a shared reference, so the object must be owned by a shared_ptr
    // when this runs.
    NewsletterController::sharedNewsletter()->showNewsletterSubscribeDialogWithAskCount(shared_from_this(), -1);
}

void Y4AboutSettingsViewController::touchSms() {
    auto g = aboutSettingsViewControllerGrid();
    Y4News::showSmsWithMSgAndViewControllerAndDelegateAndAnaliticsSourceAndOriginalUrl(
        g ? g->promoText().value_or("") : std::string(), shared_from_this(),
        std::dynamic_pointer_cast<pf::MessageComposeDelegate>(shared_from_this()), "about", std::nullopt);
}

void Y4AboutSettingsViewController::messageComposeViewControllerDidFinishWithResult(pf::MessageComposeViewController&,
                                                                                    pf::MessageComposeResult) {
    // The composer is dismissed whatever the result was: sent, cancelled or failed.
    dismissViewControllerAnimated(true);
}

void Y4AboutSettingsViewController::setHTMLBaseURL(const std::string& html, const std::string& baseUrl) {
    // Has no effect before viewDidLoad has made the web view or after viewCleanUp has dropped it.
    if (m_webView)
        m_webView->loadHTMLStringBaseURL(html, baseUrl);
}

void Y4AboutSettingsViewController::touchMovie() {
    auto g = aboutSettingsViewControllerGrid();
    // The value is empty both when there is no grid and when the grid has no such address; nothing
    // is opened in either case.
    if (auto url = g ? g->inAppNewsAlertURL() : std::nullopt)
        Y4HttpProxyHelper::openUrl(*url);
}

bool Y4AboutSettingsViewController::webViewShouldStartLoadWithRequestNavigationType(pf::WebView&,
                                                                                    const std::string& url,
                                                                                    pf::WebNavigationType type) {
    // Only a link the user taps leaves the screen. Other loads, such as the HTML that viewDidLoad
    // puts in, must be let through or the page would stay blank.
    if (type != pf::WebNavigationType::LinkClicked)
        return true;
    pf::Application::shared().openURL(url);
    // Refusing the load keeps the info page in place while the system opens the link.
    return false;
}
