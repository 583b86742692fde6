#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageItemActions.h"

#include <algorithm>
#include <filesystem>

#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageQueueActions.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Synchronization/VKDItemHandles.h"

VKDOfflineStorageResult VKDOfflineStorageReadItems::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return VKDGuarded("Cannot read items " + handle_ + ": ", [&] {
        auto dao = dataAccess.daoProvider->fileReferences(true);
        std::vector<VKDSynchronizationItem> rows;
        if (handle_.find('*') != std::string::npos) {
            auto pattern = handle_;
            std::replace(pattern.begin(), pattern.end(), '*', '%');
            rows = dao->getItemsWithFileReferencesMatching(type_, pattern);
        } else {
            rows = dao->getItemsWithFileReferences(type_, handle_);
        }
        VKDStringDictionaries items;
        for (const auto& row : rows) {
            VKDStringDictionary item{{"type", row.type}, {"handle", row.handle}};
            if (row.referencedFileName)
                item["url"] =
                    dataAccess.fileSystem->getDocumentIdFromFileReference(*row.referencedFileName);
            else if (row.content)
                item["content"] = *row.content;
            items.push_back(std::move(item));
        }
        return VKDOfflineStorageResult(std::move(items));
    });
}

void VKDOfflineStorageWriteItem::writeRow(VKDOfflineStorageDataAccess& dataAccess) const {
    dataAccess.daoProvider->offlineStorage(false)->writeItem(type_, handle_, content_);
}

VKDOfflineStorageResult VKDOfflineStorageWriteItem::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    VKDGuarded("Cannot write item " + handle_ + ": ", [&] { writeRow(dataAccess); });
    return {};
}

VKDOfflineStorageResult VKDOfflineStorageWriteBinaryItem::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    VKDGuarded("Cannot write binary item " + handle() + ": ", [&] {
        const auto url = URL::make(documentId_);
        if (!url)
            throw VKDClientStoreError::create("DocumentId is invalid " + documentId_,
                                              VKDClientStoreErrorCode::illegalArgumentsError);
        auto name = url->path();
        std::erase(name, '/');
        std::error_code error;
        if (name.empty() ||
            !std::filesystem::exists(dataAccess.transactionalFileSystem->fileURL(name), error))
            throw VKDClientStoreError::create(
                "File " + name + " is not moved and does not exists in clientStore storage",
                VKDClientStoreErrorCode::internalError);
        writeRow(dataAccess);
        auto references = dataAccess.daoProvider->fileReferences(false);
        if (references->getFileReference(handle(), type()))
            throw VKDClientStoreError::create("Attachment item already exists.",
                                              VKDClientStoreErrorCode::clientDatabaseFailure);
        references->insertFileReference(type(), handle(), name);
    });
    return {};
}

VKDOfflineStorageResult VKDOfflineStorageDeleteItemWithAction::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    VKDGuarded("Cannot delete item with action " + handle_ + ": ", [&] {
        auto references = dataAccess.daoProvider->fileReferences(false);
        auto items = dataAccess.daoProvider->offlineStorage(false);
        auto queue = dataAccess.daoProvider->actionQueue(false);
        const auto handle = itemHandles_->movedHandle(handle_).value_or(handle_);
        const auto file = references->getFileReference(handle, type_);
        if (file) {
            queue->invalidateActions(*file);
            if (dataAccess.uploadsQueue)
                dataAccess.uploadsQueue->removeUpload(*file);
        }
        itemHandles_->removeHandles({handle_});
        for (const auto& action : actions_.value_or(std::vector<VKDClientStoreForwardAction>{}))
            VKDOfflineStorageAddAction(action).doAction(dataAccess);
        items->deleteItem(type_, handle_);
        if (file)
            dataAccess.transactionalFileSystem->deleteFile(*file);
    });
    return {};
}

VKDOfflineStorageResult VKDOfflineStorageClearItems::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    const auto& daoProvider = *dataAccess.daoProvider;
    daoProvider.offlineStorage(false)->clear();
    daoProvider.synchronizationInfo()->clear();
    daoProvider.schemaInfo(false)->clear();
    daoProvider.customTables(false)->clearMetadata();
    return {};
}
