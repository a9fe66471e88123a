#pragma once
// Mails the exported video ("MAIL"): attached as video/mp4 (an ".mp4" file) or video/x-msvideo
// under the nice file name the factory gives. Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailComposing.h"

class Y4MailVideoSharingFlow : public Y4MailSharingFlowBase<Y4AbstractVideoSharingFlow> {
public:
    Y4_SHARING_FLOW_CLASS(Y4MailVideoSharingFlow, Y4MailSharingFlowBase<Y4AbstractVideoSharingFlow>)
    const std::string& niceShareFileName() const { return m_niceShareFileName; }
    void setNiceShareFileName(const std::string& name) { m_niceShareFileName = name; }
    // "video/mp4" for an ".mp4" file, else "video/x-msvideo".
    static std::string mimeTypeForFile(const std::string& path);

protected:
    bool hasAttachment() const override { return true; }
    std::optional<Y4MailComposing::Attachment> mailAttachment() const override;

private:
    std::string m_niceShareFileName;
};
