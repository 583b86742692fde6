/*
 * Downloads a data page's results and brings them into the list cache as a chain of operations,
 * each handing its output to the next. The outer group starts with the download alone; when that
 * ends, its operationDidFinish adds an inner group, which opens the database, turns the results
 * into rows and stores them. Both groups recognise the child that has just ended by its type and
 * add the next step from there, so the steps run strictly one after another. Database work is run
 * on the coordinator's queue. Failures in the inner group become its own error, which the outer
 * group wraps once more before it finishes.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageOperations.h"

#include <boost/json.hpp>

#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/TestingHook.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/PlainResultsProcessor.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"

namespace datapage_operations {

using Results = std::vector<boost::json::object>;
using Rows = std::vector<DatapageEntity>;
using StorePtr = std::shared_ptr<DatapageStore>;

struct DatapageResultsResponse {
    Results results;

    // No "qxResults", or null: no results. Any element that is no object empties the list.
    static DatapageResultsResponse decode(const boost::json::value& json) {
        // An answer that is no object, or a "qxResults" that is neither null nor an array, throws,
        // so a malformed body ends as an error and not as an empty page.
        DatapageResultsResponse response;
        const auto* object = json.if_object();
        if (!object)
            throw CocoaError(CocoaError::coderReadCorrupt, "The data page answer is no object.");
        const auto member = object->find("qxResults");
        if (member == object->end() || member->value().is_null())
            return response;
        const auto* array = member->value().if_array();
        if (!array)
            throw CocoaError(CocoaError::coderReadCorrupt, "\"qxResults\" is no array.");
        response.results.reserve(array->size());
        for (const auto& element : *array) {
            // A null element is passed over and does not count as a non-object: [{"a":1}, null,
            // {"b":2}] gives two results, while [{"a":1}, 5] gives none.
            if (element.is_null())
                continue;
            const auto* result = element.if_object();
            // A fresh response is returned here, not `response`, so that the objects already
            // collected are dropped too.
            if (!result)
                return {};
            response.results.push_back(*result);
        }
        return response;
    }
};

using Response = VKTJSONResponse<DatapageResultsResponse>;

// Gives null both for a missing result and for a successful one, so callers can pass the outcome
// straight on as an optional underlying error.
ErrorPtr errorOf(const std::optional<Result<StorePtr>>& result) {
    return result && !result->isSuccess() ? result->error() : nullptr;
}

// The download step. It parks the decoded results in response_ until the group collects them with
// takeResponse(); on failure it finishes with an error and response_ stays empty.
class FetchDatapageResultsOperation final
    : public VKTHTTPSessionTaskOperation<VKTHTTPRequest, Response> {
  public:
    // Never returns null: without a usable URL the operation comes back with requestError_ set and
    // no task, so the caller learns of the failure through the operation's normal end.
    static std::shared_ptr<FetchDatapageResultsOperation> make(
        const std::string& datapageName, const std::shared_ptr<VKTHTTPSession>& session) {
        auto operation = std::make_shared<FetchDatapageResultsOperation>();
        const auto serviceURL = VKTVeltra::shared()->serviceURL();
        const auto url = serviceURL ? datapageRequestURL(*serviceURL, datapageName) : std::nullopt;
        if (!url) {
            operation->requestError_ = std::make_shared<const DatapageOperationError>(
                DatapageOperationError::requestDomain, DatapageOperationError::invalidDatapageName,
                serviceURL ? "The data page name \"" + datapageName + "\" is not valid."
                           : std::string("No service URL is set."));
            return operation;
        }
        auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, *url, 60);
        // The completion holds the operation weakly, so a pending request does not keep it alive,
        // and an answer that arrives after it is gone is ignored.
        std::weak_ptr<FetchDatapageResultsOperation> weak = operation;
        operation->setTask(session->send<Response>(
            std::move(request), [weak](Result<std::shared_ptr<Response>> result) {
                if (auto self = weak.lock())
                    self->complete(std::move(result));
            }));
        return operation;
    }

    // Moves the results out, so a second call gives nothing. A page with no results still gives a
    // value, an empty list; nullopt means that no results were received or that they were already
    // taken.
    std::optional<Results> takeResponse() {
        veltra::MutexLock lock(mutex_);
        return std::exchange(response_, std::nullopt);
    }

  protected:
    void execute() override {
        // Must come before the base class's execute(): make() set no task in this case.
        if (requestError_)
            return finish({requestError_});
        VKTHTTPSessionTaskOperation::execute();
    }

  private:
    void complete(Result<std::shared_ptr<Response>> result) {
        if (!result)
            return finish({result.error()});
        const auto& body = result.value()->jsonBody();
        if (!body)
            return finish({body.error()});
        {
            // The results are stored before finish(), because the group asks for them as soon as
            // it hears of the end. The lock is released first, so finish() never runs with the
            // mutex held.
            veltra::MutexLock lock(mutex_);
            response_ = body.value().results;
        }
        finish();
    }

    veltra::Mutex mutex_;
    std::optional<Results> response_ GUARDED_BY(mutex_);
    // Set by make() before the operation is handed out, read-only after: not guarded.
    ErrorPtr requestError_;
};

// First step of the cache group: makes sure that the shared database is open, then hands out a
// store for the page. No table is created here; replaceContents() does that later.
class InitializeDatapageStorageOperation final : public VKTResultOperation<StorePtr> {
  public:
    explicit InitializeDatapageStorageOperation(std::string datapage)
        : datapage_(std::move(datapage)) {}

  protected:
    void execute() override {
        VKTLogDebug(
            [&] { return "Initializing results storage for datapage " + datapage_ + "..."; });
        auto& coordinator = ListsDatabaseCoordinator::shared();
        ErrorPtr failure;
        // sync returns only after the block has run, which is why the block may capture locals by
        // reference and `failure` can be read right after it.
        coordinator.queue()->sync([&] {
            try {
                coordinator.initializeConnection();
            } catch (const std::exception& error) {
                // The cause is only logged. The result carries the general databaseUnavailable
                // error instead, so whoever needs the reason has to look in the log.
                const auto* described = dynamic_cast<const Error*>(&error);
                VKTLogError([&] {
                    return fmt::format(
                        "InitializeDatapageStorageOperation initializing storage "
                        "for {} failed with error: {}",
                        datapage_,
                        described ? described->localizedDescription() : std::string(error.what()));
                });
                failure = std::make_shared<const DatapageOperationError>(
                    DatapageOperationError::initializationDomain,
                    DatapageOperationError::databaseUnavailable, "The list cache is unavailable.");
            }
        });
        if (failure)
            return finish(Result<StorePtr>(failure));
        finish(Result<StorePtr>(
            StorePtr(std::make_shared<LocalDatapageStore>(coordinator, datapage_))));
    }

  private:
    std::string datapage_;
};

// Second step: turns each downloaded result into one row, in the order of the download. It does
// not touch the database, so it stays off the coordinator's queue.
class ProcessDatapageResultsOperation final : public VKTResultOperation<Rows> {
  public:
    ProcessDatapageResultsOperation(std::shared_ptr<const Results> results,
                                    std::shared_ptr<PlainResultsProcessor> processor)
        : results_(std::move(results)), processor_(std::move(processor)) {}

  protected:
    void execute() override {
        Rows rows;
        rows.reserve(results_->size());
        for (const auto& result : *results_)
            rows.push_back(processor_->process(result));
        finish(Result<Rows>(std::move(rows)));
    }

  private:
    std::shared_ptr<const Results> results_;
    std::shared_ptr<PlainResultsProcessor> processor_;
};

// Last step: replaces the page's table with the new rows and, on success, passes on the same store
// it was given, now filled.
class StoreDatapageResultsOperation final : public VKTResultOperation<StorePtr> {
  public:
    StoreDatapageResultsOperation(StorePtr store, Rows rows)
        : store_(std::move(store)), rows_(std::move(rows)) {}

  protected:
    void execute() override {
        VKTLogDebug([&] {
            return fmt::format("StoreDatapageResultsOperation: Storing {} results", rows_.size());
        });
        auto& coordinator = ListsDatabaseCoordinator::shared();
        ErrorPtr failure;
        coordinator.queue()->sync([&] {
            try {
                // withConnection throws when the database has been closed since the first step,
                // for instance by removeStorage(). The handlers below turn that, like a failed
                // write, into a failed result.
                coordinator.withConnection([&](VKTSQLiteConnection& connection) {
                    store_->replaceContents(rows_, connection);
                });
            } catch (const Error& error) {
                // The caught object ends with its handler, so a copy is kept for the result. This
                // handler stands before the general one because that one keeps only the text of
                // what().
                failure = std::make_shared<const Error>(error);
            } catch (const std::exception& error) {
                failure = makeError("StoreDatapageResultsOperation", 0, error.what());
            }
        });
        if (failure)
            return finish(Result<StorePtr>(failure));
        finish(Result<StorePtr>(store_));
    }

  private:
    StorePtr store_;
    Rows rows_;
};

// Chains the three steps above. The constructor adds only the first; each later step needs the
// output of the one before it and is added in operationDidFinish. The results are shared, not
// copied, on their way to the processing step.
class CacheDatapageResultsOperation final : public VKTGroupResultOperation<StorePtr> {
  public:
    CacheDatapageResultsOperation(std::string datapage, std::shared_ptr<const Results> results,
                                  std::shared_ptr<PlainResultsProcessor> processor)
        : VKTGroupResultOperation({std::make_shared<InitializeDatapageStorageOperation>(datapage)}),
          results_(std::move(results)),
          processor_(std::move(processor)) {}

  protected:
    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& /*errors*/) override {
        if (auto storage =
                std::dynamic_pointer_cast<InitializeDatapageStorageOperation>(operation)) {
            const auto result = storage->result();
            if (!result || !result->isSuccess())
                return fail(DatapageOperationError::storageCreationError);
            {
                // Kept in the group because the processing step yields only rows; the store is
                // needed again when the storing step is built.
                veltra::MutexLock lock(mutex_);
                datapageStore_ = result->value();
            }
            addOperation(std::make_shared<ProcessDatapageResultsOperation>(results_, processor_));
        } else if (auto processing =
                       std::dynamic_pointer_cast<ProcessDatapageResultsOperation>(operation)) {
            // The store is copied out under the lock so that addOperation() and fail() are called
            // without holding it.
            StorePtr store;
            {
                veltra::MutexLock lock(mutex_);
                store = datapageStore_;
            }
            const auto result = processing->result();
            if (!store)
                return fail(DatapageOperationError::storageCreationError);
            if (!result || !result->isSuccess())
                return fail(DatapageOperationError::storingError);
            addOperation(std::make_shared<StoreDatapageResultsOperation>(store, result->value()));
        } else if (auto saving =
                       std::dynamic_pointer_cast<StoreDatapageResultsOperation>(operation)) {
            const auto result = saving->result();
            // A missing result counts as a failure as well; errorOf() then gives null and the
            // error carries no underlying cause.
            if (!result || !result->isSuccess())
                return fail(DatapageOperationError::storingError, errorOf(result));
            finish(Result<StorePtr>(result->value()));
        }
    }

  private:
    // Ends the group with an error in cacheDomain. The description follows from the code, and any
    // code other than storingError gets the storage text. Codes repeat between the domains: 1 is
    // storingError here but cacheError in prepareDomain, so compare the domain along with the
    // code.
    void fail(std::int64_t code, ErrorPtr underlying = nullptr) {
        finish(Result<StorePtr>(ErrorPtr(std::make_shared<const DatapageOperationError>(
            DatapageOperationError::cacheDomain, code,
            code == DatapageOperationError::storingError ? "The data page rows were not stored."
                                                         : "The data page storage was not created.",
            std::move(underlying)))));
    }

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<const Results> results_;
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<PlainResultsProcessor> processor_;
    veltra::Mutex mutex_;
    StorePtr datapageStore_ GUARDED_BY(mutex_);
};

}  // namespace datapage_operations

