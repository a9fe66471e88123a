#pragma once
// Mails an image ("MAIL"): attached as a JPEG (quality 0.95) at half its size in points, under the
// share file's name. Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailComposing.h"

class Y4MailImageSharingFlow : public Y4MailSharingFlowBase<Y4AbstractImageSharingFlow> {
public:
    Y4_SHARING_FLOW_CLASS(Y4MailImageSharingFlow, Y4MailSharingFlowBase<Y4AbstractImageSharingFlow>)

protected:
    bool hasAttachment() const override { return true; }
    std::optional<Y4MailComposing::Attachment> mailAttachment() const override;
    pf::ModalTransitionStyle mailTransitionStyle() const override { return pf::ModalTransitionStyle::FlipHorizontal; }
};
