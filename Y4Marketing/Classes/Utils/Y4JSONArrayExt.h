#pragma once
// Typed reads out of parsed JSON that never fail on a wrong type: a member of another type
// answers nothing. Also the grid's reader of text from outside (files, servers), through
// pf::parseBoundedJson: it refuses what is not JSON, and nesting deeper than kMaxDepth, rather than
// failing later.
// Class operations only; safe on any thread.
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4JSONArrayExt {
public:
    // The bounds of a text read (pf::parseBoundedJson): the grid's answers are far smaller and shallower.
    static constexpr std::size_t kMaxBytes = 32u * 1024 * 1024;
    static constexpr int kMaxDepth = 512;

    // The member when it is an object; nothing otherwise (also when dict is not an object).
    static std::optional<nlohmann::json> getDictionaryFromJSONDictForKey(const nlohmann::json& dict,
                                                                         const std::string& key);
    // The member when it is an array; any other present member wrapped in a one-element array;
    // nothing when the key is absent.
    static std::optional<nlohmann::json> getArrayFromJSONDictForKey(const nlohmann::json& dict, const std::string& key);
    static std::optional<std::string> getStringFromJSONDictForKey(const nlohmann::json& dict, const std::string& key);
    // The member when it is a number (true and false count as the numbers 1 and 0).
    static std::optional<nlohmann::json> getNumberFromJSONDictForKey(const nlohmann::json& dict,
                                                                     const std::string& key);
    // The parsed object or array of a non-empty text other than "null"; nothing for anything
    // else or for text that is not JSON (logged once).
    static std::optional<nlohmann::json> getDictionaryFromJSONStr(const std::optional<std::string>& text);
    // getArrayFromJSONDictForKey of the parsed text (nothing when the key is absent or the text is not
    // JSON); a new empty array only for no text, empty text or "null".
    static std::optional<nlohmann::json> getArrayFromJSONDictStrForKey(const std::optional<std::string>& text,
                                                                       const std::string& key);
};
