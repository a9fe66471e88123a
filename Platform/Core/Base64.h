#pragma once
// Base64 with the standard and the web-safe alphabets.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pf {

std::string base64Encode(const std::uint8_t* data, std::size_t size, bool webSafe = false, bool pad = true);
inline std::string base64Encode(const std::vector<std::uint8_t>& d, bool webSafe = false, bool pad = true) {
    return base64Encode(d.data(), d.size(), webSafe, pad);
}
inline std::string base64Encode(const std::string& s, bool webSafe = false, bool pad = true) {
    return base64Encode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), webSafe, pad);
}
// Accepts both alphabets, white space and missing padding; anything else answers nothing.
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text);

} // namespace pf
