#pragma once
// Previews a local file of an attachment through the SDK's share operation: the document is
// named by its path, which the client's document store answers for (DocumentStore.h). Picking and
// previewing from attachment views share one operation queue.

#include <filesystem>
#include <memory>

class UIViewController;
class VKTOperationQueue;

class DocumentPresenter {
  public:
    static const std::shared_ptr<DocumentPresenter>& shared();

    void present(const std::filesystem::path& path, const std::shared_ptr<VKTOperationQueue>& queue,
                 const std::shared_ptr<UIViewController>& from);
};

// The queue of the pick and preview operations that attachment views start.
const std::shared_ptr<VKTOperationQueue>& attachmentOperationQueue();
