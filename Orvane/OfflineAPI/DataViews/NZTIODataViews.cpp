// The offline /data_views branch. A query is answered from the store by one of three roads, by
// what the store holds for the data view: SQL from the stored data page's report definition, the
// stored records sorted, filtered and paged in memory, or the stored snapshot for exactly these
// parameters. Missing store data sends the same request to the server, without a synchronisation.

#include <algorithm>
#include <unordered_map>

#include "Orvane/Model/SerializationException.h"
#include "Orvane/OfflineAPI/Domain/WorkObjects.h"
#include "Orvane/OfflineAPI/Filters/DataViewFilters.h"
#include "Orvane/OfflineAPI/OfflineFailures.h"
#include "Orvane/OfflineAPI/Paths/Forwarding.h"
#include "Orvane/OfflineAPI/Paths/NZTIOPaths.h"
#include "Orvane/OfflineAPI/Sql/DataPageExecutor.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"

namespace orvane {

namespace {

using offline::RecordPredicate;
using DataViewsPostResponse = Response<ZTDataViewsResponse, HeadersContainer::Empty>;
using DataViewQuery = DataViewsRequest::Query;

constexpr const char* kFollowedCases = "D_qxGetAllFollowedCases";
// Applies only to answers from a data page's report definition when the request has no paging; the
// other two roads do not read it.
constexpr std::int32_t kUnpagedRowLimit = 500;

// The second key set given to offline::copy when a single page is answered: these entries are
// dropped from the stored page.
const offline::KeySet& keysToRemove() {
    static const offline::KeySet keys{"qxDPParameters", "qySourcePage", "qzPageNameBase",
                                      "qzPageToDisplay", "qyErrorPage"};
    return keys;
}

ZTDataViewsResponse dataViewAnswer(std::vector<PageRef> rows, bool withCount) {
    ZTDataViewsResponse response;
    response.fetchDateTime = YDateTime::now();
    // The count is that of the rows in this answer, not of all the rows that match the query.
    if (withCount)
        response.resultCount = static_cast<std::int32_t>(rows.size());
    response._data = std::move(rows);
    return response;
}

// One condition that lacks a field name or a "value" entry makes the whole filter unusable, not
// just that condition. Only the presence of the "value" key is tested, not what it holds.
bool isUsableRequestFilter(const DataViewQuery::Filter& filter) {
    if (filter.logic.empty())
        return false;
    for (const auto& [label, condition] : *filter.filterConditions) {
        const PageRef* page = condition.page();
        if (!page)
            return false;
        PageRef lhs = offline::getPageOrNull(**page, "lhs");
        auto field = lhs ? offline::getStringOrNull(*lhs, "field") : std::nullopt;
        PageRef rhs = offline::getPageOrNull(**page, "rhs");
        if (!field || field->empty() || !rhs || !rhs->containsKey("value"))
            return false;
    }
    return true;
}

RecordPredicate requestFilterPredicate(const DataViewQuery::Filter& filter) {
    // An unusable filter gives a predicate that returns no value. Callers drop a record only when
    // the result is exactly false, so every record is kept.
    if (!isUsableRequestFilter(filter))
        return [](const SerializablePage&) { return std::optional<bool>(); };
    offline::DataViewFilters conditions;
    for (const auto& [label, condition] : *filter.filterConditions) {
        conditions.insert_or_assign(label, std::make_shared<const offline::DataViewFilterRequest>(
                                               (*condition.page())->entries()));
    }
    // The conditions come from the request itself, so the parameter page is empty here; the report
    // filters in answerFromRecords get the request's parameters instead.
    return offline::DataViewFilterExpression::from(filter.logic, conditions)
        ->getPredicate(*SerializablePage::make());
}

// The fields a record keeps: all without a selection; else "qxObjClass", the sorted and the
// selected fields.
offline::KeySet fieldsToKeep(const DataViewQuery& query) {
    offline::KeySet keep;
    if (query.select.empty())
        return keep;
    keep.insert("qxObjClass");
    for (const auto& entry : query.sortBy)
        keep.insert(entry.field);
    for (const auto& entry : query.select)
        keep.insert(entry.field);
    return keep;
}

// Copies every record even when no fields are selected, because the copy also applies the field
// types of the metadata. The results are new pages, so the incoming records are not changed.
std::vector<PageRef> selectFields(const std::vector<PageRef>& records, const DataViewQuery& query,
                                  const offline::PageListDataViewMetadata& metadata) {
    const offline::KeySet keep = fieldsToKeep(query);
    std::vector<PageRef> selected;
    selected.reserve(records.size());
    for (const auto& record : records)
        selected.push_back(offline::copy(*record, keep, {}, metadata.typesMap()));
    return selected;
}

// Keeps the first of equal records and the order of the rest: A, B, A becomes A, B.
std::vector<PageRef> distinctRecords(std::vector<PageRef> records) {
    std::unordered_multimap<std::int32_t, const SerializablePage*> seen;
    std::vector<PageRef> distinct;
    for (auto& record : records) {
        const std::int32_t hash = record->hashCode();
        auto [from, to] = seen.equal_range(hash);
        // The hash only narrows the search. Different records can share a hash, so equality
        // decides.
        if (std::any_of(from, to, [&](const auto& entry) { return *entry.second == *record; }))
            continue;
        // The raw pointer is taken before the reference is moved. The move hands over the
        // reference and not the page, so the pointer stays valid while `distinct` holds the
        // record.
        seen.emplace(hash, record.get());
        distinct.push_back(std::move(record));
    }
    return distinct;
}

Task<ZTDataViewsResponse> answerFromDataPage(NZTIOContext io, offline::DataPage model,
                                             DataViewsRequest request) {
    const auto& paging = request.paging;
    // Page 3 with a size of 20 gives a fetch of 20 and a skip of 40. The page number is widened
    // before the multiplication, so a large page number and size cannot overflow 32 bits.
    const std::int64_t fetch = paging ? paging->pageSize : kUnpagedRowLimit;
    const std::int64_t skip =
        paging ? (static_cast<std::int64_t>(paging->pageNumber) - 1) * paging->pageSize : 0;
    // Page 0 with a size of 20 would skip -20 rows and is refused here. postDataView turns the
    // exception into an internal failure and does not ask the server.
    if (fetch < 0 || skip < 0)
        throw IllegalArgumentException("Paging needs a page number from 1 and a page size from 0");
    RecordPredicate keep = requestFilterPredicate(request.query.filter);
    auto sequence = co_await offline::sql::DataPageExecutor(io).getDataPage(
        std::move(model), request.dataViewParameters, request.query.sortBy);
    // The rows are read and filtered inside use, and only the finished vector leaves it.
    std::vector<PageRef> rows = sequence->use([&](offline::sql::ResultSetSequence& rowsOf) {
        std::vector<PageRef> taken;
        std::int64_t skipped = 0;
        // The limit is tested before a row is read, so a page size of 0 reads nothing and a full
        // page ends the reading early.
        while (static_cast<std::int64_t>(taken.size()) < fetch) {
            PageRef row = rowsOf.next();
            if (!row)
                break;
            if (keep(*row) == false)
                continue;
            // Only rows that pass the request filter count as skipped. With rows 1 to 6, row 2
            // filtered out and page 2 of size 2, rows 1 and 3 are skipped and rows 4 and 5 are
            // returned.
            if (skipped < skip) {
                ++skipped;
                continue;
            }
            taken.push_back(std::move(row));
        }
        return taken;
    });
    co_return dataViewAnswer(std::move(rows), true);
}

Task<ZTDataViewsResponse> answerFromRecords(
    NZTIOContext io, std::string name, offline::Shared<offline::PageListDataView> list,
    offline::Shared<offline::PageListDataViewMetadata> metadata, DataViewsRequest request) {
    // A local vector, so sorting and erasing below do not reorder or shorten the stored list.
    std::vector<PageRef> records = list->records();
    if (auto order = offline::getPageListComparator(request.query.sortBy, metadata->typesMap())) {
        // The sort is stable: records that compare equal keep their stored order, so separate
        // requests for successive pages cut the same sequence. Without a comparator the stored
        // order stays.
        std::stable_sort(records.begin(), records.end(),
                         [&](const PageRef& a, const PageRef& b) { return (*order)(*a, *b) < 0; });
    }
    const std::vector<PageRef>& parameters = request.dataViewParameters;
    // The report definition is loaded only when the first parameter page has entries; further
    // parameter pages are not read.
    if (!parameters.empty() && !parameters.front()->isEmpty()) {
        auto definition = co_await offline::getReportDefinition(io->bridge, name);
        offline::DataViewFilters filters;
        for (const auto& filter : definition->filters()) {
            // Every filter of the report is checked, so one with functions fails the query even if
            // the filter logic never names it.
            if (filter->hasFunctionReferences())
                throw IllegalArgumentException(
                    "Unable to process data view filters containing functions");
            filters.insert_or_assign(filter->filterName(), filter);
        }
        // An empty logic is no condition.
        if (!definition->filterLogic().empty()) {
            RecordPredicate predicate =
                offline::DataViewFilterExpression::from(definition->filterLogic(), filters)
                    ->getPredicate(*parameters.front());
            // Only a definite false removes a record; a predicate without a result keeps it.
            std::erase_if(records,
                          [&](const PageRef& record) { return predicate(*record) == false; });
        }
    }
    // Runs before the selection, because the filter may test a field that the selection removes.
    RecordPredicate keep = requestFilterPredicate(request.query.filter);
    std::erase_if(records, [&](const PageRef& record) { return keep(*record) == false; });
    records = selectFields(records, request.query, *metadata);
    // Duplicates are judged on the fields left after the selection. With only a city field
    // selected and no sorting, two records of the same class and city become one, even if their
    // other fields differ. Paging comes later, so it counts distinct records.
    if (request.query.distinctResultsOnly)
        records = distinctRecords(std::move(records));
    if (!request.paging)
        co_return dataViewAnswer(std::move(records), true);
    // Negative sizes and page numbers below 1 are raised to the lowest usable value here, where
    // the data page road throws instead.
    const std::int64_t size = std::max<std::int64_t>(request.paging->pageSize, 0);
    const std::int64_t start =
        std::max<std::int64_t>(static_cast<std::int64_t>(request.paging->pageNumber) - 1, 0) * size;
    std::vector<PageRef> page;
    const auto count = static_cast<std::int64_t>(records.size());
    // With 45 records, page 3 of size 20 starts at 40 and gives the last 5; page 4 starts at 60,
    // so the loop does not run and the page is empty.
    for (std::int64_t at = start; at < std::min(start + size, count); ++at)
        page.push_back(records[static_cast<std::size_t>(at)]);
    ZTDataViewsResponse response = dataViewAnswer(std::move(page), false);
    response.pageNumber = request.paging->pageNumber;
    // Reports the number of rows actually returned, which on a last page can be smaller than the
    // size asked for.
    response.pageSize = static_cast<std::int32_t>(response.data().size());
    co_return response;
}

Task<ZTDataViewsResponse> answerFromSnapshot(
    NZTIOContext io, std::string name, offline::Shared<offline::PageListDataViewMetadata> metadata,
    DataViewsRequest request) {
    // Only the first parameter page takes part in the snapshot name; a request without parameters
    // uses the name made from an empty page.
    PageRef parameters = request.dataViewParameters.empty() ? SerializablePage::make()
                                                            : request.dataViewParameters.front();
    const std::string snapshot = name + "_" + metadata->getSnapshotHashName(*parameters);
    auto stored = co_await offline::getDataViewSnapshot(io->bridge, snapshot);
    // Of the request's query only the field selection is applied to the snapshot's rows, which
    // stay in their stored order.
    co_return dataViewAnswer(selectFields(stored->records(), request.query, *metadata), true);
}

Task<ZTDataViewsResponse> answerQuery(NZTIOContext io, std::string name, DataViewsRequest request) {
    // Metadata is required on every road, also on the data page road, which does not use it. Its
    // absence raises the exception that makes postDataView turn to the server.
    auto metadata = co_await offline::getPageListDataViewMetadataOrNull(io->bridge, name);
    if (!metadata)
        throw ClientStoreNotFoundException("Unable to find Metadata for DataView " + name);
    // The order of the lookups sets the priority: a data page model is used even when stored
    // records exist, and the snapshot is tried only when both are missing.
    if (auto model = co_await offline::getDataPageModelOrNull(io->bridge, name))
        co_return co_await answerFromDataPage(io, std::move(*model), std::move(request));
    if (auto records = co_await offline::getPageListDataViewOrNull(io->bridge, name)) {
        co_return co_await answerFromRecords(io, std::move(name), std::move(records),
                                             std::move(metadata), std::move(request));
    }
    co_return co_await answerFromSnapshot(io, std::move(name), std::move(metadata),
                                          std::move(request));
}

Task<DataViewsPostResponse> postDataView(NZTIOContext io, std::string name,
                                         NZTIONoParameters parameters, DataViewsRequest request,
                                         NZTIOEmptyHeaders headers) {
    // Answered at once with no rows and a count of 0; neither the store nor the server is asked.
    if (name == kFollowedCases)
        co_return Success(dataViewAnswer({}, true));
    try {
        // The name and the request are copied, not moved, because the fallback below needs them
        // intact if the store lacks data.
        auto answer = co_await answerQuery(io, name, request);
        co_return Success(std::move(answer));
    } catch (const ClientStoreNotFoundException&) {
        // Only this exception leads on to the server. Any other error ends in a failure response,
        // apart from cancellation, which is rethrown.
        io->logger->debug("Insufficient data to process POST dataViews.id(" + name + ")",
                          offline::currentError());
    } catch (...) {
        // Cancellation has to reach the caller as such; otherwise it would be logged as an error
        // and answered with an internal failure.
        if (isCancellation(std::current_exception()))
            throw;
        const std::string message =
            "Unexpected problem occurred while processing POST dataViews.id(" + name + ")";
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
    // Stands after the handlers because C++ does not allow co_await inside a catch block. Errors
    // of the server call are therefore not caught by the handlers above either.
    auto fallback = executeFallback(io, false, [name, parameters, request, headers](auto zt) {
        return zt->dataViews()->id(name)->post(parameters, request, headers);
    });
    co_return co_await std::move(fallback);
}

using SinglePageResponse = Response<PageRef, HeadersContainer::Empty>;

Task<SinglePageResponse> getSinglePage(NZTIOContext io, std::string name,
                                       std::shared_ptr<const DataViewParameter> parameters,
                                       NZTIOEmptyHeaders headers) {
    // Used by both ways to the server: at once for a request with parameters, and later when the
    // store has no page.
    auto online = [name, parameters, headers](auto zt) {
        return zt->dataViews()->id(name)->get(parameters, headers);
    };
    // Stored single pages are looked up by name alone, so a request with parameters skips the
    // store.
    if (parameters && parameters->dataViewParameters()) {
        io->logger->warn("Unsupported Parametrised request GET dataViews.id(" + name + ")",
                         nullptr);
        auto fallback = executeFallback(io, false, online);
        co_return co_await std::move(fallback);
    }
    try {
        auto page = co_await offline::getSinglePageDataView(io->bridge, name);
        // The empty first set restricts nothing; only the keys of the second set are left out.
        co_return Success(offline::copy(*page, {}, keysToRemove()));
    } catch (const ClientStoreNotFoundException&) {
        io->logger->debug("Insufficient data to process GET dataViews.id(" + name + ")", nullptr);
    } catch (...) {
        if (isCancellation(std::current_exception()))
            throw;
        const std::string message =
            "Unexpected error while processing GET dataViews.id(" + name + ")";
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
    auto fallback = executeFallback(io, false, online);
    co_return co_await std::move(fallback);
}

using MetadataResponse = Response<ZTDataViewsMetadataResponse, HeadersContainer::Empty>;

// "linksInternal", when present, is read as "links".
ZTDataViewsMetadataResponse decodeDataViewMetadata(const std::string& text) {
    JsonElement element = parseJson(text);
    if (element.isObject()) {
        if (const JsonElement* internal = element.asObject().find("linksInternal")) {
            // The object is a copy, and `internal` points into `element`, so `element` may be
            // replaced only after the value has been inserted. Any "links" already present is
            // overwritten, and "linksInternal" itself stays in the object.
            JsonObject object = element.asObject();
            object.insertOrAssign("links", *internal);
            element = JsonElement(std::move(object));
        }
    }
    return decodeJson<ZTDataViewsMetadataResponse>(element);
}

Task<MetadataResponse> getDataViewMetadata(NZTIOContext io, std::string name,
                                           NZTIONoParameters parameters,
                                           NZTIOEmptyHeaders headers) {
    const std::string request = "GET dataViews.id(" + name + ").metadata";
    try {
        std::string text = co_await offline::getJsonPageListDataViewMetadata(io->bridge, name);
        co_return Success(decodeDataViewMetadata(text));
    } catch (const ClientStoreNotFoundException&) {
        io->logger->debug("Insufficient data to process " + request, offline::currentError());
    } catch (const SerializationException&) {
        // Metadata that is stored but raises a serialization error gives a failure response; the
        // server is asked only when the store has none.
        const std::string message = "Unable to parse DataPage Metadata while processing " + request;
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    } catch (...) {
        if (isCancellation(std::current_exception()))
            throw;
        const std::string message = "Unexpected problem occurred while processing " + request;
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
    auto fallback = executeFallback(io, false, [name, parameters, headers](auto zt) {
        return zt->dataViews()->id(name)->metadata()->get(parameters, headers);
    });
    co_return co_await std::move(fallback);
}

}  // namespace

class NZTIODataViewMetadata final : public ZTDataViewMetadata {
  public:
    NZTIODataViewMetadata(NZTIOContext io, std::string name)
        : io_(std::move(io)), name_(std::move(name)) {}
    Task<Response<ZTDataViewsMetadataResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        // The coroutine receives copies of the context and the name, so its task does not depend
        // on this object's lifetime.
        return getDataViewMetadata(io_, name_, std::move(parameters), std::move(headers));
    }

  private:
    NZTIOContext io_;
    std::string name_;
};

class NZTIODataViewsWithId final : public ZTDataViewsWithId {
  public:
    NZTIODataViewsWithId(NZTIOContext io, std::string name)
        : io_(std::move(io)),
          name_(std::move(name)),
          metadata_(std::make_shared<NZTIODataViewMetadata>(io_, name_)) {}

    Task<Response<ZTDataViewsResponse, HeadersContainer::Empty>> post(
        NZTIONoParameters parameters, DataViewsRequest body,
        NZTIOEmptyHeaders headers) const override {
        return postDataView(io_, name_, std::move(parameters), std::move(body), std::move(headers));
    }
    Task<Response<PageRef, HeadersContainer::Empty>> get(
        std::shared_ptr<const DataViewParameter> parameters,
        NZTIOEmptyHeaders headers) const override {
        return getSinglePage(io_, name_, std::move(parameters), std::move(headers));
    }
    // Every call returns the same object, made in the constructor for this data view's name.
    std::shared_ptr<ZTDataViewMetadata> metadata() const override { return metadata_; }
    std::shared_ptr<ZTDataViewCount> count() const override {
        // Thrown by the call itself, before any task exists, and the request is not passed to the
        // server.
        throw UnsupportedOperationException("Counting data view rows is not supported offline");
    }

  private:
    NZTIOContext io_;
    std::string name_;
    // Must stay declared after io_ and name_: members are initialised in declaration order, and
    // this one is built from those two, the constructor's arguments having been moved from by
    // then.
    std::shared_ptr<NZTIODataViewMetadata> metadata_;
};

class NZTIODataViews final : public ZTDataViews {
  public:
    explicit NZTIODataViews(NZTIOContext io) : io_(std::move(io)) {}
    // Only binds the name to a new object. Whether the store knows the data view shows when a
    // request is made on it.
    std::shared_ptr<ZTDataViewsWithId> invoke(std::string name) const override {
        return std::make_shared<NZTIODataViewsWithId>(io_, std::move(name));
    }

  private:
    NZTIOContext io_;
};

std::shared_ptr<ZTDataViews> makeNZTIODataViews(NZTIOContext io) {
    return std::make_shared<NZTIODataViews>(std::move(io));
}

}  // namespace orvane
