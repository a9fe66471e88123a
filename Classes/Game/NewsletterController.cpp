/*
 * Asks the user to subscribe to a newsletter, prepares the subscription mail and can poll the
 * server until it confirms the subscription. Whether the question is due depends on the stored
 * age, the mail setup, the apps grid values and a small property list that keeps the ask count,
 * date and code between runs. A yes leads, past an age screen if the age is unknown, to the mail
 * composer; its result is stored, and a delayed step then closes the composer and releases the
 * screen. The screen and the event suffix are set when the dialog opens and are needed until that
 * close. Polling runs apart from this, with its own timers.
 */
#include "Classes/Game/NewsletterController.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// Returned by reference so that the same slot can be filled on first use and emptied again by
// resetForTests.
std::shared_ptr<NewsletterController>& shared() {
    static std::shared_ptr<NewsletterController> instance;
    return instance;
}

std::shared_ptr<Y4AppsGrid> newsletterControllerGrid() {
    return Y4AppsGrid::hasSharedAppsGrid() ? Y4AppsGrid::sharedAppsGrid() : nullptr;
}

// Takes a getter of the grid as a member pointer. A grid that does not exist looks the same to
// callers as a grid without the value, so without a grid there is no subscription address and the
// question is not asked.
std::optional<std::string> gridValue(std::optional<std::string> (Y4AppsGrid::*get)() const) {
    auto g = newsletterControllerGrid();
    return g ? ((*g).*get)() : std::nullopt;
}

// Callers treat 0 as an age not chosen yet. The stored number is clamped, so an oversized one
// cannot wrap round into the allowed range.
int storedAge() {
    return pf::clampToInteger<int>(pf::UserDefaults::standard().integerForKey(Y4AgeScreeningView::kUserSelectedAgeKey));
}

// The ask file as a dictionary; nothing when it is missing or cannot be read as one.
std::optional<pf::Plist> readLetter() {
    auto plist =
        pf::PropertyList::readFile(NewsletterController::letterFilePath(), NewsletterController::kMaxLetterFileBytes);
    if (!plist || !plist->isDict())
        return std::nullopt;
    return plist;
}

} // namespace

std::shared_ptr<NewsletterController> NewsletterController::sharedNewsletter() {
    if (!shared())
        shared() = std::make_shared<NewsletterController>();
    return shared();
}

void NewsletterController::resetForTests() {
    if (shared())
        shared()->stopCheckingForNewsletterSubscriptionStatus();
    shared().reset();
}

std::string NewsletterController::letterFilePath() {
    return pf::joinPath(pf::Sandbox::documentsPath(), kLetterFileName);
}

// True means that no question is due now, which covers more than a real subscription. The due
// check must run first, since it sets m_lastAskCount for the dialog.
bool NewsletterController::checkIfUserHasSubscribedToNewsletter(const std::shared_ptr<pf::ViewController>& screen) {
    const bool notDue = hasUserSubscribedToNewsletter();
    if (!notDue)
        showNewsletterSubscribeDialogWithAskCount(screen, m_lastAskCount);
    return notDue;
}

// Answers true for each reason not to ask: too young, no mail account, already subscribed, no
// address, already answered, or asked too recently. It also refreshes m_lastAskCount, which stays
// 0 unless the file holds a count.
bool NewsletterController::hasUserSubscribedToNewsletter() {
    m_lastAskCount = 0;
    const int age = storedAge();
    // Ages 1 to 13 are not asked. An unknown age of 0 goes on, because the age screen can follow
    // after the user says yes.
    if (age >= 1 && age <= 13)
        return true;
    if (!pf::MailComposeViewController::canSendMail())
        return true;
    if (gridValue(&Y4AppsGrid::newsletterSubscriptionCode))
        return true;
    if (!gridValue(&Y4AppsGrid::newsletterSubscribeEmail))
        return true;
    // With no readable file the user counts as not asked yet, so the question is due.
    const auto letter = readLetter();
    if (!letter)
        return false;
    const pf::Plist& code = (*letter)["code"];
    if (code.isString()) {
        // The grid has no code at this point, or the check above would have returned, so the
        // stored "none" is handed to it again.
        if (code.asString() == "none")
            forceGridUpdateWithCode("none");
        return true;
    }
    if (!letter->contains("askCount"))
        return false;
    m_lastAskCount = pf::clampToInteger<int>((*letter)["askCount"].asInteger());
    // Two is the final mark: it is reached by a second refusal, or written directly after a final
    // answer.
    if (m_lastAskCount >= 2)
        return true;
    const pf::Date askDate = (*letter)["askDate"].asDate();
    // After a single refusal the question rests until kAskInterval has passed since the stored
    // date.
    return pf::Date::now().secondsSinceReference < askDate.secondsSinceReference + kAskInterval;
}

