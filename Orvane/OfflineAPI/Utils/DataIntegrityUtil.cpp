/*
 * Hashes a text with OpenSSL's one-shot SHA512 and spells the digest in hexadecimal, through one
 * stateless shared instance.
 */
#include "Orvane/OfflineAPI/Utils/DataIntegrityUtil.h"

#include <openssl/sha.h>

#include <array>

namespace orvane {

const DataIntegrityUtil& DataIntegrityUtil::shared() {
    static const DataIntegrityUtil instance;
    return instance;
}

std::string DataIntegrityUtil::sha512(std::string_view text) const {
    std::array<unsigned char, SHA512_DIGEST_LENGTH> digest{};
    SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        // High half first: the byte 0x3A adds "3", then "a", so leading zeros are kept.
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

}  // namespace orvane
