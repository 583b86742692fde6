#pragma once
// Digests and text encodings of byte buffers that every library may use: SHA-256 and SHA-512,
// lower-case hexadecimal text and URL-safe Base64 without padding (RFC 4648 section 5). Secure
// random bytes come from randomBytesOfCount() (VKTKeychain.h).

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Security/Keychain.h"

// Two lower-case hexadecimal digits per byte.
std::string hexString(const Bytes& bytes);
Bytes sha256Digest(const Bytes& bytes);
std::string sha256DigestString(const Bytes& bytes);
Bytes sha512Digest(const Bytes& bytes);
std::string sha512DigestString(const Bytes& bytes);
// base64url without "=": n bytes give ceil(4n / 3) characters.
std::string base64URLEncodedString(const Bytes& bytes);
// Accepts the URL-safe alphabet with or without padding; nothing for other text.
std::optional<Bytes> base64URLDecoded(std::string_view text);

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
