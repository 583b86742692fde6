#include "VeltraMobileSDK/Sources/Core/VKTLogRedaction.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform/Foundation/ASCII.h"

// A named namespace: the unity build puts this file beside others with helpers of their own.
namespace log_redaction {

using Range = std::pair<std::size_t, std::size_t>;  // [first, last)

// Whole lines after these names are credentials (header lines as clients log them).
constexpr std::array<std::string_view, 4> headerNames{"authorization", "proxy-authorization",
                                                      "cookie", "set-cookie"};
// The values of these parameters are credentials (query strings, forms, JSON).
constexpr std::array<std::string_view, 11> parameterNames{
    "access_token",  "refresh_token", "id_token",      "token",     "code", "code_verifier",
    "client_secret", "password",      "subject_token", "assertion", "pin"};
constexpr std::array<std::string_view, 2> schemeNames{"bearer", "basic"};
constexpr std::size_t minimumSchemeTokenLength = 8;

constexpr bool isNameCharacter(char c) {
    return isASCIIAlphanumeric(c) || c == '_' || c == '-';
}

bool isTokenCharacter(char c) {
    return isASCIIAlphanumeric(c) || std::string_view("-._~+/=").find(c) != std::string_view::npos;
}

bool endsParameterValue(char c) {
    return std::string_view(" \t\r\n&\"',;)}]<>").find(c) != std::string_view::npos;
}

// The end of a JSON string that starts after its opening quote at `at`.
std::size_t endOfString(std::string_view text, std::size_t at) {
    for (; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at;
    }
    return text.size();
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

// Where the value after a name that ends at `at` lies, when a separator follows it. A quoted
// name (JSON) takes ':' and a string or bare value; a bare name takes '=' (and, for header lines,
// ':') and runs to the end of the line or of the parameter.
std::optional<Range> valueAfterName(std::string_view text, std::size_t at, bool quoted,
                                    bool headerLine) {
    if (quoted) {
        if (at >= text.size() || text[at] != '"')
            return std::nullopt;
        at = skipBlanks(text, at + 1);
        if (at >= text.size() || text[at] != ':')
            return std::nullopt;
        at = skipBlanks(text, at + 1);
        if (at < text.size() && text[at] == '"')
            return Range{at + 1, endOfString(text, at + 1)};
        std::size_t end = at;
        while (end < text.size() && !endsParameterValue(text[end]))
            ++end;
        return Range{at, end};
    }
    at = skipBlanks(text, at);
    if (at >= text.size() || !(text[at] == '=' || (headerLine && text[at] == ':')))
        return std::nullopt;
    at = skipBlanks(text, at + 1);
    std::size_t end = at;
    if (headerLine) {
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
    } else {
        while (end < text.size() && !endsParameterValue(text[end]))
            ++end;
    }
    return Range{at, end};
}

void findNamedValues(std::string_view text, std::string_view lowered, std::string_view name,
                     bool headerLine, std::vector<Range>& ranges) {
    for (auto at = lowered.find(name); at != std::string_view::npos;
         at = lowered.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at > 0 && isNameCharacter(text[at - 1])) ||
            (end < text.size() && isNameCharacter(text[end])))
            continue;
        const bool quoted = at > 0 && text[at - 1] == '"';
        if (auto value = valueAfterName(text, end, quoted, headerLine);
            value && value->second > value->first)
            ranges.push_back(*value);
    }
}

void findSchemeTokens(std::string_view text, std::string_view lowered, std::string_view scheme,
                      std::vector<Range>& ranges) {
    for (auto at = lowered.find(scheme); at != std::string_view::npos;
         at = lowered.find(scheme, at + 1)) {
        const std::size_t end = at + scheme.size();
        if ((at > 0 && isNameCharacter(text[at - 1])) || end >= text.size() || text[end] != ' ')
            continue;
        std::size_t first = skipBlanks(text, end);
        std::size_t last = first;
        while (last < text.size() && isTokenCharacter(text[last]))
            ++last;
        // Words after "bearer" in plain prose are no credentials; tokens are longer.
        if (last - first >= minimumSchemeTokenLength)
            ranges.push_back({first, last});
    }
}

}  // namespace log_redaction

std::string VKTRedactLogText(std::string text, const std::vector<std::string>& secrets) {
    using namespace log_redaction;
    std::vector<Range> ranges;
    for (const auto& secret : secrets) {
        if (secret.empty())
            continue;
        for (auto at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + secret.size()))
            ranges.push_back({at, at + secret.size()});
    }
    const std::string lowered = asciiLowercase(text);
    for (const auto name : headerNames)
        findNamedValues(text, lowered, name, true, ranges);
    for (const auto name : parameterNames)
        findNamedValues(text, lowered, name, false, ranges);
    for (const auto scheme : schemeNames)
        findSchemeTokens(text, lowered, scheme, ranges);
    if (ranges.empty())
        return text;

    std::sort(ranges.begin(), ranges.end());
    std::string redacted;
    redacted.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t index = 0; index < ranges.size();) {
        auto [first, last] = ranges[index];
        // Overlapping masks (a secret inside a masked header line) become one.
        while (++index < ranges.size() && ranges[index].first < last)
            last = std::max(last, ranges[index].second);
        if (first < copied)
            first = copied;
        redacted.append(text, copied, first - copied);
        redacted += VKTRedactedText;
        copied = last;
    }
    redacted.append(text, copied, std::string::npos);
    return redacted;
}
