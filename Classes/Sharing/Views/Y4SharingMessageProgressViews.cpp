/*
 * Drives the pages that follow the choice of a flow: converting, authorizing, publishing and the
 * final message. The common page builds the icon, label, bar and spinner once in
 * loadViewWithFrame, and setProgressType decides which indicator is attached. updateView then fits
 * a page to a flow: the derived versions call the common one first and add their own text and
 * close-button state. Texts come from per-page tables that throw for unknown flows, and orFallback
 * turns a miss into a default. An error ends in an alert whose dismissal reaches the state manager
 * as the error-dismissed action.
 */
#include "Classes/Sharing/Views/Y4SharingMessageProgressViews.h"

#include <cmath>
#include <stdexcept>

#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Classes/Sharing/States/Y4UiStateManager.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Media/PhotoLibrary.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/SignIn.h"
#include "Platform/Services/SocialGraph.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/UI/Y4ProgressBar.h"

namespace {
using pf::localizedString;

// Because this never returns, a default case that calls it needs no break and cannot run on into
// the code after the switch.
[[noreturn]] void unknownShareType(unsigned type) {
    throw std::invalid_argument("Unknown shareType=" + std::to_string(type));
}

bool oneOf(const std::string& id, std::initializer_list<const char*> ids) {
    for (const char* i : ids)
        if (id == i)
            return true;
    return false;
}

void keepAwake() {
    // Stops the device from locking itself while a long step runs. The showError methods and the
    // final page call restartIdleTimer when that step is over.
    pf::Application::shared().setIdleTimerDisabled(true);
}

// The tables raise for flows they do not know; a page must still show, so a miss is logged and the
// page falls back to a text that fits any flow rather than ending the app.
template <class Lookup> auto orFallback(Lookup lookup, decltype(lookup()) fallback) -> decltype(lookup()) {
    // The fallback must have exactly the lookup's return type, which is why callers write
    // std::string() or an empty optional. Only exceptions derived from std::exception are caught.
    try {
        return lookup();
    } catch (const std::exception& e) {
        pf::Log::error(std::string("Sharing: ") + e.what());
        return fallback;
    }
}
} // namespace

// ---- Common page -----------------------------------------------------------------------------------

void Y4SharingMessageProgressCommonView::loadViewWithFrame(const pf::Rect& frame) {
    // The base call has to come first, since the background view it sets up is measured and filled
    // below.
    Y4SharingCommonView::loadViewWithFrame(frame);
    m_landscape = isLandscape();
    // The icon view has no image or size until updateView gives it both.
    m_iconImageView = pf::View::make<pf::ImageView>();
    addSubview(m_iconImageView);
    const pf::Rect bg = backgroundView()->frame();
    const pf::Size labelSize = isPad() ? pf::Size{400, 84} : pf::Size{230, 56};
    m_progressLabel = pf::View::make<Y4SharingLabel>(whole(
        {(bg.width() - labelSize.width) / 2, (bg.height() - labelSize.height) / 2, labelSize.width, labelSize.height}));
    // Stands only until a page sets its own text through updateMessage.
    m_progressLabel->setText("[Change me]");
    backgroundView()->addSubview(m_progressLabel);
    // The bar is made with an empty frame and its size is read back, so the bar itself decides how
    // large it is. Neither it nor the spinner is added to the page here; setProgressType does
    // that.
    m_progressBar = pf::View::make<Y4ProgressBar>(pf::Rect{}, 0);
    const pf::Size barSize = m_progressBar->frame().size;
    const double t = m_landscape ? 240 : isPad() ? 185 : isTallPhone() ? 310 : 266;
    // It sits in the background view, so it is centred in that view's own coordinates.
    m_progressBar->setFrame(whole({(bg.width() - barSize.width) / 2, bg.y() + t, barSize.width, barSize.height}));
    m_indicator = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    const double d = m_landscape ? 10 : isPad() ? 70 : 50;
    m_indicator->setCenter({bg.midX() - bg.x(), bg.midY() - bg.y() + d});
}

