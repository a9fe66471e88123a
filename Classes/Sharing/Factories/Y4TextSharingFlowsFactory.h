#pragma once
// Builds the link flows offered after a publish ("MAIL", "FB", "TW"; without "FB" after a post to
// Facebook itself), each with the link and its message from the server's "videoLink" texts, "%s"
// standing for the link. Class operations; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Y4SharingFlow;
class Y4FacebookSsoManager;

class Y4TextSharingFlowsFactory {
public:
    static std::vector<std::shared_ptr<Y4SharingFlow>>
    createStandardLinkSharingFlowsWithVideoTitleLinkLinkPictureUrlFacebookSsoManager(
        const std::string& videoTitle, const std::string& link, const std::optional<std::string>& linkPictureUrl,
        const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager);
    static std::vector<std::shared_ptr<Y4SharingFlow>> createStandardLinkSharingFlowsWithLink(const std::string& link);
    static std::optional<std::string> findMessageForFlowId(const std::string& key);
    static std::optional<std::string>
    findMessageForFlowIdAndMessageSubtitute(const std::string& key, const std::optional<std::string>& substitute);
};
