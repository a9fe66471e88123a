#pragma once
// Bytes as upper-case hexadecimal text (the push token's form). Class operations only.
#include <cstdint>
#include <string>
#include <vector>

class NSData_Y4HexAdditions {
public:
    // Two digits per byte ("%02X"), no separators: {0x0A, 0xFF} -> "0AFF".
    static std::string stringWithHexBytes(const std::vector<std::uint8_t>& bytes);
};
