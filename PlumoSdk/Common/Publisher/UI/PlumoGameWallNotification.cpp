/*
 * Builds, shows and closes a banner that slides in at the top or bottom of the screen with a
 * reward, a video offer or a row of offers. showWithParent drives it: setBasicView makes the frame
 * off screen, one of three layout methods fills it, then the slide-in and the display timer start.
 * The helpers return sized views, which add puts into the banner. A click, the close button, the
 * timeout or a touch outside ends it through cleanUp, and the delegate then hears which it was.
 * Measures depend on tablet or phone, and parts of the layout on the first preferred language.
 */
#include "PlumoSdk/Common/Publisher/UI/PlumoGameWallNotification.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Images/UIImage_PlumoUniversalResources.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"

namespace {

// The two tables in sizes() fill this by position, so a field added or moved here must be added or
// moved in both of them.
struct Sizes {
    double bannerHeight, close, icon, frameW, frameH, margin, gap, padding, buttonTail;
    double labelFont, rewardFont, shrink;
};

const Sizes& sizes() {
    static const Sizes tablet{170, 48, 90, 110, 130, 18, 9, 25, 25.2, 40, 50, 0.8};
    static const Sizes phone{86, 24, 46, 56, 66, 9, 4, 12, 12.6, 20, 26, 0.75};
    return pf::Device::isPad() ? tablet : phone;
}

// When a bundle image is missing, the layout still has a size to work with.
constexpr double kFallbackShadowTablet = 12, kFallbackShadowPhone = 6;

std::string firstLanguage() {
    const auto languages = pf::Locale::preferredLanguages();
    return languages.empty() ? std::string() : languages.front();
}

// Matches by prefix, so "ru" also covers a tag such as "ru-RU". With no preferred languages the
// tested string is empty and the default layout applies.
bool languageIs(const char* prefix) {
    return NSString_PlumoUtils::startsWith(firstLanguage(), prefix);
}

const pf::Color kTextColor{55 / 255.0, 63 / 255.0, 84 / 255.0, 1};

} // namespace

// The view's bounds include the shadow strip, so a touch there is not a miss. A touch elsewhere is
// reported to the controller, and the null result lets it go on to the views beneath. No member is
// used after the report, since it can end in a delegate call.
std::shared_ptr<pf::View> PlumoBannerMainView::hitTest(pf::Point p) {
    if (pointInside(p))
        return pf::View::hitTest(p);
    if (m_ctrl)
        m_ctrl->bannerMissTouched();
    return nullptr;
}

PlumoGameWallNotification::PlumoGameWallNotification(PlumoGameWallNotificationDelegate* del) : m_del(del) {
    // The scheduler makes a banner for every pending reward and reminder: the shared copy of the
    // Info list spares a read of the file each time.
    const auto info = pf::Sandbox::infoDictionary();
    // A missing list, a missing key or a value that is not a string leads to the default bundle
    // name.
    if (info && (*info)["PlumoResourceBundle"].isString())
        m_bundleName = (*info)["PlumoResourceBundle"].asString();
    else
        m_bundleName = "PlumoGWResources.bundle";
    PlumoGameWallResources::createBundleIfNeeded(m_bundleName);
    PlumoImageView::setMaskImage(m_bundleName + "/gamewall/plumo_icon_mask.jpg");
}

PlumoGameWallNotification::~PlumoGameWallNotification() {
    // The parent's view can keep the main view alive longer than this object, so its raw back
    // pointer is cleared; hitTest checks it before use.
    if (m_mainView)
        m_mainView->setCtrl(nullptr);
}

namespace {
std::shared_ptr<pf::Image> bundleImage(const std::string& bundle, const char* name) {
    return UIImage_PlumoUniversalResources::plumoUniversalImageNamed(bundle + name);
}
} // namespace