void Y4SharingMessageProgressCommonView::setProgressType(unsigned type) {
    // 0 shows the text alone, 1 the bar and 2 the spinner. The label, bar and spinner are used
    // below, so loadViewWithFrame must have run.
    if (type > 2)
        throw std::invalid_argument("Unknown progressType " + std::to_string(type));
    m_landscape = isLandscape();
    // A repeated type skips the layout as well, so this call alone does not move anything after a
    // change of orientation.
    if (type == m_progressType)
        return;
    m_progressType = type;
    const pf::Rect bg = backgroundView()->frame();
    pf::Rect label = m_progressLabel->frame();
    double top = isPad() ? 340 : (isTallPhone() && !m_landscape) ? 290 : 180;
    // In landscape the label goes right on top of the bar. With the bar at y = 260 and a label 56
    // high, top is 204, and the last step below puts the bar at 260 again.
    if (m_landscape)
        top = m_progressBar->frame().y() - label.height();
    // Both are taken off first, so at most one of them is on the page whichever type was set
    // before.
    m_progressBar->removeFromSuperview();
    m_indicator->removeFromSuperview();
    if (type == 2)
        backgroundView()->addSubview(m_indicator);
    else if (type == 1)
        backgroundView()->addSubview(m_progressBar);
    // With no indicator the label sits in the middle of the background; otherwise it moves to top
    // and leaves room for the bar beneath it.
    if (type == 0)
        label.origin = {(bg.width() - label.width()) / 2, (bg.height() - label.height()) / 2};
    else
        label.origin = {(bg.width() - label.width()) / 2, top};
    m_progressLabel->setFrame(whole(label));
    pf::Rect bar = m_progressBar->frame();
    // The bar follows the label's lower edge. On the pad, a label at 340 with a height of 84 puts
    // the bar at 424.
    bar.origin.y = m_progressLabel->frame().maxY();
    m_progressBar->setFrame(bar);
}

void Y4SharingMessageProgressCommonView::viewWillAppear() {
    // The spinner is started whatever the progress type, so setProgressType can attach it later
    // without having to start it.
    m_indicator->startAnimating();
}

void Y4SharingMessageProgressCommonView::viewDidDisappear() {
    m_indicator->stopAnimating();
}

void Y4SharingMessageProgressCommonView::updateView(const std::shared_ptr<Y4SharingFlow>& flow) {
    // A flow without a logo gives an empty name, which becomes a null image, and updateIcon then
    // shrinks the icon view to nothing.
    const std::string icon = orFallback([&] { return findIconForFlowId(flow->id()); }, std::string());
    updateIcon(icon.empty() ? nullptr : pf::Image::named(icon));
    // onClosePress switches the button off, so a page that is used again needs it switched back on
    // here.
    closeButton()->setEnabled(true);
}

void Y4SharingMessageProgressCommonView::updateIcon(const std::shared_ptr<pf::Image>& image) {
    m_iconImageView->setImage(image);
    const pf::Size s = image ? image->size() : pf::Size{};
    // c is the distance from the top of the background to the middle of the icon, so logos of
    // different heights share a centre line. On the pad a logo 100 high starts 130 points below
    // that top.
    const double c = isPad() ? 180 : (isTallPhone() && !m_landscape) ? 130 : 86;
    const pf::Rect bg = backgroundView()->frame();
    // The icon is a child of the page and not of the background, so bg.y() is added here, while
    // the label's frame does without it.
    m_iconImageView->setFrame(whole({(frame().width() - s.width) / 2, bg.y() + c - s.height / 2, s.width, s.height}));
}

