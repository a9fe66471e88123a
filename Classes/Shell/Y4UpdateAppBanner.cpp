/*
 * Shows a banner at the top of a host view, either a privacy notice or an offer to update the app,
 * with texts and addresses from the apps grid. The general show calls try the privacy notice
 * first. A new banner is built, recorded as the one on show, slid in from above and closed by a
 * timer unless tapped. A shared flag, set when a banner starts, keeps another of either kind from
 * starting until resetUpdateBannerShown clears it. Tap and timer both end in letGo, which takes
 * the banner off its host and drops the shared reference.
 */
#include "Classes/Shell/Y4UpdateAppBanner.h"

#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// A strong reference, so the banner lives while on show. Callers get the variable itself and
// assign through it.
std::shared_ptr<Y4UpdateAppBanner>& bannerOnShow() {
    static std::shared_ptr<Y4UpdateAppBanner> banner;
    return banner;
}
// Stays set after the banner has closed, which is what limits the app to one banner until a reset.
bool& shownFlag() {
    static bool shown = false;
    return shown;
}
std::function<void()>& confirmBlock() {
    static std::function<void()> block;
    return block;
}

bool online() {
    return Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
}

bool nonEmpty(const std::optional<std::string>& s) {
    return s && !s->empty();
}

std::shared_ptr<pf::Image> updateAppBannerWithScale(const std::shared_ptr<pf::Image>& image, double scale) {
    if (!image)
        return nullptr;
    // The pixels are copied unchanged and just the scale differs, which alters the size in points:
    // 180 pixels are 60 points at scale 3 but 90 at scale 2.
    std::vector<std::uint8_t> px(image->pixels(), image->pixels() + image->byteCost());
    return pf::Image::fromPixels(image->pixelWidth(), image->pixelHeight(), std::move(px), scale);
}

// The app's own icon, the first found of the names the device looks for.
std::shared_ptr<pf::Image> appIcon(bool pad) {
    if (auto icon = Y4Utils::imageNamediOS8ScaleFix(pad ? "Icon-Small-50@2x.png" : "Icon-Small-50.png"))
        return icon;
    // The larger icon files are tried on retina screens alone. The phone files are retagged to
    // scale 2 here, while the iPad file is used as loaded.
    if (Y4Utils::isRetinaDisplay()) {
        if (auto icon = Y4Utils::imageNamediOS8ScaleFix("AppIcon60x60@3x.png"))
            return updateAppBannerWithScale(icon, 2);
        if (pad)
            return Y4Utils::imageNamediOS8ScaleFix("AppIcon50x50@2x~ipad.png");
        return updateAppBannerWithScale(Y4Utils::imageNamediOS8ScaleFix("AppIcon57x57@2x.png"), 2);
    }
    return Y4Utils::imageNamediOS8ScaleFix(pad ? "AppIcon50x50@2x~ipad.png" : "AppIcon57x57.png");
}

// A banner image from the bundle, else from the library's own resources.
std::shared_ptr<pf::Image> bannerImage(const std::string& name) {
    // An image of the same name in the app's bundle overrides the library's.
    if (auto image = pf::Image::named(name))
        return image;
    return pf::Image::named("Y4Resources.bundle/updateBanner/" + name);
}

std::shared_ptr<pf::ImageView> imageViewAtOrigin(const std::shared_ptr<pf::Image>& image) {
    auto view = pf::View::make<pf::ImageView>(image);
    view->setFrame(pf::Rect({0, 0}, image ? image->size() : pf::Size{}));
    return view;
}

std::shared_ptr<Y4AppsGrid> updateAppBannerGrid() {
    return Y4AppsGrid::sharedAppsGrid();
}

} // namespace

void Y4UpdateAppBanner::setUpdateLinkOpenConfirmBlock(std::function<void()> block) {
    confirmBlock() = std::move(block);
}

// Closes the banner on show and clears the flag, so the next show call may start a new one.
void Y4UpdateAppBanner::resetUpdateBannerShown() {
    removeUpdateBanner();
    shownFlag() = false;
}

void Y4UpdateAppBanner::resetForTests() {
    resetUpdateBannerShown();
    confirmBlock() = nullptr;
}

std::shared_ptr<Y4UpdateAppBanner> Y4UpdateAppBanner::getUpdateBannerView() {
    return bannerOnShow();
}

