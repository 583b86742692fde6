#pragma once
// Digests for names derived from caller text (cache keys, session identifiers). Internal.

#include <string>
#include <string_view>

// The SHA-256 of `data` in lower-case hex (64 characters).
std::string sha256Hex(std::string_view data);
