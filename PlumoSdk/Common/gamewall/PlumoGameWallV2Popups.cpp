// The game wall's popups (tutorial, no connection, locked game, rewards, spinner), the route from a
// tapped offer to the store and the mailing of the SDK's logs.
#include <algorithm>
#include <any>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/UI/PlumoActivityView.h"
#include "PlumoSdk/Common/UI/PlumoAppLogMailViewController.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallLocked.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallReward.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallV2.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {

using GameWallV2PopupsRes = PlumoGameWallResources;

// The given size also decides the panel, button and text area sizes, because buildPopup measures
// everything from this view's frame.
std::shared_ptr<pf::View> dimmingOverlay(double width, double height) {
    auto overlay = pf::View::make<pf::View>(pf::Rect{0, 0, width, height});
    overlay->setBackgroundColor(pf::Color::black(0.8));
    return overlay;
}

// A one-line black text in the popup font, sized to fit.
std::shared_ptr<pf::Label> popupText(const std::string& text, const pf::Font& font) {
    // Font and text are set before the fit, so the label's frame is final on return.
    // layoutTutorialTexts relies on that when it adds up widths and takes the line height.
    auto label = pf::View::make<pf::Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(pf::Color::black());
    label->setBackgroundColor(pf::Color::clear());
    label->setNumberOfLines(1);
    label->sizeToFit();
    return label;
}

} // namespace

// Only fills the overlay. The caller puts its own texts into the returned panel, adds the overlay
// to the wall's view and keeps it in a member so that the `ok` method can remove it. The button,
// its touch area and its label are children of the overlay, not of the panel, so their positions
// are in overlay coordinates.
std::shared_ptr<pf::View> PlumoGameWallV2::buildPopup(const std::shared_ptr<pf::View>& overlay, pf::Point centre,
                                                      double okFontSize, void (PlumoGameWallV2::*ok)()) {
    const double W = overlay->frame().size.width, Hs = overlay->frame().size.height;
    const auto bg = GameWallV2PopupsRes::image("/gamewall/plumo_popup_bg.png");
    auto panel = pf::View::make<pf::ResizableImageView>(bg, GameWallV2PopupsRes::halfCaps(bg));
    // On a phone the panel leaves 10 points at each side: an overlay of 320 x 480 gives a panel of
    // 300 x 192. On a tablet it takes 60 percent of the width.
    panel->setFrame({0, 0, pf::Device::isPad() ? 0.6 * W : W - 20, 0.4 * Hs});
    panel->setCenter(centre);
    if (!bg)
        panel->setBackgroundColor(pf::Color::white()); // a host without the image still sees the popup
    overlay->addSubview(panel);

    const auto font = GameWallV2PopupsRes::font(okFontSize);
    const std::string okText = GameWallV2PopupsRes::text("OK");
    const auto blank = GameWallV2PopupsRes::image("/gamewall/plumo_btn_blank.png");
    // Read only after setCenter, since the button is placed from the panel's final position. With
    // the 300 x 192 panel centred at (160, 240), minY is 144 and the button's centre lands at y =
    // 144 + 0.8 * 192 = 297.6.
    const pf::Rect P = panel->frame();
    auto button = pf::Button::custom(pf::Rect{pf::Point{0, 0}, GameWallV2PopupsRes::okButtonSize(okText, font, blank)});
    button->setBackgroundImage(blank, pf::ControlState::Normal, GameWallV2PopupsRes::halfCaps(blank));
    button->setCenter({P.minX() + P.size.width / 2, P.minY() + 0.8 * P.size.height});
    button->setUserInteractionEnabled(true);
    button->setBackgroundColor(blank ? pf::Color::clear() : pf::Color::rgb(55, 63, 84));
    m_controlActions += button->addAction(pf::ControlEvent::TouchDown, [this, ok] { (this->*ok)(); });

    // The margin is added on all four sides, so on a phone a button of 100 x 40 gets a touch area
    // of 110 x 50 around the same centre.
    const double grow = pf::Device::isPad() ? 10 : 5;
    const pf::Rect f = button->frame();
    auto area =
        pf::Button::custom({f.origin.x - grow, f.origin.y - grow, f.size.width + 2 * grow, f.size.height + 2 * grow});
    area->setBackgroundColor(pf::Color::clear());
    m_controlActions += area->addAction(pf::ControlEvent::TouchDown, [this, ok] { (this->*ok)(); });

    auto label = pf::View::make<pf::Label>(f);
    label->setText(okText);
    label->setFont(font);
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setShadowColor(pf::Color::black(0));
    label->setShadowOffset(pf::Device::isPad() ? pf::Size{1, 1} : pf::Size{0.5, 0.5});
    label->setTextColor(pf::Color::white());
    label->setBackgroundColor(pf::Color::clear());
    // The label covers the button exactly, so it must not take touches itself or taps on the text
    // would miss the button.
    label->setUserInteractionEnabled(false);

    // Later subviews lie on top. The area goes under the button so that it catches only the taps
    // around it, and the label comes last or the button's background would hide the text.
    overlay->addSubview(area);
    overlay->addSubview(button);
    overlay->addSubview(label);
    return panel;
}

