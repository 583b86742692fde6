/*
 * Hashes bytes with OpenSSL's one-shot digest call and writes each byte as two hex digits, high
 * half first.
 */
#include "Platform/URLLoading/Hashing.h"

#include <openssl/evp.h>

std::string sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Fetched once: looking the algorithm up costs as much as hashing a cache key.
    static const EVP_MD* const sha256 = []() -> const EVP_MD* {
        // Kept for the life of the process and never freed; EVP_sha256() stands in when the fetch
        // returns null.
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    EVP_Digest(data.data(), data.size(), digest, &length, sha256, nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}