std::string Y4SharingMessageProgressCommonView::findIconForFlowId(const std::string& id) {
    std::string service;
    if (id == "PHOTOS")
        service = "photos";
    else if (id == "MAIL")
        service = "mail";
    else if (id == "FBMESSENGER")
        service = "messenger";
    else if (id == "FB" || id == "TEST")
        service = "facebook";
    else if (id == "TW")
        service = "twitter";
    else if (id == "YT")
        service = "youtube";
    else if (id == "RR")
        service = "renren";
    else
        throw std::invalid_argument("Unknown icon ID: " + id);
    return deviceImageName("share_progress_" + service + "_logo.png");
}

void Y4SharingMessageProgressCommonView::updateMessage(const std::string& text) {
    m_progressLabel->updateTextWithFontSizeAdjustment(text);
}

void Y4SharingMessageProgressCommonView::updateProgress(float progress) {
    // The value reaches the bar even while the bar is off the page, so progress is not lost if it
    // is attached later.
    m_progressBar->setProgress(progress);
}

void Y4SharingMessageProgressCommonView::onClosePress() {
    // A second press cannot fire a second cancel.
    closeButton()->setEnabled(false);
    Y4SharingCommonView::onClosePress();
}

void Y4SharingMessageProgressCommonView::AlertAnswer::alertViewDidDismissWithButtonIndex(pf::AlertView& alert,
                                                                                         int index) {
    // Runs when the alert has been dismissed, so the action that follows does not start while the
    // alert is still up.
    m_page.alertViewClickedButtonAtIndex(alert, index);
}

void Y4SharingMessageProgressCommonView::alertViewClickedButtonAtIndex(pf::AlertView& /*alert*/, int /*index*/) {
    // Which button was pressed makes no difference here: each one leads to the same action.
    // Without a state manager nothing happens.
    if (auto* manager = stateManager())
        manager->fireAction(Y4SharingActionErrorDismissed);
}

void Y4SharingMessageProgressCommonView::showAlert(const std::string& title, const std::string& message,
                                                   std::vector<std::string> buttons) {
    // m_alertAnswer is what brings the dismissal back to this page; an alert shown without it
    // would leave the flow waiting on its error.
    pf::AlertView::make(title, message, m_alertAnswer, std::move(buttons))->show();
}

std::string Y4SharingMessageProgressCommonView::errorText(const std::string& message, const pf::Error& error) {
    // The domain and code are added in plain form. Code 5 in domain D after "Link was not posted.
    // Please try again." gives a blank line and then "Error: D (5)".
    std::string text = message + "\n\nError: " + error.domain + " (" + std::to_string(error.code) + ")";
    // A write on this device that failed says what stood in its way, which the user alone can clear.
    const bool localWrite =
        error.domain == pf::MailComposeViewController::kErrorDomain ||
        (error.domain == pf::PhotoLibrary::kErrorDomain && error.code == pf::PhotoLibrary::kErrorWriteFailed);
    if (localWrite && !error.message.empty())
        text += "\n" + error.message;
    return text;
}

// ---- Converting --------------------------------------------------------------------------------------

void Y4SharingConvertingView::loadViewWithFrame(const pf::Rect& frame) {
    Y4SharingMessageProgressCommonView::loadViewWithFrame(frame);
    // This page has no updateView of its own, so its indicator and text are set at load and do not
    // depend on a flow.
    setProgressType(1);
    updateMessage(localizedString("Converting video..."));
}

void Y4SharingConvertingView::viewDidAppear() {
    keepAwake();
}

void Y4SharingConvertingView::showError() {
    // The step is over once it has failed, so the screen may go dark again while the alert waits
    // for an answer.
    restartIdleTimer();
    showAlert(localizedString("Video converting failed"),
              localizedString("Please ensure you have enough space left on the device to make a video (20MB+)."),
              {localizedString("OK")});
}

// ---- Authorizing -------------------------------------------------------------------------------------

void Y4SharingAuthorizingView::loadViewWithFrame(const pf::Rect& frame) {
    Y4SharingMessageProgressCommonView::loadViewWithFrame(frame);
    setProgressType(2);
}

