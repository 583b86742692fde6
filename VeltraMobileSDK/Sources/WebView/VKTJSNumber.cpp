/*
 * Gives numbers one value, text and hash across four storage types. Comparison, literals and
 * hashing go through exactValue(), while description() formats the stored type itself, so a float
 * keeps its own shortest digits.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTJSNumber.h"

#include <fmt/format.h>

#include <bit>

long double VKTJSNumber::exactValue() const {
    return std::visit([](auto value) { return static_cast<long double>(value); }, storage_);
}

std::string VKTJSNumber::description() const {
    return std::visit(
        [](auto value) -> std::string {
            if constexpr (std::is_floating_point_v<decltype(value)>) {
                if (std::isnan(value))
                    return "nan";
                if (std::isinf(value))
                    return value < 0 ? "-inf" : "inf";
            }
            return fmt::format("{}", value);
        },
        storage_);
}

std::string VKTJSNumber::javaScriptLiteral() const {
    const long double v = exactValue();
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Infinity" : "Infinity";
    // Only non-finite values are spelled differently from description().
    return description();
}

std::size_t VKTJSNumber::hash() const {
    // Equal numbers must hash alike whatever they are held as: whole numbers hash as integers.
    const long double v = exactValue();
    if (std::isfinite(v) && std::trunc(v) == v) {
        // The upper bound is exclusive: 2^63 does not fit the signed type and falls to the
        // unsigned branch.
        if (v >= -9223372036854775808.0L && v < 9223372036854775808.0L)
            return std::hash<std::int64_t>()(static_cast<std::int64_t>(v));
        if (v >= 0 && v < 18446744073709551616.0L)
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(v));
    }
    if (std::isnan(v))
        return 0x7ff8;
    // Fractions and whole numbers beyond both 64-bit ranges end here; 1.5 hashes alike as float or
    // double.
    return std::hash<double>()(static_cast<double>(v));
}