// Creates the main view off screen and returns the y at which it comes to rest. On a phone with a
// 6 point shadow and a screen 667 high, H + S is 92: a top banner goes from -92 to 0, a bottom one
// from 667 to 575. It must run before add, which needs m_bannerView.
double PlumoGameWallNotification::setBasicView(bool top) {
    const auto& s = sizes();
    const auto shadow = bundleImage(m_bundleName, "/gamewall/plumo_header_shadow.png");
    const double H = s.bannerHeight;
    const double S =
        shadow ? shadow->size().height : (pf::Device::isPad() ? kFallbackShadowTablet : kFallbackShadowPhone);
    const auto screen = pf::Screen::main().bounds();
    const double W = screen.size.width, Y = screen.size.height;
    const double startY = top ? -H - S : Y;
    const double finalY = top ? 0 : Y - H - S;

    m_mainView = pf::View::make<PlumoBannerMainView>(pf::Rect{0, startY, W, H + S});
    m_mainView->setBackgroundColor(pf::Color{0, 0, 0, 0});
    m_mainView->setCtrl(this);

    // The shadow lies on the side facing the screen's middle: below a top banner, above a bottom
    // one, which therefore starts S lower in the main view.
    m_bannerView = pf::Button::custom(pf::Rect{0, top ? 0 : S, W, H});
    m_bannerView->setExclusiveTouch(true);
    m_bannerView->setBackgroundColor(pf::Color{1, 1, 1, 1});
    m_controlActions += m_bannerView->addAction(pf::ControlEvent::TouchUpInside, [this] { bannerClicked(); });
    m_mainView->addSubview(m_bannerView);

    m_closeButton = pf::Button::custom();
    const auto closeImage = bundleImage(m_bundleName, "/gamewall/plumo_banner_close.png");
    m_closeButton->setImage(closeImage, pf::ControlState::Normal);
    m_closeButton->setImage(closeImage, pf::ControlState::Highlighted);
    m_closeButton->setExclusiveTouch(true);
    const double side = s.close;
    // Works out as the banner's top right corner: with W 375 and side 24, x is 351 and y is 0.
    m_closeButton->setFrame(pf::Rect{std::round(W - side / 2 - side / 2), std::round(side / 2 - side / 2), side, side});
    m_controlActions += m_closeButton->addAction(pf::ControlEvent::TouchUpInside, [this] { closeBanner(); });
    m_bannerView->addSubview(m_closeButton);

    auto shadowView = pf::View::make<pf::ResizableImageView>(pf::Rect{0, top ? H : 0, W, S});
    if (shadow) {
        shadowView->setImage(shadow);
        const double w = shadow->size().width;
        // Leaves a strip 2 points wide in the middle to stretch, so the shadow's ends keep their
        // shape: an image 20 wide gets caps of 9.
        shadowView->setCapInsets(pf::EdgeInsets{0, w / 2 - 1, 0, w / 2 - 1});
    }
    shadowView->setBackgroundColor(pf::Color{0, 0, 0, 0});
    if (!top)
        shadowView->setTransform(pf::Transform::scale(1, -1)); // falls away from the banner
    m_mainView->addSubview(shadowView);
    return finalY;
}

// Keeps the view's size but replaces its position: x is the caller's, y centres it in the banner's
// height without the shadow. A 46 point icon in the 86 point phone banner lands at y 20. The size
// must therefore be final before the call.
void PlumoGameWallNotification::add(const std::shared_ptr<pf::View>& view, double x) {
    auto frame = view->frame();
    frame.origin.x = x;
    frame.origin.y = (sizes().bannerHeight - frame.size.height) / 2;
    view->setFrame(frame);
    m_bannerView->addSubview(view);
    m_content.push_back(view);
}

std::shared_ptr<pf::View> PlumoGameWallNotification::iconView(const std::string& url) {
    const double side = sizes().icon;
    auto icon = pf::View::make<PlumoImageView>(pf::Rect{0, 0, side, side}, true);
    icon->setImageUrl(url);
    return icon;
}

std::shared_ptr<pf::View> PlumoGameWallNotification::videoFrameWithIcon(const std::string& url) {
    const auto& s = sizes();
    auto frame = pf::View::make<pf::ImageView>(pf::Rect{0, 0, s.frameW, s.frameH});
    frame->setImage(bundleImage(m_bundleName, "/gamewall/plumo_btn_video.png"));
    auto icon = iconView(url);
    icon->setCenter(pf::Point{s.frameW / 2, s.frameH / 2});
    frame->addSubview(icon);
    return frame;
}

std::shared_ptr<pf::View> PlumoGameWallNotification::currencyView(double side) {
    auto view = pf::View::make<pf::ImageView>(pf::Rect{0, 0, side, side});
    view->setImage(bundleImage(m_bundleName, "/gamewall/plumo_currency.png"));
    return view;
}