void Y4SharingAuthorizingView::updateView(const std::shared_ptr<Y4SharingFlow>& flow) {
    Y4SharingMessageProgressCommonView::updateView(flow);
    // Flows without an authorizing text, such as link shares, end up with an empty label beside
    // the spinner.
    updateMessage(orFallback([&] { return findProgressStringForFlow(*flow); }, std::string()));
    // Set after the common updateView, which enables the button but does not change whether it is
    // hidden.
    closeButton()->setHidden(!flow->canCancelAuthorization());
}

void Y4SharingAuthorizingView::viewDidAppear() {
    keepAwake();
}

std::string Y4SharingAuthorizingView::findProgressStringForFlow(const Y4SharingFlow& flow) {
    const std::string& id = flow.id();
    // Each break leads to the throw after the switch, so a known share type with an unlisted flow
    // is reported by its id, and an unknown share type by its number.
    switch (flow.shareType()) {
    case Y4ShareTypeImage:
        if (id == "TEST")
            return localizedString("Uploading image...");
        break;
    case Y4ShareTypeVideo:
        if (oneOf(id, {"FB", "FBMESSENGER", "YT", "TEST"}))
            return localizedString("Uploading video...");
        break;
    case Y4ShareTypeLink:
        break;
    default:
        unknownShareType(flow.shareType());
    }
    throw std::invalid_argument("Unknown 'progress' string ID: " + id);
}

std::string Y4SharingAuthorizingView::findErrorTitleForErrorForFlow(const pf::Error& error, const Y4SharingFlow& flow) {
    if (flow.id() == "FB" && error.domain == kAccountAccessDomain && error.code == 1)
        return localizedString("Cannot Share to Facebook");
    return localizedString("Error");
}

std::string Y4SharingAuthorizingView::findErrorMessageForErrorForFlow(const pf::Error& error,
                                                                      const Y4SharingFlow& flow) {
    const std::string& id = flow.id();
    const bool access = error.domain == kAccountAccessDomain;
    // The order matters: the access errors are tested before the general FB and TW answer further
    // down, which would otherwise hide them. The YouTube account error comes before the general YT
    // text for the same reason.
    if (id == "FB" && access && error.code == 1)
        return localizedString("Go to Settings -> Facebook and enable Facebook for this app.");
    if (id == "TW" && access && error.code == 1)
        return localizedString("Go to Settings -> Twitter and enable Twitter for this app.");
    if ((id == "FB" || id == "TW") && access && error.code == 2)
        return "No accounts with granted access. Let me guess... You are on simulator! Go stand in the corner and "
               "thank Apple. :-)";
    if (id == "FB" || id == "TW")
        return localizedString("Video was not uploaded. Please try again.");
    if (id == "YT" && error.domain == kYouTubeDomain && error.code == 2001)
        return localizedString("Cannot upload because your Google account is not connected with a YouTube account.");
    if (id == "YT")
        return localizedString("Video was not uploaded. Please try again.");
    if (id == "TEST")
        return "Error " + std::to_string(error.code) + ": " + error.message;
    // showErrorForFlow catches this and shows a general text, so a flow missing from the list
    // still gets its alert.
    throw std::invalid_argument("Unknown 'authorizing error message' for flow " + id);
}

void Y4SharingAuthorizingView::showErrorForFlow(const pf::Error& error, const std::shared_ptr<Y4SharingFlow>& flow) {
    restartIdleTimer();
    // With the close button hidden, the alert is the way on, and the page cannot fire a cancel
    // next to the error-dismissed action.
    closeButton()->setHidden(true);
    // A desktop without the user's sign-in identifiers says so, in one line.
    if ((error.domain == pf::SignIn::kErrorDomain && error.code == pf::SignIn::kErrorCodeNotSetUp) ||
        (error.domain == pf::SocialGraph::kErrorDomain && error.code == pf::SocialLoginManager::kErrorCodeNotSetUp)) {
        showAlert(localizedString("Error"), error.message, {localizedString("OK")});
        return;
    }
    // The order of the buttons is a contract with alertViewClickedButtonAtIndex: 0 is OK, and 1,
    // when present, is the account link.
    std::vector<std::string> buttons = {localizedString("OK")};
    if (error.domain == kYouTubeDomain && error.code == 2001)
        buttons.push_back(localizedString("Link my account"));
    // The title lookup needs no fallback because it has a default answer and does not throw; the
    // message lookup can.
    showAlert(findErrorTitleForErrorForFlow(error, *flow),
              errorText(orFallback([&] { return findErrorMessageForErrorForFlow(error, *flow); },
                                   localizedString("Something went wrong. Please try again.")),
                        error),
              std::move(buttons));
}

