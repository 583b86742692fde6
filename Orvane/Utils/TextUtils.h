#pragma once
// Text helpers shared by the engine: HTML character references in server messages, script string
// escaping, strict Booleans, required texts, property-reference prefixes and case-blind search.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// A "name[index]" property reference split: the last "[digits]" of the text and what comes before
// it (A[1].B[2] is A[1].B and 2; text after the bracket is ignored, as Items[3]x gives Items
// and 3).
struct IndexedSegment {
    std::string_view name;
    std::int32_t index = 0;
};
// Nothing without a "[digits]"; NumberFormatException for an index beyond a signed 32-bit integer.
std::optional<IndexedSegment> resolveArray(std::string_view text);

// The text with its HTML character references ("&amp;", "&#39;", "&#x2F;", at most six characters
// between "&" and ";") decoded. Unknown names and references that do not decode stay as written.
std::string unescapeHTML(std::string_view text);

// The text escaped for a double-quoted script string literal: control characters, "\" and '"'.
std::string escapeJsString(std::string_view text);

// True for exactly "true", false for exactly "false"; IllegalArgumentException otherwise.
bool toBooleanStrict(std::string_view text);

// The value when it has a non-blank character; IllegalArgumentException otherwise.
std::string requireNotNullOrBlank(const std::optional<std::string>& value);

// The text without one leading ".".
std::string removeNamePrefix(std::string_view text);
// The text without a leading "@P", then one leading blank, then one leading ".".
std::string removePropertyAnnotation(std::string_view text);

// The text in upper case by Unicode's rules, independent of the user's locale ("Work-Case" gives
// "WORK-CASE"); an ASCII text takes no conversion.
std::string uppercaseRoot(std::string_view text);

// The text case-folded by Unicode's rules, so that two texts that differ only in letter case
// compare equal; an ASCII text is lower-cased.
std::string foldCase(std::string_view text);

// True when `part` occurs in `text` once both are case folded (Unicode full case folding, so
// "STRASSE" is found in "Straße"); the empty part occurs in every text. Text the user types is
// matched this way.
bool containsIgnoringCase(std::string_view text, std::string_view part);

// The CRC-32 of the text's bytes in lower-case hexadecimal.
std::string crc32(std::string_view text);

}  // namespace orvane
