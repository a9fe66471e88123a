/*
 * Turns the ten optional texts of a media file into typed fields by lenient rules that give a
 * value for whatever text comes in. The constructor sends texts that are present through
 * intValue() or boolValue() and uses a default for missing ones; the URL goes through
 * vastUrlWithString() and is left out if that refuses it.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTMediaFile.h"

#include <climits>
#include <cstdint>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTUrlWithId.h"

// Present but empty is not the same as missing: scalable "" reads as false, while no scalable at
// all gives true.
Y4QXVASTMediaFile::Y4QXVASTMediaFile(const OptString& id, const OptString& delivery, const OptString& type,
                                     const OptString& bitrate, const OptString& width, const OptString& height,
                                     const OptString& scalable, const OptString& maintainAspectRatio,
                                     const OptString& apiFramework, const OptString& url)
    : m_id(id), m_delivery(delivery), m_type(type), m_bitrate(bitrate ? intValue(*bitrate) : 0),
      m_width(width ? intValue(*width) : 0), m_height(height ? intValue(*height) : 0),
      m_scalable(scalable ? boolValue(*scalable) : true),
      m_maintainAspectRatio(maintainAspectRatio ? boolValue(*maintainAspectRatio) : false),
      m_apiFramework(apiFramework), m_url(vastUrlWithString(url)) {}

namespace {

std::size_t skipBlanks(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

} // namespace

int Y4QXVASTMediaFile::intValue(const std::string& text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // Stops at the first character that is not a digit: " -12px" gives -12 and "px" gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > INT_MAX) // saturates as the platform's reading does
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

// Only the first character after blanks, one sign and zeros decides: "007" and "-1" are true,
// "000" and "no" are false.
bool Y4QXVASTMediaFile::boolValue(const std::string& text) {
    std::size_t i = skipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}
