#pragma once
// The one way JSON that comes from outside is parsed (a server's answer, a page's message, a file
// others may have written): under a bound on its size and on its nesting depth. The parser recurses
// and builds a node per bracket, so a few megabytes of nested brackets would cost gigabytes and the
// stack; the depth is found first by a flat scan (jsonNestingDepth) that builds nothing. What passes
// neither bound, or is no JSON, is refused as a malformed answer. Any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pf {

// The bounds of answers that name none: the services' answers are kilobytes a few levels deep.
constexpr std::size_t kDefaultJsonMaxBytes = 4u * 1024 * 1024;
constexpr int kDefaultJsonMaxDepth = 64;

// The value, or none with *problem (when given) saying why in words: "larger than ...", "nested
// deeper than N levels", or the parser's own message.
std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::size_t maxBytes = kDefaultJsonMaxBytes,
                                               int maxDepth = kDefaultJsonMaxDepth, std::string* problem = nullptr);
std::optional<nlohmann::json> parseBoundedJson(const std::vector<std::uint8_t>& bytes,
                                               std::size_t maxBytes = kDefaultJsonMaxBytes,
                                               int maxDepth = kDefaultJsonMaxDepth, std::string* problem = nullptr);
// The same keeping the order of an object's members.
std::optional<nlohmann::ordered_json> parseBoundedOrderedJson(std::string_view text,
                                                              std::size_t maxBytes = kDefaultJsonMaxBytes,
                                                              int maxDepth = kDefaultJsonMaxDepth,
                                                              std::string* problem = nullptr);

} // namespace pf
