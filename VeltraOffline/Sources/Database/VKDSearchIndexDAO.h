#pragma once
// Search configurations staged during a synchronisation and turned into full-text indexes when
// its changes are applied.

#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDDAO.h"
#include "VeltraOffline/Sources/Database/VKDInfoDAO.h"
#include "VeltraOffline/Sources/Database/VKDSearchConfiguration.h"

class VKDSearchIndexDAO : public VKDDAO {
  public:
    explicit VKDSearchIndexDAO(std::shared_ptr<VKTSQLiteConnection> connection);

    void stage(const VKDSearchConfiguration& configuration);
    void clearStage();
    // Reading the stage consumes it.
    std::vector<VKDSearchConfiguration> getStagedSearchConfigurations();
    void createSearchIndexTable(const std::string& name,
                                const VKDSearchConfigurationModule& module);
    void indexSourceTables(const VKDSearchConfiguration& configuration,
                           const std::string& indexTableName);
    // Builds (or rebuilds, when it was sent before) the index "virtual_<name>".
    void updateSearchIndex(const VKDSearchConfiguration& configuration);
    // Drops an index's triggers, table and schema_info row; a missing index is fine.
    void dropSearchIndex(const std::string& indexTableName);

    VKDSchemaInfoDAO& schemaInfoDAO() { return schemaInfoDAO_; }

  private:
    VKDSchemaInfoDAO schemaInfoDAO_;
};
