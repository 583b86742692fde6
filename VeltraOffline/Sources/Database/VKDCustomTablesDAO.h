#pragma once
// Custom tables: their refresh stamps (custom_tables_metadata) and the batches of upserts and
// deletes of batchCUD parts, each batch in one exclusive transaction.

#include <vector>

#include "VeltraOffline/Sources/Database/VKDCustomTable.h"
#include "VeltraOffline/Sources/Database/VKDDAO.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationInfoDAO.h"

class VKDCustomTablesDAO : public VKDDAO {
  public:
    VKDCustomTablesDAO(std::shared_ptr<VKTSQLiteConnection> connection,
                       std::shared_ptr<VKDSynchronizationInfoDAO> synchronizationInfoDAO);

    VKDCustomTablesMetadata metadata();
    void upsertMetadata(const VKDCustomTableMetadata& metadata);
    void applyMetadata();
    void rejectMetadata();
    void clearMetadata();
    void clearMetadataAfterFullSync();

    // Upserts and deletes into "temp_T" (rows live at once) or "src_T" (staged with soft flag
    // 2). A key upserted twice in one synchronisation keeps only its latest staged row.
    void softTableTransaction(const VKDCustomTableInfo& tableInfo,
                              const std::vector<VKDCUDOperation>& batchCUD, bool isTemporary);

    VKDSynchronizationInfoDAO& synchronizationInfoDAO() { return *synchronizationInfoDAO_; }

  private:
    std::shared_ptr<VKDSynchronizationInfoDAO> synchronizationInfoDAO_;
};
