#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDParser.h"

#include <array>
#include <vector>

#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kMRAIDParserTag = "MRAID - Parser";

struct CommandRule {
    const char* name;
    std::vector<const char*> required;
    // Names the parameter passed on as "paramObj"; it need not be required, as "url" of expand
    // shows.
    const char* param; // nullptr: none; "*": the whole parameter dictionary
};

// The names must match those the page script sends. Keep the array size equal to the entries: a
// spare element would have a null name, which ruleFor must not compare.
const std::array<CommandRule, 10>& rules() {
    static const std::array<CommandRule, 10> table{{
        {"close", {}, nullptr},
        {"createCalendarEvent", {"eventJSON"}, "eventJSON"},
        {"expand", {}, "url"},
        {"open", {"url"}, "url"},
        {"playVideo", {"url"}, "url"},
        {"resize", {}, nullptr},
        {"setOrientationProperties", {"allowOrientationChange", "forceOrientation"}, "*"},
        {"setResizeProperties",
         {"width", "height", "offsetX", "offsetY", "customClosePosition", "allowOffscreen"},
         "*"},
        {"storePicture", {"url"}, "url"},
        {"useCustomClose", {"useCustomClose"}, "useCustomClose"},
    }};
    return table;
}

const CommandRule* ruleFor(const std::string& command) {
    for (const auto& rule : rules())
        if (command == rule.name)
            return &rule;
    return nullptr;
}
} // namespace

bool Y4QXMRAIDParser::isValidCommand(const std::string& command) {
    return ruleFor(command) != nullptr;
}

bool Y4QXMRAIDParser::checkParamsForCommandParams(const std::string& command, const nlohmann::json& params) {
    const CommandRule* rule = ruleFor(command);
    if (!rule)
        return false;
    for (const char* name : rule->required)
        if (!params.is_object() || !params.contains(name))
            return false;
    return true;
}

std::optional<nlohmann::json> Y4QXMRAIDParser::parseCommandUrl(const std::string& commandUrl) const {
    Y4QXLogger::debugWithMessage(kMRAIDParserTag, "parseCommandUrl: " + commandUrl);
    const std::string rest = commandUrl.size() > 8 ? commandUrl.substr(8) : std::string();
    std::string command = rest;
    nlohmann::json params; // null: no query
    if (const auto q = rest.find('?'); q != std::string::npos) {
        command = rest.substr(0, q);
        params = nlohmann::json::object();
        const std::string query = rest.substr(q + 1);
        std::size_t start = 0;
        // An empty query or a trailing "&" gives one empty piece. Values stay percent-encoded
        // strings, and a repeated name keeps its last value.
        while (start <= query.size()) {
            const std::size_t amp = std::min(query.find('&', start), query.size());
            const std::string piece = query.substr(start, amp - start);
            // A piece without "=" names nothing the page script sends; it is skipped.
            if (const auto eq = piece.find('='); eq != std::string::npos)
                params[piece.substr(0, eq)] = piece.substr(eq + 1);
            start = amp + 1;
        }
    }
    const CommandRule* rule = ruleFor(command);
    if (!rule) {
        Y4QXLogger::warningWithMessage(kMRAIDParserTag, "command " + command + " is unknown");
        return std::nullopt;
    }
    if (!checkParamsForCommandParams(command, params)) {
        Y4QXLogger::warningWithMessage(kMRAIDParserTag, "command URL " + commandUrl + " is missing parameters");
        return std::nullopt;
    }
    nlohmann::json answer = nlohmann::json::object();
    if (!rule->param) {
        answer["command"] = command;
        return answer;
    }
    answer["command"] = command + ":";
    if (std::string(rule->param) == "*")
        answer["paramObj"] = params;
    else if (params.is_object() && params.contains(rule->param))
        answer["paramObj"] = params[rule->param];
    return answer;
}
