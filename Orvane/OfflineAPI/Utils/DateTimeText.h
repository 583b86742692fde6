#pragma once
// The compact dates, times and date-times of the server and the client store (20240301, 143000,
// 20240301T143000.123 GMT) rewritten into the ISO-8601 extended form; any other text is returned
// as it is. Digits are not checked for a valid date or time: the readers that follow refuse those.

#include <string>
#include <string_view>

namespace orvane {

// yyyyMMddTHHmmss?SSS GMT (any one character before the milliseconds) becomes
// yyyy-MM-ddTHH:mm:ss.SSSZ; otherwise every " GMT" becomes "Z".
std::string parseDateTimeString(std::string_view text);
// yyyyMMdd becomes yyyy-MM-dd.
std::string parseDateString(std::string_view text);
// HHmmss becomes HH:mm:ss.
std::string parseTimeString(std::string_view text);

}  // namespace orvane
