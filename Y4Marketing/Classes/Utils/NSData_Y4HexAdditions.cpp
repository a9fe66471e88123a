/*
 * Passes the byte buffer to the platform's hex writer, asking for upper-case digits.
 */
#include "Y4Marketing/Classes/Utils/NSData_Y4HexAdditions.h"

#include "Platform/Services/Crypto.h"

std::string NSData_Y4HexAdditions::stringWithHexBytes(const std::vector<std::uint8_t>& bytes) {
    return pf::crypto::hexString(bytes.data(), bytes.size(), true);
}
