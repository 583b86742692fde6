#pragma once
// Preparing a data page for a list: download all its results (GET
// "mobile/v1/list/source/datapage/<name>"), turn each into a row and store the rows in the page's
// table of the list cache. The preparation ends with the page's store, or with
// `fetchResultsError` (the download failed; the stored rows stay) or `cacheError` (the cache could
// not be opened or written).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"

class DispatchQueue;
class PlainResultsProcessor;
class VKTHTTPSession;

// The errors of the preparation and its steps; each step's type is its own domain.
class DatapageOperationError final : public Error {
  public:
    static constexpr const char* prepareDomain = "PrepareRemoteDatapageOperation.Error";
    static constexpr const char* cacheDomain = "CacheDatapageResultsOperation.CacheDatapageError";
    static constexpr const char* initializationDomain =
        "InitializeDatapageStorageOperation.InitializationError";
    static constexpr const char* requestDomain = "ListDataRequest.Error";

    enum Code : std::int64_t {
        fetchResultsError = 0,
        cacheError = 1,
        storageCreationError = 0,
        storingError = 1,
        databaseUnavailable = 0,
        // The page's name is empty, "." or "..": no request is sent for it.
        invalidDatapageName = 0,
    };

    // The underlying error, when given, is kept under NSUnderlyingErrorKey.
    DatapageOperationError(std::string domain, std::int64_t code, std::string description,
                           ErrorPtr underlying = nullptr);
};

// The request of one data page's results; nothing for a name that would leave its segment.
std::optional<URL> datapageRequestURL(const URL& serviceURL, const std::string& datapageName);

class PrepareRemoteDatapageOperation final
    : public VKTGroupResultOperation<std::shared_ptr<DatapageStore>> {
  public:
    static constexpr const char* separator = " \u00b7 ";
    static constexpr const char* placeholder = "\u2014\u2014";

    // Downloads through `session` from the SDK's service URL.
    static std::shared_ptr<PrepareRemoteDatapageOperation> make(
        std::string datapageName, DataMapping dataMapping,
        std::shared_ptr<VKTHTTPSession> session = nullptr);

    PrepareRemoteDatapageOperation(std::string datapageName,
                                   std::shared_ptr<PlainResultsProcessor> processor,
                                   std::shared_ptr<Operation> download);
    ~PrepareRemoteDatapageOperation() override;

    const std::string& datapageName() const { return datapageName_; }

    // Hands each failure's delivery to `delivery` instead of the operation's queue, so that a
    // test can hold it until after the group's own end; an empty one restores the queue.
    using FailureDelivery =
        std::function<void(PrepareRemoteDatapageOperation&, UniqueFunction<void()> deliver)>;
    static void setFailureDeliveryForTesting(FailureDelivery delivery);

  protected:
    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  private:
    void finishLater(ErrorPtr error);

    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<PlainResultsProcessor> resultsProcessor_;
    std::string datapageName_;
};
