/*
 * Lays the page out from top to bottom in one pass, then answers its buttons. loadViewWithFrame
 * carries a running y from the heading past the Play button and title to the flow buttons, so the
 * link flow and the Play flag must be set before it runs. A button's tag is an index into m_flows,
 * and later lookups from button to flow go through it. A press fires an action on the state
 * manager unless an alert or the age screen stops it; the age screen's callbacks lead back into
 * onSharePress. The publish callbacks switch off buttons that should not be used again.
 */
#include "Classes/Sharing/Views/Y4SharingMainView.h"

#include <cmath>
#include <stdexcept>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/States/Y4UiStateManager.h"
#include "Classes/Sharing/Views/Y4SharingButtonFactory.h"
#include "Classes/Sharing/Views/Y4SharingLabel.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AlertView.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4BorderLabel.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

using pf::localizedString;

Y4SharingMainView::Y4SharingMainView(std::vector<std::shared_ptr<Y4SharingFlow>> flows) : m_flows(std::move(flows)) {}

std::shared_ptr<pf::Button> Y4SharingMainView::createButtonForId(const std::string& id) {
    struct Entry {
        const char* id;
        const char* text;
        const char* icon;
    };
    static const Entry entries[] = {{"PHOTOS", "Photos", "share_button_photos_icon.png"},
                                    {"MAIL", "Mail", "share_button_mail_icon.png"},
                                    {"FB", "Facebook", "share_button_facebook_icon.png"},
                                    {"FBMESSENGER", "Messenger", "share_button_messenger_icon.png"},
                                    {"TW", "Twitter", "share_button_twitter_icon.png"},
                                    {"YT", "YouTube", "share_button_youtube_icon.png"},
                                    {"RR", "Renren", "share_button_renren_icon.png"},
                                    {"SW", "Sina Weibo", "share_button_weibo_icon.png"}};
    // The test flow stays out of the table because its text is not localized and it has no icon.
    if (id == "TEST")
        return createButtonForIdWithTextAndIcon(id, "Test", "");
    for (const auto& e : entries)
        if (id == e.id)
            return createButtonForIdWithTextAndIcon(id, localizedString(e.text), deviceImageName(e.icon));
    // loadViewWithFrame does not catch this, so a flow that can report itself available needs an
    // entry in the table above.
    throw std::invalid_argument("Unknown button ID: " + id);
}

std::shared_ptr<pf::Button> Y4SharingMainView::createButtonForIdWithTextAndIcon(const std::string&,
                                                                                const std::string& text,
                                                                                const std::string& iconName) {
    return Y4SharingButtonFactory::buttonWithTextAndIconName(text, iconName);
}

// Only FB and YT have a logo for the link page. Any other flow throws here, and loadViewWithFrame
// lets the exception through, so a new link flow needs an entry both here and in
// findDoneStringForLinkFlow.
std::string Y4SharingMainView::findIconForLinkFlow(const Y4SharingFlow& flow) {
    if (flow.id() == "FB")
        return deviceImageName("share_progress_facebook_logo.png");
    if (flow.id() == "YT")
        return deviceImageName("share_progress_youtube_logo.png");
    throw std::invalid_argument("Unknown icon for flow: " + flow.id());
}

std::string Y4SharingMainView::findDoneStringForLinkFlow(const Y4SharingFlow& flow) {
    if (flow.id() == "FB")
        return localizedString("Your video was uploaded to Facebook.");
    if (flow.id() == "YT")
        return localizedString("Your video was uploaded to YouTube.");
    throw std::invalid_argument("Unknown done-string for flow: " + flow.id());
}

