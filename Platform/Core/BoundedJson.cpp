/*
 * Parses JSON only after two cheaper checks have passed: the size, then the nesting depth. The
 * public functions differ in input type and in whether member order is kept, and all end in the
 * same template.
 */
#include "Platform/Core/BoundedJson.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/TextCoding.h"

namespace pf {

namespace {
template <class Json>
std::optional<Json> parseBounded(std::string_view text, std::size_t maxBytes, int maxDepth, std::string* problem) {
    const auto refuse = [&](std::string why) -> std::optional<Json> {
        if (problem)
            *problem = std::move(why);
        return std::nullopt;
    };
    // Size comes first, so the depth scan never runs over more than maxBytes. A text exactly at
    // either limit is accepted.
    if (text.size() > maxBytes)
        return refuse("larger than " + byteCountText(maxBytes));
    if (jsonNestingDepth(text, maxDepth) > maxDepth)
        return refuse("nested deeper than " + std::to_string(maxDepth) + " levels");
    // The library reports malformed text by throwing; the catch turns that into the same empty
    // result as a broken bound.
    try {
        return Json::parse(text);
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
}
} // namespace

std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::size_t maxBytes, int maxDepth,
                                               std::string* problem) {
    return parseBounded<nlohmann::json>(text, maxBytes, maxDepth, problem);
}

std::optional<nlohmann::json> parseBoundedJson(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes,
                                               int maxDepth, std::string* problem) {
    // The bytes are viewed in place as characters, without a copy.
    return parseBoundedJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), maxBytes,
                            maxDepth, problem);
}

std::optional<nlohmann::ordered_json> parseBoundedOrderedJson(std::string_view text, std::size_t maxBytes, int maxDepth,
                                                              std::string* problem) {
    return parseBounded<nlohmann::ordered_json>(text, maxBytes, maxDepth, problem);
}

} // namespace pf
