/*
 * Gathers form parts in memory and joins them into one body on demand. The constructor draws the
 * boundary once, so contentType() and body() of the same object agree on it; header and body must
 * therefore come from one object.
 */
#include "Platform/Net/MultipartForm.h"

#include <cstdio>

#include "Platform/Services/Crypto.h"

namespace pf {

namespace {
std::string headerSafe(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == '"' || c == '\r' || c == '\n')
            c = '_';
    return out;
}
} // namespace

MultipartForm::MultipartForm() {
    std::uint8_t bytes[16];
    crypto::randomBytes(bytes, sizeof bytes);
    m_boundary = "----CorvoFormBoundary";
    // Two hex digits plus the terminating NUL of snprintf; 16 random bytes add 32 digits to the
    // fixed prefix.
    char hex[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        m_boundary += hex;
    }
}

void MultipartForm::addField(const std::string& name, const std::string& value) {
    m_parts.push_back({name, {}, {}, value, false});
}

void MultipartForm::addFile(const std::string& name, const std::string& fileName, const std::string& contentType,
                            std::string bytes) {
    m_parts.push_back({name, fileName, contentType, std::move(bytes), true});
}

std::string MultipartForm::contentType() const {
    return "multipart/form-data; boundary=" + m_boundary;
}

std::string MultipartForm::body() const {
    std::string out;
    for (const auto& p : m_parts) {
        out += "--" + m_boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + headerSafe(p.name) + "\"";
        if (p.isFile) {
            out += "; filename=\"" + headerSafe(p.fileName) + "\"\r\n";
            out += "Content-Type: " + headerSafe(p.contentType.empty() ? "application/octet-stream" : p.contentType);
        }
        // The first CRLF ends the last header line, whichever kind of part wrote it, and the
        // second is the blank line that must come before the bytes.
        out += "\r\n\r\n";
        out += p.bytes;
        out += "\r\n";
    }
    out += "--" + m_boundary + "--\r\n";
    return out;
}

} // namespace pf
