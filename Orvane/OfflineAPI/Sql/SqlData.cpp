/*
 * Translates between DataType values and their names through one table searched in both
 * directions, so a new type needs a row here before it can be written or read.
 */
#include "Orvane/OfflineAPI/Sql/SqlData.h"

#include <array>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::offline::sql {
namespace {

constexpr std::array<std::pair<DataType, std::string_view>, 7> kDataTypeNames{{
    {DataType::TEXT, "TEXT"},
    {DataType::NUMBER, "NUMBER"},
    {DataType::BOOLEAN, "BOOLEAN"},
    {DataType::DATETIME, "DATETIME"},
    {DataType::DATE, "DATE"},
    {DataType::TIME, "TIME"},
    {DataType::REAL, "REAL"},
}};

}  // namespace

// A value without a row in the table falls back to "TEXT" instead of failing.
std::string_view toString(DataType type) {
    for (const auto& [candidate, name] : kDataTypeNames) {
        if (candidate == type)
            return name;
    }
    return "TEXT";
}

// Any letter case matches: "real" gives REAL.
DataType dataTypeFrom(std::string_view text) {
    const std::string upper = asciiUppercase(std::string(text));
    for (const auto& [type, name] : kDataTypeNames) {
        if (name == upper)
            return type;
    }
    throw IllegalArgumentException("No DataType constant " + upper);
}

}  // namespace orvane::offline::sql
