#include "Orvane/OfflineAPI/Sql/DataPageExecutor.h"

#include <fmt/format.h>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/Model/Json.h"
#include "Orvane/OfflineAPI/Bridge/StoreReaders.h"

namespace orvane::offline::sql {
namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;

YDateTime instantOf(std::int64_t millis) {
    const std::int64_t seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    const auto nanos = static_cast<std::int32_t>((millis - seconds * 1000) * 1'000'000);
    return YDateTime(std::chrono::sys_seconds(std::chrono::seconds(seconds)), nanos);
}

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
    AssembledQuery query = builders.begin()->second->build();
    co_return std::make_shared<ResultSetSequence>(std::move(query), io->bridge);
}

}  // namespace

std::string timeOfDayText(std::int64_t epochMillis) {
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
    for (const auto& [property, reference] : assembledQuery_.propertyToColumn)
        columns_.push_back(Column{property, reference.index, reference.dataType});
}

ResultSetSequence::~ResultSetSequence() {
    close();
}

void ResultSetSequence::close() {
    if (rs_)
        std::exchange(rs_, nullptr)->close();
}

PageRef ResultSetSequence::next() {
    if (!rs_ || !rs_->moveToNext())
        return nullptr;
    SerializablePage::Map row;
    row.reserve(columns_.size());
    for (const Column& column : columns_) {
        std::optional<std::string> text;
        if (column.dataType == DataType::TEXT) {
            text = rs_->getStringOrNull(column.index);
        } else if (column.dataType == DataType::REAL) {
            if (auto value = rs_->getDoubleOrNull(column.index))
                text = doubleToText(*value);
        } else if (auto value = rs_->getLongOrNull(column.index)) {
            switch (column.dataType) {
                case DataType::NUMBER:
                    text = std::to_string(*value);
                    break;
                case DataType::BOOLEAN:
                    text = *value > 0 ? "true" : "false";
                    break;
                case DataType::DATETIME:
                    text = instantOf(*value).toString();
                    break;
                case DataType::DATE:
                    text = instantOf(*value).date().toString();
                    break;
                case DataType::TIME:
                    text = timeOfDayText(*value);
                    break;
                default:
                    break;
            }
        }
        if (text)
            row.append(column.property, StringPrimitive(std::move(*text)));
    }
    return SerializablePage::make(std::move(row));
}

Task<std::shared_ptr<ResultSetSequence>> DataPageExecutor::getDataPage(
    DataPage dataPage, std::vector<PageRef> parameterList, std::vector<SortBy> sortBy) const {
    return runDataPage(io_, std::move(dataPage), std::move(parameterList), std::move(sortBy));
}

}  // namespace orvane::offline::sql