// Returns a label already fitted to its text, because the callers read its width and height to
// place what follows. Amounts such as "+50" go through the same text lookup as the keys.
std::shared_ptr<pf::Label> PlumoGameWallNotification::setLabel(const std::string& key, bool isRewardLabel,
                                                               bool /*isBtn*/) {
    const auto& s = sizes();
    double size = isRewardLabel ? s.rewardFont : s.labelFont;
    // These languages get a smaller font, except in the reward amount: 20 becomes 15 on a phone,
    // 40 becomes 32 on a tablet. The prefixes exclude one another, so the factor applies once at
    // most.
    if (!isRewardLabel)
        for (const char* lang : {"ru", "de", "it", "fr", "ja", "tr"})
            if (languageIs(lang))
                size *= s.shrink;
    auto label = pf::View::make<pf::Label>();
    label->setNumberOfLines(1);
    label->setText(PlumoGameWallResources::text(key));
    label->setFont(pf::Font::boldSystemFont(size));
    label->setBackgroundColor(pf::Color{0, 0, 0, 0});
    label->setTextColor(kTextColor);
    label->setTextAlignment(pf::TextAlignment::Left);
    label->sizeToFit();
    return label;
}

// Lays out text, then the amount if it is at least 1, then the coin if asked for, and sizes the
// button to fit. running is the right edge so far. On a phone with widths 50, 20 and 24 it goes
// 62, 86, 114, and the button is floor(114 + 12.6) = 126 wide.
std::shared_ptr<pf::Button> PlumoGameWallNotification::setButtonWithLabel(const std::string& key, long buttonAmount,
                                                                          bool withCoin, double x) {
    const auto& s = sizes();
    const auto background = bundleImage(m_bundleName, "/gamewall/plumo_btn_banner.png");
    // Without the image the button still gets a height, half the banner's. The width is
    // provisional either way; the last setFrame replaces it.
    const pf::Size imageSize = background ? background->size() : pf::Size{0, s.bannerHeight * 0.5};
    auto button = pf::Button::custom(pf::Rect{0, 0, imageSize.width, imageSize.height});
    if (background) {
        // Only the middle 6 by 6 points stretch, which keeps the corners intact as the button
        // widens.
        const pf::EdgeInsets caps{imageSize.height / 2 - 3, imageSize.width / 2 - 3, imageSize.height / 2 - 3,
                                  imageSize.width / 2 - 3};
        button->setBackgroundImage(background, pf::ControlState::Normal, caps);
        button->setBackgroundImage(background, pf::ControlState::Highlighted, caps);
    }
    button->setExclusiveTouch(true);
    m_controlActions += button->addAction(pf::ControlEvent::TouchUpInside, [this] { bannerClicked(); });
    const auto centreY = [&](const std::shared_ptr<pf::View>& v) {
        auto f = v->frame();
        f.origin.y = (imageSize.height - f.size.height) / 2;
        v->setFrame(f);
    };
    const auto place = [&](const std::shared_ptr<pf::View>& v, double at) {
        auto f = v->frame();
        f.origin.x = at;
        v->setFrame(f);
        centreY(v);
        button->addSubview(v);
    };
    auto text = setLabel(key, false, true);
    place(text, s.padding);
    double running = s.padding + text->frame().size.width;
    std::shared_ptr<pf::View> amountLabel, coin;
    if (buttonAmount >= 1) {
        amountLabel = setLabel(std::to_string(buttonAmount), false, true);
        place(amountLabel, running + s.gap);
        running += s.gap + amountLabel->frame().size.width;
    }
    if (withCoin) {
        coin = currencyView(text->frame().size.height);
        place(coin, running + s.gap);
        running += s.gap + coin->frame().size.width;
    }
    // With all three parts present, some languages need another order. The widths and gaps are the
    // same in any order, so running stays valid for the button's width.
    if (amountLabel && coin) {
        std::vector<std::shared_ptr<pf::View>> order{text, amountLabel, coin};
        if (languageIs("ar"))
            order = {coin, amountLabel, text};
        else if (languageIs("ko") || languageIs("tr"))
            order = {amountLabel, coin, text};
        double at = s.padding;
        for (const auto& v : order) {
            place(v, at);
            at += v->frame().size.width + s.gap;
        }
    }
    button->setFrame(pf::Rect{x, 0, std::floor(running + s.buttonTail), imageSize.height});
    return button;
}

void PlumoGameWallNotification::setRewardView() {
    const auto& s = sizes();
    double x = s.margin;
    if (!m_isHidden) {
        const std::string url = m_iconUrls.empty() ? std::string() : m_iconUrls.front();
        auto element = m_isVideo ? videoFrameWithIcon(url) : iconView(url);
        add(element, x);
        x += element->frame().size.width + s.gap;
    }
    auto amountLabel = setLabel("+" + std::to_string(m_amount), true);
    add(amountLabel, x);
    x += amountLabel->frame().size.width + s.gap;
    // The coin is as tall as the amount's text, so the two read as one line.
    const double side = amountLabel->frame().size.height;
    add(currencyView(side), std::floor(x));
    x += side + s.margin;
    auto more = setButtonWithLabel("MORE", 0, false, x);
    add(more, x);
    // On a phone the button leaves the left-to-right flow and ends 24 points from the screen's
    // right edge, the width of the close button. With W 375 and a button 100 wide, its centre is
    // 301 and its right edge 351.
    if (!pf::Device::isPad()) {
        const double W = pf::Screen::main().bounds().size.width;
        more->setCenter(pf::Point{W - more->frame().size.width / 2 - 24, more->center().y});
    }
}

