/*
 * Parses dotted text into three numbers and writes them back in the shortest form; decoding only
 * checks that the JSON value is a string and leaves the rest to the text constructor.
 */
#include "VeltraMobileSDK/Sources/Core/VKTVersion.h"

#include <boost/json/value.hpp>

#include "Platform/Foundation/NumberText.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace {

// Only one leading "+" is dropped, so "+5" gives 5 while "++5" and "+-5" give 0.
std::uint64_t readPiece(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '-' || piece.front() == '+')
        return 0;
    return parseDecimal<std::uint64_t>(piece).value_or(0);
}

}  // namespace

VKTVersion::VKTVersion(std::string_view text) {
    std::uint64_t* parts[] = {&major, &minor, &patch};
    std::size_t index = 0;
    while (index < 3 && !text.empty()) {
        auto dot = text.find('.');
        auto piece = text.substr(0, dot);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        // An empty piece doesn't advance the index, so "8..1" reads as 8.1.0, not 8.0.1.
        if (piece.empty())
            continue;
        *parts[index++] = readPiece(piece);
    }
}

std::string VKTVersion::description() const {
    std::string text = std::to_string(major);
    // A nonzero patch forces the minor part out even when it is 0; otherwise 8.0.1 would read
    // "8.1".
    if (minor != 0 || patch != 0)
        text += "." + std::to_string(minor);
    if (patch != 0)
        text += "." + std::to_string(patch);
    return text;
}

VKTVersion VKTVersion::decode(const boost::json::value& value) {
    if (!value.is_string()) {
        throw CocoaError(CocoaError::coderReadCorrupt,
                         "Expected to decode String but found another value instead.");
    }
    return VKTVersion(std::string_view(value.get_string()));
}
