/*
 * Converts, checks and searches UTF-8 texts in functions that share no mutable state. HTML
 * decoding runs in one pass: one helper measures a reference, another decodes it, and whatever
 * does not decode is copied as written. Case conversion takes a short path for ASCII and goes
 * through ICU's UTF-16 strings otherwise. The checks report bad input by exceptions, whereas the
 * prefix helpers return a text without the prefix unchanged.
 */
#include "Orvane/Utils/TextUtils.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <zlib.h>

#include <array>
#include <charconv>
#include <utility>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane {
namespace {

// Names are listed in lower case because the lookup lower-cases the entity before comparing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kPredefinedEntities = {{
    {"nbsp", "\u00A0"},
    {"apos", "'"},
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"excl", "!"},
    {"quot", "\""},
    {"num", "#"},
    {"dollar", "$"},
    {"percnt", "%"},
    {"equals", "="},
}};

// The buffer fits the longest UTF-8 sequence. The macro does not check its input, so callers must
// pass a valid code point that is not a surrogate.
void appendUTF8(std::string& out, char32_t c) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
    out.append(reinterpret_cast<const char*>(buffer), length);
}

// The decoded text of an entity (the text between "&" and ";"), or nothing when it stays as
// written. A numeric reference gives the UTF-16 unit of its low 16 bits; one that does not parse,
// or that names half of a surrogate pair, stays as written.
std::optional<std::string> decodeEntity(std::string_view entity) {
    if (entity.starts_with('#')) {
        const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        unsigned long long code = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // The parser stops at the first character that is no digit, so the end check is what
        // rejects "#39a". The empty check covers "#" and "#x".
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        // Only the low 16 bits count: "#65601" becomes 65601 - 65536 = 65, the letter "A".
        const auto unit = static_cast<char32_t>(code & 0xFFFF);
        // Half a surrogate pair has no UTF-8 form of its own, so "#55357" (0xD83D) is left as
        // written.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return std::nullopt;
        std::string decoded;
        appendUTF8(decoded, unit);
        return decoded;
    }
    const std::string lower = asciiLowercase(entity);
    for (const auto& [name, value] : kPredefinedEntities) {
        if (name == lower)
            return std::string(value);
    }
    return std::nullopt;
}

// The length of the longest "&" + 1..6 characters other than "&" and " " + ";" at `at`, or 0.
std::size_t referenceLength(std::string_view text, std::size_t at) {
    // The run may pass over a ";", so the second loop backs off from its end until a ";" follows.
    // For "&amp;" the run is 4, n = 4 lies beyond the text, n = 3 finds the ";", and the length is
    // 5 with both delimiters.
    std::size_t run = 0;
    while (run < 6 && at + 1 + run < text.size() && text[at + 1 + run] != '&' &&
           text[at + 1 + run] != ' ')
        ++run;
    for (std::size_t n = run; n >= 1; --n) {
        if (at + 1 + n < text.size() && text[at + 1 + n] == ';')
            return n + 2;
    }
    return 0;
}

// Compares single bytes, so blanks outside ASCII, such as U+00A0, count as text.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// Decoded text is not scanned again: "&amp;#39;" gives "&#39;", not an apostrophe. An "&" that
// starts no reference is copied alone, and the scan goes on with the character after it.
std::string unescapeHTML(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = text[i] == '&' ? referenceLength(text, i) : 0;
        if (length == 0) {
            result += text[i++];
            continue;
        }
        const std::string_view reference = text.substr(i, length);
        const auto decoded = decodeEntity(reference.substr(1, length - 2));
        result += decoded ? *decoded : std::string(reference);
        i += length;
    }
    return result;
}

std::string escapeJsString(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\b':
                result += "\\b";
                continue;
            case '\t':
                result += "\\t";
                continue;
            case '\n':
                result += "\\n";
                continue;
            case '\f':
                result += "\\f";
                continue;
            case '\r':
                result += "\\r";
                continue;
            case '\\':
                result += "\\\\";
                continue;
            case '"':
                result += "\\\"";
                continue;
            default:
                break;
        }
        if (c < 0x10) {
            result += fmt::format("\\u000{:x}", c);
        } else if (c < 0x20 || c == 0x7F) {
            result += fmt::format("\\u00{:x}", c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls.
            result += fmt::format("\\u00{:x}", static_cast<unsigned char>(text[++i]));
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

bool toBooleanStrict(std::string_view text) {
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    throw IllegalArgumentException("Value " + std::string(text) +
                                   " cannot be casted to <Boolean>.");
}

// An absent value and a blank one throw with different messages. An accepted value is returned
// whole, with its surrounding blanks.
std::string requireNotNullOrBlank(const std::optional<std::string>& value) {
    if (!value)
        throw IllegalArgumentException(kRequiredValueWasNull);
    for (char c : *value) {
        if (!isBlank(c))
            return *value;
    }
    throw IllegalArgumentException(kFailedRequirement);
}

std::string removeNamePrefix(std::string_view text) {
    if (text.starts_with('.'))
        text.remove_prefix(1);
    return std::string(text);
}

// Each step is optional but the order is fixed, as each prefix only shows once the one before it
// is gone: "@P .Name" becomes " .Name", then ".Name", then "Name".
std::string removePropertyAnnotation(std::string_view text) {
    if (text.starts_with("@P"))
        text.remove_prefix(2);
    if (text.starts_with(' '))
        text.remove_prefix(1);
    return removeNamePrefix(text);
}

std::string uppercaseRoot(std::string_view text) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return asciiUppercase(std::string(text));
    // The result can be longer than the input, since full case mapping turns "ß" into "SS".
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string foldCase(std::string_view text) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Folding an ASCII text only lower-cases it, so both paths give comparable results: "STRASSE"
    // here and "Straße" through ICU both become "strasse".
    if (ascii)
        return asciiLowercase(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.foldCase();
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string crc32(std::string_view text) {
    // The inner call yields zlib's starting value. The hexadecimal text is not padded, so a small
    // checksum has fewer than eight digits.
    const uLong value = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()),
                                static_cast<uInt>(text.size()));
    return fmt::format("{:x}", value);
}

// Brackets are tried from right to left, and one without pure digits is passed over: "Items[3][x]"
// skips "[x]" and gives Items and 3. The test for position 0 matters because 0 - 1 would wrap and
// restart the search at the end. The returned name is a view into the caller's text, which must
// outlive it.
std::optional<IndexedSegment> resolveArray(std::string_view segment) {
    // The last "[digits]" of the segment.
    for (std::size_t open = segment.rfind('['); open != std::string_view::npos;
         open = open == 0 ? std::string_view::npos : segment.rfind('[', open - 1)) {
        std::size_t close = segment.find(']', open);
        if (close == std::string_view::npos || close == open + 1)
            continue;
        std::string_view digits = segment.substr(open + 1, close - open - 1);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const auto index = parseDecimal<std::int32_t>(digits);
        if (!index)
            throw NumberFormatException(fmt::format("For input string: \"{}\"", digits));
        return IndexedSegment{segment.substr(0, open), *index};
    }
    return std::nullopt;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.empty())
        return true;
    const auto folded = [](std::string_view value) {
        icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
            icu::StringPiece(value.data(), static_cast<int32_t>(value.size())));
        unicode.foldCase(U_FOLD_CASE_DEFAULT);
        return unicode;
    };
    // Folding can change lengths, so the position found belongs to the folded text and serves only
    // as a yes or no.
    return folded(text).indexOf(folded(part)) >= 0;
}

}  // namespace orvane
