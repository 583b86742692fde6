/*
 * Answers document requests by path, on a queue of its own, and refuses whatever does not resolve
 * to a regular file directly inside the attachments folder. Completions run on that queue, not on
 * the caller's thread, so a caller that touches views must switch to the main queue itself.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentStore.h"

#include <algorithm>

#include "Orvane/Http/AttachmentsFolder.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"

namespace fs = std::filesystem;

const std::shared_ptr<DocumentStore>& DocumentStore::shared() {
    static const NoDestructor<std::shared_ptr<DocumentStore>> store(
        std::make_shared<DocumentStore>());
    return *store;
}

DocumentStore::DocumentStore() : queue_(DispatchQueue::make(queueLabel)) {}

void DocumentStore::addDocument(fs::path fileURL,
                                CompletionHandler<void(Result<std::string>)> completion) {
    (void)fileURL;
    queue_->async([completion = std::move(completion)]() mutable {
        completion(Result<std::string>(std::make_shared<VKTDocumentStoreError>(
            VKTDocumentStoreError::Code::cannotAdd, UserInfo{})));
    });
}

void DocumentStore::openDocument(std::string id,
                                 CompletionHandler<void(Result<fs::path>)> completion) {
    queue_->async([id = std::move(id), completion = std::move(completion)]() mutable {
        if (id.starts_with('/')) {
            // Where the path really leads, links and ".." followed.
            std::error_code error;
            // The second canonical call overwrites `error`, so a failure of the first shows only
            // as an empty path, which is_regular_file rejects. With the folder /c/att,
            // "/c/att/../x.pdf" resolves to /c/x.pdf, whose parent is /c, and is refused; so is
            // /c/att/sub/x.pdf, as only direct children match.
            const auto file = fs::canonical(id, error);
            const auto folder = fs::canonical(attachmentsFolder(), error);
            if (!error && fs::is_regular_file(file, error) && file.parent_path() == folder) {
                completion(Result<fs::path>(file));
                return;
            }
        }
        completion(Result<fs::path>(std::make_shared<VKTDocumentStoreError>(
            VKTDocumentStoreError::Code::notFound, UserInfo{})));
    });
}

fs::path DocumentStore::attachmentsFolder() {
    return orvane::attachmentsFolder();
}

void DocumentStore::registerShared(VKTDocumentStoreCoordinator& coordinator) {
    const auto& store = shared();
    const auto stores = coordinator.stores();
    // Shared pointers compare by address, so a repeated call adds nothing.
    if (std::find(stores.begin(), stores.end(), store) == stores.end())
        coordinator.add(store);
}