// ---- Offer taps and the store ---------------------------------------------------------------------------

void PlumoGameWallV2::appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    if (!offer)
        return;
    // Passes false for the visibility directly instead of using the wall's pauseVideo, which works
    // it out from the scroll position.
    if (auto* cell = videoCell())
        cell->pauseVideo(true, false);
    if (offer->innerApp && offer->locked) {
        // Stays set until closedLocked, which the popup reaches through the `this` passed below
        // and which also clears the cell's overlay flag.
        m_lockedBubbleShown = true;
        if (auto* cell = videoCell())
            cell->setAppStoreOverlayIsActive(true);
        view()->addSubview(PlumoGameWallLocked::create(offer, this));
    }
    PlumoLogger::debug("appOfferClicked");
    // An offer in state 2 goes on to the publisher even when offline. For other states the tap
    // ends here and startAppOffer is not called.
    if (!PlumoUtils::isOnline() && offer->state != 2) {
        showNoConnectionPopup();
        return;
    }
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    // The callbacks can run after this method has returned, so those that touch the wall are
    // wrapped by m_lifetime instead of relying on a bare `this`. The error callback ends the
    // redirection in the same way as a normal finish, so the overlay flags do not stay set after a
    // failure.
    publisher.startAppOffer(
        offer, self(),
        std::make_shared<PlumoBlockTaskFeedback>(
            m_lifetime.guard([this] { appStoreRedirectionStart(); }),
            m_lifetime.guard([this] { appStoreRedirectionFinished(); }), [](const std::any&) {},
            [finished = m_lifetime.guard([this] { appStoreRedirectionFinished(); })](const std::any&) mutable {
                finished();
                // Uses only the shared publisher, so it needs no guard and does not depend on the
                // wall.
                PlumoDefaultPublisher::sharedInstance().updateCustomNotificationsEnabled(true);
            },
            m_lifetime.guard([this](const pf::Error&) { appStoreRedirectionFinished(); })));
}

// Sets the wall's flag and the cell's flag together; appStoreRedirectionFinished clears both. The
// owner's pause() and resume() run this same pair, so a pause must be followed by a resume.
void PlumoGameWallV2::appStoreRedirectionStart() {
    PlumoLogger::debug("appStoreRedirectionStart");
    m_appStoreOverlayIsShown = true;
    if (auto* cell = videoCell())
        cell->setAppStoreOverlayIsActive(true);
}

void PlumoGameWallV2::appStoreRedirectionFinished() {
    PlumoLogger::debug("appStoreRedirectionFinished");
    // A postponed activation is handled first, while m_appStoreOverlayIsShown is still true.
    // Moving this below the next statement would change the state appBecameActive runs in.
    if (m_pendingActivate)
        appBecameActive();
    m_appStoreOverlayIsShown = false;
    if (auto* cell = videoCell())
        cell->setAppStoreOverlayIsActive(false);
    // The cell's overlay flag is already cleared when the video is asked to play. If the
    // redirection has sent the user out to another app, the state is not Active and nothing is
    // resumed here.
    if (pf::Application::shared().state() == pf::ApplicationState::Active)
        pauseVideo(false);
}

void PlumoGameWallV2::storeRedirectionError() {
    pauseVideo(false);
    PlumoLogger::debug("storeRedirectionError");
}

// ---- No connection ----------------------------------------------------------------------------------------

