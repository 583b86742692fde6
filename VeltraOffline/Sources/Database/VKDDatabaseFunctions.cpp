/*
 * Gives SQL statements four functions that turn a number into text in the manner of the default
 * locale, using ICU. registerOn() binds each name to a callback; SQLite calls it with one
 * argument, the callback takes a formatter cached for its thread, and resultText() hands the UTF-8
 * text back. NULL input and failed formatting both give NULL, so the calling statement goes on.
 */
#include "VeltraOffline/Sources/Database/VKDDatabaseFunctions.h"

#include <sqlcipher/sqlite3.h>
#include <unicode/datefmt.h>
#include <unicode/numberformatter.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"

namespace {

enum class DateKind { date, dateTime, time };

std::unique_ptr<icu::DateFormat> makeDateFormat(DateKind kind) {
    std::unique_ptr<icu::DateFormat> format;
    switch (kind) {
        case DateKind::date:
            format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort));
            break;
        case DateKind::time:
            format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
            break;
        case DateKind::dateTime:
            format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort,
                                                                 icu::DateFormat::kShort));
            break;
    }
    // Date and time are formatted in GMT, so the result does not shift with the device's zone. The
    // formatter takes ownership of the zone, hence the clone of ICU's shared object.
    if (format && kind != DateKind::dateTime)
        format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    return format;
}

icu::DateFormat* dateFormat(DateKind kind) {
    // ICU date formats must not be shared between threads without locking. The array is indexed by
    // DateKind, so a new kind needs a larger one.
    thread_local std::unique_ptr<icu::DateFormat> formats[3];
    auto& format = formats[static_cast<int>(kind)];
    // A failed creation leaves the slot empty and is tried again at the next call.
    if (!format)
        format = makeDateFormat(kind);
    return format.get();
}

void resultText(sqlite3_context* context, const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which vanish with `utf8` on return.
    sqlite3_result_text(context, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// The kind is a template argument because SQLite's callback signature has no room for it.
template <DateKind kind>
void formatDate(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto* format = dateFormat(kind);
    if (!format) {
        sqlite3_result_null(context);
        return;
    }
    // Set at every call, so the cached formatter follows a change of the device's zone. The value
    // 0 shows as 02:00 in a zone two hours ahead of GMT, while VKDFormatTime shows midnight.
    if constexpr (kind == DateKind::dateTime)
        format->adoptTimeZone(icu::TimeZone::createDefault());
    double milliseconds = static_cast<double>(sqlite3_value_int64(argv[0]));
    icu::UnicodeString text;
    format->format(milliseconds, text);
    resultText(context, text);
}

void formatNumber(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // ICU rounds to six decimals by default; unlimited precision keeps 0.123456789 whole.
    thread_local auto formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
            .precision(icu::number::Precision::unlimited());
    // ICU calls do nothing once the status holds a failure, so one check after both is enough.
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = formatter.formatDouble(sqlite3_value_double(argv[0]), status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) {
        sqlite3_result_null(context);
        return;
    }
    resultText(context, text);
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

void createFunction(VKTSQLiteConnection& connection, const char* name, Function function) {
    int code = sqlite3_create_function_v2(connection.handle(), name, 1,
                                          SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                          nullptr, function, nullptr, nullptr, nullptr);
    connection.check(code);
}

}  // namespace

// SQLite keeps functions per connection, so each connection whose statements or triggers use them
// needs this call first.
void VKDDatabaseFunctions::registerOn(VKTSQLiteConnection& connection) {
    createFunction(connection, "VKDFormatDate", &formatDate<DateKind::date>);
    createFunction(connection, "VKDFormatDateTime", &formatDate<DateKind::dateTime>);
    createFunction(connection, "VKDFormatTime", &formatDate<DateKind::time>);
    createFunction(connection, "VKDFormatNumber", &formatNumber);
}
