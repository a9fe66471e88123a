/*
 * Presents a mail composer over a given screen and turns the way it closes into one final report
 * to the caller's feedback. The feedback and the screen are stored for as long as the composer is
 * open, and the stored screen doubles as the mark of an open publish: the delegate callback does
 * nothing without it. Both are dropped before an outcome is reported, so a feedback may start the
 * next publish from inside its callback.
 */
#include "Classes/Sharing/Flows/Y4MailComposing.h"

#include "Platform/Core/Device.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

void Y4MailComposing::publish(const std::shared_ptr<Y4TaskFeedback>& feedback,
                              const std::shared_ptr<Y4ViewController>& controller, const std::string& subject,
                              const std::string& htmlBody, std::optional<Attachment> attachment,
                              pf::ModalTransitionStyle transition) {
    m_taskFeedback = feedback;
    m_originalViewController = controller;
    auto composer = pf::ViewController::make<pf::MailComposeViewController>();
    // The composer gets only a weak reference, so it does not keep this object alive. The object
    // must therefore be owned by a shared_ptr while the composer is open, or the closing would not
    // be reported.
    composer->setMailComposeDelegate(weak_from_this());
    composer->setSubject(subject);
    composer->setMessageBodyIsHTML(htmlBody, true);
    if (attachment)
        composer->addAttachmentDataMimeTypeFileName(std::move(attachment->data), attachment->mimeType,
                                                    attachment->fileName);
    if (pf::Device::isPad())
        composer->setModalPresentationStyle(pf::ModalPresentationStyle::FormSheet);
    else
        composer->setModalTransitionStyle(transition);
    controller->presentCompatibleViewControllerAnimatedCompletion(composer, true, [feedback] { feedback->onStart(); });
    // This relies on presentedViewController naming the composer as soon as the present call
    // returns, although the animation is still running.
    if (controller->presentedViewController() != composer) {
        // Nothing could be shown: the publish ends here instead of waiting for a composer that never comes.
        m_taskFeedback.reset();
        m_originalViewController.reset();
        feedback->onError(
            pf::Error{pf::MailComposeViewController::kErrorDomain, 2, "The mail composer cannot be shown."});
    }
}

void Y4MailComposing::mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& /*controller*/,
                                                                    pf::MailComposeResult result,
                                                                    const std::optional<pf::Error>& error) {
    auto controller = m_originalViewController;
    if (!controller)
        return;
    // Keeps this object alive until the dismissal has ended. The error is captured by copy because
    // the reference is only sure to hold during this call.
    auto self = shared_from_this();
    controller->dismissCompatibleViewControllerAnimatedCompletion(true, [self, result, error] {
        // Taking the feedback out first makes a second completion find null and stop below, so an
        // outcome is not reported twice.
        auto feedback = std::move(self->m_taskFeedback);
        self->m_taskFeedback.reset();
        self->m_originalViewController.reset();
        if (!feedback)
            return;
        switch (result) {
        case pf::MailComposeResult::Cancelled:
            feedback->onCancel();
            break;
        case pf::MailComposeResult::Saved:
            feedback->onFinish(1);
            break;
        case pf::MailComposeResult::Sent:
            feedback->onFinish(2);
            break;
        case pf::MailComposeResult::Failed:
            // A failure that brings no error of its own gets code 1, which differs from the 2
            // publish uses when nothing could be shown.
            feedback->onError(
                error.value_or(pf::Error{pf::MailComposeViewController::kErrorDomain, 1, "The mail failed."}));
            break;
        }
    });
}