// Uses the same age, mail and grid conditions as the due check but ignores the stored answers, so
// it can be true for someone who has already refused for good.
bool NewsletterController::canUserSubscribeToNewsletter() {
    const int age = storedAge();
    return pf::MailComposeViewController::canSendMail() && !gridValue(&Y4AppsGrid::newsletterSubscriptionCode) &&
           gridValue(&Y4AppsGrid::newsletterSubscribeEmail) && (age == 0 || age > 13);
}

void NewsletterController::showNewsletterSubscribeDialogWithAskCount(const std::shared_ptr<pf::ViewController>& screen,
                                                                     int count) {
    m_didSendNewsletterMail = false;
    // The suffix tells the events apart by ask number: a count of 0 gives " 1", so a refusal is
    // logged as "no 1". A negative count stands for a dialog opened outside the counted asks and
    // gives " about".
    m_eventAppendAskCount = count >= 0 ? " " + std::to_string(count + 1) : std::string(" about");
    m_viewCont = screen;
    auto dialog = pf::View::make<Y4AlertPopupDialog>(pf::localizedString("Newsletter"),
                                                     pf::localizedString("Subscribe to Vontal Qoz's Newsletter?"));
    dialog->setButtons({pf::localizedString("NO"), pf::localizedString("YES")});
    dialog->setTag(kDialogTag);
    dialog->setDelegate(weak_from_this());
    dialog->showDialog();
    m_didShowNewsletterAlert = true;
}

void NewsletterController::log(const std::string& what) {
    Y4Analitics::logNewsletterSubscription(what + m_eventAppendAskCount.value_or(""));
}

// Null when no screen is held or when the screen does not implement the presenter interface, so
// callers must test the result.
std::shared_ptr<NewsletterPresenter> NewsletterController::presenter() const {
    return std::dynamic_pointer_cast<NewsletterPresenter>(m_viewCont);
}

void NewsletterController::dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index) {
    // Ignores dialogs other than the one tagged when this controller opened it.
    if (dialog.tag() != kDialogTag)
        return;
    switch (index) {
    case 0:
        log("no");
        // Not final: the count goes up by one, so a first refusal allows one more ask after the
        // interval.
        userWasAskedToSubscribeToNewsletterWithCode(false, std::nullopt);
        closeNewsletterSubscription();
        break;
    case 1:
        // With an unknown age, the decision passes to the age screen. Its callbacks either
        // continue to the mail in okButtonPressed or end the matter in removeAgeScreenView, so
        // "subscribe" is not logged yet.
        if (storedAge() == 0 && Y4AgeScreeningView::showAgeScren() && m_viewCont) {
            auto age = pf::View::make<Y4AgeScreeningView>(
                pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()), nullptr, nullptr, 1);
            age->setDelegate(std::weak_ptr<Y4AgeScreeningViewDelegate>(weak_from_this()));
            m_viewCont->view()->addSubview(age);
        } else {
            log("subscribe");
            showNewsleterRegisterEmailView();
        }
        break;
    case 2:
        log("already_did");
        userWasAskedToSubscribeToNewsletterWithCode(true, std::string("none"));
        forceGridUpdateWithCode("none");
        closeNewsletterSubscription();
        break;
    default:
        break;
    }
}

