#pragma once
// Builds image flows (default "PHOTOS", "MAIL", "FB", "TW", "SW"); nothing in the app calls it.
// Class operations; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Y4SharingFlow;
class Y4FacebookSsoManager;

class Y4ImageSharingFlowsFactory {
public:
    static std::vector<std::shared_ptr<Y4SharingFlow>>
    createStandardImageSharingFlowsForImagePathSubstituteMessageOfMessageKeyFacebookSsoManager(
        const std::string& imagePath, const std::optional<std::string>& substitute, const std::string& messageKey,
        const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager);
    static std::vector<std::shared_ptr<Y4SharingFlow>>
    createImageSharingFlowsForImagePathWithSubstituteMessageOfMessageKeyAndWithFacebookSsoManager(
        const std::vector<std::string>& ids, const std::string& imagePath, const std::optional<std::string>& substitute,
        const std::string& messageKey, const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager);
};
