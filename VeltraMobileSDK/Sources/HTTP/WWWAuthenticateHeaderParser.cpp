/*
 * Splits the header value at commas and files each piece under the scheme that was named last.
 * parse() walks the text and carries the current scheme from piece to piece, while readPiece()
 * takes a single piece apart without knowing its neighbours. So `Basic realm="a", Bearer
 * realm="b", error="e"` gives Basic one parameter and Bearer two.
 */
#include "VeltraMobileSDK/Sources/HTTP/WWWAuthenticateHeaderParser.h"

#include <vector>

namespace {

bool isSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSkipped(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSkipped(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view skippingWhiteSpace(std::string_view text) {
    while (!text.empty() && isSkipped(text.front()))
        text.remove_prefix(1);
    return text;
}

// One comma-separated piece; `scheme` is set only when the piece starts a new challenge.
struct Piece {
    std::optional<std::string> scheme;
    std::string name;
    std::optional<std::string> value;
};

Piece readPiece(std::string_view piece) {
    const auto equals = piece.find('=');
    // A piece that begins with "=" has no name to split off, so the whole piece becomes the name,
    // with an empty value rather than an absent one.
    if (equals == 0)
        return Piece{std::nullopt, std::string(piece), std::string()};

    const std::string_view left = piece.substr(0, equals);
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= left.size()) {
        // With no further space, find() gives npos and min() turns it into the end of the text;
        // `start` then passes the end and the loop stops. Runs of spaces give empty words, which
        // are skipped.
        const auto end = std::min(left.find(' ', start), left.size());
        if (end > start)
            words.push_back(left.substr(start, end - start));
        start = end + 1;
    }
    Piece result;
    // Exactly two words mean scheme and name, as in `Bearer realm`. With one word, or more than
    // two, the last is the name and no scheme is reported.
    if (words.size() == 2) {
        result.scheme = std::string(trimmed(words[0]));
        result.name = std::string(words[1]);
    } else if (!words.empty()) {
        result.name = std::string(words.back());
    }

    if (equals == std::string_view::npos)
        return result;
    // The split was at the first "=", so later ones stay in the value. `a=` leaves the value
    // absent, whereas `a=""` gives an empty text.
    const std::string_view rest = skippingWhiteSpace(piece.substr(equals + 1));
    if (rest.empty())
        return result;
    std::string_view value = trimmed(rest);
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        if (!value.empty())
            value.remove_suffix(1);
    }
    result.value = std::string(value);
    return result;
}

}  // namespace

WWWAuthenticateHeaderParser::Challenges WWWAuthenticateHeaderParser::parse(
    std::string_view headerValue) {
    Challenges challenges;
    std::optional<std::string> currentScheme;
    std::string_view remaining = headerValue;
    while (true) {
        remaining = skippingWhiteSpace(remaining);
        // An empty piece, as between two commas in a row, ends the parse with what has been read
        // so far. It also means that each further round consumes at least one character, so the
        // loop ends.
        if (remaining.empty() || remaining.front() == ',')
            break;
        const auto comma = remaining.find(',');
        const std::string_view scanned = remaining.substr(0, comma);
        remaining = comma == std::string_view::npos ? std::string_view() : remaining.substr(comma);

        Piece piece = readPiece(trimmed(scanned));
        if (piece.scheme) {
            currentScheme = *piece.scheme;
            // A scheme that appears again starts afresh and loses its earlier parameters.
            challenges[*currentScheme] = Parameters{};
        }
        // Parameters ahead of the first scheme have nowhere to go and are dropped. A name repeated
        // within a scheme keeps its last value.
        if (currentScheme)
            challenges[*currentScheme][piece.name] = std::move(piece.value);

        if (!remaining.empty() && remaining.front() == ',')
            remaining.remove_prefix(1);
    }
    return challenges;
}
