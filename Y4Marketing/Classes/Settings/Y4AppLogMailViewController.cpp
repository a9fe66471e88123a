/*
 * Mails the app's log folder: it checks that the device can send mail, fills a system composer
 * with the attachments and presents it over the parent screen. This object is also the composer's
 * delegate, so the result comes back here, where the composer is closed and a failure is shown in
 * an alert. The composer gets only a weak pointer to it, so the owner must keep it alive until the
 * mail screen is done.
 */
#include "Y4Marketing/Classes/Settings/Y4AppLogMailViewController.h"

#include <string>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/Utils/Y4LogSystem.h"

void Y4AppLogMailViewController::sendMailWithLogs() {
    if (!pf::MailComposeViewController::canSendMail()) {
        pf::AlertView::make(pf::localizedString("Error"),
                            pf::localizedString("Cannot send email, your email client is not configured."),
                            weak_from_this(), {pf::localizedString("OK")})
            ->show();
        return;
    }
    auto composer = pf::ViewController::make<pf::MailComposeViewController>();
    composer->setMailComposeDelegate(weak_from_this());
    composer->setSubject("App logs");
    composer->addFolderFilesAsAttachments(Y4LogSystem::logStorePath(), "text/plain");
    if (pf::Device::isPad())
        composer->setModalPresentationStyle(pf::ModalPresentationStyle::FormSheet);
    else
        composer->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    // The parent is held weakly; if that screen is already gone, nothing is presented.
    if (auto p = parent())
        p->presentViewController(composer, true);
}

void Y4AppLogMailViewController::mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& composer,
                                                                               pf::MailComposeResult result,
                                                                               const std::optional<pf::Error>& error) {
    composer.dismissViewControllerAnimated(false);
    // From here parent() is null, so setParent must be called before this object can present
    // another composer.
    m_parent.reset();
    if (result == pf::MailComposeResult::Failed) {
        pf::AlertView::make(pf::localizedString("Error"),
                            pf::localizedString("Mail was not sent. Error:") + " " + (error ? error->message : ""), {},
                            {pf::localizedString("OK")})
            ->show();
    }
}
