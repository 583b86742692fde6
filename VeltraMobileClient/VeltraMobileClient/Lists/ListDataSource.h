#pragma once
// Where a configured list reads its rows: a preparation that makes them available, then counts
// and pages that run synchronously on the caller's thread. The remote data-page source copies a
// server data page into the list cache and pages through that copy.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PropertyList.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"

class DatapageStore;
class VKTHTTPSession;
class VKTOperationQueue;

// One row as a source gives it; rows are compared by identity.
struct ListItemData {
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> status;
    std::optional<std::string> icon;
    std::optional<std::string> userInfo;
};

class ListDataSource {
  public:
    using PrepareCompletion = std::function<void(ErrorPtr error)>;
    virtual ~ListDataSource() = default;

    virtual void prepare(PrepareCompletion completion) = 0;
    // 0 when nothing can be counted.
    virtual std::int64_t count(const std::optional<std::string>& searchPhrase) = 0;
    // The rows of the query's range in store order; none on failure.
    virtual std::vector<std::shared_ptr<const ListItemData>> fetch(const ListDataQuery& query) = 0;
    // The row's details: its userInfo when that is the JSON text of an object.
    virtual std::optional<PropertyList> userInfo(const ListItemData& item) = 0;
};

class RemoteDatapageListSource final
    : public ListDataSource,
      public std::enable_shared_from_this<RemoteDatapageListSource> {
  public:
    static constexpr const char* errorDomain = "RemoteDatapageListSource.Error";
    // The one error case, carrying the preparation's error under NSUnderlyingErrorKey.
    static constexpr std::int64_t prepareError = 0;

    // Downloads through `session`, or the SDK's shared session.
    RemoteDatapageListSource(std::string datapageName, DataMapping dataMapping,
                             std::shared_ptr<VKTHTTPSession> session = nullptr);
    ~RemoteDatapageListSource() override;

    const std::string& datapageName() const { return datapageName_; }
    const DataMapping& dataMapping() const { return dataMapping_; }

    // Downloads the page again; the completion runs on the main queue. A failure keeps the store
    // of the last success.
    void prepare(PrepareCompletion completion) override;
    std::int64_t count(const std::optional<std::string>& searchPhrase) override;
    std::vector<std::shared_ptr<const ListItemData>> fetch(const ListDataQuery& query) override;
    std::optional<PropertyList> userInfo(const ListItemData& item) override;

  private:
    std::shared_ptr<DatapageStore> currentStore() const;

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    // Set at construction, read-only after: not guarded.
    std::string datapageName_;
    // Set at construction, read-only after: not guarded.
    DataMapping dataMapping_;
    std::shared_ptr<VKTHTTPSession> session_;
    mutable veltra::Mutex mutex_;
    std::shared_ptr<DatapageStore> store_ GUARDED_BY(mutex_);
};

// The object a row's userInfo text holds; nothing for no text, text that is no JSON or no object.
std::optional<PropertyList> listUserInfoDictionary(const std::optional<std::string>& text);
