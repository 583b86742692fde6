#pragma once
// The kind of view asked for with a case or assignment request (query key "viewType").

#include <array>
#include <string_view>

namespace orvane {

enum class ZTViewType { NONE, FORM, PAGE };

inline constexpr std::array<ZTViewType, 3> kZTViewTypeValues = {ZTViewType::NONE, ZTViewType::FORM,
                                                                ZTViewType::PAGE};

// The value's text on the wire: "none", "form", "page".
constexpr std::string_view raw(ZTViewType value) {
    switch (value) {
        case ZTViewType::NONE:
            return "none";
        case ZTViewType::FORM:
            return "form";
        case ZTViewType::PAGE:
            return "page";
    }
    return "";
}

}  // namespace orvane
