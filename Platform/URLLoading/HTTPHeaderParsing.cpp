/*
 * Turns raw header text into structured values, formats dates back into it, and resolves Location
 * values against a base URL. Parameterized values and challenges are read by a Scanner that moves
 * forward over the text and can step back to a saved position. Cache directives go through
 * splitList() first, and deltaSeconds() then reads numbers from the resulting map. Malformed input
 * gives an empty optional or is skipped, depending on the function. No parser keeps state between
 * calls.
 */
#include "Platform/URLLoading/HTTPHeaderParsing.h"

#include "Platform/Foundation/ASCII.h"

#include <date/date.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <sstream>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

namespace http {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isTokenChar(char c) {
    // As a signed char, a byte from 0x80 up would be negative and pass the lower bound check;
    // unsigned, it is refused with the controls, the blank and DEL.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f)
        return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// A small cursor over a header value.
class Scanner {
  public:
    // Only a view is kept, so the text must outlive the scanner.
    explicit Scanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ >= text_.size(); }
    // The '\0' at the end lets consume() and value() run there without a check of their own: it
    // matches none of the characters they are asked for.
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    void skipSpace() {
        while (!atEnd() && isSpace(text_[position_]))
            ++position_;
    }
    // Skips blanks and list commas; false at the end of the text.
    bool skipSeparators() {
        while (!atEnd() && (isSpace(text_[position_]) || text_[position_] == ','))
            ++position_;
        return !atEnd();
    }
    bool consume(char c) {
        if (peek() != c)
            return false;
        ++position_;
        return true;
    }
    std::string token() {
        std::size_t start = position_;
        while (!atEnd() && isTokenChar(text_[position_]))
            ++position_;
        return std::string(text_.substr(start, position_ - start));
    }
    // A quoted string without its quotes and escapes; the rest of the text when unterminated.
    std::string quoted() {
        // The caller has checked that the cursor is on the opening quote, which is stepped over
        // unseen. A backslash makes the next character literal, so "a\"b" in quotes gives a"b; a
        // backslash that ends the text is kept as it is.
        std::string result;
        ++position_;
        while (!atEnd()) {
            char c = text_[position_++];
            if (c == '"')
                break;
            if (c == '\\' && !atEnd())
                c = text_[position_++];
            result.push_back(c);
        }
        return result;
    }
    std::string value() { return peek() == '"' ? quoted() : token(); }
    // Up to (not including) one of `stops`, trimmed.
    std::string until(std::string_view stops) {
        // Quotes mean nothing here: a stop character inside a quoted string ends the run too.
        // Callers read quoted strings with quoted() first.
        std::size_t start = position_;
        while (!atEnd() && stops.find(text_[position_]) == std::string_view::npos)
            ++position_;
        return std::string(trim(text_.substr(start, position_ - start)));
    }
    std::size_t position() const { return position_; }
    void reset(std::size_t position) { position_ = position; }

  private:
    std::string_view text_;
    std::size_t position_ = 0;
};

std::optional<std::string> findParameter(const Parameters& parameters, std::string_view name) {
    // The first match wins when a name is repeated. Case is ignored, so callers may ask in any
    // case although the parsers store names in lower case.
    for (const auto& [key, value] : parameters) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

}  // namespace

// The result points into the argument's characters and lives no longer than they do.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> ParameterizedValue::parameter(std::string_view name) const {
    return findParameter(parameters, name);
}

ParameterizedValue parseParameterizedValue(std::string_view text) {
    ParameterizedValue result;
    Scanner scanner(text);
    result.value = scanner.until(";");
    // Each round starts on a ';' or at the end of the text, where consume() fails and ends the
    // loop.
    while (scanner.consume(';')) {
        scanner.skipSpace();
        std::string name = asciiLowercase(scanner.token());
        scanner.skipSpace();
        std::string value;
        if (scanner.consume('=')) {
            scanner.skipSpace();
            // An unquoted value runs to the next ';' rather than to the end of a token, so that
            // filename=my file.txt keeps its blank and everything after it.
            value = scanner.peek() == '"' ? scanner.quoted() : scanner.until(";");
        }
        // Drops what is left before the next ';', such as text after a closing quote. Without it
        // the loop would stop there and lose the parameters that follow.
        scanner.until(";");
        // A stray ";;" gives an empty name and is dropped; a name without "=" is kept with an
        // empty value.
        if (!name.empty())
            result.parameters.emplace_back(std::move(name), std::move(value));
    }
    return result;
}

