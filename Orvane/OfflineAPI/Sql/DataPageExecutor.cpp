/*
 * Runs the SQL of a data page and turns its rows into pages of text values. getDataPage has the
 * query builders assemble one query, and the ResultSetSequence made from it runs that query in its
 * constructor. Each next() then moves the cursor one row and formats the stored columns by data
 * type, until the end or close(). Dates and times are stored as milliseconds since 1970 and
 * rendered in UTC.
 */
#include "Orvane/OfflineAPI/Sql/DataPageExecutor.h"

#include <fmt/format.h>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/Model/Json.h"
#include "Orvane/OfflineAPI/Bridge/StoreReaders.h"

namespace orvane::offline::sql {
namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;

// Years 0 to 9999 are written here digit by digit into one buffer: a page of rows holds many of
// them, and the general formatter goes through a stream. Other years take the general road.
char* putDigits(char* out, std::int64_t value, int width) {
    // Fills from the right and pads with zeros: 7 at width 2 gives "07". The value must not be
    // negative, because % would then yield a negative digit, and digits beyond the width are
    // dropped.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

std::optional<std::string> fastISODate(std::int64_t millis, bool withTime) {
    // Rounds down rather than toward zero, so the time of day stays non-negative before 1970. For
    // -1 this gives day -1 and ofDay 86,399,999, which is 1969-12-31T23:59:59.999Z.
    const std::int64_t days =
        millis >= 0 ? millis / kMillisPerDay : -((-millis + kMillisPerDay - 1) / kMillisPerDay);
    const std::int64_t ofDay = millis - days * kMillisPerDay;
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
    const int year = static_cast<int>(date.year());
    if (year < 0 || year > 9999)
        return std::nullopt;
    // The long form, as in 1970-01-01T00:00:00.000Z, takes exactly these 24 characters. There is
    // no room for a terminator, so the string is built from the range up to `end`.
    char text[24];
    char* end = putDigits(text, year, 4);
    *end++ = '-';
    end = putDigits(end, static_cast<unsigned>(date.month()), 2);
    *end++ = '-';
    end = putDigits(end, static_cast<unsigned>(date.day()), 2);
    if (withTime) {
        *end++ = 'T';
        end = putDigits(end, ofDay / 3'600'000, 2);
        *end++ = ':';
        end = putDigits(end, ofDay / 60'000 % 60, 2);
        *end++ = ':';
        end = putDigits(end, ofDay / 1000 % 60, 2);
        *end++ = '.';
        end = putDigits(end, ofDay % 1000, 3);
        *end++ = 'Z';
    }
    return std::string(text, end);
}

YDateTime instantOf(std::int64_t millis) {
    // Rounds down for the same reason as in fastISODate: -1 becomes second -1 plus 999,000,000
    // nanoseconds, never a negative fraction.
    const std::int64_t seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    const auto nanos = static_cast<std::int32_t>((millis - seconds * 1000) * 1'000'000);
    return YDateTime(std::chrono::sys_seconds(std::chrono::seconds(seconds)), nanos);
}

// A 64-bit column of a type other than text and real in its page text.
std::string longText(DataType type, std::int64_t value) {
    switch (type) {
        case DataType::BOOLEAN:
            // Zero and negative numbers both read as false.
            return value > 0 ? "true" : "false";
        case DataType::DATETIME:
            if (auto text = fastISODate(value, true))
                return std::move(*text);
            return instantOf(value).toString();
        case DataType::DATE:
            if (auto text = fastISODate(value, false))
                return std::move(*text);
            return instantOf(value).date().toString();
        case DataType::TIME:
            return timeOfDayText(value);
        default:
            return std::to_string(value);
    }
}

// A free coroutine that takes its arguments by value, so they live in its own frame and the task
// does not depend on the DataPageExecutor that started it.
Task<std::shared_ptr<ResultSetSequence>> runDataPage(NZTIOContext io, DataPage dataPage,
                                                     std::vector<PageRef> parameterList,
                                                     std::vector<SortBy> sortBy) {
    QueryBuilderFactory factory(io);
    QueryBuilders builders = co_await factory.createDataPageQueryBuilders(
        std::move(dataPage), std::move(parameterList), std::move(sortBy));
    if (builders.size() > 1)
        throw IllegalArgumentException(
            "Not supported more than one ReportDefinition in DataPage model");
    if (builders.empty())
        throw IllegalArgumentException("Empty ReportDefinition in DataPage model");
    // A builder can build only once. It is dropped when this coroutine ends, and the sequence
    // lives on with the assembled query it was given.
    AssembledQuery query = builders.begin()->second->build();
    co_return std::make_shared<ResultSetSequence>(std::move(query), io->bridge);
}

}  // namespace

std::string timeOfDayText(std::int64_t epochMillis) {
    // The remainder keeps the sign of the instant, so earlier than 1970 it needs a day added: -1
    // becomes 86,399,999 and prints as "23:59:59". Milliseconds are cut off, not rounded.
    std::int64_t ofDay = epochMillis % kMillisPerDay;
    if (ofDay < 0)
        ofDay += kMillisPerDay;
    const std::int64_t seconds = ofDay / 1000;
    return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

ResultSetSequence::ResultSetSequence(AssembledQuery assembledQuery,
                                     std::shared_ptr<NZTIOClientStoreBridge> bridge)
    : assembledQuery_(std::move(assembledQuery)) {
    auto result = bridge->runReadQuery(assembledQuery_.sqlQuery, assembledQuery_.parameterList);
    if (!result.success()) {
        throw RunQueryUnableToFetchException(
            unableToExecuteQueryMessage(assembledQuery_.sqlQuery, assembledQuery_.parameterList));
    }
    rs_ = result.success()->value;
    // Flattened once here so that next() needs no lookup for each row. The index is the place in
    // the SELECT list, and several properties may share one.
    for (const auto& [property, reference] : assembledQuery_.propertyToColumn)
        columns_.push_back(Column{property, reference.index, reference.dataType});
}

ResultSetSequence::~ResultSetSequence() {
    close();
}

void ResultSetSequence::close() {
    // The member is cleared before the cursor is closed, so a second close(), such as the
    // destructor's after use(), does nothing, and a later next() returns null.
    if (rs_)
        std::exchange(rs_, nullptr)->close();
}

PageRef ResultSetSequence::next() {
    if (!rs_ || !rs_->moveToNext())
        return nullptr;
    SerializablePage::Map row;
    row.reserve(columns_.size());
    for (const Column& column : columns_) {
        // A NULL column leaves its property out of the row instead of adding an empty value.
        // Numbers and booleans also go in as strings.
        switch (column.dataType) {
            case DataType::TEXT:
                if (auto text = rs_->getStringOrNull(column.index))
                    row.append(column.property, StringPrimitive(std::move(*text)));
                break;
            case DataType::REAL:
                if (auto value = rs_->getDoubleOrNull(column.index))
                    row.append(column.property, StringPrimitive(doubleToText(*value)));
                break;
            default:
                if (auto value = rs_->getLongOrNull(column.index))
                    row.append(column.property, StringPrimitive(longText(column.dataType, *value)));
                break;
        }
    }
    return SerializablePage::make(std::move(row));
}

Task<std::shared_ptr<ResultSetSequence>> DataPageExecutor::getDataPage(
    DataPage dataPage, std::vector<PageRef> parameterList, std::vector<SortBy> sortBy) const {
    return runDataPage(io_, std::move(dataPage), std::move(parameterList), std::move(sortBy));
}

}  // namespace orvane::offline::sql
