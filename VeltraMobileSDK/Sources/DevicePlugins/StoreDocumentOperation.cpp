#include "VeltraMobileSDK/Sources/DevicePlugins/StoreDocumentOperation.h"

#include <optional>

#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

// What the files' answers build up; touched only on the coordinator's queue.
struct Storing {
    explicit Storing(std::size_t count) : handles(count) {}
    // In the order of the files, whichever store answers first.
    std::vector<std::optional<VKTDocumentHandle>> handles;
    std::size_t answered = 0;
    ErrorPtr failure;
};

}  // namespace

void StoreDocumentOperation::execute() {
    if (filesURL_.empty()) {
        finish(Result<std::vector<VKTDocumentHandle>>(std::vector<VKTDocumentHandle>{}));
        return;
    }
    auto self = std::static_pointer_cast<StoreDocumentOperation>(shared_from_this());
    auto storing = std::make_shared<Storing>(filesURL_.size());
    const auto& coordinator = VKTDocumentStoreCoordinator::defaultCoordinator();
    // The files go to the stores at once, none waiting for another; the handles are listed in
    // the order of the files, as the page picked them.
    for (std::size_t index = 0; index < filesURL_.size(); ++index) {
        const auto& path = filesURL_[index];
        // Read before a store takes (and may move) the file.
        const URL url = URL::fileURL(path);
        VKTDocumentHandle handle{"", path.filename().string(),
                                 fileSize(fileAttributes(url)).value_or(0),
                                 mimeType(url).value_or("")};
        coordinator->addDocument(path, [self, storing, index, handle = std::move(handle),
                                        coordinator](Result<std::string> added) mutable {
            if (!added) {
                if (!storing->failure) {
                    storing->failure = added.error();
                    // Nothing the page cannot reach stays stored.
                    for (const auto& stored : storing->handles)
                        if (stored)
                            coordinator->closeDocument(stored->id);
                    self->finish(Result<std::vector<VKTDocumentHandle>>(added.error()));
                }
                return;
            }
            if (storing->failure) {
                coordinator->closeDocument(added.value());
                return;
            }
            handle.id = std::move(added.value());
            storing->handles[index] = std::move(handle);
            if (++storing->answered < storing->handles.size())
                return;
            std::vector<VKTDocumentHandle> handles;
            handles.reserve(storing->handles.size());
            for (auto& stored : storing->handles)
                handles.push_back(std::move(*stored));
            self->finish(Result<std::vector<VKTDocumentHandle>>(std::move(handles)));
        });
    }
}
