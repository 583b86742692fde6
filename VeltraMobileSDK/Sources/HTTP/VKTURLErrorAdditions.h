#pragma once
// Additions to URL errors: one made with a description, and the extended description of TLS
// failures that names the TLS result code.

#include <optional>
#include <string>

#include "Platform/URLLoading/URLError.h"

// An error of `code` whose description, when given, is `description`.
ErrorPtr makeURLError(URLError::Code code, std::optional<std::string> description = std::nullopt);

// The same error with the TLS result's text appended to its description, for the certificate
// and secure-connection codes (-1200...-1206) that carry the TLS stream error keys; otherwise an
// equal copy.
ErrorPtr extendedError(const Error& urlError);
// The text of a TLS result code (-9800...-9850), or nothing.
std::optional<std::string> tlsResultText(std::int32_t code);

// The text of a four-character code (media format types): its bytes from the most significant,
// up to the first zero byte, trimmed of white space. Bytes of 0x80 and above read as Latin-1.
std::string fourCharacterCodeString(std::uint32_t code);