bool Y4UpdateAppBanner::showUpdateBannerOnView(const std::shared_ptr<pf::View>& view) {
    const int o = pf::Application::shared().statusBarOrientation();
    // Orientations 3 and 4 are landscape, where the host's width and height are taken as swapped.
    // The banner has no top offset and waits 3 seconds before sliding in.
    return showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(view, o == 3 || o == 4, 0, 3.0);
}

bool Y4UpdateAppBanner::showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(
    const std::shared_ptr<pf::View>& view, bool swap, double topOffset, double delay) {
    return showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelayWithAppIconBlock(view, swap, topOffset, delay,
                                                                                           nullptr);
}

bool Y4UpdateAppBanner::showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelayWithAppIconBlock(
    const std::shared_ptr<pf::View>& view, bool swap, double topOffset, double delay, const IconBlock& iconBlock) {
    // A privacy notice that starts takes the single place, so the update has to wait for a reset.
    if (showPrivacyBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(view, swap, topOffset, delay))
        return true;
    bool started = false;
    auto g = updateAppBannerGrid();
    const auto url = g ? g->updateUrl() : std::nullopt;
    // The grid must offer a non-empty address, no banner may have started since the last reset,
    // and the internet must be reachable.
    if (nonEmpty(url) && !shownFlag() && online()) {
        // Without a block, or if the block returns null, the icon stays empty and build uses the
        // app's own.
        std::shared_ptr<pf::Image> icon;
        if (iconBlock)
            icon = iconBlock(g->updateIcon().value_or(""));
        // The closing time runs from here and includes the delay: with a delay of 3 and a slide of
        // 1.5 seconds, the banner rests in place for 5.5 of its 10 seconds.
        auto banner = initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacyAndCloseDelay(
            pf::Rect(0, topOffset, 0, 0), *url, g->updateTitle(), g->updateAction(), icon, false, 10.0);
        bannerOnShow() = banner;
        shownFlag() = true;
        placeAndAnimate(banner, view, swap, delay);
        started = true;
    }
    // Runs even when nothing has started, so a repeated call lifts a banner already in this view
    // above views added later.
    bringBannerToFrontIn(view);
    return started;
}

bool Y4UpdateAppBanner::showPrivacyBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(
    const std::shared_ptr<pf::View>& view, bool swap, double topOffset, double delay) {
    bool started = false;
    auto g = updateAppBannerGrid();
    if (g) {
        const auto id = g->privacyUpdateId();
        const auto url = g->privacyUpdateUrl();
        const auto title = g->privacyUpdateTitle();
        const auto seen = pf::UserDefaults::standard().stringForKey(kSeenPrivacyIdKey);
        // The notice is offered once per id: after an id has been remembered, a different one is
        // needed to bring it back.
        if (id && url && title && seen != id && !shownFlag() && !url->empty() && online()) {
            auto banner = initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacyAndCloseDelay(
                pf::Rect(0, topOffset, 0, 0), *url, title, std::nullopt, nullptr, true, delay + 5);
            bannerOnShow() = banner;
            shownFlag() = true;
            placeAndAnimate(banner, view, swap, delay);
            // The notice counts as seen 2 seconds after the delay, half a second after the slide
            // ends. With a delay of 3 it is remembered at 5 seconds and closes at 8. The timer
            // belongs to the banner, so closing sooner cancels it and the id stays unseen.
            banner->m_timers +=
                pf::RunLoop::main().after(delay + 2, [b = banner.get()] { b->rememberPrivacyBannerShown(); });
            started = true;
        }
    }
    bringBannerToFrontIn(view);
    return started;
}

void Y4UpdateAppBanner::bringBannerToFrontIn(const std::shared_ptr<pf::View>& view) {
    auto banner = bannerOnShow();
    // A banner in some other view is left alone.
    if (banner && view && banner->superview() == view)
        view->bringSubviewToFront(banner);
}

void Y4UpdateAppBanner::placeAndAnimate(const std::shared_ptr<Y4UpdateAppBanner>& banner,
                                        const std::shared_ptr<pf::View>& host, bool swap, double delay) {
    const pf::Rect hf = host ? host->frame() : pf::Rect{};
    pf::Rect f = banner->frame();
    // Centres the banner across the host, using the host's height as its width when swapped: 320
    // against a banner of 300 gives x 10.
    f.origin.x += ((swap ? hf.size.height : hf.size.width) - f.size.width) / 2;
    const pf::Rect finalFrame = f;
    // Comes out as minus the height whatever the offset was: at offset 20 and height 80 the banner
    // starts at -80, just above the host's top edge, and slides down to 20.
    f.origin.y -= f.origin.y + f.size.height;
    banner->setFrame(f);
    // Touches are off until the slide has finished, so a tap cannot hit the banner on its way in.
    banner->setUserInteractionEnabled(false);
    if (host)
        host->addSubview(banner);
    std::weak_ptr<Y4UpdateAppBanner> weak = banner;
    pf::View::animate(
        1.5, delay, pf::AnimationOption::CurveEaseIn, [banner, finalFrame] { banner->setFrame(finalFrame); },
        [weak](bool) {
            if (auto b = weak.lock())
                b->setUserInteractionEnabled(true);
        });
}

