#include "Platform/Foundation/NumberText.h"

#include <locale.h>
#include <clocale>
#include <cstdlib>

#include <charconv>
#include <string>
#include <system_error>

namespace {

// The "C" locale, so that the decimal point is '.' whatever the process's locale.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

}  // namespace

std::optional<ParsedDouble> parseDoublePrefix(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const auto length = static_cast<std::size_t>(end - text.data());
    if (error == std::errc())
        return ParsedDouble{value, length};
    if (error != std::errc::result_out_of_range)
        return std::nullopt;
    // from_chars has matched a number; strtod rounds it to infinity, zero or a subnormal.
    const std::string number(text.substr(0, length));
    return ParsedDouble{strtod_l(number.c_str(), nullptr, cLocale()), length};
}

std::optional<double> parseDouble(std::string_view text) {
    const auto parsed = parseDoublePrefix(text);
    if (!parsed || parsed->length != text.size())
        return std::nullopt;
    return parsed->value;
}

std::optional<std::int32_t> parseDecimalInt32(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    // One sign at most.
    if (text.empty() || (plus && text.front() == '-'))
        return std::nullopt;
    return parseDecimal<std::int32_t>(text);
}