void Y4SharingAuthorizingView::alertViewClickedButtonAtIndex(pf::AlertView& alert, int index) {
    // Index 1 exists only on the YouTube account alert, the one with two buttons. The call below
    // still runs after the page is opened, so the flow leaves its error state either way.
    if (index == 1)
        pf::Application::shared().openURL("https://m.youtube.com/create_channel");
    Y4SharingMessageProgressCommonView::alertViewClickedButtonAtIndex(alert, index);
}

// ---- Publishing --------------------------------------------------------------------------------------

void Y4SharingPublishingView::updateView(const std::shared_ptr<Y4SharingFlow>& flow) {
    Y4SharingMessageProgressCommonView::updateView(flow);
    // Saving to the photo library gets the spinner; the other flows get the bar, which
    // updateProgress fills.
    setProgressType(flow->id() == "PHOTOS" ? 2 : 1);
    updateMessage(
        orFallback([&] { return findProgressStringForFlow(*flow); }, std::optional<std::string>()).value_or(""));
    closeButton()->setHidden(!flow->canCancelPublishing());
}

void Y4SharingPublishingView::viewDidAppear() {
    keepAwake();
}

std::optional<std::string> Y4SharingPublishingView::findProgressStringForFlow(const Y4SharingFlow& flow) {
    const std::string& id = flow.id();
    // There are three outcomes: a text, nullopt for the photo library, which shows the spinner
    // alone, or an exception for a pair of flow and share type that is not listed.
    switch (flow.shareType()) {
    case Y4ShareTypeImage:
        if (id == "PHOTOS")
            return std::nullopt;
        if (oneOf(id, {"FB", "RR", "TEST"}))
            return localizedString("Uploading image...");
        break;
    case Y4ShareTypeVideo:
        if (id == "PHOTOS")
            return std::nullopt;
        if (oneOf(id, {"FB", "FBMESSENGER", "YT", "RR", "TEST"}))
            return localizedString("Uploading video...");
        break;
    case Y4ShareTypeLink:
        if (id == "FB")
            return localizedString("Sharing to Facebook...");
        break;
    default:
        unknownShareType(flow.shareType());
    }
    throw std::invalid_argument("Unknown 'progress' string ID: " + id);
}

std::string Y4SharingPublishingView::findErrorTitleForErrorForFlow(const pf::Error& error, const Y4SharingFlow& flow) {
    // Only a refused access to the photo library gets its own title, and it goes with the Settings
    // hint in findErrorMessageForErrorForFlow.
    if (flow.id() == "PHOTOS" && error.domain == pf::PhotoLibrary::kErrorDomain &&
        error.code == pf::PhotoLibrary::kErrorAccessDenied)
        return localizedString("Cannot Save to Photos");
    return localizedString("Error");
}

