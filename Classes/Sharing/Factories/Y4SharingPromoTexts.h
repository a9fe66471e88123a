#pragma once
// The server's sharing texts ("sharingPromoText": group -> key -> text) as the flow factories read
// them. Class operations; main thread.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4SharingPromoTexts {
public:
    // The first present of P[group][key], P[group]["default"], P["default"][key],
    // P["default"]["default"]; none when the server sent no texts.
    static std::optional<std::string> messageForKey(const std::string& group, const std::string& key);
    // P[group][key], else P["default"][key].
    static std::optional<std::string> placeholderForKey(const std::string& group, const std::string& key);
    // Every "%s" replaced by the substitute (removed when there is none).
    static std::string substitute(const std::string& text, const std::optional<std::string>& substitute);
    // The text of the server's document, for tests that set none on the shared grid.
    static const nlohmann::json* texts();
};