void Y4SharingMainView::loadViewWithFrame(const pf::Rect& frame) {
    // The base call comes first because the background view's frame is read just below and the
    // close button is used at the end.
    Y4SharingCommonView::loadViewWithFrame(frame);
    const bool pad = isPad(), tall = isTallPhone(), landscape = isLandscape();
    const double bgy = backgroundView()->frame().y(), fw = frame.width();
    double y = 0;
    if (m_linkSharingFlow) {
        auto logo = pf::Image::named(findIconForLinkFlow(*m_linkSharingFlow));
        const pf::Size ls = logo ? logo->size() : pf::Size{};
        const double t1 = pad ? 98 : landscape ? 50 : tall ? 114 : 70;
        auto logoView = pf::View::make<pf::ImageView>(pf::Rect{0, 0, ls.width, ls.height});
        logoView->setImage(logo);
        logoView->setCenter({std::floor(fw / 2), bgy + t1});
        addSubview(logoView);
        const pf::Size size = pad ? pf::Size{420, 76} : pf::Size{230, 48};
        const double t2 = pad ? 158 : landscape ? 90 : tall ? 158 : 114;
        auto done = pf::View::make<Y4SharingLabel>(whole({(fw - size.width) / 2, bgy + t2, size.width, size.height}),
                                                   pad ? 24 : 16);
        done->setText(findDoneStringForLinkFlow(*m_linkSharingFlow));
        addSubview(done);
        // The next item starts 14 points under the done text, or 16 points above its lower edge in
        // landscape. On a short portrait phone the text covers bgy + 114 to bgy + 162, so y
        // becomes bgy + 176.
        y = done->frame().maxY() + 14 - (landscape ? 30 : 0);
    } else {
        y = bgy + (landscape ? 25 : pad ? 123 : tall ? 111 : 67);
    }

    for (std::size_t i = 0; i < m_flows.size(); ++i) {
        if (!m_flows[i]->isAvailable())
            continue;
        auto button = createButtonForId(m_flows[i]->id());
        // The tag is the position in m_flows, not in m_buttons, since unavailable flows are
        // skipped. With three flows and the second unavailable, the two buttons carry tags 0 and
        // 2.
        button->setTag(static_cast<int>(i));
        button->setExclusiveTouch(true);
        // The handler holds the button weakly, so it does not keep alive the button it is attached
        // to.
        std::weak_ptr<pf::Button> weak = button;
        m_actions += button->addAction(pf::ControlEvent::TouchUpInside, [this, weak] {
            if (auto b = weak.lock())
                onSharePress(b);
        });
        m_buttons.push_back(button);
    }

    const double w = pad ? 332 : 244;
    const std::size_t n = m_buttons.size();
    // Landscape puts two buttons in a row, so five or more need a third row and get the narrower
    // gap.
    double gap = (landscape && n > 4) ? 8 : 16;
    if (!landscape) {
        if (m_linkSharingFlow) {
            if (n == 4)
                gap = 7;
            else if (n == 5)
                gap = 2;
        } else {
            // The Play button takes up a row like any other, so it counts towards the crowding. On
            // a short phone with six flows and no Play button, y goes from bgy + 67 to bgy + 58
            // and the gap from 16 to 7; adding Play makes seven rows, which gives bgy + 51 and a
            // gap of 2.
            const std::size_t m = n + (m_playButtonVisible ? 1 : 0);
            const double decrease = pad ? (m_playButtonVisible ? 36 : 30) : 9;
            if (m <= 5) {
                y -= decrease;
            } else if (m == 6) {
                y -= decrease;
                gap = 7;
            } else if (m == 7) {
                y -= pad ? 65 : 16;
                gap = 2;
            }
        }
    }
    // In landscape a quarter of the spare width goes to each outer edge and half between the
    // columns. A 568 point screen with w = 244 leaves 80 spare points: 20 at the left, 40 in the
    // middle and 20 at the right. In portrait the single column is centred.
    const double x0 = landscape ? (Y4CatUtils::realScreenWidth() - 2 * w) * 0.25 : (fw - w) * 0.5;

    if (m_playButtonVisible) {
        m_playButton = Y4SharingButtonFactory::playButtonWithTextAndIconName(
            localizedString("Play"), pad ? "share_button_play_icon_ipad.png" : "share_button_play_icon.png");
        // The offset matters for the height only, as the next line puts the button in the middle
        // of the page whatever its x.
        m_playButton->setFrame(m_playButton->frame().offsetBy(landscape ? (fw - w) * 0.5 : x0, y));
        m_playButton->setCenter({fw / 2, m_playButton->center().y});
        m_actions += m_playButton->addAction(pf::ControlEvent::TouchUpInside, [this] { onPlayPress(); });
        y += m_playButton->frame().height() + gap;
    }

    const double h = pad ? 62 : 50;
    const double top = y + (landscape ? 10 : 0);
    auto shadeImage = pf::Image::named(pad ? "share_content_shade_ipad.png" : "share_content_shade_portrait.png");
    const pf::Size ss = shadeImage ? shadeImage->size() : pf::Size{};
    // The shade's upper edge lies at half the title's height, so it begins behind the title.
    // Landscape trims 4 points from each side.
    auto shade = pf::View::make<pf::ImageView>(
        whole({(fw - ss.width) * 0.5 + (landscape ? 4 : 0), top + h * 0.5, ss.width - (landscape ? 8 : 0), ss.height}));
    shade->setImage(shadeImage);
    shade->setCenter({fw / 2, shade->center().y});
    auto title = pf::View::make<Y4BorderLabel>(pf::Rect{0, top, fw, h});
    title->setText(localizedString(m_linkSharingFlow ? "Share link:" : "Share to:"));

    double by = y + h + gap;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        auto& b = m_buttons[i];
        const pf::Size bs = b->frame().size;
        // Odd indexes go to the right column and close the row, so by moves on only after them.
        // With five buttons the last one stands alone on the left of the third row.
        if (landscape && i % 2 == 1) {
            b->setFrame(whole({Y4CatUtils::realScreenWidth() - x0 - bs.width, by, bs.width, bs.height}));
            by += bs.height + gap;
        } else {
            b->setFrame(whole({x0, by, bs.width, bs.height}));
            if (!landscape)
                by += bs.height + gap;
        }
    }

    if (m_playButton)
        addSubview(m_playButton);
    // The shade is added before the title so that it is drawn behind it.
    addSubview(shade);
    addSubview(title);
    for (auto& b : m_buttons)
        addSubview(b);
    bringSubviewToFront(closeButton());
    // This has to follow the addSubview calls: it works by taking buttons off the page, and adding
    // them afterwards would bring them back.
    hideAllNotAllowedButtons();
}

