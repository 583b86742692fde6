#include "Orvane/Engine/Contract/ViewStateTypes.h"

#include <array>
#include <utility>

#include "Orvane/Host/Logger.h"

namespace orvane {
namespace {

struct DataTypeEntry {
    view::DataType type;
    std::string_view raw;
    std::string_view name;
};
constexpr std::array<DataTypeEntry, 7> kDataTypes{{
    {view::DataType::TRUE_FALSE, "TrueFalse", "TRUE_FALSE"},
    {view::DataType::TEXT, "Text", "TEXT"},
    {view::DataType::DATE_TIME, "DateTime", "DATE_TIME"},
    {view::DataType::DECIMAL, "Decimal", "DECIMAL"},
    {view::DataType::DATE, "Date", "DATE"},
    {view::DataType::INTEGER, "Integer", "INTEGER"},
    {view::DataType::TIME_OF_DAY, "TimeOfDay", "TIME_OF_DAY"},
}};

struct FieldTypeEntry {
    view::FieldType type;
    std::string_view raw;
    std::string_view name;
};
constexpr std::array<FieldTypeEntry, 13> kFieldTypes{{
    {view::FieldType::CURRENCY, "Currency", "CURRENCY"},
    {view::FieldType::DATE_TIME, "Date & time", "DATE_TIME"},
    {view::FieldType::DATE, "Date only", "DATE"},
    {view::FieldType::PERCENTAGE, "Percentage", "PERCENTAGE"},
    {view::FieldType::TIME, "Time only", "TIME"},
    {view::FieldType::BOOLEAN, "Boolean", "BOOLEAN"},
    {view::FieldType::DECIMAL, "Decimal", "DECIMAL"},
    {view::FieldType::EMAIL, "Email", "EMAIL"},
    {view::FieldType::INTEGER, "Integer", "INTEGER"},
    {view::FieldType::PHONE, "Phone", "PHONE"},
    {view::FieldType::TEXT_PARAGRAPH, "Text (paragraph)", "TEXT_PARAGRAPH"},
    {view::FieldType::TEXT, "Text (single line)", "TEXT"},
    {view::FieldType::PICKLIST, "Picklist", "PICKLIST"},
}};

template <class Table, class E>
const auto& entryOf(const Table& table, E value) {
    return table[static_cast<std::size_t>(value)];
}

void warnFallback(std::string_view what, std::string_view rawValue) {
    Logger::companion().warn("Model", "Unknown `" + std::string(what) + "` value <" +
                                          std::string(rawValue) + ">, falling back to <Text>.");
}

}  // namespace

std::string_view toString(LabelFormat format) {
    static constexpr std::array<std::string_view, 6> kNames{"Currency",   "Date", "DateTime",
                                                            "Percentage", "Time", "Plain"};
    return kNames[static_cast<std::size_t>(format)];
}

namespace view {

std::string_view rawValue(DataType type) {
    return entryOf(kDataTypes, type).raw;
}
std::string_view toString(DataType type) {
    return entryOf(kDataTypes, type).name;
}

DataType dataTypeFromRaw(std::string_view raw) {
    for (const auto& entry : kDataTypes) {
        if (entry.raw == raw)
            return entry.type;
    }
    warnFallback("dataType", raw);
    return DataType::TEXT;
}

std::string_view rawValue(FieldType type) {
    return entryOf(kFieldTypes, type).raw;
}
std::string_view toString(FieldType type) {
    return entryOf(kFieldTypes, type).name;
}

std::optional<FieldType> fieldTypeFromRawOrNull(std::string_view raw) {
    for (const auto& entry : kFieldTypes) {
        if (entry.raw == raw)
            return entry.type;
    }
    return std::nullopt;
}

FieldType fieldTypeFromRaw(std::string_view raw) {
    if (const auto type = fieldTypeFromRawOrNull(raw))
        return *type;
    warnFallback("fieldType", raw);
    return FieldType::TEXT;
}

}  // namespace view

LabelFormat toLabelFormat(std::string_view fieldTypeRawName) {
    switch (view::fieldTypeFromRaw(fieldTypeRawName)) {
        case view::FieldType::CURRENCY:
            return LabelFormat::Currency;
        case view::FieldType::DATE_TIME:
            return LabelFormat::DateTime;
        case view::FieldType::DATE:
            return LabelFormat::Date;
        case view::FieldType::PERCENTAGE:
            return LabelFormat::Percentage;
        case view::FieldType::TIME:
            return LabelFormat::Time;
        default:
            return LabelFormat::Plain;
    }
}

LabelFormat toDataLabelFormat(std::string_view dataTypeRawName) {
    switch (view::dataTypeFromRaw(dataTypeRawName)) {
        case view::DataType::DATE_TIME:
            return LabelFormat::DateTime;
        case view::DataType::DATE:
            return LabelFormat::Date;
        case view::DataType::TIME_OF_DAY:
            return LabelFormat::Time;
        default:
            return LabelFormat::Plain;
    }
}

}  // namespace orvane
