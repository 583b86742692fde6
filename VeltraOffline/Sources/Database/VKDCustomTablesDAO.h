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
    // The same inside the caller's transaction.
    void stageMetadata(const VKDCustomTableMetadata& metadata);
    void applyMetadata();
    void rejectMetadata();
    void clearMetadata();
    void clearMetadataAfterFullSync();

    // Upserts and deletes into "temp_T" (rows live at once) or "src_T" (staged with soft flag
    // 2). A key upserted twice in one synchronisation keeps only its latest staged row. When the
    // batch ends its part (its last operation is marked), the part's `metadata` is staged with it,
    // in the same transaction as the progress that counts the part.
    void softTableTransaction(const VKDCustomTableInfo& tableInfo,
                              const std::vector<VKDCUDOperation>& batchCUD, bool isTemporary,
                              const VKDCustomTableMetadata* metadata = nullptr);

    VKDSynchronizationInfoDAO& synchronizationInfoDAO() { return *synchronizationInfoDAO_; }

  private:
    std::shared_ptr<VKDSynchronizationInfoDAO> synchronizationInfoDAO_;
};