std::optional<std::string> decodeExtendedParameter(std::string_view text) {
    auto firstQuote = text.find('\'');
    if (firstQuote == std::string_view::npos)
        return std::nullopt;
    auto secondQuote = text.find('\'', firstQuote + 1);
    if (secondQuote == std::string_view::npos)
        return std::nullopt;
    std::string charset = asciiLowercase(text.substr(0, firstQuote));
    // US-ASCII is a subset of UTF-8, so one decoding serves both. The language tag between the two
    // quotes is ignored.
    if (charset != "utf-8" && charset != "us-ascii")
        return std::nullopt;
    return removingPercentEncoding(text.substr(secondQuote + 1));
}

std::optional<std::string> Challenge::parameter(std::string_view name) const {
    return findParameter(parameters, name);
}

std::vector<Challenge> parseChallenges(std::string_view text) {
    std::vector<Challenge> challenges;
    Scanner scanner(text);
    while (true) {
        if (!scanner.skipSeparators())
            break;
        std::string scheme = scanner.token();
        if (scheme.empty()) {
            // No scheme can start at this character, so the element is given up. The character is
            // not a comma, as skipSeparators() passed those, so the cursor moves on and the loop
            // ends.
            scanner.until(",");
            continue;
        }
        Challenge challenge{std::move(scheme), std::nullopt, {}};
        // Parameters follow until a token that is not followed by "=" starts the next challenge.
        while (true) {
            if (!scanner.skipSeparators())
                break;
            // Remembered because only what follows the word tells whether it is a parameter name
            // or the next scheme.
            const std::size_t start = scanner.position();
            std::string name = scanner.token();
            scanner.skipSpace();
            if (name.empty() || !scanner.consume('=')) {
                scanner.reset(start);
                break;
            }
            scanner.skipSpace();
            if (scanner.atEnd() || scanner.peek() == ',' || scanner.peek() == '=') {
                // token68 ends in "=" padding.
                std::string token68 = name + "=";
                // For "abc==" the first "=" was consumed above and is already in the string; this
                // adds the second, giving "abc==" again.
                while (scanner.consume('='))
                    token68.push_back('=');
                challenge.token68 = std::move(token68);
                continue;
            }
            challenge.parameters.emplace_back(asciiLowercase(name), scanner.value());
        }
        if (challenge.parameters.empty() && !challenge.token68) {
            // "Negotiate abc123" carries a bare token68.
            const std::size_t start = scanner.position();
            // The loop above put the cursor back before this word, so it is read a second time,
            // now as possible credentials data.
            std::string token = scanner.token();
            scanner.skipSpace();
            if (!token.empty() && (scanner.atEnd() || scanner.peek() == ',')) {
                challenge.token68 = std::move(token);
            } else {
                // The word starts another challenge: in "Negotiate, Basic realm=x" the text goes
                // on after "Basic", so the outer loop must read it again as a scheme.
                scanner.reset(start);
            }
        }
        challenges.push_back(std::move(challenge));
    }
    return challenges;
}

Directives parseCacheControl(std::string_view text) {
    Directives directives;
    for (const std::string& element : splitList(text)) {
        auto equals = element.find('=');
        // Without "=", `equals` is npos and substr() takes the whole element as the name.
        std::string name = asciiLowercase(trim(std::string_view(element).substr(0, equals)));
        if (name.empty())
            continue;
        std::optional<std::string> value;
        if (equals != std::string::npos) {
            std::string raw(trim(std::string_view(element).substr(equals + 1)));
            // The size check keeps a lone quote character from counting as both the opening and
            // the closing one.
            if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
                raw = raw.substr(1, raw.size() - 2);
            }
            value = std::move(raw);
        }
        // The first occurrence wins.
        directives.emplace(std::move(name), std::move(value));
    }
    return directives;
}

std::optional<long long> deltaSeconds(const Directives& directives, const std::string& name) {
    auto found = directives.find(name);
    if (found == directives.end() || !found->second)
        return std::nullopt;
    const std::string& text = *found->second;
    // from_chars() would take a leading minus sign and stop quietly at the first other character;
    // requiring digits throughout refuses "-5" and "60s".
    if (text.empty() || !std::all_of(text.begin(), text.end(), isASCIIDigit)) {
        return std::nullopt;
    }
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<int>::max();
    if (error != std::errc{})
        return std::nullopt;
    return value;
}

