#pragma once
// Builds the video flows of the sharing screen in the server's order (default "PHOTOS", "MAIL",
// "FB", "YT"), keeping only the available ones, each with its id, title and message from the
// server's "video" texts. Class operations; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Y4SharingFlow;
class Y4FacebookSsoManager;

class Y4VideoSharingFlowsFactory {
public:
    static std::vector<std::shared_ptr<Y4SharingFlow>>
    createStandardVideoSharingFlowsWithNiceVideoFileNameYouTubeKeywordsFacebookSsoManager(
        const std::string& niceVideoFileName, const std::string& youTubeKeywords,
        const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager);
    static std::optional<std::string> findMessageForFlowId(const std::string& key);
    static std::optional<std::string> findPlaceholderMessageForFlowId(const std::string& key);
};
