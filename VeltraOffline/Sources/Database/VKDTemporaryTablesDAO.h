#pragma once
// The tables of a full synchronisation: temporary copies of the item tables and "temp_" custom
// tables, filled beside the live ones and swapped in when the response is applied.

#include <boost/json/array.hpp>

#include <string>

#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDDAO.h"
#include "VeltraOffline/Sources/Database/VKDInfoDAO.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationInfoDAO.h"

class VKDTemporaryTablesDAO : public VKDDAO {
  public:
    explicit VKDTemporaryTablesDAO(std::shared_ptr<VKTSQLiteConnection> connection);

    void createTemporaryTables();
    void dropTemporaryTables();
    void applyTemporaryOfflineStorageTables();
    // Each runs in an exclusive transaction of its own.
    void createTemporaryTable(const std::string& tableName, const boost::json::array& columns,
                              const boost::json::array& indices);
    void truncateTable(const std::string& prefix, const std::string& tableName);
    bool isTemporaryTable(const std::string& tableName);
    void applyTemporaryCustomTables();
    void removeTemporaryTables(const VKDCustomTableInfos& tables);
    void removeSourceTables(const VKDCustomTableInfos& tables);
    void removeLiveCustomTables();

    VKDSchemaInfoDAO& schemaInfoDAO() { return schemaInfoDAO_; }
    VKDSynchronizationInfoDAO& synchronizationInfoDAO() { return synchronizationInfoDAO_; }

  private:
    void run(const std::string& sql, const std::string& prefix);

    VKDSchemaInfoDAO schemaInfoDAO_;
    VKDSynchronizationInfoDAO synchronizationInfoDAO_;
};