std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> elements;
    std::string current;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            inQuotes = !inQuotes;
        // An escaped quote must not end the quoted part, so the pair is copied whole and the
        // second character is never examined. Quotes and backslashes stay in the element for the
        // caller to remove.
        if (c == '\\' && inQuotes && i + 1 < text.size()) {
            current.push_back(c);
            current.push_back(text[++i]);
            continue;
        }
        if (c == ',' && !inQuotes) {
            // The element is a view into `current`, so it is copied into the list before `current`
            // is cleared.
            if (auto element = trim(current); !element.empty())
                elements.emplace_back(element);
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    if (auto element = trim(current); !element.empty())
        elements.emplace_back(element);
    return elements;
}

std::optional<Clock::Date> parseHTTPDate(std::string_view text) {
    const std::string value(trim(text));
    // IMF-fixdate, RFC 850, asctime.
    for (const char* format :
         {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %d %H:%M:%S %Y"}) {
        // A fresh stream for each format: a failed attempt leaves the error state set and part of
        // the text consumed.
        std::istringstream stream(value);
        stream.imbue(std::locale::classic());
        date::sys_seconds parsed;
        stream >> date::parse(format, parsed);
        if (!stream.fail())
            return std::chrono::time_point_cast<Clock::Date::duration>(parsed);
    }
    return std::nullopt;
}

std::string formatHTTPDate(Clock::Date date) {
    // Rounded down to whole seconds because %S would otherwise print the fraction as well. The
    // classic locale keeps day and month names English whatever the process's locale is.
    return date::format(std::locale::classic(), "%a, %d %b %Y %H:%M:%S GMT",
                        std::chrono::floor<std::chrono::seconds>(date));
}

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Bytes outside ASCII as "%XX", the rest as it is.
std::string encodingNonASCII(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // Unsigned, so that the shift below gives an index from 0 to 15: byte 0xC3 becomes "%C3".
        // A '%' already in the text is ASCII and passes through, so existing escapes are not
        // encoded twice.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += digits[byte >> 4];
        encoded += digits[byte & 0xf];
    }
    return encoded;
}

std::optional<std::string> asciiHost(std::string_view host) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                        &status),
        uidna_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // A result longer than this buffer makes ICU report an overflow, and the host is refused.
    std::string ascii(256, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()),
                               ascii.data(), static_cast<int32_t>(ascii.size()), &info, &status);
    // Names that break the IDNA rules are reported in `info.errors` while `status` still says
    // success, so both are checked.
    if (U_FAILURE(status) || info.errors != 0 || length <= 0)
        return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
}

}  // namespace

std::optional<URL> resolveLocation(std::string_view value, const URL& base) {
    const auto text = trim(value);
    if (isASCII(text))
        return URL::make(text, base);
    // The authority of an absolute or network-path reference: "scheme://authority/..." or
    // "//authority/...".
    std::string rebuilt;
    std::string_view rest = text;
    const auto slashes = text.find("//");
    const auto firstDelimiter = text.find_first_of("/?#");
    // The "//" counts only when no delimiter precedes it and it starts the text or follows a
    // colon. In "/a//b" the first delimiter is at 0 and the slashes at 2, so the value is a plain
    // path.
    if (slashes != std::string_view::npos && slashes <= firstDelimiter &&
        (slashes == 0 || text[slashes - 1] == ':')) {
        const auto authorityStart = slashes + 2;
        const auto authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
        std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
        std::string userInfo;
        // The last '@' separates user information from the host; it stays with `userInfo`, so
        // joining the parts restores it.
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            userInfo = encodingNonASCII(authority.substr(0, at + 1));
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        // The port keeps its colon for the same reason. With a ']' present, the colons may belong
        // to an IPv6 literal, so the authority is left whole.
        if (const auto colon = authority.rfind(':');
            colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon);
        }
        const auto ascii = isASCII(host) ? std::optional<std::string>(host) : asciiHost(host);
        if (!ascii)
            return std::nullopt;
        rebuilt =
            std::string(text.substr(0, authorityStart)) + userInfo + *ascii + std::string(port);
        rest = text.substr(authorityEnd);
    }
    return URL::make(encodingNonASCII(rebuilt) + encodingNonASCII(rest), base);
}

}  // namespace http
