/*
 * Parses a double with std::from_chars, which ignores the locale, so the decimal separator is '.'
 * everywhere.
 */
#include "Platform/Core/NumberText.h"

#include <cmath>

namespace pf {

std::optional<double> doubleFromText(std::string_view text, std::size_t* used) {
    const std::size_t start = number_text::numberStart(text);
    if (start == std::string_view::npos)
        return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", hence the finite check; a number such as "1e999"
    // fails with an error instead.
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    if (!number_text::endAccepted(text, static_cast<std::size_t>(end - text.data()), used))
        return std::nullopt;
    return value;
}

} // namespace pf
