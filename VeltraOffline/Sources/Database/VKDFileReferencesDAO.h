#pragma once
// offline_storage_referenced_files: which item references which stored file.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDDAO.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

class VKDFileReferencesDAO : public VKDDAO {
  public:
    using VKDDAO::VKDDAO;

    std::string emptyFileRefErrorMsg = "Empty fileReference.";

    // `tableName` and `excludedTable` are offline_storage_referenced_files or its temporary copy.
    std::set<std::string> getFileReferencesFrom(const std::string& tableName,
                                                const std::optional<std::string>& excludedTable);
    std::optional<std::string> getFileReference(const std::optional<std::string>& handle,
                                                const std::optional<std::string>& type);
    std::string getRequiredFileReference(const std::optional<std::string>& handle,
                                         const std::optional<std::string>& type);
    std::vector<VKDSynchronizationItem> getItemsWithFileReferences(
        const std::optional<std::string>& type, const std::optional<std::string>& handle);
    std::vector<VKDSynchronizationItem> getItemsWithFileReferencesMatching(
        const std::optional<std::string>& type, const std::optional<std::string>& handlePattern);
    void insertFileReference(const std::string& type, const std::string& handle,
                             const std::string& fileReference);
    bool temporaryReferencedFilesExist();

    // Files that queued actions or registered uploads still need: the orphan clean-up keeps them.
    std::set<std::string> getFilesNeededByActionsAndUploads();

  private:
    std::vector<std::string> lookUp(const std::optional<std::string>& handle,
                                    const std::optional<std::string>& type);
    std::vector<VKDSynchronizationItem> items(const std::optional<std::string>& type,
                                              const std::optional<std::string>& handle,
                                              const char* comparison);
};
