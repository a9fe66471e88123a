#pragma once
// Numbers read from text that came from outside (headers, property lists, defaults, server fields,
// files). The one way such text becomes a number: nothing throws, nothing wraps, and a value past the
// type's range is no value. Blanks (space, tab, line breaks) around the number and a leading '+' are
// accepted. Without `used` the whole text must be the number; with it, the number at the text's start
// is read and `used` says how many characters it took (blanks before it included), as a reader of
// "8.1" or "12px" wants. Any thread.
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace pf {

namespace number_text {
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// The number's first character after blanks and a '+' (which from_chars refuses); npos when a '+'
// is followed by a sign of its own.
inline std::size_t numberStart(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            return std::string_view::npos;
    }
    return i;
}
// Whether what follows the number is acceptable: anything when the caller reads a prefix, else blanks.
inline bool endAccepted(std::string_view text, std::size_t end, std::size_t* used) {
    if (used) {
        *used = end;
        return true;
    }
    while (end < text.size() && isBlank(text[end]))
        ++end;
    return end == text.size();
}
} // namespace number_text

// `base` as from_chars takes it (2 to 36, no "0x" prefix).
template <class T> std::optional<T> integerFromText(std::string_view text, std::size_t* used = nullptr, int base = 10) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    const std::size_t start = number_text::numberStart(text);
    if (start == std::string_view::npos)
        return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value, base);
    if (error != std::errc())
        return std::nullopt;
    if (!number_text::endAccepted(text, static_cast<std::size_t>(end - text.data()), used))
        return std::nullopt;
    return value;
}

// A finite double in the usual decimal or exponent notation; infinities, NaN and values past double's
// range are no value.
std::optional<double> doubleFromText(std::string_view text, std::size_t* used = nullptr);

} // namespace pf
