/*
 * Builds URL errors and extends the description of a failed TLS connection with a sentence for its
 * TLS result code. extendedError() takes the stream error domain and code out of the error's user
 * info, has tlsResultText() look the code up in a fixed table, and packs the result into a new
 * error, leaving the source unchanged. fourCharacterCodeString() stands apart and shares no data
 * with the rest.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTURLErrorAdditions.h"

#include <array>
#include <utility>

namespace {

// Indexed by the distance from -9800, so the order carries the meaning: entry 0 belongs to -9800
// and entry 50 to -9850. Inserting or removing a text would shift the ones after it, and repeated
// texts hold places of their own.
constexpr std::array<const char*, 51> tlsTexts{
    "SSL protocol error.",
    "The cipher suite negotiation failed.",
    "A fatal alert was encountered.",
    "Function is blocked; waiting for I/O. This is not fatal.",
    "An attempt to restore an unknown session failed.",
    "The connection closed gracefully.",
    "The connection closed due to an error.",
    "Invalid certificate chain.",
    "Bad certificate format.",
    "An underlying cryptographic error was encountered.",
    "Internal error.",
    "Module attach failure.",
    "Certificate chain is valid, but root is not trusted.",
    "No root certificate for the certificate chain.",
    "The certificate chain had an expired certificate.",
    "The certificate chain had a certificate that is not yet valid.",
    "The server closed the session with no notification.",
    "An insufficient buffer was provided.",
    "A bad SSL cipher suite was encountered.",
    "An unexpected message was received.",
    "A record with a bad message authentication code (MAC) was encountered.",
    "Decryption failed.",
    "A record overflow occurred.",
    "Decompression failed.",
    "The handshake failed.",
    "A bad certificate was encountered.",
    "An unsupported certificate format was encountered.",
    "The certificate was revoked.",
    "The certificate expired.",
    "The certificate is unknown.",
    "An illegal parameter was encountered.",
    "An unknown certificate authority was encountered.",
    "Access was denied.",
    "A decoding error occurred.",
    "A decryption error occurred.",
    "An export restriction occurred.",
    "A bad protocol version was encountered.",
    "There is insufficient security for this operation.",
    "An internal error occurred.",
    "The user canceled the operation.",
    "No renegotiation is allowed.",
    "The server certificate is either valid or was ignored if verification is disabled.",
    "The server has requested a client certificate.",
    "The host name you connected with does not match any of the host names allowed by the "
    "certificate.",
    "The peer dropped the connection before responding.",
    "Decryption failed. Among other causes, this may be caused by invalid data coming from the "
    "remote host, a damaged crypto key, or insufficient permission to use a key that is stored "
    "in the keychain.",
    "A record with a bad message authentication code (MAC) was encountered.",
    "A record overflow occurred.",
    "A configuration error occurred.",
    "Unexpected (skipped) record in DTLS was encountered.",
    "The SSL/TLS handshake attempts to use a public key smaller than 1024 bits for ephemeral "
    "Diffie-Hellman key agreement.",
};

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so a number
// stored as another type, such as std::int64_t, reads as absent.
std::optional<std::int32_t> int32Value(const UserInfo& userInfo, const char* key) {
    const auto found = userInfo.find(key);
    if (found == userInfo.end())
        return std::nullopt;
    if (const auto* value = std::any_cast<std::int32_t>(&found->second))
        return *value;
    return std::nullopt;
}

}  // namespace

ErrorPtr makeURLError(URLError::Code code, std::optional<std::string> description) {
    UserInfo userInfo;
    if (description)
        userInfo[NSLocalizedDescriptionKey] = std::move(*description);
    return std::make_shared<const URLError>(code, std::move(userInfo));
}

std::optional<std::string> tlsResultText(std::int32_t code) {
    // Keeps the index inside the table: -9807 gives 7, "Invalid certificate chain.", while -9851
    // would give 51, one past the last entry.
    if (code > -9800 || code < -9850)
        return std::nullopt;
    return std::string(tlsTexts[static_cast<std::size_t>(-9800 - code)]);
}

ErrorPtr extendedError(const Error& urlError) {
    UserInfo userInfo = urlError.userInfo();
    std::string description = urlError.localizedDescription();
    const auto code = urlError.code();
    // The codes are negative and run downwards, hence `<=` with the first name. An absent domain
    // is an empty optional, which compares unequal to kCFStreamErrorDomainSSL. The domain has to
    // match because the stream error code is only read as a TLS result within it.
    if (code <= URLError::secureConnectionFailed && code >= URLError::clientCertificateRequired &&
        int32Value(userInfo, kCFStreamErrorDomainKey) == kCFStreamErrorDomainSSL) {
        if (auto tlsCode = int32Value(userInfo, kCFStreamErrorCodeKey)) {
            if (auto text = tlsResultText(*tlsCode))
                description += " " + *text;
        }
    }
    // Written even when no text was appended, so the new error carries an explicit description in
    // its user info.
    userInfo[NSLocalizedDescriptionKey] = std::move(description);
    return std::make_shared<const URLError>(static_cast<URLError::Code>(code), std::move(userInfo));
}

std::string fourCharacterCodeString(std::uint32_t code) {
    std::string text;
    // Takes the top byte first: 0x61766331 gives "avc1". A zero byte ends the text, so 0x61760031
    // gives "av" and 0 gives an empty text.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((code >> shift) & 0xFF);
        if (byte == 0)
            break;
        // Bytes from 0x80 up need two bytes in UTF-8: 0xA9 becomes 0xC2 0xA9.
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            // Latin-1 as UTF-8.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    // Codes shorter than four characters are often padded with spaces: 0x6D703320 reads "mp3 " and
    // is returned as "mp3".
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.erase(text.begin());
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
    return text;
}
