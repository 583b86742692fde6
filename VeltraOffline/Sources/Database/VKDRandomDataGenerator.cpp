#include "VeltraOffline/Sources/Database/VKDRandomDataGenerator.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Security/Keychain.h"

std::string VKDRandomDataGenerator::randomString(std::size_t length) {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string result;
    result.reserve(length);
    std::vector<std::uint8_t> bytes(64);
    while (result.size() < length) {
        SecRandomCopyBytes(bytes.size(), bytes.data());
        for (std::uint8_t byte : bytes) {
            // 248 = 4 * 62: rejecting the rest keeps every character equally likely.
            if (byte < 248 && result.size() < length)
                result += alphabet[byte % alphabet.size()];
        }
    }
    return result;
}