void PlumoGameWallV2::showNoConnectionPopup() {
    m_overlayNoConnection = dimmingOverlay(m_screenWidth, m_screenHeight);
    // The overlay starts at (0, 0), so its centre is also the middle of its own coordinates, which
    // is what buildPopup needs: (160, 240) for 320 x 480.
    const pf::Point centre = m_overlayNoConnection->center();
    const auto panel = buildPopup(m_overlayNoConnection, centre, pf::Device::isPad() ? 48 : 28,
                                  &PlumoGameWallV2::hideNoConnectionPopup);
    const pf::Size P = panel->frame().size;
    auto message = pf::View::make<pf::Label>(pf::Rect{0.05 * P.width, 0, 0.9 * P.width, 0.8 * P.height});
    message->setText(GameWallV2PopupsRes::text("No internet connection"));
    message->setFont(GameWallV2PopupsRes::font(pf::Device::isPad() ? 48 : 28));
    message->setTextAlignment(pf::TextAlignment::Center);
    message->setBackgroundColor(pf::Color::clear());
    message->setTextColor(pf::Color::black());
    message->setNumberOfLines(2);
    // The fit has to come before setCenter, because the centre is worked out from the fitted
    // height.
    message->sizeToFit();
    // Puts the bottom edge of the message on the panel's middle line, clear of the button at 80
    // percent. With a panel 192 high and a message 60 high the centre is at 96 - 30 = 66, so the
    // text spans 36 to 96.
    message->setCenter({P.width / 2, P.height / 2 - message->frame().size.height / 2});
    panel->addSubview(message);
    view()->addSubview(m_overlayNoConnection);
}

void PlumoGameWallV2::hideNoConnectionPopup() {
    if (m_overlayNoConnection)
        m_overlayNoConnection->removeFromSuperview();
}

// ---- Tutorial ---------------------------------------------------------------------------------------------

void PlumoGameWallV2::showTutorialPopup() {
    auto& defaults = pf::UserDefaults::standard();
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    const auto model = publisher.appOffersModel();
    // Only the presence of the key counts, not its value. The tutorial also needs a model with
    // video rewards and an enabled publisher; when one of these is lacking the key stays unset, so
    // a later call can still show it.
    if (defaults.objectForKey(kTutorialAlreadyShownKey) || !model || !model->videoRewardsEnabled() ||
        !publisher.enabled())
        return;
    // A disabled tutorial is recorded as shown and so will not appear later even if it is enabled
    // again. Disabled ads, checked next, leave no such mark.
    if (m_disableTutorial) {
        defaults.setString(kTutorialAlreadyShownKey, "shown");
        defaults.synchronize();
        return;
    }
    if (m_disableAds)
        return;

    auto* cell = videoCell();
    if (cell)
        cell->setTutorialIsShown(true);
    // The amount named in the text is at least 1. It stays 1 when there is no video cell, no
    // primary offer or no reward, and a reward of 0 is raised to 1.
    long long n = 1;
    if (cell && cell->primaryOffer())
        if (const auto reward = publisher.generateVideoRewardFor(*cell->primaryOffer()))
            n = std::max<long long>(reward->virtualCurrencyAmount(), 1);

    m_tutorialPopupView = dimmingOverlay(m_screenWidth, m_screenHeight);
    const auto panel = buildPopup(m_tutorialPopupView, view()->center(), pf::Device::isPad() ? 46 : 28,
                                  &PlumoGameWallV2::hideTutorialView);
    layoutTutorialTexts(*panel, static_cast<int>(n));
    view()->addSubview(m_tutorialPopupView);
}

