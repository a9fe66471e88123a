#pragma once
// Builds image flows (default "PHOTOS", "MAIL", "FB", "TW", "SW"); nothing in the app calls it.
// Their texts come from the server's group named by the message key ("image" unless given), "%s"
// standing for the substitute text; a Twitter text over 115 characters or a Sina Weibo text over
// 140 gives way to the substitute alone. Class operations; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Y4SharingFlow;
class Y4FacebookSsoManager;

class Y4ImageSharingFlowsFactory {
public:
    static constexpr const char* kDefaultMessageKey = "image";

    static std::vector<std::shared_ptr<Y4SharingFlow>>
    createStandardImageSharingFlowsForImagePathSubstituteMessageFacebookSsoManager(
        const std::string& imagePath, const std::optional<std::string>& substitute,
        const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager);
    static std::vector<std::shared_ptr<Y4SharingFlow>>
    createStandardImageSharingFlowsForImagePathSubstituteMessageOfMessageKeyFacebookSsoManager(
        const std::string& imagePath, const std::optional<std::string>& substitute, const std::string& messageKey,
        const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager);
    static std::vector<std::shared_ptr<Y4SharingFlow>>
    createImageSharingFlowsForImagePathWithSubstituteMessageOfMessageKeyAndWithFacebookSsoManager(
        const std::vector<std::string>& ids, const std::string& imagePath, const std::optional<std::string>& substitute,
        const std::string& messageKey, const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager);
    // The text of the key in the group, with the fallbacks of the sharing texts.
    static std::optional<std::string> findMessageForFlowIdWithKey(const std::string& key, const std::string& group);
    // That text with every "%s" replaced by the substitute (removed without one); none without a text.
    static std::optional<std::string>
    findMessageForFlowIdWithKeyAndMessageSubtitute(const std::string& key, const std::string& group,
                                                   const std::optional<std::string>& substitute);
};
