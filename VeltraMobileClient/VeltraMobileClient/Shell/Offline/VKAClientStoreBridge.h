#pragma once
// The client store as the UI engine's offline case API reaches it: the engine's store bridge over
// the store's native bridge (read items, run a read-only query, synchronise), each outcome turned
// into the engine's result records; and the cursor over a query's prepared statement.

#include <memory>
#include <string>
#include <vector>

#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"

class VKDNativeClientStoreBridge;
class VKTSQLiteStatement;

class VKAClientStoreBridge final : public orvane::NZTIOClientStoreBridge {
  public:
    // Over the shared client store's native bridge unless given one.
    explicit VKAClientStoreBridge(
        std::shared_ptr<VKDNativeClientStoreBridge> storeBridge = nullptr);

    const std::shared_ptr<VKDNativeClientStoreBridge>& storeBridge() const { return storeBridge_; }

    // A database failure with the error's description when the query cannot be prepared.
    QueryResult runReadQuery(const std::string& query,
                             const std::vector<std::string>& args) override;
    // Items without "type" or "handle" are left out; a missing "content" or "url" is empty text.
    void getItems(std::string type, std::string handle, ItemsCompletion completion) override;
    void synchronize(UnitCompletion completion) override;

    // The failure kind of a store error's code (2, 3, 4 and 8; internal for any other code and
    // any other error), with the error's description.
    static orvane::NZTIOClientStoreFailurePtr failureOf(const ErrorPtr& error);

  private:
    std::shared_ptr<VKDNativeClientStoreBridge> storeBridge_;
};

// A forward-only cursor over a prepared statement, which it alone owns: close() finalises it.
// One reader at a time, on any thread.
class VKAClientStoreResultSet final : public orvane::NZTIOClientStoreResultSet {
  public:
    explicit VKAClientStoreResultSet(std::shared_ptr<VKTSQLiteStatement> statement);
    ~VKAClientStoreResultSet() override;

    std::vector<std::string> getColumnNames() override { return columnNames_; }
    // A step that fails is logged and ends the rows.
    bool moveToNext() override;
    std::optional<std::string> getStringOrNull(std::int32_t index) override;
    std::optional<double> getDoubleOrNull(std::int32_t index) override;
    std::optional<std::int64_t> getLongOrNull(std::int32_t index) override;
    std::optional<std::vector<std::uint8_t>> getBlobOrNull(std::int32_t index) override;
    void close() override { statement_.reset(); }

    std::string description() const { return "VKAClientStoreResultSet"; }

  private:
    bool isNull(std::int32_t index) const;

    std::shared_ptr<VKTSQLiteStatement> statement_;
    std::vector<std::string> columnNames_;
};