std::string Y4SharingPublishingView::findErrorMessageForErrorForFlow(const pf::Error& error,
                                                                     const Y4SharingFlow& flow) {
    const std::string& id = flow.id();
    // Both ways out of this block return, so a photo-library error does not reach the upload texts
    // below.
    if (id == "PHOTOS") {
        if (error.domain == pf::PhotoLibrary::kErrorDomain && error.code == pf::PhotoLibrary::kErrorAccessDenied)
            return localizedString("Go to Settings -> Privacy -> Photos and enable Photos for this app.");
        return localizedString("Cannot save to Photos.");
    }
    if (id == "FBMESSENGER" || id == "YT" || id == "RR")
        return localizedString("Video was not uploaded. Please try again.");
    if (id == "FB") {
        // Facebook is the one flow here whose text depends on the share type, because it handles
        // images, videos and links alike.
        switch (flow.shareType()) {
        case Y4ShareTypeImage:
            return localizedString("Image was not uploaded. Please try again.");
        case Y4ShareTypeVideo:
            if (error.domain == "Y4FacebookIos6VideoSharingFlowErrorDomain" && error.code == 1)
                return "No authorization token. Let me guess... You are on simulator! Go stand in the corner and "
                       "thank to Apple. :-)";
            return localizedString("Video was not uploaded. Please try again.");
        case Y4ShareTypeLink:
            return localizedString("Link was not posted. Please try again.");
        default:
            unknownShareType(flow.shareType());
        }
    }
    if (id == "MAIL")
        return localizedString("Mail was not sent. Please try again.");
    if (oneOf(id, {"TW", "SW"}))
        return localizedString("Link was not posted. Please try again.");
    if (id == "TEST")
        return "Error " + std::to_string(error.code) + ": " + error.message;
    throw std::invalid_argument("Unknown 'publishing error message' string ID: " + id);
}

void Y4SharingPublishingView::showErrorForFlow(const pf::Error& error, const std::shared_ptr<Y4SharingFlow>& flow) {
    restartIdleTimer();
    closeButton()->setHidden(true);
    // There is a single button, so the only index that comes back is that of OK.
    showAlert(findErrorTitleForErrorForFlow(error, *flow),
              errorText(orFallback([&] { return findErrorMessageForErrorForFlow(error, *flow); },
                                   localizedString("Something went wrong. Please try again.")),
                        error),
              {localizedString("OK")});
}

// ---- After publish -----------------------------------------------------------------------------------

void Y4SharingAfterPublishView::updateView(const std::shared_ptr<Y4SharingFlow>& flow) {
    // setProgressType is not called for this page, so the label stays in the middle where
    // loadViewWithFrame put it, with no bar or spinner.
    Y4SharingMessageProgressCommonView::updateView(flow);
    updateMessage(orFallback([&] { return findDoneString(*flow); }, std::string()));
}

void Y4SharingAfterPublishView::viewDidAppear() {
    // The work is done by the time this page shows, so the idle timer that the earlier pages held
    // off may run again.
    restartIdleTimer();
}

std::string Y4SharingAfterPublishView::findDoneString(const Y4SharingFlow& flow) {
    const std::string& id = flow.id();
    // The text depends on both share type and flow: YT has one for a video, but an image with YT
    // leaves the switch and throws, and updateView then shows an empty label.
    switch (flow.shareType()) {
    case Y4ShareTypeImage:
        if (id == "PHOTOS")
            return localizedString("Your image was saved to Photos.");
        if (id == "FB" || id == "TEST")
            return localizedString("Your image was uploaded to Facebook.");
        if (id == "RR")
            return localizedString("Your image was uploaded to Renren.");
        break;
    case Y4ShareTypeVideo:
        if (id == "PHOTOS")
            return localizedString("Your video was saved to Photos.");
        if (id == "FB" || id == "TEST")
            return localizedString("Your video was uploaded to Facebook.");
        if (id == "FBMESSENGER")
            return "";
        if (id == "YT")
            return localizedString("Your video was uploaded to YouTube.");
        if (id == "RR")
            return localizedString("Your video was uploaded to Renren.");
        break;
    case Y4ShareTypeLink:
        if (id == "FB")
            return localizedString("Your link was posted to Facebook.");
        break;
    default:
        unknownShareType(flow.shareType());
    }
    throw std::invalid_argument("Unknown 'done' string ID: " + id);
}