void PlumoGameWallV2::layoutTutorialTexts(pf::View& panel, int n) {
    const std::string language = GameWallV2PopupsRes::currentLocalization();
    PlumoLogger::debug("currentL10n: " + language);
    // Matches by prefix, so a localization with a region or script added, such as zh-Hans, takes
    // the same branch as plain zh.
    const auto is = [&language](const char* prefix) { return NSString_PlumoUtils::startsWith(language, prefix); };

    const auto font = GameWallV2PopupsRes::font(pf::Device::isPad() ? 46 : 28);
    const std::string earnFormat = GameWallV2PopupsRes::text("earn %d");
    const std::string earnText =
        is("ar") ? std::to_string(n) + earnFormat : NSString_PlumoUtils::formatWithOneNumber(earnFormat, n);
    // In the Chinese row this text stands directly before the currency picture, so it is given the
    // number as well.
    const std::string inText = is("zh") ? NSString_PlumoUtils::formatWithOneNumber(GameWallV2PopupsRes::text(" in "), n)
                                        : GameWallV2PopupsRes::text(" in ");

    const pf::Size P = panel.frame().size;
    auto T = popupText(GameWallV2PopupsRes::text("Watch videos and"), font);
    auto E = popupText(earnText, font);
    auto I = popupText(inText, font);
    // The height of one text line serves as the side of both pictures and as the distance between
    // lines.
    const double side = T->frame().size.height;
    auto C = pf::View::make<pf::ImageView>(pf::Rect{0, 0, side, side});
    C->setImage(GameWallV2PopupsRes::image("/gamewall/plumo_currency.png"));
    C->setContentMode(pf::ContentMode::ScaleAspectFit);
    auto A = pf::View::make<PlumoImageView>(pf::Rect{0, 0, side, side}, false);
    // The host's own icon, as its bundle names it: not a wall image with tablet variants.
    A->setImageWithContentMode(pf::Image::named("Icon.png"), PlumoImageView::kModeAspectFit);

    // Turkish needs a third line, so it starts half a line higher and the block keeps its middle.
    // With a panel 192 high and side 34, two lines sit at 57.6 and 91.6, three at 40.6, 74.6 and
    // 108.6; both are centred on 74.6.
    T->setCenter({P.width / 2, 0.3 * P.height - (is("tr") ? side / 2 : 0)});
    const double line2 = T->center().y + side, line3 = T->center().y + 2 * side;
    const double total = E->frame().size.width + I->frame().size.width + C->frame().size.width + A->frame().size.width;
    // Places the views edge to edge from x on the line's centre y.
    const auto row = [](double x, double y, const std::vector<pf::View*>& views) {
        // Starting at x = 10 with widths 40 and 20, the centres become 30 and 60.
        for (auto* v : views) {
            v->setCenter({x + v->frame().size.width / 2, y});
            x += v->frame().size.width;
        }
    };
    const auto width = [](const std::vector<pf::View*>& views) {
        double w = 0;
        for (auto* v : views)
            w += v->frame().size.width;
        return w;
    };

    // Stays null except in the Turkish layout, which shows the number as a label of its own on the
    // third line.
    std::shared_ptr<pf::Label> amount;
    if (is("ko") || is("ar") || (is("ja") && !pf::Device::isPad())) {
        const double gap = 0.1 * A->frame().size.width;
        const double s = (P.width - total) / 2;
        // The icon must be placed first, because the next row starts from its right edge plus a
        // gap of a tenth of its width.
        row(s, line2, {A.get()});
        row(A->frame().maxX() + gap, line2, {E.get(), C.get(), I.get()});
    } else if (is("ja")) {
        // Each piece is placed from the one before, so the order of these statements matters. The
        // icon's left edge ends up a quarter of its width inside the opening text, and the joining
        // text gets the third line to itself.
        A->setCenter({T->frame().minX() + 0.75 * A->frame().size.width, line2});
        E->setCenter({A->frame().maxX() + 0.1 * A->frame().size.width + E->frame().size.width / 2, line2});
        C->setCenter({E->center().x + 1.2 * C->frame().size.width, line2});
        I->setCenter({P.width / 2, line3});
    } else if (is("zh")) {
        row((P.width - total) / 2, line2, {E.get(), A.get(), I.get(), C.get()});
    } else if (is("tr")) {
        row((P.width - width({A.get(), E.get()})) / 2, line2, {A.get(), E.get()});
        amount = popupText(std::to_string(n), font);
        row((P.width - width({amount.get(), C.get(), I.get()})) / 2, line3, {amount.get(), C.get(), I.get()});
    } else {
        row((P.width - total) / 2, line2, {E.get(), C.get(), I.get(), A.get()});
    }
    for (const auto& v : std::vector<std::shared_ptr<pf::View>>{T, E, C, I, A})
        panel.addSubview(v);
    if (amount)
        panel.addSubview(amount);
}

