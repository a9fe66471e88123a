/*
 * Gathers free functions that keep no state between calls, apart from the close picture, which is
 * drawn once and then shared. The URL functions work on plain text: they cut at delimiters or map
 * single bytes, and answer an empty string where the part they look for is absent. The drawing
 * functions build their views and pixels from the arguments alone.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"

#include <cairo.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace y4qx {

namespace {
std::vector<long> versionParts(const std::string& version) {
    std::vector<long> parts;
    std::stringstream in(version);
    std::string part;
    std::size_t used = 0;
    while (std::getline(in, part, '.'))
        parts.push_back(pf::integerFromText<long>(part, &used).value_or(0));
    return parts;
}
} // namespace

bool systemVersionBelow(const std::string& version) {
    const auto mine = versionParts(pf::Device::current().systemVersion), other = versionParts(version);
    for (std::size_t i = 0; i < std::max(mine.size(), other.size()); ++i) {
        // A missing component counts as 0, so "8" and "8.0" are equal; comparing numbers rather
        // than text puts "10.0" above "9.0".
        const long a = i < mine.size() ? mine[i] : 0, b = i < other.size() ? other[i] : 0;
        if (a != b)
            return a < b;
    }
    return false;
}

std::string removingPercentEncoding(const std::string& text) {
    return Y4URLUtils::decodeURL_UTF8EncodedString(text);
}

std::string addingPercentEscapes(const std::string& text) {
    // The percent sign is in the kept set, so existing escapes are not escaped twice: "a b%20c"
    // gives "a%20b%20c". Non-ASCII text is escaped byte by byte.
    static const std::string keep = "!#$&'()*+,-./:;=?@[]_~%";
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || keep.find(char(c)) != std::string::npos) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return "";
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        // A character no scheme can hold means that the colon belongs to a path or query, as in
        // "page?x=a:b", so there is no scheme.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return "";
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : "";
}

std::string urlHost(const std::string& url) {
    const auto start = url.find("://");
    if (start == std::string::npos)
        return "";
    std::string host = url.substr(start + 3);
    // The path, query and fragment go first, so that an "@" or ":" inside them is not taken for
    // the end of user details or the start of a port.
    host = host.substr(0, host.find_first_of("/?#"));
    if (const auto at = host.rfind('@'); at != std::string::npos)
        host = host.substr(at + 1);
    // A host with a bracket is left whole, because its colons belong to the address.
    if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
        host = host.substr(0, colon);
    for (char& c : host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

std::shared_ptr<pf::View> fingerprintBar(double width, double y, int index, int type) {
    if (index == 0)
        return nullptr;
    auto bar = pf::View::make(pf::Rect{0, y, width, 1});
    bar->setBackgroundColor(pf::Color::black());
    // Above whatever its host shows later, the browser's "Launch Safari" sheet among them.
    bar->setZPosition(500);
    auto cell = [&](double x, bool dotted) {
        auto white = pf::View::make(pf::Rect{x, 0, 3, 1});
        white->setBackgroundColor(pf::Color::white());
        if (dotted) {
            auto dot = pf::View::make(pf::Rect{1, 0, 1, 1});
            dot->setBackgroundColor(pf::Color::black());
            white->addSubview(dot);
        }
        bar->addSubview(white);
    };
    const unsigned bits = static_cast<unsigned>(index);
    // Lowest bit at the right edge, stopping after the highest set bit. Index 5 (binary 101) puts
    // a dotted cell at width - 3, a plain one at width - 7 and a dotted one at width - 11. The
    // limit of 32 keeps the shift defined when the top bit is set.
    for (int i = 0; i < 32 && (bits >> i) != 0; ++i)
        cell(width - 3 * (i + 1) - i, (bits >> i) & 1u);
    if (type != 0) {
        const unsigned typeBits = static_cast<unsigned>(type);
        // The type is written from its highest set bit, left to right: 6 (binary 110) gives dotted
        // cells at 0 and 4 and a plain one at 8.
        int highest = 31;
        while (highest > 0 && !((typeBits >> highest) & 1u))
            --highest;
        for (int i = highest, n = 0; i >= 0; --i, ++n)
            cell(4.0 * n, (typeBits >> i) & 1u);
    }
    return bar;
}

std::shared_ptr<pf::Image> closeButtonImage() {
    static const std::shared_ptr<pf::Image> image = [] {
        pf::Canvas canvas(100, 100);
        canvas.clear();
        canvas.fillRoundedRect({10, 10, 80, 80}, 16, pf::Color::black());
        cairo_t* cr = canvas.native();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 9);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 32, 32);
        cairo_line_to(cr, 68, 68);
        cairo_move_to(cr, 68, 32);
        cairo_line_to(cr, 32, 68);
        cairo_stroke(cr);
        return canvas.makeImage();
    }();
    return image;
}

} // namespace y4qx
