/*
 * Cuts a multipart body into parts by searching for its boundary, and turns a part into a named
 * file through its Content-Disposition header. The boundary comes from the Content-Type value and
 * is handed to the parser by the caller; no state is kept between calls. The helpers work on views
 * into the caller's text, while the returned parts, headers and names are copies that outlive it.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/MultipartResponseParser.h"

#include <algorithm>

#include "Platform/Foundation/UTF8.h"

namespace {

constexpr std::string_view crlf = "\r\n";

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Pieces between separators, trimmed, empty ones dropped.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    while (true) {
        const auto at = text.find(separator);
        const auto piece = trim(text.substr(0, at));
        if (!piece.empty())
            out.push_back(piece);
        if (at == std::string_view::npos)
            return out;
        text.remove_prefix(at + 1);
    }
}

// The value of the last "="-separated piece of the first parameter that starts with `name`.
std::optional<std::string> parameter(std::string_view value, std::string_view name) {
    for (const auto piece : pieces(value, ';')) {
        if (!piece.starts_with(name))
            continue;
        const auto parts = pieces(piece, '=');
        if (parts.empty())
            return std::nullopt;
        std::string text(parts.back());
        std::erase(text, '"');
        return text;
    }
    return std::nullopt;
}

struct Delimiter {
    std::size_t start = std::string_view::npos;
    std::size_t end = std::string_view::npos;
    explicit operator bool() const { return start != std::string_view::npos; }
};

}  // namespace

std::optional<DownloadResult> DownloadResult::make(const MultipartResponsePart& part) {
    const auto it = part.headers.find("Content-Disposition");
    if (it == part.headers.end())
        return std::nullopt;
    auto filename = parameter(it->second, "filename");
    if (!filename)
        return std::nullopt;
    return DownloadResult{std::move(*filename), part.body};
}

std::optional<std::string> MultipartResponseParser::boundary(std::string_view contentType) {
    constexpr std::string_view name = "boundary=";
    for (const auto piece : pieces(contentType, ';')) {
        if (!piece.starts_with(name))
            continue;
        // Quotation marks are legal around the parameter and are no part of the boundary.
        std::string value(trim(piece.substr(name.size())));
        // Only a matching pair is removed: `"x1"` becomes x1, while a single quotation mark stays
        // part of the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.empty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::map<std::string, std::string> MultipartResponseParser::parseHeaders(std::string_view block) {
    std::map<std::string, std::string> headers;
    while (!block.empty()) {
        const auto end = block.find(crlf);
        const auto line = block.substr(0, end);
        // Moves on before the line is checked, so that the skips below cannot loop forever; a last
        // line without a line break ends the loop.
        block =
            end == std::string_view::npos ? std::string_view() : block.substr(end + crlf.size());
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const auto name = line.substr(0, colon);
        const auto value = line.substr(colon + 1);
        if (!isValidUTF8(name) || !isValidUTF8(value))
            continue;
        headers.emplace(std::string(trim(name)), std::string(trim(value)));  // the first one wins
    }
    return headers;
}

std::vector<MultipartResponsePart> MultipartResponseParser::parse(std::string_view body,
                                                                  std::string_view boundary) {
    std::vector<MultipartResponsePart> parts;
    // An empty boundary would turn every line ending in "--" into a delimiter. It and a non-ASCII
    // boundary give no parts.
    if (boundary.empty() || std::any_of(boundary.begin(), boundary.end(), [](char c) {
            return static_cast<unsigned char>(c) > 0x7F;
        }))
        return parts;
    const std::string line = "--" + std::string(boundary) + "\r\n";
    // Carries the line break in front of it, unlike the delimiter line above. It is searched for
    // only when no further delimiter line lies ahead.
    const std::string closing = "\r\n--" + std::string(boundary) + "--\r\n";
    // std::string_view::find uses a fast search, which matters on font-sized bodies.
    const auto next = [&](std::size_t from) {
        if (const auto at = body.find(line, from); at != std::string_view::npos)
            return Delimiter{at, at + line.size()};
        if (const auto at = body.find(closing, from); at != std::string_view::npos)
            return Delimiter{at, at + closing.size()};
        return Delimiter{};
    };
    // Whatever precedes the first delimiter is dropped, and a body that ends with that delimiter
    // has no parts.
    const auto first = next(0);
    if (!first || first.end >= body.size())
        return parts;
    std::size_t position = first.end;
    while (position < body.size()) {
        const auto delimiter = next(position);
        if (!delimiter)
            break;
        // With boundary B, "xy\r\n--B\r\n" puts the delimiter's start behind the line break, so
        // the end moves back by 2 and the part is "xy". The closing delimiter already includes
        // that break; taking off another would cut bytes from a file that ends in one.
        std::size_t partEnd = delimiter.start;
        // The line break before a delimiter line belongs to the delimiter.
        if (partEnd >= position + crlf.size() &&
            body.substr(partEnd - crlf.size(), crlf.size()) == crlf &&
            body.compare(delimiter.start, line.size(), line) == 0)
            partEnd -= crlf.size();
        const auto part = body.substr(position, partEnd - position);
        // In "A: 1\r\n\r\nxy" the blank line is found at 4, so the headers take the first 8
        // characters and the body starts at 8. A part without a blank line is left out.
        if (const auto blank = part.find("\r\n\r\n"); blank != std::string_view::npos) {
            parts.push_back(
                {parseHeaders(part.substr(0, blank + 4)), std::string(part.substr(blank + 4))});
        }
        position = delimiter.end;
        // A delimiter directly behind another encloses nothing and is passed over.
        if (const auto following = next(position); following && following.start == position)
            position = following.end;
    }
    return parts;
}
