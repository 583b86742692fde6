#pragma once
// International calling codes and the country or territory (ISO 3166-1 alpha-2) each stands for,
// and the split of a phone number into its calling code and its domestic number.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::CountryCodes {

// The country for an exact calling code ("+1" → "US", "+44-1481" → "GG"), or nothing. A code
// that several territories share names the last one listed for it ("+61" → "CX").
std::optional<std::string> get(std::string_view code);

// Every code once, in the order of its first listing, with its country.
const std::vector<std::pair<std::string, std::string>>& entries();

// The longest calling code that `number` starts with, "" when it does not start with "+" or no
// code matches.
std::string findCountryCode(std::string_view number);

// (calling code, the rest of the number); ("", number) without a code.
std::pair<std::string, std::string> split(std::string_view number);

}  // namespace orvane::CountryCodes