void PlumoGameWallV2::hideTutorialView() {
    PlumoLogger::debug("GameWallV2: hideTutorialView");
    if (m_tutorialPopupView)
        m_tutorialPopupView->removeFromSuperview();
    // The mark is written on closing, not on showing, so a tutorial that was never confirmed can
    // appear again at the next opening.
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(kTutorialAlreadyShownKey, "shown");
    defaults.synchronize();
    auto* cell = videoCell();
    if (cell)
        cell->setTutorialIsShown(false);
    const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    // Closing the tutorial starts the video only when the model allows autoplay.
    if (cell && model && model->autoPlayEnabled())
        cell->pauseVideo(false);
}

// ---- Rewards, locked games, spinner, logs -----------------------------------------------------------------

void PlumoGameWallV2::showRewardWithFactor(const std::shared_ptr<PlumoReward>& reward, float factor) {
    // A single reward is both first and last, so it pauses the video and its close reaches
    // closedReward.
    showRewardWithFactorWithDelayFactorIsFirstIsLast(reward, factor, 1.0, true, true);
}

void PlumoGameWallV2::showRewardsWithFactor(const std::optional<std::vector<std::shared_ptr<PlumoReward>>>& rewards,
                                            float factor) {
    if (!rewards || rewards->empty())
        return;
    const std::size_t count = rewards->size();
    // Each popup is added above the previous one, so the last reward is on top. Three rewards get
    // the delay factors 3, 2 and 1; the first pauses the video and the third reports its close. An
    // empty list has returned already, so the video is not paused without a popup to resume it.
    for (std::size_t i = 0; i < count; ++i)
        showRewardWithFactorWithDelayFactorIsFirstIsLast((*rewards)[i], factor, static_cast<double>(count - i), i == 0,
                                                         i + 1 == count);
}

void PlumoGameWallV2::showRewardWithFactorWithDelayFactorIsFirstIsLast(const std::shared_ptr<PlumoReward>& reward,
                                                                       float factor, double delayFactor, bool isFirst,
                                                                       bool isLast) {
    m_rewardBubbleShown = true;
    if (isFirst) {
        if (auto* cell = videoCell())
            cell->setAppStoreOverlayIsActive(true);
        pauseVideo(true);
    }
    // Only the last popup's close reaches the wall: the others close under it.
    PlumoGameWallPopupsDelegate* popupDelegate = isLast ? this : nullptr;
    // The owner may supply its own view and the standard popup is the fallback. The owner is not
    // told the delay factor, but it does get the delegate, through which closedReward resumes the
    // video.
    std::shared_ptr<pf::View> popup;
    if (const auto owner = m_delegate.lock())
        popup = owner->getCustomRewardViewInstanceForRewardWithFactorAndDelegate(reward, factor, popupDelegate);
    if (!popup)
        popup = PlumoGameWallReward::create(reward, factor, popupDelegate, delayFactor);
    view()->addSubview(popup);
}

// Undoes what the first popup of a series did: the cell's overlay flag is cleared before the video
// is asked to play.
void PlumoGameWallV2::closedReward() {
    m_rewardBubbleShown = false;
    if (auto* cell = videoCell())
        cell->setAppStoreOverlayIsActive(false);
    pauseVideo(false);
}

void PlumoGameWallV2::closedLocked() {
    m_lockedBubbleShown = false;
    if (auto* cell = videoCell())
        cell->setAppStoreOverlayIsActive(false);
    pauseVideo(false);
}

void PlumoGameWallV2::showFullScreenSpinner() {
    // Removes an earlier spinner first. Otherwise a second call would overwrite the only pointer
    // to it and it would stay on the screen.
    hideFullScreenSpinner();
    m_spinner = PlumoActivityView::initWithFrame(view()->frame());
    view()->addSubview(m_spinner);
}

void PlumoGameWallV2::hideFullScreenSpinner() {
    if (m_spinner)
        m_spinner->removeFromSuperview();
    m_spinner.reset();
}

void PlumoGameWallV2::sendLogs() {
    PlumoLogger::debug("PlumoGameWallV2: sendLogs");
    // Kept in a member so that the mail controller outlives this call; the next sendLogs replaces
    // it.
    m_mail = PlumoAppLogMailViewController::initWithParentView(self());
    m_mail->emailLogs();
}
