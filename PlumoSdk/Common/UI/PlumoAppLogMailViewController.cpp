/*
 * Composes a mail with the log files and handles its outcome. sendMailWithLogs checks that mail
 * can be sent, fills a composer and presents it over the parent; the composer later calls
 * mailComposeControllerDidFinishWithResultError, which closes it, drops the parent and logs the
 * result. The parent is held weakly in between, so the mailer does not keep the screen alive.
 */
#include "PlumoSdk/Common/UI/PlumoAppLogMailViewController.h"

#include <string>

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

std::shared_ptr<PlumoAppLogMailViewController>
PlumoAppLogMailViewController::initWithParentView(std::weak_ptr<pf::ViewController> parent) {
    return std::shared_ptr<PlumoAppLogMailViewController>(new PlumoAppLogMailViewController(std::move(parent)));
}

void PlumoAppLogMailViewController::sendMailWithLogs() {
    if (!pf::MailComposeViewController::canSendMail()) {
        PlumoLogger::debug("cannot send email");
        pf::AlertView::make("Email send error", "Email client not configured", weak_from_this(), {"OK"})->show();
        return;
    }
    auto composer = pf::ViewController::make<pf::MailComposeViewController>();
    composer->setMailComposeDelegate(weak_from_this());
    composer->setSubject("App logs");
    // The call attaches the files and returns their paths; the loop body just logs them.
    for (const auto& path : composer->addFolderFilesAsAttachments(PlumoLogger::logStorePath(), "text/plain"))
        PlumoLogger::debug("Appending file " + path);
    if (pf::Device::isPad())
        composer->setModalPresentationStyle(pf::ModalPresentationStyle::FormSheet);
    else
        composer->setModalTransitionStyle(pf::ModalTransitionStyle::FlipHorizontal);
    // If the parent screen is gone by now, no composer is presented and no alert is shown.
    if (auto p = parent())
        p->presentViewController(composer, true);
}

void PlumoAppLogMailViewController::mailComposeControllerDidFinishWithResultError(
    pf::MailComposeViewController& composer, pf::MailComposeResult result, const std::optional<pf::Error>& error) {
    PlumoLogger::debug("Finshed composing mail with result " + std::to_string(static_cast<int>(result)));
    composer.dismissViewControllerAnimated(false);
    // From here on parent() is null, so a second sendMailWithLogs on the same object would present
    // nothing. Make a new mailer for each mail.
    m_parent.reset();
    switch (result) {
    case pf::MailComposeResult::Cancelled:
        PlumoLogger::debug("MFMailComposeResultCancelled");
        break;
    case pf::MailComposeResult::Saved:
        PlumoLogger::debug("MFMailComposeResultSaved");
        break;
    case pf::MailComposeResult::Sent:
        PlumoLogger::debug("MFMailComposeResultSent");
        break;
    case pf::MailComposeResult::Failed:
        PlumoLogger::debug("MFMailComposeResultFailed");
        // The error is optional even for a failed mail; without one the alert text ends after
        // "Error:" and a space.
        pf::AlertView::make(pf::localizedString("Error"),
                            pf::localizedString("Mail was not sent. Error:") + " " + (error ? error->message : ""), {},
                            {"OK"})
            ->show();
        break;
    }
}
