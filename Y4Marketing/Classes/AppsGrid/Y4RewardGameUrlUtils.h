#pragma once
// Reward links between the maker's apps: "<target scheme>://reward/?v=..&uid=..&ts=..&s=..&src=..&payload=..",
// signed with a salted SHA-1 over the target, the value, the device's app identifier, the time, the
// source app and the payload. The receiving side accepts a link only for its own scheme, with a valid
// signature, made within 300 seconds of now and for this device's app identifier. Class operations;
// any thread.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4RewardTargetGame;

class Y4RewardGameUrlUtils {
public:
    static constexpr double kMaxLinkAge = 300;

    // 40 lower-case hex digits.
    static std::string getUrlHashForRewardTargetGameAndValueStrAndUIDAndTSAndSrcAppAndPayload(
        const std::string& targetAppId, const std::string& value, const std::string& uid, const std::string& ts,
        const std::string& srcApp, const std::string& payload);
    // None when the game's app id is not a URL scheme.
    static std::optional<std::string>
    getUrlForRewardTargetGameAndValueAndPayload(const Y4RewardTargetGame* game, float value,
                                                const std::optional<std::string>& payload);
    // The receiving side: {"<src>": "<v>"} for an acceptable link, else none.
    static std::optional<nlohmann::json> parseUrlForRewardTargetGame(const std::string& url);
    static std::optional<std::string> getPayloadFromUrl(const std::string& url);

    // Letters, then letters, digits, "+", "-" and "." (a URL scheme).
    static bool isValidScheme(const std::string& scheme);
};
