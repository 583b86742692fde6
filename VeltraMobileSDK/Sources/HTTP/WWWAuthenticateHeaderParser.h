#pragma once
// Reads the challenges of a WWW-Authenticate response header: scheme -> parameter name ->
// value (absent when the parameter has none). Names are kept exactly as written. It never fails:
// what it cannot read gives fewer entries or none. Commas always separate parameters, also
// inside double quotes, and a scheme is recognised only together with its first parameter.

#include <map>
#include <optional>
#include <string>
#include <string_view>

class WWWAuthenticateHeaderParser {
  public:
    using Parameters = std::map<std::string, std::optional<std::string>>;
    using Challenges = std::map<std::string, Parameters>;

    static Challenges parse(std::string_view headerValue);
};
