#pragma once
// Turns the "mraid://" command URLs of an ad page into the name of an MRAID view operation and the
// one object it takes, and refuses URLs whose command is unknown or whose required parameters are
// missing. One per MRAID view; main thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class Y4QXMRAIDParser {
public:
    // {"command": name, "paramObj": value (when the command has one)}, or nothing when refused.
    // Names and values stay percent-escaped as sent.
    std::optional<nlohmann::json> parseCommandUrl(const std::string& commandUrl) const;
    static bool isValidCommand(const std::string& command);
    static bool checkParamsForCommandParams(const std::string& command, const nlohmann::json& params);
};
