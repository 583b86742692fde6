#pragma once
// Hands out data-access objects on a database provider's read-write or read-only connection,
// and groups DAO calls into one exclusive transaction (VKDClientStoreStorageManager).

#include <memory>

#include "Platform/Foundation/Mutex.h"
#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"
#include "VeltraOffline/Sources/Database/VKDCustomTablesDAO.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Database/VKDFileReferencesDAO.h"
#include "VeltraOffline/Sources/Database/VKDInfoDAO.h"
#include "VeltraOffline/Sources/Database/VKDOfflineStorageDAO.h"
#include "VeltraOffline/Sources/Database/VKDSearchIndexDAO.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationInfoDAO.h"
#include "VeltraOffline/Sources/Database/VKDTemporaryTablesDAO.h"

class VKDDAOProvider {
  public:
    explicit VKDDAOProvider(std::shared_ptr<VKDDatabaseProvider> provider);
    // The synchronisation's provider, over the shared pool.
    static const std::shared_ptr<VKDDAOProvider>& synchronization();

    const std::shared_ptr<VKDDatabaseProvider>& provider() const { return provider_; }
    std::shared_ptr<VKTSQLiteConnection> connection(bool readOnly) const;
    // A read-only connection for one handed-out statement (VKDDatabaseProvider).
    std::shared_ptr<VKTSQLiteConnection> separateReadOnlyConnection() const;
    std::recursive_timed_mutex& writeMutex() const { return provider_->writeMutex(); }

    std::unique_ptr<VKDActionQueueDAO> actionQueue(bool readOnly) const;
    std::unique_ptr<VKDCustomTablesDAO> customTables(bool readOnly) const;
    std::unique_ptr<VKDFileReferencesDAO> fileReferences(bool readOnly) const;
    std::unique_ptr<VKDDAO> generic(bool readOnly) const;
    std::unique_ptr<VKDOfflineStorageDAO> offlineStorage(bool readOnly) const;
    std::unique_ptr<VKDSchemaInfoDAO> schemaInfo(bool readOnly) const;
    std::unique_ptr<VKDInfoDAO> info(bool readOnly) const;
    std::unique_ptr<VKDSearchIndexDAO> searchIndex() const;
    std::unique_ptr<VKDSynchronizationInfoDAO> synchronizationInfo() const;
    std::unique_ptr<VKDTemporaryTablesDAO> temporaryTables() const;
    std::unique_ptr<VKDUploadsDAO> uploads() const;

  private:
    std::shared_ptr<VKDDatabaseProvider> provider_;
};

class VKDClientStoreStorageManager {
  public:
    explicit VKDClientStoreStorageManager(std::shared_ptr<VKDDAOProvider> daoProvider);
    virtual ~VKDClientStoreStorageManager() = default;

    void startTransaction();
    void endTransaction(bool rollback);
    // An exclusive transaction of the read-write connection that rolls back unless committed
    // (VKDDAO::transaction()); the caller holds the write mutex.
    [[nodiscard]] VKTSQLiteTransaction transaction();

    // Runs `work` between "BEGIN EXCLUSIVE" and "END"; a failure of either, or of the work, rolls
    // back and is rethrown. Other writers of the connection wait meanwhile.
    template <class Work>
    void inTransaction(Work&& work) {
        std::lock_guard lock(daoProvider_->writeMutex());
        auto exclusive = transaction();
        work();
        VKDDAO::commit(exclusive);
    }

    const std::shared_ptr<VKDDAOProvider>& daoProvider() const { return daoProvider_; }

  private:
    std::shared_ptr<VKDDAOProvider> daoProvider_;
};
