#pragma once
// The display formats of labels and values, and the server's vocabularies of case property data
// types and view field types. A raw name matches an entry exactly, letter case included; a name
// that matches none falls back to the text entry with a warning.

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class LabelFormat { Currency, Date, DateTime, Percentage, Time, Plain };
std::string_view toString(LabelFormat format);

namespace view {

enum class DataType { TRUE_FALSE, TEXT, DATE_TIME, DECIMAL, DATE, INTEGER, TIME_OF_DAY };
std::string_view rawValue(DataType type);
std::string_view toString(DataType type);
// Falls back to TEXT, logging "Unknown `dataType` value <...>, falling back to <Text>.".
DataType dataTypeFromRaw(std::string_view rawValue);

enum class FieldType {
    CURRENCY,
    DATE_TIME,
    DATE,
    PERCENTAGE,
    TIME,
    BOOLEAN,
    DECIMAL,
    EMAIL,
    INTEGER,
    PHONE,
    TEXT_PARAGRAPH,
    TEXT,
    PICKLIST
};
std::string_view rawValue(FieldType type);
std::string_view toString(FieldType type);
std::optional<FieldType> fieldTypeFromRawOrNull(std::string_view rawValue);
// Falls back to TEXT, logging "Unknown `fieldType` value <...>, falling back to <Text>.".
FieldType fieldTypeFromRaw(std::string_view rawValue);

}  // namespace view

// The display format of a field type's raw name, and of a data type's raw name.
LabelFormat toLabelFormat(std::string_view fieldTypeRawName);
LabelFormat toDataLabelFormat(std::string_view dataTypeRawName);

}  // namespace orvane