void NewsletterController::okButtonPressed(Y4AgeScreeningView& screen) {
    // Removing the view may release its last owner, so this reference keeps the screen alive until
    // the method returns.
    auto keep = screen.shared_from_this();
    log("subscribe");
    showNewsleterRegisterEmailView();
    screen.removeFromSuperview();
}

void NewsletterController::removeAgeScreenView(Y4AgeScreeningView& screen) {
    auto keep = screen.shared_from_this();
    log("no ageGate");
    // Final but without a code: no mail was written, yet the user must not be asked again.
    userWasAskedToSubscribeToNewsletterWithCode(true, std::nullopt);
    // Must come before the close below, which resets m_viewCont; presenter() would then return
    // null.
    if (auto p = presenter())
        p->newsletterSubscriptionBlockedByAgeScreen();
    closeNewsletterSubscription();
    screen.removeFromSuperview();
}

// A token of "42" gives "tkn42"; without a grid or token the result is just "tkn".
std::string NewsletterController::getNewCode() {
    return "tkn" + gridValue(&Y4AppsGrid::newsletterSubscribeToken).value_or("");
}

void NewsletterController::showNewsleterRegisterEmailView() {
    m_didSendNewsletterMail = false;
    const auto address = gridValue(&Y4AppsGrid::newsletterSubscribeEmail);
    if (!address)
        return;
    // Fixed once here, so the code in the mail and the code stored after sending are the same even
    // if the grid's token changes in between.
    m_pendingCode = getNewCode();
    // Tested here again because the dialog itself can be opened without the due check having run.
    if (!pf::MailComposeViewController::canSendMail()) {
        pf::AlertView::make(pf::localizedString("Error"),
                            pf::localizedString("Cannot send email, your email client is not configured."), {},
                            {pf::localizedString("OK")})
            ->show();
        return;
    }
    auto composer = pf::ViewController::make<pf::MailComposeViewController>();
    composer->setMailComposeDelegate(std::weak_ptr<pf::MailComposeDelegate>(weak_from_this()));
    composer->setSubject(gridValue(&Y4AppsGrid::newsletterSubscribeSubject)
                             .value_or(pf::localizedString("I subscribe to Vontal Qoz's Newsletter.")));
    std::string body;
    if (auto gridBody = gridValue(&Y4AppsGrid::newsletterSubscribeBody))
        body = *gridBody;
    else
        body = pf::localizedString("Notify me about new apps and other fun stuff from Tarvolt.") + "\n\n" +
               pf::localizedString("Subscription token:") + " ";
    // The code is appended directly, so a body text from the grid must bring its own space or line
    // break at the end. The default text ends with a space.
    composer->setMessageBodyIsHTML(body + m_pendingCode, false);
    composer->setToRecipients({*address});
    if (pf::Device::isPad())
        composer->setModalPresentationStyle(pf::ModalPresentationStyle::FormSheet);
    else
        composer->setModalTransitionStyle(pf::ModalTransitionStyle::FlipHorizontal);
    if (m_viewCont)
        m_viewCont->presentViewController(composer, true);
}

