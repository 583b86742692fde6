#pragma once
// The store that is always registered, and asked last: it keeps added files in the temporary
// folder under their own names, each in a folder of its own inside a folder named after the second
// it was added, under "veltra-doc://" identifiers. It forgets its identifiers when the process
// ends; the process's store removes what earlier runs left.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStore.h"

class DispatchQueue;

class TemporaryDocumentStore final : public VKTDocumentStore,
                                     public std::enable_shared_from_this<TemporaryDocumentStore> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraMobileSDK.TemporaryDocumentStore";

    TemporaryDocumentStore();
    ~TemporaryDocumentStore() override;

    // The temporary directory's "com.veltra.VeltraMobileSDK/DocumentStore".
    static std::filesystem::path temporaryFolderURL();
    // Empties the folder, before any request made later.
    void removeEarlierRunsDocuments();

    void addDocument(std::filesystem::path fileURL,
                     CompletionHandler<void(Result<std::string>)> completion) override;
    void openDocument(std::string id,
                      CompletionHandler<void(Result<std::filesystem::path>)> completion) override;
    void closeDocument(std::string id, CompletionHandler<void(Result<void>)> completion) override;
    void removeAllDocuments(CompletionHandler<void(Result<void>)> completion) override;

  private:
    std::map<std::string, std::filesystem::path> documentsByID_;  // on queue_ only
    std::shared_ptr<DispatchQueue> queue_;
};
