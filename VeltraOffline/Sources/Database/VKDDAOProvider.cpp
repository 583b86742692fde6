#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

#include "Platform/Foundation/NoDestructor.h"

VKDDAOProvider::VKDDAOProvider(std::shared_ptr<VKDDatabaseProvider> provider)
    : provider_(std::move(provider)) {}

const std::shared_ptr<VKDDAOProvider>& VKDDAOProvider::synchronization() {
    static const NoDestructor<std::shared_ptr<VKDDAOProvider>> provider(
        std::make_shared<VKDDAOProvider>(
            std::make_shared<VKDDatabaseProvider>(VKDDatabaseProviderPool::instance())));
    return *provider;
}

namespace {

template <class Open>
std::shared_ptr<VKTSQLiteConnection> onProviderQueue(VKDDatabaseProvider& provider, Open&& open) {
    std::shared_ptr<VKTSQLiteConnection> connection;
    std::exception_ptr failure;
    provider.queue()->sync([&] {
        try {
            connection = open();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    return connection;
}

}  // namespace

std::shared_ptr<VKTSQLiteConnection> VKDDAOProvider::connection(bool readOnly) const {
    return onProviderQueue(*provider_, [&] {
        return readOnly ? provider_->readOnlyConnection() : provider_->connection();
    });
}

std::shared_ptr<VKTSQLiteConnection> VKDDAOProvider::separateReadOnlyConnection() const {
    return onProviderQueue(*provider_, [&] { return provider_->separateReadOnlyConnection(); });
}

std::unique_ptr<VKDActionQueueDAO> VKDDAOProvider::actionQueue(bool readOnly) const {
    return std::make_unique<VKDActionQueueDAO>(connection(readOnly));
}

std::unique_ptr<VKDCustomTablesDAO> VKDDAOProvider::customTables(bool readOnly) const {
    auto own = connection(readOnly);
    return std::make_unique<VKDCustomTablesDAO>(
        own, std::make_shared<VKDSynchronizationInfoDAO>(connection(false)));
}

std::unique_ptr<VKDFileReferencesDAO> VKDDAOProvider::fileReferences(bool readOnly) const {
    return std::make_unique<VKDFileReferencesDAO>(connection(readOnly));
}

std::unique_ptr<VKDDAO> VKDDAOProvider::generic(bool readOnly) const {
    return std::make_unique<VKDDAO>(connection(readOnly));
}

std::unique_ptr<VKDOfflineStorageDAO> VKDDAOProvider::offlineStorage(bool readOnly) const {
    return std::make_unique<VKDOfflineStorageDAO>(connection(readOnly));
}

std::unique_ptr<VKDSchemaInfoDAO> VKDDAOProvider::schemaInfo(bool readOnly) const {
    return std::make_unique<VKDSchemaInfoDAO>(connection(readOnly));
}

std::unique_ptr<VKDInfoDAO> VKDDAOProvider::info(bool readOnly) const {
    return std::make_unique<VKDInfoDAO>(connection(readOnly));
}

std::unique_ptr<VKDSearchIndexDAO> VKDDAOProvider::searchIndex() const {
    return std::make_unique<VKDSearchIndexDAO>(connection(false));
}

std::unique_ptr<VKDSynchronizationInfoDAO> VKDDAOProvider::synchronizationInfo() const {
    return std::make_unique<VKDSynchronizationInfoDAO>(connection(false));
}

std::unique_ptr<VKDTemporaryTablesDAO> VKDDAOProvider::temporaryTables() const {
    return std::make_unique<VKDTemporaryTablesDAO>(connection(false));
}

std::unique_ptr<VKDUploadsDAO> VKDDAOProvider::uploads() const {
    return std::make_unique<VKDUploadsDAO>(connection(false));
}

VKDClientStoreStorageManager::VKDClientStoreStorageManager(
    std::shared_ptr<VKDDAOProvider> daoProvider)
    : daoProvider_(std::move(daoProvider)) {}

void VKDClientStoreStorageManager::startTransaction() {
    VKDDAO dao(daoProvider_->connection(false));
    dao.startTransaction();
}

VKTSQLiteTransaction VKDClientStoreStorageManager::transaction() {
    return VKDDAO(daoProvider_->connection(false)).transaction();
}

void VKDClientStoreStorageManager::endTransaction(bool rollback) {
    VKDDAO dao(daoProvider_->connection(false));
    dao.execute(rollback ? "ROLLBACK" : "END", "Failed to end transaction. ");
}
