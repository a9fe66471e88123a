/*
 * Turns one comma-separated line into a rectangle with a depth, or into the default mark. The
 * constructor splits the line, lets the number of fields choose the form, and reads each number
 * leniently, so a bad number becomes 0 and does not reject the line. The y shift for the screen is
 * added once, while parsing, and is part of every rectangle handed out later.
 */
#include "Classes/Engine/Animation/RectCoord.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/NumberText.h"

namespace {

bool isTallPhoneScreen() {
    const auto& d = pf::Device::current();
    // The longer side is compared, so the answer is the same in portrait and landscape.
    return !d.isPad && std::max(d.screenWidth, d.screenHeight) == 568;
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // Empty fields are kept: "1,,3" gives three fields and an empty line gives one. After the
        // last comma the count is huge and substr() cuts it to the rest of the line.
        out.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// The end of the longest prefix of s (from i) that reads as a decimal number, or i when none.
std::size_t scanNumber(const std::string& s, std::size_t i, bool allowFraction) {
    std::size_t p = i;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        ++p;
    std::size_t digits = 0;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
        ++p;
        ++digits;
    }
    if (allowFraction && p < s.size() && s[p] == '.') {
        std::size_t q = p + 1;
        std::size_t frac = 0;
        while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) {
            ++q;
            ++frac;
        }
        if (digits + frac > 0) {
            p = q;
            digits += frac;
        }
    }
    // A lone sign or point has no digits, so nothing is consumed, not even the sign.
    if (digits == 0)
        return i;
    if (allowFraction && p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-'))
            ++q;
        const std::size_t expStart = q;
        while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
            ++q;
        // The exponent counts just when digits follow it: "2e3" is read whole, while "2e+" stops
        // after the 2.
        if (q > expStart)
            p = q;
    }
    return p;
}

std::size_t skipSpace(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

} // namespace

float RectCoord::readFloat(const std::string& field) {
    const std::size_t i = skipSpace(field);
    const std::size_t end = scanNumber(field, i, true);
    if (end == i)
        return 0;
    const double v = pf::doubleFromText(std::string_view(field).substr(i, end - i)).value_or(0);
    // The range is checked before the cast because converting a double too large for float is
    // undefined. "1e39" therefore gives 0.
    return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0;
}

int RectCoord::readInt(const std::string& field) {
    const std::size_t i = skipSpace(field);
    const std::size_t end = scanNumber(field, i, false);
    if (end == i)
        return 0;
    // Digits past the range give its nearest end.
    if (const auto v = pf::integerFromText<int>(std::string_view(field).substr(i, end - i)))
        return *v;
    // Unlike readFloat(), which falls to 0, an integer out of range is clamped: "3000000000" gives
    // INT32_MAX.
    return field[i] == '-' ? INT32_MIN : INT32_MAX;
}

float RectCoord::screenYShift() {
    if (pf::Device::isPad())
        return 20;
    return isTallPhoneScreen() ? 30 : -14;
}

RectCoord::RectCoord(const std::string& line) {
    const std::vector<std::string> fields = splitFields(line);
    if (fields.size() == 1) {
        // The match is exact, so "def" with a space around it counts as malformed.
        if (fields[0] == "def")
            m_useDefault = true;
        else
            m_wellFormed = false;
        return;
    }
    if (fields.size() != 4 && fields.size() != 5) {
        m_wellFormed = false;
        return;
    }
    m_x = readFloat(fields[0]);
    // A y of 70 is stored as 100 on a 568-point phone, 90 on a pad and 56 elsewhere.
    m_y = readFloat(fields[1]) + screenYShift();
    m_width = std::max(0.0f, readFloat(fields[2]));
    m_height = std::max(0.0f, readFloat(fields[3]));
    if (fields.size() == 5)
        m_zIndex = readInt(fields[4]);
}

pf::Rect RectCoord::getUpscaledRect() const {
    if (!isTallPhoneScreen())
        return getRect();
    constexpr double k = 1.109375;
    // The shift is already in m_y. A stored 100, 100, 320, 480 becomes 94.9375, 126.9375, 355,
    // 532.5.
    return pf::Rect(m_x * k - 16, m_y * k + 16, m_width * k, m_height * k);
}
