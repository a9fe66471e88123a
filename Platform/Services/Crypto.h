#pragma once
// Digests, message authentication and randomness over OpenSSL's libcrypto. Stateless functions,
// safe on any thread; the streaming Sha1 object belongs to one thread at a time.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf::crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest sha1(const void* data, std::size_t size);
inline Sha1Digest sha1(const std::string& s) {
    return sha1(s.data(), s.size());
}
inline Sha1Digest sha1(const std::vector<std::uint8_t>& d) {
    return sha1(d.data(), d.size());
}
// The digest of a file's bytes, read in chunks; nothing when the file cannot be read.
std::optional<Sha1Digest> sha1OfFile(const std::string& path);

// Incremental SHA-1 for data that arrives in chunks.
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void update(const void* data, std::size_t size);
    Sha1Digest finish(); // the object is spent afterwards

private:
    struct State;
    std::unique_ptr<State> m_state;
};

using Sha256Digest = std::array<std::uint8_t, 32>;
Sha256Digest sha256(const void* data, std::size_t size);
inline Sha256Digest sha256(const std::string& s) {
    return sha256(s.data(), s.size());
}

std::vector<std::uint8_t> hmacSha1(const std::string& key, const void* data, std::size_t size);
inline std::vector<std::uint8_t> hmacSha1(const std::string& key, const std::string& data) {
    return hmacSha1(key, data.data(), data.size());
}

// Hexadecimal text of bytes, two digits per byte, no separators.
std::string hexString(const std::uint8_t* data, std::size_t size, bool upperCase = false);
template <class Bytes> std::string hexString(const Bytes& b, bool upperCase = false) {
    return hexString(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), upperCase);
}

// Cryptographically strong random bytes (never fails silently: aborts the process when the
// generator cannot be seeded, as a predictable identifier would be worse).
void randomBytes(void* out, std::size_t size);
std::uint32_t random32();
// A version 4 UUID in its 36-character upper-case text form.
std::string randomUUIDString();

} // namespace pf::crypto
