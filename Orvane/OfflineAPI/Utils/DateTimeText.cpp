/*
 * Rewrites compact date and time texts by checking digits at fixed positions and copying the
 * pieces around new separators. Text of another shape passes through, except that the date-time
 * function still turns each " GMT" in it into "Z".
 */
#include "Orvane/OfflineAPI/Utils/DateTimeText.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/UTF8.h"

namespace orvane {
namespace {

bool compactDigitsAt(std::string_view text, std::size_t from, std::size_t count) {
    // The length check comes first, so callers may pass a position beyond the end and simply get
    // false.
    if (from + count > text.size())
        return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!isASCIIDigit(text[i]))
            return false;
    }
    return true;
}

}  // namespace

std::string parseDateTimeString(std::string_view text) {
    // ^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2}).(\d{3}) GMT$
    if (compactDigitsAt(text, 0, 8) && text.size() > 15 && text[8] == 'T' &&
        compactDigitsAt(text, 9, 6)) {
        const bool lineEnd = text[15] == '\n' || text[15] == '\r';
        // The separator may take several bytes in UTF-8, so the milliseconds start after its whole
        // length. A line break is no separator: the text's own length pushes the position past the
        // end, and the digit check below fails.
        const std::size_t separator = lineEnd ? text.size() : utf8CharacterLength(text.substr(15));
        const std::size_t millis = 15 + separator;
        if (compactDigitsAt(text, millis, 3) && text.substr(millis + 3) == " GMT") {
            std::string result;
            result.append(text.substr(0, 4)).append("-").append(text.substr(4, 2)).append("-");
            result.append(text.substr(6, 2)).append("T").append(text.substr(9, 2)).append(":");
            result.append(text.substr(11, 2)).append(":").append(text.substr(13, 2)).append(".");
            // 20240301T143000.123 GMT ends up as 2024-03-01T14:30:00.123Z.
            result.append(text.substr(millis, 3)).append("Z");
            return result;
        }
    }
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, 4) == " GMT") {
            result += 'Z';
            at += 4;
        } else {
            result += text[at++];
        }
    }
    return result;
}

std::string parseDateString(std::string_view text) {
    if (text.size() != 8 || !compactDigitsAt(text, 0, 8))
        return std::string(text);
    return std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) + "-" +
           std::string(text.substr(6, 2));
}

std::string parseTimeString(std::string_view text) {
    if (text.size() != 6 || !compactDigitsAt(text, 0, 6))
        return std::string(text);
    return std::string(text.substr(0, 2)) + ":" + std::string(text.substr(2, 2)) + ":" +
           std::string(text.substr(4, 2));
}

}  // namespace orvane