DatapageOperationError::DatapageOperationError(std::string domain, std::int64_t code,
                                               std::string description, ErrorPtr underlying)
    : Error(std::move(domain), code, {{NSLocalizedDescriptionKey, std::move(description)}}) {
    // Without an underlying error the key is left out altogether and not stored with a null value.
    if (underlying)
        mutableUserInfo()[NSUnderlyingErrorKey] = std::move(underlying);
}

// "." and ".." are refused because escaping leaves dots unchanged and URL resolution would read
// them as path steps. An empty name would address the parent path.
std::optional<URL> datapageRequestURL(const URL& serviceURL, const std::string& datapageName) {
    if (datapageName.empty() || datapageName == "." || datapageName == "..")
        return std::nullopt;
    // Unreserved characters and the sub-delimiters a segment may hold; "/" is escaped.
    static const URLCharacterSet segmentAllowed(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@");
    URLComponents components(serviceURL.appendingPathComponent("mobile/v1/list/source/datapage"));
    // The name is escaped here and set as an already encoded path, so that its escapes are not
    // encoded again. The name "a/b 5%" ends the path as "a%2Fb%205%25": the slash stays inside the
    // segment, and the percent sign is escaped because it is not in the allowed set.
    components.setPercentEncodedPath(components.percentEncodedPath() + "/" +
                                     addingPercentEncoding(datapageName, segmentAllowed));
    return components.url();
}

std::shared_ptr<PrepareRemoteDatapageOperation> PrepareRemoteDatapageOperation::make(
    std::string datapageName, DataMapping dataMapping, std::shared_ptr<VKTHTTPSession> session) {
    if (!session)
        session = VKTHTTPSession::shared();
    auto processor =
        std::make_shared<PlainResultsProcessor>(std::move(dataMapping), separator, placeholder);
    // Built before the next statement, which moves datapageName away.
    auto download = datapage_operations::FetchDatapageResultsOperation::make(datapageName, session);
    return std::make_shared<PrepareRemoteDatapageOperation>(
        std::move(datapageName), std::move(processor), std::move(download));
}

// `download` has to be a FetchDatapageResultsOperation, although the parameter is a plain
// Operation: operationDidFinish knows its children by type and does nothing for others.
PrepareRemoteDatapageOperation::PrepareRemoteDatapageOperation(
    std::string datapageName, std::shared_ptr<PlainResultsProcessor> processor,
    std::shared_ptr<Operation> download)
    : VKTGroupResultOperation({std::move(download)}),
      queue_(DispatchQueue::make("com.veltra.PrepareRemoteDatapageOperation")),
      resultsProcessor_(std::move(processor)),
      datapageName_(std::move(datapageName)) {}

PrepareRemoteDatapageOperation::~PrepareRemoteDatapageOperation() = default;

void PrepareRemoteDatapageOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                                        const std::vector<ErrorPtr>& errors) {
    if (auto download =
            std::dynamic_pointer_cast<datapage_operations::FetchDatapageResultsOperation>(
                operation)) {
        // Success is judged by the presence of results, not by `errors`. An empty download
        // therefore goes on to the cache group as well and replaces the stored rows with none.
        if (auto results = download->takeResponse()) {
            addOperation(std::make_shared<datapage_operations::CacheDatapageResultsOperation>(
                datapageName_,
                std::make_shared<const datapage_operations::Results>(std::move(*results)),
                resultsProcessor_));
            return;
        }
        // The cache group is never added on this path, so the page's table is left as it was. The
        // first error supplies both the text and the underlying cause; the fixed text is used only
        // when none was reported.
        finishLater(std::make_shared<const DatapageOperationError>(
            DatapageOperationError::prepareDomain, DatapageOperationError::fetchResultsError,
            errors.empty() ? std::string("The data page was not downloaded.")
                           : errors.front()->localizedDescription(),
            errors.empty() ? nullptr : errors.front()));
    } else if (auto cache =
                   std::dynamic_pointer_cast<datapage_operations::CacheDatapageResultsOperation>(
                       operation)) {
        const auto result = cache->result();
        // Success finishes at once on the calling thread; only failures go through finishLater().
        if (result && result->isSuccess())
            return finish(Result<datapage_operations::StorePtr>(result->value()));
        finishLater(std::make_shared<const DatapageOperationError>(
            DatapageOperationError::prepareDomain, DatapageOperationError::cacheError,
            "The data page could not be cached.", datapage_operations::errorOf(result)));
    }
}

namespace {

TestingHook<PrepareRemoteDatapageOperation::FailureDelivery> failureDelivery;

}  // namespace

void PrepareRemoteDatapageOperation::setFailureDeliveryForTesting(FailureDelivery delivery) {
    failureDelivery.set(std::move(delivery));
}

// Records the failure at once but delivers the finish through queue_, or through the test hook
// when one is set.
void PrepareRemoteDatapageOperation::finishLater(ErrorPtr error) {
    // The group's own end may come before the queued finish: it must find the failure.
    recordResult(Result<datapage_operations::StorePtr>(error));
    // The strong reference keeps the operation alive until the delivery has run. It also means
    // that the operation must be owned by a shared_ptr, as make() arranges.
    auto self = std::static_pointer_cast<PrepareRemoteDatapageOperation>(shared_from_this());
    UniqueFunction<void()> deliver = [self, error] {
        self->finish(Result<datapage_operations::StorePtr>(error));
    };
    if (const auto delivery = failureDelivery.get())
        return delivery(*this, std::move(deliver));
    queue_->async(std::move(deliver));
}