std::shared_ptr<Y4SharingFlow> Y4SharingMainView::flowOfButton(const pf::Button& button) const {
    // A negative tag turns into a huge unsigned value, so the one range check below rejects it too
    // and gives null.
    const auto tag = static_cast<std::size_t>(button.tag());
    return tag < m_flows.size() ? m_flows[tag] : nullptr;
}

std::shared_ptr<pf::Button> Y4SharingMainView::buttonForId(const std::string& id) const {
    // Searches m_buttons and not the subviews, so a button that hideAllNotAllowedButtons took off
    // the page is still found.
    for (const auto& b : m_buttons)
        if (auto f = flowOfButton(*b); f && f->id() == id)
            return b;
    return nullptr;
}

void Y4SharingMainView::onPlayPress() {
    // Without a state manager the press does nothing on screen, but the event below is still
    // logged.
    if (auto* manager = stateManager())
        manager->fireAction(Y4SharingActionPlay);
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("recording-play", "video-share", true);
}

void Y4SharingMainView::onSharePress(const std::shared_ptr<pf::Button>& button) {
    auto flow = flowOfButton(*button);
    if (!flow)
        return;
    const std::string& id = flow->id();
    const auto delegate = MurrelAppDelegate::getDelegate();
    const auto reach = delegate ? delegate->reachObserver() : nullptr;
    // These destinations are checked for a connection; photos, mail and Messenger go on without
    // one. If the delegate or its observer is missing, the check is skipped and not counted as
    // offline.
    const bool network = id == "FB" || id == "TW" || id == "RR" || id == "YT" || id == "SW" || id == "TEST";
    if (network && reach && !reach->hasInternetReachability()) {
        showNoInternetConnectionDialogForFlow(*flow);
        return;
    }
    // A stored age of 0 counts as not yet asked. showAgeScren is called last, only when the age is
    // missing and the destination is not the photo library. The age view receives the pressed
    // button, so that okButtonPressed can repeat the same press later.
    if (pf::UserDefaults::standard().integerForKey(Y4AgeScreeningView::kUserSelectedAgeKey) == 0 && id != "PHOTOS" &&
        Y4AgeScreeningView::showAgeScren()) {
        m_ageScreen =
            pf::View::make<Y4AgeScreeningView>(backgroundView()->frame(), backgroundView()->image(), button, 0);
        // shared_from_this needs this view to be owned by a shared_ptr already, which holds for a
        // press that arrives after the view was made.
        m_ageScreen->setDelegate(std::static_pointer_cast<Y4SharingMainView>(shared_from_this()));
        addSubview(m_ageScreen);
        return;
    }
    if (auto* manager = stateManager())
        manager->fireActionWithObject(Y4SharingActionFlowChosen, flow);
}

void Y4SharingMainView::okButtonPressed(Y4AgeScreeningView& ageScreen) {
    // Keeps the age view alive until the end of this method, because ageScreen is a plain
    // reference and is still used after the press has run.
    auto keep = m_ageScreen;
    if (auto button = ageScreen.selectedButton())
        onSharePress(button);
    removeAgeScreenView(ageScreen);
}

