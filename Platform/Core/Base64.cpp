/*
 * Turns bytes into Base64 text and back. The encoder takes three bytes at a time as four 6-bit
 * indexes into the chosen alphabet and handles a short tail apart; the decoder gathers 6 bits per
 * character and gives out a byte whenever it has 8.
 */
#include "Platform/Core/Base64.h"

namespace pf {

std::string base64Encode(const std::uint8_t* data, std::size_t size, bool webSafe, bool pad) {
    static const char* std64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static const char* web64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const char* a = webSafe ? web64 : std64;
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for sizes 0 and 1.
    for (; i + 2 < size; i += 3) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
        out += a[(v >> 6) & 63];
        out += a[v & 63];
    }
    // One byte left gives two characters, two bytes give three: the single byte "M" (77) becomes
    // indexes 19 and 16, so "TQ==" with padding and "TQ" without.
    if (i < size) {
        std::uint32_t v = data[i] << 16;
        if (i + 1 < size)
            v |= data[i + 1] << 8;
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
        if (i + 1 < size)
            out += a[(v >> 6) & 63];
        else if (pad)
            out += '=';
        if (pad)
            out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+' || c == '-')
            v = 62;
        else if (c == '/' || c == '_')
            v = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        else
            return std::nullopt;
        if (padding)
            return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // For "TQ" the second character brings bits to 12: the top 8 give back 77 and 4 stay over.
        // Older bits remain in acc but are masked off.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Complete groups leave 0 bits, two characters 4 and three characters 2; those leftovers are
    // dropped. Only a single extra character leaves 6, too few for a byte.
    if (bits >= 6)
        return std::nullopt; // a lone sixth of a byte
    return out;
}

} // namespace pf
