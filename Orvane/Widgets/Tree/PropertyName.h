#pragma once
// The boolean widget properties that client expressions and the server's when-conditions drive.

#include <string_view>

namespace orvane::widgets {

enum class PropertyName {
    SHOW_LABEL,
    VISIBLE,
    DISABLED,
    READ_ONLY,
    REQUIRED,
    ALLOW_TABLE_EDIT,
    ALLOW_ADD,
    ALLOW_EDIT,
    ALLOW_DELETE,
    ALLOW_ROW_DELETE,
    ALLOW_ROW_EDIT,
};
std::string_view propertyNameText(PropertyName name);
// The text form of a property name in records.
inline std::string_view toString(PropertyName name) {
    return propertyNameText(name);
}

}  // namespace orvane::widgets
