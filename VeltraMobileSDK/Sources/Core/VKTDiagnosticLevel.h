#pragma once
// Log levels (smaller is more severe; `silent` lets nothing pass) and read-back line formats.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class VKTDiagnosticLevel : std::uint8_t {
    silent = 0,
    error = 1,
    warning = 2,
    info = 3,
    debug = 4,
    verbose = 5
};

// 0 to 5; anything else is absent.
std::optional<VKTDiagnosticLevel> VKTDiagnosticLevelFromRaw(std::uint64_t rawValue);
// The description, compared case-insensitively ("DEBUG" is debug); anything else is absent.
std::optional<VKTDiagnosticLevel> VKTDiagnosticLevelFromString(std::string_view text);
// Decoding from a stored or configured text: a text that names no level is `silent`.
VKTDiagnosticLevel VKTDiagnosticLevelDecode(std::string_view text);

// "silent", "error", "warning", "info", "debug", "verbose"; also the encoded form.
std::string_view describe(VKTDiagnosticLevel level);
// "", "E", "W", "I", "D", "V".
std::string_view shortDescription(VKTDiagnosticLevel level);

enum class VKTDiagnosticFormat : std::uint8_t {
    syslog = 0,   // local date, process and thread, "[logs]", the message's display form
    iso8601 = 1,  // UTC date, upper-case level, tag and quoted text
};

std::optional<VKTDiagnosticFormat> VKTDiagnosticFormatFromRaw(std::uint64_t rawValue);
