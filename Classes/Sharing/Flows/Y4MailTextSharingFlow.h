#pragma once
// Mails a link ("MAIL"): the message, which the factory wrote with the link, as an HTML body.
// Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailComposing.h"

class Y4MailTextSharingFlow : public Y4MailSharingFlowBase<Y4AbstractTextSharingFlow> {
public:
    Y4_SHARING_FLOW_CLASS(Y4MailTextSharingFlow, Y4MailSharingFlowBase<Y4AbstractTextSharingFlow>)
};