void Y4SharingMainView::removeAgeScreenView(Y4AgeScreeningView& ageScreen) {
    hideAllNotAllowedButtons();
    // A second owner is needed here: taking the view off the page and resetting the member could
    // otherwise destroy the object behind ageScreen.
    auto keep = m_ageScreen;
    ageScreen.removeFromSuperview();
    // The member is cleared only if it still refers to this view, so an age screen put up in the
    // meantime is not dropped.
    if (m_ageScreen.get() == &ageScreen)
        m_ageScreen.reset();
}

void Y4SharingMainView::shareToPhotos(Y4AgeScreeningView& ageScreen) {
    // The age screen goes first and is not touched again. The press that follows passes both
    // gates, since PHOTOS is exempt from each of them.
    removeAgeScreenView(ageScreen);
    if (auto photos = buttonForId("PHOTOS"))
        onSharePress(photos);
}

void Y4SharingMainView::hideAllNotAllowedButtons() {
    const auto age = pf::UserDefaults::standard().integerForKey(Y4AgeScreeningView::kUserSelectedAgeKey);
    // Only ages 1 to 13 go on: a stored 13 hides the buttons, 14 leaves them, and 0 means there is
    // no answer to act on yet.
    if (age == 0 || age > 13)
        return;
    for (auto& b : m_buttons) {
        // The lookup cannot give null here, because the tags were taken from m_flows and the list
        // does not change afterwards. The photo button keeps its height on the page and moves to
        // the middle, which matters in landscape, where it stood in a column.
        if (flowOfButton(*b)->id() != "PHOTOS")
            b->removeFromSuperview();
        else
            b->setCenter({bounds().width() / 2, b->center().y});
    }
}

std::string Y4SharingMainView::findNoInternetConnectionMessageForFlow(const Y4SharingFlow& flow) {
    // The wording follows what is being shared and not the service, so a new share type needs its
    // own case or the press ends in the exception.
    switch (flow.shareType()) {
    case Y4ShareTypeImage:
        return localizedString("This image cannot be uploaded because you are currently not connected to the "
                               "internet. Please make sure you have an internet connection and try again.");
    case Y4ShareTypeVideo:
        return localizedString("This video cannot be uploaded because you are currently not connected to the "
                               "internet. Please make sure you have an internet connection and try again.");
    case Y4ShareTypeLink:
        return localizedString("Please make sure you have an internet connection and try again.");
    default:
        throw std::invalid_argument("Unknown share type " + std::to_string(flow.shareType()));
    }
}

void Y4SharingMainView::showNoInternetConnectionDialogForFlow(const Y4SharingFlow& flow) {
    pf::AlertView::make(localizedString("No internet connection"), findNoInternetConnectionMessageForFlow(flow), {},
                        {localizedString("OK")})
        ->show();
}

void Y4SharingMainView::viewDidAppear() {
    restartIdleTimer();
    auto& rate = Y4RateApp::sharedRateApp();
    // The flag is cleared only when the dialog is asked for, so one finished publish leads to at
    // most one request. On the link page, or once the app is rated, it simply stays set.
    if (m_publishFinished && !m_linkSharingFlow && !rate.hasUserRatedApplication()) {
        rate.showUserApplicationRateDialog({});
        m_publishFinished = false;
    }
}

void Y4SharingMainView::onPublishFinishForFlow(const std::shared_ptr<Y4SharingFlow>& flow) {
    m_publishFinished = true;
    const std::string& id = flow->id();
    // Lists the flows that may be used once per page. The Facebook ones are recognised by class
    // and not by id, so an FB flow of another class keeps its button enabled.
    const bool once = id == "PHOTOS" || id == "YT" || id == "RR" ||
                      dynamic_cast<const Y4FacebookTextSharingFlow*>(flow.get()) ||
                      dynamic_cast<const Y4FacebookImageSharingFlow*>(flow.get()) ||
                      dynamic_cast<const Y4FacebookIos6VideoSharingFlow*>(flow.get()) ||
                      dynamic_cast<const Y4FacebookVideoSharingFlow*>(flow.get());
    if (!once)
        return;
    for (auto& b : m_buttons)
        if (flowOfButton(*b) == flow)
            b->setEnabled(false);
}

void Y4SharingMainView::onPublishErrorForFlow(const pf::Error& /*error*/, const std::shared_ptr<Y4SharingFlow>& flow) {
    // After an error only the photo-library button is switched off; the others stay enabled for
    // another try.
    if (flow->id() != "PHOTOS")
        return;
    for (auto& b : m_buttons)
        if (flowOfButton(*b) == flow)
            b->setEnabled(false);
}
