#pragma once
// The key/value table "info" (the store's initialisation state) and the custom-table definitions
// of "schema_info", staged and applied with soft flags.

#include <boost/json/array.hpp>

#include <optional>
#include <set>
#include <string>

#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDDAO.h"

enum class VKDInitializationState { bundleExists, bundleProcessed, bundleCorrupted, ready };

std::optional<VKDInitializationState> VKDInitializationStateFromName(const std::string& name);
std::string VKDInitializationStateName(VKDInitializationState state);

class VKDInfoDAO : public VKDDAO {
  public:
    using VKDDAO::VKDDAO;
    std::optional<VKDInitializationState> initializationState();
    void setValue(const std::optional<std::string>& value, const std::string& key);
    std::optional<std::string> value(const std::string& key);
    void removeValue(const std::string& key);
    // The files that a committed transaction dropped and that are not deleted yet, recorded in
    // that transaction: a process that ends before it deletes them leaves them to the next run,
    // or to the clean-up at the next start. Empty removes the record.
    std::set<std::string> pendingFileDeletions();
    void setPendingFileDeletions(const std::set<std::string>& names);
};

class VKDSchemaInfoDAO : public VKDDAO {
  public:
    using VKDDAO::VKDDAO;
    void applySoftTransaction();
    void rejectSoftTransaction();
    void clear();
    void deleteWithSoftflag(int softflag);
    void save(const std::string& tableName, const boost::json::array& columns,
              const boost::json::array& indices, bool isVirtual, int softflag);
    VKDCustomTableInfos getTablesInfo(int softflag);
    VKDCustomTableInfoPtr getTableInfo(const std::string& tableName, int softflag);
    VKDCustomTableInfoPtr getTableInfo(const std::string& tableName, bool isFullSync);
    std::int64_t getTableSize(const std::string& tableName);
};
