#pragma once
// The error of the SQLite layer: the library's (extended) result code and its message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"

class VKTSQLiteError : public Error {
  public:
    static constexpr const char* errorDomain = "VeltraMobileSDK.VKTSQLiteError";

    VKTSQLiteError(std::int32_t code, std::string description);

    std::int32_t sqliteCode() const { return static_cast<std::int32_t>(code()); }
    const std::string& description() const { return description_; }
    // The file is damaged (SQLITE_CORRUPT, or SQLITE_NOTADB other than for a key that does not
    // fit): no later open will read it either.
    bool isDamage() const;

  private:
    std::string description_;
};

// An encrypted database whose key is gone (the keys were cleared) or does not open it. The file
// cannot be read any more: delete it and start afresh. Its code is SQLITE_NOTADB (26).
class VKTSQLiteKeyError final : public VKTSQLiteError {
  public:
    VKTSQLiteKeyError(std::string databaseName, std::string description);
    const std::string& databaseName() const { return databaseName_; }

  private:
    std::string databaseName_;
};

// The library's fundamental storage types.
enum class VKTSQLiteDataType : std::int32_t {
    integer = 1,
    floatingPoint = 2,
    text = 3,
    blob = 4,
    null = 5
};

std::optional<VKTSQLiteDataType> VKTSQLiteDataTypeFromRaw(std::int32_t rawValue);
// "integer", "float", "text", "blob" or "null".
std::string_view describe(VKTSQLiteDataType type);
