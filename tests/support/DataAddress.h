#pragma once
// A `data:` address of about a megabyte of base64 letters, the same for the same seed: the longest
// address a page may hand a server's pattern in the tests.
#include <cstdint>
#include <string>

namespace corvo::test {

inline std::string megabyteDataAddress(const std::string& start, std::uint32_t seed) {
    std::string data = start;
    const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint32_t x = seed; data.size() < 1'000'000;) {
        x = x * 1103515245u + 12345u;
        data += letters[(x >> 16) & 63];
    }
    return data;
}

} // namespace corvo::test
