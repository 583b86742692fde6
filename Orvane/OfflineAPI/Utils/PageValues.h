#pragma once
// The lenient reading of store pages shared by the whole offline tree: each accessor answers
// nothing instead of failing when a value is absent or of another kind, and a page copy keeps,
// drops and converts entries by their store field types.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Model/SerializablePage.h"
#include "Orvane/OfflineAPI/Objects/FieldType.h"

namespace orvane::offline {

using Element = const SerializablePageElement*;  // null: absent

// The text of a text element; numbers and booleans are not turned into text.
std::optional<std::string> getStringOrNull(Element element);
// A text that parses as a 32-bit decimal integer, or an integer element.
std::optional<std::int32_t> getIntOrNull(Element element);
// A text that parses as a double, or a double element (an integer element gives nothing).
std::optional<double> getDoubleOrNull(Element element);
// The text "true" or "false" exactly, or a boolean element.
std::optional<bool> getBooleanOrNull(Element element);
// A non-empty text read as a decimal.
std::optional<YDecimal> getDecimalOrNull(Element element);
// A non-empty text through the compact-form normalisers.
std::optional<std::string> getSerialDate(Element element);
std::optional<std::string> getSerialDateTime(Element element);
std::optional<std::string> getSerialTime(Element element);
std::optional<YDate> getDateOrNull(Element element);
std::optional<YDateTime> getDateTimeOrNull(Element element);
std::optional<objects::TimeOfDay> getTimeOrNull(Element element);
ListRef getListOrNull(Element element);
PageRef getPageOrNull(Element element);
// The typed value of the field type; IllegalArgumentException "Unknown field type \"…\"" for the
// page and page-list types.
objects::Comparable getComparable(Element element, objects::FieldType fieldType);

// The same by key of a page; nothing when the key is absent.
inline std::optional<std::string> getStringOrNull(const SerializablePage& page,
                                                  std::string_view key) {
    return getStringOrNull(page.get(key));
}
inline std::optional<std::int32_t> getIntOrNull(const SerializablePage& page,
                                                std::string_view key) {
    return getIntOrNull(page.get(key));
}
inline std::optional<bool> getBooleanOrNull(const SerializablePage& page, std::string_view key) {
    return getBooleanOrNull(page.get(key));
}
inline std::optional<YDecimal> getDecimalOrNull(const SerializablePage& page,
                                                std::string_view key) {
    return getDecimalOrNull(page.get(key));
}
inline std::optional<YDateTime> getDateTimeOrNull(const SerializablePage& page,
                                                  std::string_view key) {
    return getDateTimeOrNull(page.get(key));
}
inline ListRef getListOrNull(const SerializablePage& page, std::string_view key) {
    return getListOrNull(page.get(key));
}
inline PageRef getPageOrNull(const SerializablePage& page, std::string_view key) {
    return getPageOrNull(page.get(key));
}

using FieldTypes = std::map<std::string, objects::FieldType, std::less<>>;
using KeySet = std::set<std::string, std::less<>>;

// The entries whose key is in `include` (all when empty) and not in `exclude`, in order; dates,
// date-times and times normalised to ISO text (dropped when there is none), page lists and pages
// copied by the same types (other elements dropped), everything else unchanged.
PageRef copy(const SerializablePage& page, const KeySet& include = {}, const KeySet& exclude = {},
             const FieldTypes& fieldTypes = {});

// The pages of the list under `key`; empty for an absent key or another kind. A list holding
// anything but pages fails with IllegalStateException "NZTIO referenced SerializableList is
// polymorphic".
std::vector<PageRef> getPageList(const SerializablePage& page, std::string_view key);

// JSON text decoded into a page: any object; anything else fails with a serialisation error.
PageRef decodePage(std::string_view json);

}  // namespace orvane::offline
