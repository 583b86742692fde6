#include "VeltraOffline/Sources/Database/VKDOrphanFilesExterminator.h"

#include <set>
#include <string>

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

VKDOrphanFilesExterminator::VKDOrphanFilesExterminator(
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem,
    std::shared_ptr<VKDDAOProvider> daoProvider)
    : fileSystem_(std::move(fileSystem)), daoProvider_(std::move(daoProvider)) {}

void VKDOrphanFilesExterminator::deleteOrphanFiles(const std::function<bool()>& storeOpen) {
    // Never a stored file's name, and the registry keeps writes under way: they go whatever the
    // run's state.
    fileSystem_->removePartialFiles();
    std::set<std::string> stored;
    for (const auto& entry : fileSystem_->all())
        stored.insert(entry.filename().string());
    if (stored.empty())
        return;
    std::set<std::string> needed;
    bool recorded = false;
    try {
        auto references = daoProvider_->fileReferences(false);
        if (references->temporaryReferencedFilesExist()) {
            VKTLogInfo("VKDOrphanFilesExterminator",
                       "Temporary referenced files exists. Skipping file removal.");
            return;
        }
        auto info = daoProvider_->synchronizationInfo();
        if (info->isDefault()) {
            auto synchronizationId = info->getDefault().synchronizationId;
            if (synchronizationId && !synchronizationId->empty()) {
                VKTLogInfo("VKDOrphanFilesExterminator",
                           "Synchronization in progress. Skipping file removal.");
                return;
            }
        }
        for (const auto& name :
             references->getFileReferencesFrom("offline_storage_referenced_files", std::nullopt))
            needed.insert(name);
        for (const auto& name : references->getFilesNeededByActionsAndUploads())
            needed.insert(name);
        // Those a committed transaction dropped are orphans now, which go below.
        recorded = !daoProvider_->info(false)->pendingFileDeletions().empty();
    } catch (...) {
        if (storeOpen && !storeOpen()) {
            VKTLogDebug("VKDOrphanFilesExterminator",
                        "The store closed meanwhile: its orphan files wait for its next opening.");
            return;
        }
        VKTLogError("VKDOrphanFilesExterminator", [&] {
            return "Can't collect file references. " + VKDDescribe(std::current_exception());
        });
        return;
    }
    // References are compared in the form the files are stored under.
    std::set<std::string> neededNames;
    for (const auto& reference : needed) {
        try {
            neededNames.insert(VKDClientStoreFileSystem::normalizedName(reference));
        } catch (const VKDClientStoreFileSystemError&) {
            // Not a name a file can be stored under: it keeps no file.
        }
    }
    std::set<std::string> orphans;
    for (const auto& name : stored)
        if (!neededNames.count(name))
            orphans.insert(name);
    if (!fileSystem_->deleteFiles(orphans) || !recorded)
        return;
    try {
        daoProvider_->info(false)->setPendingFileDeletions({});
    } catch (...) {
        VKTLogError("VKDOrphanFilesExterminator", [&] {
            return "Can't clear the files to delete. " + VKDDescribe(std::current_exception());
        });
    }
}
