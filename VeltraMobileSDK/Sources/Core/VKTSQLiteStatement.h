#pragma once
// A prepared statement with typed parameter binding (1-based) and typed column reads (0-based).
// It keeps its connection alive; use it from one thread at a time.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"

struct sqlite3_stmt;
class VKTSQLiteConnection;

class VKTSQLiteStatement {
  public:
    using Bytes = std::vector<std::uint8_t>;

    VKTSQLiteStatement(std::shared_ptr<VKTSQLiteConnection> connection, sqlite3_stmt* handle);
    ~VKTSQLiteStatement();
    VKTSQLiteStatement(const VKTSQLiteStatement&) = delete;
    VKTSQLiteStatement& operator=(const VKTSQLiteStatement&) = delete;

    // Integers, floating point, bool, texts (std::string, std::string_view, const char*,
    // std::optional<std::string>), bytes (Bytes, std::span<const std::uint8_t>,
    // std::optional<Bytes>) and std::nullopt. Absent values bind NULL; empty bytes bind a
    // zero-length blob. Texts and bytes are copied by the library.
    template <class T>
    void bind(const T& value, int index);

    // True when a row is ready, false when the statement is done.
    bool step();
    void reset(bool clearBindings);

    int bindParameterCount() const;
    int columnCount() const;
    VKTSQLiteDataType columnType(int index) const;
    std::vector<VKTSQLiteDataType> columnTypes() const;
    std::string columnName(int index) const;
    std::vector<std::string> columnNames() const;

    // Reads a column of the current row as T: an integer type, float, double, bool,
    // std::optional<std::string> (absent for NULL) or std::optional<Bytes> (absent for NULL and for
    // a zero-length blob). Integers outside T's range are clamped to it.
    template <class T>
    T column(int index) const;

    // The SQL text; with the bound values filled in.
    std::string description() const;
    std::string debugDescription() const;

    const std::shared_ptr<VKTSQLiteConnection>& connection() const { return connection_; }
    sqlite3_stmt* handle() const { return handle_; }

  private:
    void bindInt(std::int32_t value, int index);
    void bindInt64(std::int64_t value, int index);
    void bindDouble(double value, int index);
    void bindText(std::optional<std::string_view> value, int index);
    void bindBlob(std::optional<std::span<const std::uint8_t>> value, int index);
    [[noreturn]] void throwOutOfRange(std::string description) const;

    std::int32_t columnInt(int index) const;
    std::int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    std::optional<std::string> columnText(int index) const;
    std::optional<Bytes> columnBlob(int index) const;

    std::shared_ptr<VKTSQLiteConnection> connection_;
    sqlite3_stmt* handle_;
};

namespace vkt_sqlite_detail {
template <class T>
inline constexpr bool isOptionalText = std::is_same_v<T, std::optional<std::string>>;
template <class T>
inline constexpr bool isOptionalBytes = std::is_same_v<T, std::optional<std::vector<std::uint8_t>>>;
template <class T>
inline constexpr bool alwaysFalse = false;
}  // namespace vkt_sqlite_detail

template <class T>
void VKTSQLiteStatement::bind(const T& value, int index) {
    if constexpr (std::is_same_v<T, bool>) {
        bindInt(value ? 1 : 0, index);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        if constexpr (sizeof(T) <= 4) {
            bindInt(static_cast<std::int32_t>(value), index);
        } else {
            bindInt64(static_cast<std::int64_t>(value), index);
        }
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (sizeof(T) <= 2) {
            bindInt(static_cast<std::int32_t>(value), index);
        } else {
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throwOutOfRange("Value " + std::to_string(value) +
                                " does not fit a signed 64-bit integer.");
            }
            // Unsigned 32-bit values above 2^31 - 1 keep their value as 64-bit integers.
            bindInt64(static_cast<std::int64_t>(value), index);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        bindDouble(static_cast<double>(value), index);
    } else if constexpr (std::is_same_v<T, std::nullopt_t> || std::is_same_v<T, std::nullptr_t>) {
        bindText(std::nullopt, index);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        bindText(value ? std::optional<std::string_view>(value) : std::nullopt, index);
    } else if constexpr (vkt_sqlite_detail::isOptionalText<T>) {
        bindText(value ? std::optional<std::string_view>(*value) : std::nullopt, index);
    } else if constexpr (vkt_sqlite_detail::isOptionalBytes<T>) {
        bindBlob(value ? std::optional<std::span<const std::uint8_t>>(*value) : std::nullopt,
                 index);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        bindText(std::string_view(value), index);
    } else if constexpr (std::is_convertible_v<const T&, std::span<const std::uint8_t>>) {
        bindBlob(std::span<const std::uint8_t>(value), index);
    } else {
        static_assert(vkt_sqlite_detail::alwaysFalse<T>,
                      "VKTSQLiteStatement cannot bind this type");
    }
}

template <class T>
T VKTSQLiteStatement::column(int index) const {
    if constexpr (std::is_same_v<T, bool>) {
        return columnInt64(index) > 0;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return columnInt(index);
    } else if constexpr (std::is_integral_v<T>) {
        auto value = columnInt64(index);
        if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                           std::numeric_limits<T>::max()));
        } else {
            if (value < 0)
                return 0;
            return static_cast<T>(std::min<std::uint64_t>(static_cast<std::uint64_t>(value),
                                                          std::numeric_limits<T>::max()));
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(columnDouble(index));
    } else if constexpr (vkt_sqlite_detail::isOptionalText<T>) {
        return columnText(index);
    } else if constexpr (vkt_sqlite_detail::isOptionalBytes<T>) {
        return columnBlob(index);
    } else {
        static_assert(vkt_sqlite_detail::alwaysFalse<T>,
                      "VKTSQLiteStatement cannot read this type");
    }
}