void NewsletterController::mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& controller,
                                                                         pf::MailComposeResult result,
                                                                         const std::optional<pf::Error>& error) {
    // Keeps hold of the composer, which stays on screen until sendMailDismissMailDialog closes it.
    m_mailController = std::static_pointer_cast<pf::MailComposeViewController>(controller.shared_from_this());
    std::shared_ptr<pf::AlertView> alert;
    const auto self = std::weak_ptr<pf::AlertViewDelegate>(weak_from_this());
    switch (result) {
    case pf::MailComposeResult::Saved:
        alert =
            pf::AlertView::make(pf::localizedString("Info"), pf::localizedString("Mail was saved to drafts folder."),
                                self, {pf::localizedString("OK")});
        // A draft is treated as a final answer and its code is stored, since the user may send it
        // later. m_didSendNewsletterMail stays false, so the delegate is not told of a sent mail.
        userWasAskedToSubscribeToNewsletterWithCode(true, m_pendingCode);
        break;
    case pf::MailComposeResult::Sent:
        Y4Analitics::logNewsletterSubscriptionEmailSent(m_eventAppendAskCount.value_or(""));
        m_didSendNewsletterMail = true;
        alert = pf::AlertView::make(pf::localizedString("Info"), pf::localizedString("Mail was sent."), self,
                                    {pf::localizedString("OK")});
        userWasAskedToSubscribeToNewsletterWithCode(true, m_pendingCode);
        break;
    case pf::MailComposeResult::Failed:
        alert = pf::AlertView::make(pf::localizedString("Error"),
                                    pf::localizedString("Mail was not sent. Error:") + " " +
                                        (error ? error->message : std::string()),
                                    self, {pf::localizedString("OK")});
        // A failure counts as an ordinary ask and not as a final answer, so the question can come
        // up again.
        userWasAskedToSubscribeToNewsletterWithCode(false, std::nullopt);
        break;
    default:
        userWasAskedToSubscribeToNewsletterWithCode(false, std::nullopt);
        break;
    }
    // When there is an alert, closing waits until the user has dismissed it;
    // alertViewDidDismissWithButtonIndex then starts the same half-second timer. Without an alert
    // the timer starts right away.
    if (alert) {
        alert->setTag(kResultAlertTag);
        alert->show();
        return;
    }
    m_dismissTimers += pf::RunLoop::main().after(0.5, [this] { sendMailDismissMailDialog(); });
}

void NewsletterController::alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int) {
    if (alert.tag() != kResultAlertTag)
        return;
    m_dismissTimers += pf::RunLoop::main().after(0.5, [this] { sendMailDismissMailDialog(); });
}

// Last step after the composer: takes it down, tells the delegate only if a mail was sent, then
// clears the state. Resetting m_delegate means it is told at most once per registration.
void NewsletterController::sendMailDismissMailDialog() {
    if (m_mailController) {
        m_mailController->dismissViewControllerAnimated(false);
        m_mailController.reset();
    }
    if (m_didSendNewsletterMail)
        if (auto d = m_delegate.lock())
            d->newsletterSubscriptionMailSent();
    m_didSendNewsletterMail = false;
    m_delegate.reset();
    closeNewsletterSubscription();
}

void NewsletterController::closeNewsletterSubscription() {
    // The presenter is told while m_viewCont is still set, because the lookup goes through it.
    if (auto p = presenter())
        p->didCloseNewsletterSubscription();
    m_viewCont.reset();
    m_eventAppendAskCount.reset();
}

// Adds this ask to whatever the file already holds. A file without a count gets 1, a stored 1
// becomes 2, and a final answer writes 2 directly, the value at which
// hasUserSubscribedToNewsletter stops asking.
void NewsletterController::userWasAskedToSubscribeToNewsletterWithCode(bool final,
                                                                       const std::optional<std::string>& code) {
    // An existing file that cannot be read is replaced: left alone, the question would be due for ever.
    pf::Plist letter = readLetter().value_or(pf::Plist(pf::PlistDict{}));
    auto& dict = letter.dict();
    const auto it = dict.find("askCount");
    // The clamped addition keeps an extreme stored count from overflowing.
    const std::int64_t count = it != dict.end() ? pf::addClamped<std::int64_t>(it->second.asInteger(), 1) : 1;
    dict["askCount"] = pf::Plist(static_cast<long long>(final ? 2 : count));
    // Restarts the waiting interval from this ask.
    dict["askDate"] = pf::Plist(pf::Date::now());
    // Without a new code, one stored earlier is left in place.
    if (code)
        dict["code"] = pf::Plist(*code);
    // Uses the same size limit as readLetter, so a file written here is not too large to be read
    // back.
    pf::PropertyList::writeFile(letterFilePath(), letter, pf::Durability::Synced, kMaxLetterFileBytes);
}

void NewsletterController::forceGridUpdateWithCode(const std::string& code) {
    auto g = newsletterControllerGrid();
    if (!g)
        return;
    g->setNewsletterSubscriptionCodeToSend(code);
    // The code is handed over in any case, but an immediate refresh is forced only while the
    // request counter is at 9 or less, which limits the extra requests.
    if (g->gridRequestsCounter() <= 9) {
        g->setForceGridRefreshFlag(true);
        g->updateGridItemsIfNeeded();
    }
}

