// SHA-1 goes through OpenSSL's direct digest functions, deprecated in favour of EVP but kept: an
// EVP digest first loads the configuration and a provider (a few milliseconds), and the launch
// hashes keychain names on its main thread before anything else needs OpenSSL. The HTTP library
// sets OpenSSL up on its own thread.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "Platform/Services/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/Core/FileUtils.h"

namespace pf::crypto {

Sha1Digest sha1(const void* data, std::size_t size) {
    Sha1 s;
    s.update(data, size);
    return s.finish();
}

Sha256Digest sha256(const void* data, std::size_t size) {
    Sha256Digest digest{};
    SHA256(static_cast<const unsigned char*>(data), size, digest.data());
    return digest;
}

std::optional<Sha1Digest> sha1OfFile(const std::string& path) {
    // Read in pieces, so any size will do; but never a pipe or a device, which could have no end.
    const int fd = openFileForReading(path, SIZE_MAX);
    if (fd < 0)
        return std::nullopt;
    Sha1 s;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        s.update(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return s.finish();
}

struct Sha1::State {
    SHA_CTX ctx;
};

Sha1::Sha1() : m_state(std::make_unique<State>()) {
    if (SHA1_Init(&m_state->ctx) != 1)
        std::abort();
}

Sha1::~Sha1() = default;

void Sha1::update(const void* data, std::size_t size) {
    if (size > 0)
        SHA1_Update(&m_state->ctx, data, size);
}

Sha1Digest Sha1::finish() {
    Sha1Digest d{};
    SHA1_Final(d.data(), &m_state->ctx);
    return d;
}

std::vector<std::uint8_t> hmacSha1(const std::string& key, const void* data, std::size_t size) {
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), static_cast<const unsigned char*>(data), size,
         out.data(), &len);
    out.resize(len);
    return out;
}

std::string hexString(const std::uint8_t* data, std::size_t size, bool upperCase) {
    static const char* lower = "0123456789abcdef";
    static const char* upper = "0123456789ABCDEF";
    const char* digits = upperCase ? upper : lower;
    std::string s;
    s.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 0x0f]);
    }
    return s;
}

void randomBytes(void* out, std::size_t size) {
    if (size == 0)
        return;
    if (RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) != 1) {
        std::fputs("random generator unavailable\n", stderr);
        std::abort();
    }
}

std::uint32_t random32() {
    std::uint32_t v = 0;
    randomBytes(&v, sizeof v);
    return v;
}

std::string randomUUIDString() {
    std::uint8_t b[16];
    randomBytes(b, sizeof b);
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40); // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80); // RFC 4122 variant
    const std::string hex = hexString(b, sizeof b, true);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

} // namespace pf::crypto