bool Y4UpdateAppBanner::removeUpdateBanner() {
    auto banner = bannerOnShow();
    if (!banner)
        return false;
    // close clears the shared reference through letGo, while the local pointer keeps the banner
    // alive during the call.
    banner->close();
    return true;
}

void Y4UpdateAppBanner::openUpdateLink() {
    auto banner = bannerOnShow();
    auto g = updateAppBannerGrid();
    if (!banner || !g)
        return;
    // The tag tells the two kinds apart. The address is read from the grid at this moment, and
    // without a banner on show nothing opens.
    const auto url = banner->tag() == kPrivacyBannerTag ? g->privacyUpdateUrl() : g->updateUrl();
    if (url)
        Y4HttpProxyHelper::openUrl(*url);
}

std::shared_ptr<Y4UpdateAppBanner>
Y4UpdateAppBanner::initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacyAndCloseDelay(
    const pf::Rect& frame, const std::string& link, std::optional<std::string> title, std::optional<std::string> action,
    std::shared_ptr<pf::Image> icon, bool isPrivacy, double closeDelay) {
    auto banner = pf::View::make<Y4UpdateAppBanner>();
    banner->setFrame(frame);
    banner->m_link = link;
    banner->m_isPrivacyBanner = isPrivacy;
    // The tag must be set while the banner is made, because openUpdateLink later goes by it.
    if (isPrivacy)
        banner->setTag(kPrivacyBannerTag);
    banner->build(std::move(title), std::move(action), std::move(icon), closeDelay);
    return banner;
}