// Stops any earlier loop before starting, so its pending timers do not run beside the new ones.
// The first check comes after 2 seconds.
void NewsletterController::startCheckingForNewsletterSubscription() {
    stopCheckingForNewsletterSubscriptionStatus();
    m_newsletterCheckInterval = 2;
    m_checkLoopTimers += pf::RunLoop::main().after(2.0, [this] { newsletterCheckLoop(); });
}

void NewsletterController::stopCheckingForNewsletterSubscriptionStatus() {
    // Zero also marks the loop as stopped. An answer still on its way then doubles 0 to 0, and the
    // tick it schedules returns at once in newsletterCheckLoop.
    m_newsletterCheckInterval = 0;
    m_checkLoopTimers.cancelAll();
}

void NewsletterController::newsletterCheckLoop() {
    if (m_newsletterCheckInterval <= 0)
        return;
    // The answer may arrive after the controller is gone, so the callback holds it weakly and does
    // nothing if it cannot be locked.
    std::weak_ptr<NewsletterController> weak = weak_from_this();
    checkOnServerIfSubscribedToNewsletterWithCallbackTargetCallbackSelector(
        std::weak_ptr<const void>(weak), [weak](Y4AsyncHttpRequest& request) {
            if (auto s = weak.lock())
                s->gotNewsletterSubscriptionStatus(request);
        });
}

void NewsletterController::checkOnServerIfSubscribedToNewsletterWithCallbackTargetCallbackSelector(
    std::weak_ptr<const void> target, std::function<void(Y4AsyncHttpRequest&)> callback) {
    const std::string url = "http://" + Y4ClientConfig::primaryBackendHost() +
                            "/rest/brindleKin/v2/newsletter/is-subscribed/" +
                            (pf::Device::isPad() ? "iPad/" : "iPhone/");
    auto request = Y4AsyncHttpRequest::initWithStringURL(
        Y4URLUtils::urlStringWithParametersWithParams(url, nlohmann::ordered_json{{"uid", Y4Utils::appUUID()}}));
    request->setCallbackSelectorTarget(std::move(callback), std::move(target));
    request->sendRequest();
}

// Separates no usable answer from a clear no. A failed request, missing data or anything but a
// JSON object gives nullopt; an object gives true only for the string "true", so a JSON boolean
// true counts as false.
std::optional<bool> NewsletterController::parseNewsletterSubscriptionResponse(Y4AsyncHttpRequest& request) {
    if (!request.isHTTPSuccess() || !request.receivedData())
        return std::nullopt;
    const auto& data = *request.receivedData();
    const auto json = pf::parseBoundedJson(data).value_or(nlohmann::json());
    if (!json.is_object())
        return std::nullopt;
    const auto it = json.find("subscribed");
    return it != json.end() && it->is_string() && it->get<std::string>() == "true";
}

void NewsletterController::gotNewsletterSubscriptionStatus(Y4AsyncHttpRequest& request) {
    // An unusable answer is treated like a no, so a failed request only lengthens the wait.
    if (parseNewsletterSubscriptionResponse(request).value_or(false)) {
        stopCheckingForNewsletterSubscriptionStatus();
        return;
    }
    // The wait doubles after each answer: 2, 4, 8 seconds and so on. The next check is scheduled
    // only from here, so within one loop a request goes out after the previous one was answered.
    m_newsletterCheckInterval *= 2;
    // Starting from 2, the value 536870912 still passes and 1073741824 ends the polling, one step
    // before doubling would overflow a 32-bit signed integer.
    if (m_newsletterCheckInterval >= 1073741823) {
        stopCheckingForNewsletterSubscriptionStatus();
        return;
    }
    m_checkLoopTimers +=
        pf::RunLoop::main().after(double(m_newsletterCheckInterval), [this] { newsletterCheckLoop(); });
}
