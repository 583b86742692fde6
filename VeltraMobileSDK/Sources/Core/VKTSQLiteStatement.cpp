/*
 * Carries typed values into a prepared statement and reads typed columns back out of its current
 * row. The templates in the header choose a bind or column helper here by C++ type, and failing
 * bind, step and reset codes go through the connection's check, which throws. Bind first, then
 * step until it answers false, reading columns only after a true; reset before binding again.
 */
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"

#include <sqlcipher/sqlite3.h>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"

VKTSQLiteStatement::VKTSQLiteStatement(std::shared_ptr<VKTSQLiteConnection> connection,
                                       sqlite3_stmt* handle)
    : connection_(std::move(connection)), handle_(handle) {}

// The body runs before connection_ is released, so the handle is finalized while this statement
// still holds its connection.
VKTSQLiteStatement::~VKTSQLiteStatement() {
    sqlite3_finalize(handle_);
}

void VKTSQLiteStatement::bindInt(std::int32_t value, int index) {
    connection_->check(sqlite3_bind_int(handle_, index, value));
}

void VKTSQLiteStatement::bindInt64(std::int64_t value, int index) {
    connection_->check(sqlite3_bind_int64(handle_, index, value));
}

void VKTSQLiteStatement::bindDouble(double value, int index) {
    connection_->check(sqlite3_bind_double(handle_, index, value));
}

void VKTSQLiteStatement::bindText(std::optional<std::string_view> value, int index) {
    if (!value) {
        connection_->check(sqlite3_bind_null(handle_, index));
        return;
    }
    connection_->check(sqlite3_bind_text64(handle_, index, value->data(), value->size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8));
}

void VKTSQLiteStatement::bindBlob(std::optional<std::span<const std::uint8_t>> value, int index) {
    if (!value) {
        connection_->check(sqlite3_bind_null(handle_, index));
        return;
    }
    // An empty span may have a null data pointer, which the library would bind as NULL; a
    // zero-length zeroblob keeps empty bytes distinct from an absent value.
    if (value->empty()) {
        connection_->check(sqlite3_bind_zeroblob(handle_, index, 0));
        return;
    }
    connection_->check(
        sqlite3_bind_blob64(handle_, index, value->data(), value->size(), SQLITE_TRANSIENT));
}

// Used by bind for unsigned values above 2^63 - 1; the library is never called, so the code is
// supplied here.
void VKTSQLiteStatement::throwOutOfRange(std::string description) const {
    throw VKTSQLiteError(SQLITE_MISMATCH, std::move(description));
}

bool VKTSQLiteStatement::step() {
    int code = sqlite3_step(handle_);
    // check lets ROW and DONE through, so false means finished, never failed.
    connection_->check(code);
    return code == SQLITE_ROW;
}

void VKTSQLiteStatement::reset(bool clearBindings) {
    // sqlite3_reset repeats the error of a failed step, so this can throw for that earlier
    // failure, and the bindings then stay as they were.
    connection_->check(sqlite3_reset(handle_));
    if (clearBindings)
        connection_->check(sqlite3_clear_bindings(handle_));
}

int VKTSQLiteStatement::bindParameterCount() const {
    return sqlite3_bind_parameter_count(handle_);
}

int VKTSQLiteStatement::columnCount() const {
    return sqlite3_column_count(handle_);
}

VKTSQLiteDataType VKTSQLiteStatement::columnType(int index) const {
    return VKTSQLiteDataTypeFromRaw(sqlite3_column_type(handle_, index))
        .value_or(VKTSQLiteDataType::null);
}

std::vector<VKTSQLiteDataType> VKTSQLiteStatement::columnTypes() const {
    std::vector<VKTSQLiteDataType> types;
    for (int i = 0, count = columnCount(); i < count; ++i)
        types.push_back(columnType(i));
    return types;
}

std::string VKTSQLiteStatement::columnName(int index) const {
    const char* name = sqlite3_column_name(handle_, index);
    return name ? name : "";
}

std::vector<std::string> VKTSQLiteStatement::columnNames() const {
    std::vector<std::string> names;
    for (int i = 0, count = columnCount(); i < count; ++i)
        names.push_back(columnName(i));
    return names;
}

std::string VKTSQLiteStatement::description() const {
    const char* sql = sqlite3_sql(handle_);
    return sql ? sql : "";
}

std::string VKTSQLiteStatement::debugDescription() const {
    char* sql = sqlite3_expanded_sql(handle_);
    std::string text = sql ? sql : "";
    // The expanded text is allocated for the caller, unlike that of sqlite3_sql, which the
    // statement owns; freeing null does nothing.
    sqlite3_free(sql);
    return text;
}

std::int32_t VKTSQLiteStatement::columnInt(int index) const {
    return sqlite3_column_int(handle_, index);
}

std::int64_t VKTSQLiteStatement::columnInt64(int index) const {
    return sqlite3_column_int64(handle_, index);
}

double VKTSQLiteStatement::columnDouble(int index) const {
    return sqlite3_column_double(handle_, index);
}

std::optional<std::string> VKTSQLiteStatement::columnText(int index) const {
    const auto* text = sqlite3_column_text(handle_, index);
    if (!text)
        return std::nullopt;
    // The size is asked for after the text call, since converting the value to text can change its
    // byte count. Passing the length keeps embedded zero bytes.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(handle_, index)));
}

std::optional<VKTSQLiteStatement::Bytes> VKTSQLiteStatement::columnBlob(int index) const {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle_, index));
    if (!blob)
        return std::nullopt;
    // Copied because the library's pointer lasts only until the next step, reset or conversion.
    return Bytes(blob, blob + sqlite3_column_bytes(handle_, index));
}
