#pragma once
// The storage actions that read the store as a whole: counts, statistics, types, the offline web
// application's resources, custom-table sizes and supplied read-only queries.

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"

class VKDOfflineStorageItemsCount final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }
};

class VKDOfflineStorageItemsStats final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }
};

class VKDOfflineStorageItemsType final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }
};

class VKDOfflineStorageAppResources final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }
};

// One number per table: its row count, -1 for a table without columns.
class VKDOfflineStorageGetCustomTableSizes final : public VKDOfflineStorageAction {
  public:
    explicit VKDOfflineStorageGetCustomTableSizes(std::vector<std::string> tableNames)
        : tableNames_(std::move(tableNames)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }

  private:
    std::vector<std::string> tableNames_;
};

// A supplied read-only query, prepared on a read-only connection of its own and bound with the
// texts in order; answers the statement, not stepped.
class VKDOfflineStorageRawQuery final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageRawQuery(std::string query, std::vector<std::string> args)
        : query_(std::move(query)), args_(std::move(args)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }

  private:
    std::string query_;
    std::vector<std::string> args_;
};

// A supplied read-only query's rows: each argument binds as its type (null, number, text); rows
// are shaped after a custom table when one is named.
class VKDOfflineStorageRunQuery final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageRunQuery(std::string query, std::vector<boost::json::value> args,
                              std::optional<std::string> targetTableName)
        : query_(std::move(query)),
          args_(std::move(args)),
          targetTableName_(std::move(targetTableName)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }

  private:
    std::string query_;
    std::vector<boost::json::value> args_;
    std::optional<std::string> targetTableName_;
};
