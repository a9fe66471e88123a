/*
 * Looks members up by key in parsed JSON and returns copies of those whose type fits, with nothing
 * standing for an absent or unsuitable one. One private lookup serves the typed reads. Text is
 * first parsed within the size and depth bounds, and getArrayFromJSONDictStrForKey chains that
 * parse with the array lookup.
 */
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TextCoding.h"

namespace {

// The pointer refers into dict, so it must not outlive it; the callers copy the value before
// returning. A member holding JSON null is found, unlike an absent key, which gives nullptr.
const nlohmann::json* member(const nlohmann::json& dict, const std::string& key) {
    if (!dict.is_object())
        return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

} // namespace

std::optional<nlohmann::json> Y4JSONArrayExt::getDictionaryFromJSONDictForKey(const nlohmann::json& dict,
                                                                              const std::string& key) {
    const auto* v = member(dict, key);
    if (!v || !v->is_object())
        return std::nullopt;
    return *v;
}

std::optional<nlohmann::json> Y4JSONArrayExt::getArrayFromJSONDictForKey(const nlohmann::json& dict,
                                                                         const std::string& key) {
    const auto* v = member(dict, key);
    if (!v)
        return std::nullopt;
    if (v->is_array())
        return *v;
    // A lone value becomes a list of one: {"a": 5} read for "a" gives [5], and a JSON null member
    // gives [null].
    return nlohmann::json::array({*v});
}

std::optional<std::string> Y4JSONArrayExt::getStringFromJSONDictForKey(const nlohmann::json& dict,
                                                                       const std::string& key) {
    const auto* v = member(dict, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

std::optional<nlohmann::json> Y4JSONArrayExt::getNumberFromJSONDictForKey(const nlohmann::json& dict,
                                                                          const std::string& key) {
    const auto* v = member(dict, key);
    if (!v)
        return std::nullopt;
    // Booleans are converted before the number test because is_number is false for them.
    if (v->is_boolean())
        return nlohmann::json(v->get<bool>() ? 1 : 0);
    if (!v->is_number())
        return std::nullopt;
    return *v;
}

std::optional<nlohmann::json> Y4JSONArrayExt::getDictionaryFromJSONStr(const std::optional<std::string>& text) {
    // Only the exact text "null" is dropped silently here; one with spaces around it goes on to
    // the parser.
    if (!text || text->empty() || *text == "null")
        return std::nullopt;
    std::string problem;
    auto v = pf::parseBoundedJson(*text, kMaxBytes, kMaxDepth, &problem);
    if (!v) {
        // At most 200 characters of the parser's message reach the log.
        pf::Log::warningOnce("Y4JSONArrayExt:parse", "JSON text ignored: " + problem.substr(0, 200));
        return std::nullopt;
    }
    // A bare value such as 5 or "x" is valid JSON but has no members to read, so it is refused.
    if (!(v->is_object() || v->is_array())) {
        pf::Log::warningOnce("Y4JSONArrayExt:parse", "text that is not a JSON object or array ignored");
        return std::nullopt;
    }
    return v;
}

std::optional<nlohmann::json> Y4JSONArrayExt::getArrayFromJSONDictStrForKey(const std::optional<std::string>& text,
                                                                            const std::string& key) {
    // Tested before parsing, because getDictionaryFromJSONStr answers nothing for these texts
    // while this method owes an empty array.
    if (!text || text->empty() || *text == "null")
        return nlohmann::json::array();
    const auto parsed = getDictionaryFromJSONStr(text);
    if (!parsed)
        return std::nullopt;
    // The parsed value may be a top-level array, for which the lookup finds no key: [1,2] gives
    // nothing, while {"k": 7} gives [7] for "k".
    return getArrayFromJSONDictForKey(*parsed, key);
}
