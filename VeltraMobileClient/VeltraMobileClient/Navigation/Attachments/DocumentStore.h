#pragma once
// The document store that answers for downloaded attachments: their document identifier is the
// file's absolute path. It answers only for files that lie in the folder the engine downloads
// attachments to (symbolic links and ".." resolved first), so a page that names any other path
// reaches nothing; files of earlier runs there still open. It never takes files in. The native
// layout registers the one shared store with the SDK's coordinator, so that a preview can name a
// downloaded file by its path.

#include <filesystem>
#include <memory>
#include <string>

#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStore.h"

class DispatchQueue;
class VKTDocumentStoreCoordinator;

class DocumentStore final : public VKTDocumentStore {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraMobileClient.O4E.DocumentStore";

    static const std::shared_ptr<DocumentStore>& shared();
    DocumentStore();

    // Always `cannotAdd`; the file is not touched.
    void addDocument(std::filesystem::path fileURL,
                     CompletionHandler<void(Result<std::string>)> completion) override;
    // The file when the identifier is an absolute path of an existing file of the attachments
    // folder, else `notFound`.
    void openDocument(std::string id,
                      CompletionHandler<void(Result<std::filesystem::path>)> completion) override;

    // Where the engine saves downloaded attachments: a folder of their own in the caches folder,
    // so that no other file kept there can be opened (and sent) by its path.
    static std::filesystem::path attachmentsFolder();

    // Adds the shared store to `coordinator` unless that very store is registered already.
    static void registerShared(VKTDocumentStoreCoordinator& coordinator);

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

  private:
    std::shared_ptr<DispatchQueue> queue_;
};
