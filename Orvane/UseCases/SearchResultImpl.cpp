#include "Orvane/UseCases/SearchResultImpl.h"

#include <algorithm>
#include <unordered_map>

#include "Orvane/Utils/PageAccessors.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane {
namespace {

using view::SearchViewState;

bool isWordCharacter(char c) {
    return isASCIIAlphanumeric(c) || c == '_';
}

Task<std::vector<SearchViewState::Result>> search(std::shared_ptr<UseCases> useCases,
                                                  std::string searchString,
                                                  SearchViewState::Filters filters) {
    widgets::DataSourceDefinition definition;
    definition.dataPageName = SearchResultImpl::kDataPage;
    std::shared_ptr<FetchMetadata> fetchMetadata = useCases->widget().fetchMetadata();
    Task<FetchMetadata::Result> reading = fetchMetadata->invoke(std::move(definition));
    FetchMetadata::Result metadata = co_await std::move(reading);
    std::unordered_map<std::string, LabelFormat> formats;
    for (const ZTDataViewsMetadataResponse::Field& field : metadata.fields)
        formats.insert_or_assign(field.fieldID, field.fieldType
                                                    ? toLabelFormat(*field.fieldType)
                                                    : toDataLabelFormat(field.dataType));

    std::shared_ptr<FetchDatapage> fetch = useCases->widget().fetchDatapage();
    Task<FetchDatapage::Rows> fetching = fetch->invoke(
        SearchResultImpl::kDataPage, SearchResultImpl::createDataViewParam(searchString, filters));
    FetchDatapage::Rows rows = co_await std::move(fetching);

    std::vector<SearchViewState::Result> results;
    results.reserve(rows.size());
    for (const PageRef& row : rows) {
        SearchViewState::Result result;
        result.id = row->getString("qzInsKey");
        result.data.reserve(row->size());
        for (const auto& [name, element] : row->entries()) {
            auto format = formats.find(name);
            result.data.append(name,
                               {asStringValue(element).value_or(""),
                                format == formats.end() ? LabelFormat::Plain : format->second});
        }
        results.push_back(std::move(result));
    }
    if (results.size() >= 2 && SearchResultImpl::looksLikeCaseId(searchString))
        results = SearchResultImpl::sortResult(results, searchString);
    if (filters.status.empty())
        co_return results;
    std::vector<SearchViewState::Result> kept;
    for (SearchViewState::Result& result : results) {
        const SearchViewState::Result::Value* status = result.data.get("qzWorkStatus");
        if (!status)
            continue;
        const bool matches =
            std::any_of(filters.status.begin(), filters.status.end(),
                        [&](auto chosen) { return status->value.starts_with(valueOf(chosen)); });
        if (matches)
            kept.push_back(std::move(result));
    }
    co_return kept;
}

}  // namespace

bool SearchResultImpl::looksLikeCaseId(std::string_view text) {
    const std::size_t hyphen = text.find('-');
    if (hyphen == std::string_view::npos || hyphen == 0 || hyphen + 1 == text.size())
        return false;
    const std::string_view word = text.substr(0, hyphen);
    const std::string_view digits = text.substr(hyphen + 1);
    return std::all_of(word.begin(), word.end(), isWordCharacter) &&
           std::all_of(digits.begin(), digits.end(), isASCIIDigit);
}

PageRef SearchResultImpl::createDataViewParam(const std::string& searchString,
                                              const view::SearchViewState::Filters& filters) {
    std::string caseTypes;
    for (const BootstrapConfiguration::CaseType& type : filters.caseTypes) {
        if (!caseTypes.empty())
            caseTypes += ",";
        caseTypes += type.workTypeImplementationClassName;
    }
    return serializablePage([&](SerializablePageBuilder& page) {
        page.scalar("SearchString", searchString);
        page.scalar("TypeOfWork", std::string(valueOf(filters.typeOfWork)));
        page.scalar("UpdatedOn", std::string(valueOf(filters.updatedOn)));
        page.scalar("CaseTypeList", caseTypes);
        page.scalar("qyMaxResults", "500");
    });
}

std::vector<view::SearchViewState::Result> SearchResultImpl::sortResult(
    const std::vector<view::SearchViewState::Result>& results, const std::string& searchString) {
    const std::string query = asciiLowercase(searchString);
    std::vector<std::pair<int, const SearchViewState::Result*>> ranked;
    for (const SearchViewState::Result& result : results) {
        if (std::any_of(ranked.begin(), ranked.end(),
                        [&](const auto& seen) { return *seen.second == result; }))
            continue;
        const std::size_t blank = result.id.rfind(' ');
        const std::string piece =
            asciiLowercase(blank == std::string::npos ? result.id : result.id.substr(blank + 1));
        int rank = 4;
        if (piece == query)
            rank = 1;
        else if (piece.starts_with(query))
            rank = 2;
        else if (piece.find(query) != std::string::npos)
            rank = 3;
        ranked.emplace_back(rank, &result);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SearchViewState::Result> sorted;
    sorted.reserve(ranked.size());
    for (const auto& [rank, result] : ranked)
        sorted.push_back(*result);
    return sorted;
}

Task<std::vector<view::SearchViewState::Result>> SearchResultImpl::invoke(
    std::string searchString, view::SearchViewState::Filters filters) const {
    return search(useCases_.get(), std::move(searchString), std::move(filters));
}

}  // namespace orvane
