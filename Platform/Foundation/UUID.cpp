/*
 * Fills 16 bytes from the system's random source and formats them as a version 4 UUID; when no
 * random bytes can be had, it ends in a fatal error.
 */
#include "Platform/Foundation/UUID.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "Platform/Foundation/Precondition.h"
#include "Platform/Security/Keychain.h"

std::string UUIDString() {
    std::array<std::uint8_t, 16> bytes{};
    if (SecRandomCopyBytes(bytes.size(), bytes.data()) != 0)
        veltra::fatalError("Could not generate random bytes for a UUID.");
    // The version goes in the high half of byte 6 and the variant in the top two bits of byte 8:
    // 0xFF becomes 0x4F and 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}