void PlumoGameWallNotification::setVideoOfferView() {
    const auto& s = sizes();
    const double margin = pf::Device::isPad() ? 18 : 4;
    add(videoFrameWithIcon(m_iconUrls.empty() ? std::string() : m_iconUrls.front()), margin);
    const double x = margin + s.frameW + s.gap;
    auto label = setLabel("Watch &", false);
    // Arabic puts the button, with its own text key, before the label; otherwise the label leads
    // and the button follows it.
    if (languageIs("ar")) {
        auto button = setButtonWithLabel("WatchEarn", m_amount, true, x);
        add(button, x);
        add(label, x + button->frame().size.width + s.gap);
    } else {
        add(label, x);
        const double at = std::floor(x + label->frame().size.width + s.gap);
        add(setButtonWithLabel("Earn", m_amount, true, at), at);
    }
}

void PlumoGameWallNotification::setOffersView() {
    const auto& s = sizes();
    // Russian on a phone halves the margin and gaps to win room for the button. With two icons it
    // starts at 102 instead of 113.
    const double f = (!pf::Device::isPad() && languageIs("ru")) ? 0.5 : 1;
    double x = std::floor(f * s.margin);
    for (const auto& url : m_iconUrls) {
        add(iconView(url), x);
        x = std::floor(x + s.icon + f * s.gap);
    }
    const double at = std::floor(x + f * s.gap);
    add(setButtonWithLabel("Earn", m_amount, true, at), at);
}

// The frame must exist before a layout method adds to it. A reward takes precedence over a video;
// m_isVideo then only decides whether its icon gets the video frame. Without a parent view nothing
// is attached, though the timer and the show notice still go ahead.
void PlumoGameWallNotification::showWithParent(const std::shared_ptr<pf::ViewController>& parent, bool top) {
    const double finalY = setBasicView(top);
    if (m_isReward)
        setRewardView();
    else if (m_isVideo)
        setVideoOfferView();
    else
        setOffersView();
    if (parent && parent->view())
        parent->view()->addSubview(m_mainView);
    m_allowDismiss = false;
    auto view = m_mainView;
    // The animation block holds the view itself and needs nothing from this object; the completion
    // does use it, so it goes through the lifetime guard.
    pf::View::animate(
        0.3,
        [view, finalY] {
            auto frame = view->frame();
            frame.origin.y = finalY;
            view->setFrame(frame);
        },
        m_lifetime.guard([this](bool) { m_allowDismiss = true; }));
    // The timer starts along with the slide-in, so the display time includes those 0.3 seconds.
    m_timeout = pf::RunLoop::main().after(m_displayTime, [this] { closeTimeout(); });
    if (m_del)
        m_del->onNotificationShow();
}

// Shared first step of the four ways to close. Cancelling the timer keeps a timeout notice from
// following a click or a dismissal.
void PlumoGameWallNotification::cleanUp() {
    m_timeout.cancel();
    if (m_mainView)
        m_mainView->removeFromSuperview();
}

// The delegate is told last and no member is used afterwards. Keep that order here and in the
// other closing methods, as the delegate may drop the notification during the call.
void PlumoGameWallNotification::bannerClicked() {
    cleanUp();
    if (m_del)
        m_del->onNotificationClick();
}

void PlumoGameWallNotification::closeBanner() {
    cleanUp();
    if (m_del)
        m_del->onNotificationCloseClick();
}

void PlumoGameWallNotification::closeTimeout() {
    cleanUp();
    if (m_del)
        m_del->onNotificationCloseTimeout();
}

void PlumoGameWallNotification::bannerMissTouched() {
    closeDismiss();
}

// Reached from the main view's hitTest by way of bannerMissTouched. The flag turns true only when
// the slide-in's completion runs.
void PlumoGameWallNotification::closeDismiss() {
    // During the slide-in a touch outside neither dismisses nor tells anyone.
    if (!m_allowDismiss)
        return;
    cleanUp();
    if (m_del)
        m_del->onNotificationCloseDismiss();
}
