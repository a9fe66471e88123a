#pragma once
// Mails an image ("MAIL"): attached as a JPEG (quality 0.95) at half its size in points, under the
// share file's name. Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailComposing.h"

class Y4MailImageSharingFlow : public Y4MailSharingFlowBase<Y4AbstractImageSharingFlow> {
public:
    std::string className() const override { return "Y4MailImageSharingFlow"; }

protected:
    bool hasAttachment() const override { return true; }
    std::optional<Y4MailComposing::Attachment> mailAttachment() const override;
};
