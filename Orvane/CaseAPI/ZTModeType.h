#pragma once
// The form in which an attachment's content is asked for (query key "modeType").

#include <array>
#include <string_view>

namespace orvane {

enum class ZTModeType { STRING, STREAM };

inline constexpr std::array<ZTModeType, 2> kZTModeTypeValues = {ZTModeType::STRING,
                                                                ZTModeType::STREAM};

// The value's text on the wire: "string", "stream".
constexpr std::string_view raw(ZTModeType value) {
    switch (value) {
        case ZTModeType::STRING:
            return "string";
        case ZTModeType::STREAM:
            return "stream";
    }
    return "";
}

}  // namespace orvane
