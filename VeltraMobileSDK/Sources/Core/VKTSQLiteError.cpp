/*
 * Builds the errors of the SQLite layer, tells damaged files from keys that do not fit, and maps
 * raw storage type codes to a checked enum with printable names.
 */
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"

// The base is initialised first, so it copies the text before the member takes it by move.
VKTSQLiteError::VKTSQLiteError(std::int32_t code, std::string description)
    : Error(errorDomain, code, UserInfo{{NSLocalizedDescriptionKey, description}}),
      description_(std::move(description)) {}

bool VKTSQLiteError::isDamage() const {
    constexpr std::int32_t corrupt = 11, notADatabase = 26;
    // The low byte holds the primary code: extended code 267 gives 267 & 0xff = 11, corrupt.
    const std::int32_t primary = sqliteCode() & 0xff;
    // A key error also carries 26, so only its dynamic type keeps it from counting as damage.
    return primary == corrupt ||
           (primary == notADatabase && !dynamic_cast<const VKTSQLiteKeyError*>(this));
}

VKTSQLiteKeyError::VKTSQLiteKeyError(std::string databaseName, std::string description)
    : VKTSQLiteError(26, std::move(description)), databaseName_(std::move(databaseName)) {}

std::optional<VKTSQLiteDataType> VKTSQLiteDataTypeFromRaw(std::int32_t rawValue) {
    if (rawValue < 1 || rawValue > 5)
        return std::nullopt;
    return static_cast<VKTSQLiteDataType>(rawValue);
}

std::string_view describe(VKTSQLiteDataType type) {
    switch (type) {
        case VKTSQLiteDataType::integer:
            return "integer";
        case VKTSQLiteDataType::floatingPoint:
            return "float";
        case VKTSQLiteDataType::text:
            return "text";
        case VKTSQLiteDataType::blob:
            return "blob";
        case VKTSQLiteDataType::null:
            return "null";
    }
    return "null";
}
