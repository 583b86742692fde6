#pragma once
// Parsing of the structured header values that URL loading reads: parameters, authentication
// challenges, cache directives, lists and HTTP dates. Internal to URL loading.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/URL.h"

namespace http {

std::string_view trim(std::string_view text);

using Parameters = std::vector<std::pair<std::string, std::string>>;

// "text/html; charset=utf-8": the value and its parameters (names lower case, values unquoted).
struct ParameterizedValue {
    std::string value;
    Parameters parameters;
    std::optional<std::string> parameter(std::string_view name) const;
};
ParameterizedValue parseParameterizedValue(std::string_view text);

// An RFC 5987 value ("UTF-8''na%C3%AFve.txt"): the decoded text; nothing for another charset
// or bad encoding.
std::optional<std::string> decodeExtendedParameter(std::string_view text);

// One challenge of a WWW-Authenticate value; the scheme as written, parameter names lower case.
struct Challenge {
    std::string scheme;
    std::optional<std::string> token68;
    Parameters parameters;
    std::optional<std::string> parameter(std::string_view name) const;
};
std::vector<Challenge> parseChallenges(std::string_view text);

// Cache-Control directives, names lower case; a directive without "=" has no value.
using Directives = std::map<std::string, std::optional<std::string>>;
Directives parseCacheControl(std::string_view text);
// A non-negative delta-seconds directive value, saturated.
std::optional<long long> deltaSeconds(const Directives& directives, const std::string& name);

// Elements of a comma-separated list, trimmed, empty ones dropped; quoted commas stay.
std::vector<std::string> splitList(std::string_view text);

// IMF-fixdate, RFC 850 and asctime forms.
std::optional<Clock::Date> parseHTTPDate(std::string_view text);
// IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string formatHTTPDate(Clock::Date date);

// A Location value resolved against the request's URL. Text that is not ASCII, as some servers
// write it, is taken as browsers take it: a host in UTF-8 becomes its ASCII form (IDNA, UTS #46,
// non-transitional), other bytes outside ASCII are percent-encoded. Nothing for a value that
// still is no URL reference, or a host that IDNA refuses.
std::optional<URL> resolveLocation(std::string_view value, const URL& base);

}  // namespace http
