#include "VeltraMobileSDK/Sources/DevicePlugins/StoreDocumentOperation.h"

#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

// What the files' answers build up; touched only on the coordinator's queue.
struct Storing {
    std::vector<VKTDocumentHandle> handles;
    ErrorPtr failure;
};

}  // namespace

void StoreDocumentOperation::execute() {
    if (filesURL_.empty()) {
        finish(Result<std::vector<VKTDocumentHandle>>(std::vector<VKTDocumentHandle>{}));
        return;
    }
    auto self = std::static_pointer_cast<StoreDocumentOperation>(shared_from_this());
    auto storing = std::make_shared<Storing>();
    const std::size_t expected = filesURL_.size();
    const auto& coordinator = VKTDocumentStoreCoordinator::defaultCoordinator();
    // The files go to the stores at once, none waiting for another; the handles are listed as
    // the stores answer.
    for (const auto& path : filesURL_) {
        // Read before a store takes (and may move) the file.
        const URL url = URL::fileURL(path);
        VKTDocumentHandle handle{"", path.filename().string(),
                                 fileSize(fileAttributes(url)).value_or(0),
                                 mimeType(url).value_or("")};
        coordinator->addDocument(path, [self, storing, expected, handle = std::move(handle),
                                        coordinator](Result<std::string> added) mutable {
            if (!added) {
                if (!storing->failure) {
                    storing->failure = added.error();
                    // Nothing the page cannot reach stays stored.
                    for (const auto& stored : storing->handles)
                        coordinator->closeDocument(stored.id);
                    self->finish(Result<std::vector<VKTDocumentHandle>>(added.error()));
                }
                return;
            }
            if (storing->failure) {
                coordinator->closeDocument(added.value());
                return;
            }
            handle.id = std::move(added.value());
            storing->handles.push_back(std::move(handle));
            if (storing->handles.size() == expected)
                self->finish(Result<std::vector<VKTDocumentHandle>>(std::move(storing->handles)));
        });
    }
}
