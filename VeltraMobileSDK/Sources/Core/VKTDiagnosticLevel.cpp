/*
 * Converts levels and formats between raw numbers, texts and enum values. Both tables are indexed
 * by the level's number, so their order has to match the enumerators.
 */
#include "VeltraMobileSDK/Sources/Core/VKTDiagnosticLevel.h"

#include <array>

#include "Platform/Foundation/ASCII.h"

namespace {

constexpr std::array<std::string_view, 6> descriptions = {"silent", "error", "warning",
                                                          "info",   "debug", "verbose"};
constexpr std::array<std::string_view, 6> shortDescriptions = {"", "E", "W", "I", "D", "V"};

}  // namespace

std::optional<VKTDiagnosticLevel> VKTDiagnosticLevelFromRaw(std::uint64_t rawValue) {
    // Tested before the cast, because the enum holds only 8 bits: 256 would otherwise turn into 0,
    // `silent`.
    if (rawValue > 5)
        return std::nullopt;
    return static_cast<VKTDiagnosticLevel>(rawValue);
}

std::optional<VKTDiagnosticLevel> VKTDiagnosticLevelFromString(std::string_view text) {
    // The table is in lower case, so only the input is folded: "Warning" becomes "warning" and
    // matches index 2.
    const std::string lowered = asciiLowercase(text);
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        if (descriptions[i] == lowered)
            return static_cast<VKTDiagnosticLevel>(i);
    }
    return std::nullopt;
}

VKTDiagnosticLevel VKTDiagnosticLevelDecode(std::string_view text) {
    return VKTDiagnosticLevelFromString(text).value_or(VKTDiagnosticLevel::silent);
}

// Needs one of the six enumerators, as its value is the index.
std::string_view describe(VKTDiagnosticLevel level) {
    return descriptions[static_cast<std::size_t>(level)];
}

std::string_view shortDescription(VKTDiagnosticLevel level) {
    return shortDescriptions[static_cast<std::size_t>(level)];
}

std::optional<VKTDiagnosticFormat> VKTDiagnosticFormatFromRaw(std::uint64_t rawValue) {
    if (rawValue > 1)
        return std::nullopt;
    return static_cast<VKTDiagnosticFormat>(rawValue);
}