void Y4UpdateAppBanner::build(std::optional<std::string> title, std::optional<std::string> action,
                              std::shared_ptr<pf::Image> icon, double closeDelay) {
    const bool pad = pf::Device::isPad();
    const double m = pad ? 19 : 9;
    if (!title)
        title = pf::localizedString("New Update Available");
    // An update gets default button text when the grid has none; a privacy notice has no button,
    // so its action is dropped.
    if (!action && !m_isPrivacyBanner)
        action = pf::localizedString("Update Now");
    if (m_isPrivacyBanner)
        action.reset();
    if (!icon)
        icon = appIcon(pad);

    auto iconView = pf::View::make<pf::ImageView>(icon);
    iconView->setCornerRadius(pad ? 22 : 11);
    iconView->setClipsToBounds(true);
    iconView->setFrame(pad ? pf::Rect(36, 28, 100, 100) : pf::Rect(17, 15, 50, 50));
    iconView->setContentMode(pf::ContentMode::ScaleAspectFit);
    m_iconView = iconView;

    auto bg = imageViewAtOrigin(bannerImage(pad ? "updatebanner_bg_ipad.png" : "updatebanner_bg.png"));
    // The background image sets the banner's size, and the layout below is worked out from it.
    const pf::Size bs = bg->frame().size;
    std::shared_ptr<pf::ImageView> buttonView, arrowView;
    if (!m_isPrivacyBanner) {
        buttonView = imageViewAtOrigin(bannerImage(pad ? "updatebanner_button_ipad.png" : "updatebanner_button.png"));
        arrowView = imageViewAtOrigin(bannerImage(pad ? "updatebanner_arrow_ipad.png" : "updatebanner_arrow.png"));
    }
    addSubview(bg);
    addSubview(iconView);
    if (buttonView) {
        addSubview(buttonView);
        addSubview(arrowView);
    }

    const double x0 = iconView->frame().maxX() + m;
    // On the phone the icon ends at 67 and the margin is 9, so the title starts at 76. On a
    // background 300 wide it gets 300 - 76 - 9 - 8 = 207 points, in the upper half.
    auto label =
        pf::View::make<pf::Label>(pf::Rect(x0, pad ? 10 : 5, bs.width - x0 - m - (pad ? 17 : 8), bs.height / 2));
    label->setFont(pf::Font::boldSystemFont(pad ? 50 : 25));
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(pf::Color::white());
    label->setShadowColor(pf::Color::black());
    label->setShadowOffset({1, 1});
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(pf::TextAlignment::Left);
    label->setText(*title);
    m_titleLabel = label;

    if (buttonView) {
        const pf::Size btn = buttonView->frame().size;
        const pf::Size arrow = arrowView->frame().size;
        // The button sits at the bottom, centred; its label starts where the arrow ends.
        buttonView->setFrame(pf::Rect((bs.width - btn.width) / 2, bs.height - btn.height, btn.width, btn.height));
        auto actionLabel = pf::View::make<pf::Label>(
            pf::Rect(arrow.width, 0, btn.width - arrow.width - (pad ? 10 : 5), btn.height - (pad ? 12 : 8)));
        actionLabel->setFont(pf::Font::boldSystemFont(pad ? 40 : 20));
        actionLabel->setBackgroundColor(pf::Color::clear());
        actionLabel->setTextColor(pf::Color::black());
        actionLabel->setTextAlignment(pf::TextAlignment::Center);
        actionLabel->setAdjustsFontSizeToFitWidth(true);
        actionLabel->setText(action.value_or(""));
        // The arrow moves from the banner into the button, so that its position counts from the
        // button's corner.
        arrowView->removeFromSuperview();
        buttonView->addSubview(arrowView);
        buttonView->addSubview(actionLabel);
        m_actionLabel = actionLabel;
    }

    // Keeps the origin given by the caller, which carries the top offset, and replaces the empty
    // size.
    setFrame(pf::Rect(frame().origin, bs));

    // With no button below it, the title is made smaller, centred and moved to the middle of the
    // height. On a background 300 wide the phone gives it 300 - 45 - 50 = 205 points.
    if (m_isPrivacyBanner) {
        label->setFont(pf::Font::boldSystemFont(pad ? 30 : 15));
        label->setNumberOfLines(1);
        label->setTextAlignment(pf::TextAlignment::Center);
        const pf::Rect lf = label->frame();
        label->setFrame(
            pf::Rect(iconView->frame().maxX() + m, 0, bs.width - 5 * m - iconView->frame().width(), lf.height()));
        label->setCenter({label->center().x, bs.height / 2});
    }
    addSubview(label);

    // Added last, so it covers the whole banner and takes the touch wherever it lands. It reacts
    // when the finger goes down, not when it lifts.
    auto tapArea = pf::Button::custom(pf::Rect({0, 0}, bs));
    m_tapAction = tapArea->addAction(pf::ControlEvent::TouchDown, [this] { getIt(); });
    addSubview(tapArea);

    m_timers += pf::RunLoop::main().after(closeDelay, [this] { close(); });
}

void Y4UpdateAppBanner::rememberPrivacyBannerShown() {
    // getIt calls this for both kinds of banner, and an update must leave the stored id alone.
    if (!m_isPrivacyBanner)
        return;
    auto g = updateAppBannerGrid();
    const auto id = g ? g->privacyUpdateId() : std::nullopt;
    auto& defaults = pf::UserDefaults::standard();
    if (id)
        defaults.setString(kSeenPrivacyIdKey, *id);
    else
        defaults.removeObjectForKey(kSeenPrivacyIdKey);
}

void Y4UpdateAppBanner::getIt() {
    // letGo may drop the last other reference, so this one keeps the banner alive until the method
    // returns.
    auto keep = std::static_pointer_cast<Y4UpdateAppBanner>(shared_from_this());
    rememberPrivacyBannerShown();
    // Stops the closing timer before the block or the link runs, so the banner cannot also be
    // closed by time.
    m_timers.cancelAll();
    // The block replaces opening the link and may call openUpdateLink itself. That works while the
    // block runs, because the banner is let go afterwards and its tag can still be read.
    if (confirmBlock())
        confirmBlock()();
    else
        openUpdateLink();
    letGo();
}

void Y4UpdateAppBanner::close() {
    auto keep = std::static_pointer_cast<Y4UpdateAppBanner>(shared_from_this());
    // Also cancels a pending note that the privacy notice was seen, so a notice closed early may
    // return after a reset.
    m_timers.cancelAll();
    letGo();
}

void Y4UpdateAppBanner::letGo() {
    removeFromSuperview();
    // Clears the shared reference if it still points to this banner, so an older one cannot drop
    // its successor.
    if (bannerOnShow().get() == this)
        bannerOnShow().reset();
}
