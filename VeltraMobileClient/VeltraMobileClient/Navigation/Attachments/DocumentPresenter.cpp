/*
 * Wraps a local path in a document handle and queues a share operation in preview mode for it. The
 * presenter keeps no state: the caller chooses the queue and the controller to present from.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentPresenter.h"

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentHandle.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTShareOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

const std::shared_ptr<DocumentPresenter>& DocumentPresenter::shared() {
    static const NoDestructor<std::shared_ptr<DocumentPresenter>> presenter(
        std::make_shared<DocumentPresenter>());
    return *presenter;
}

void DocumentPresenter::present(const std::filesystem::path& path,
                                const std::shared_ptr<VKTOperationQueue>& queue,
                                const std::shared_ptr<UIViewController>& from) {
    // The path is the handle's identifier and its last component the name, so "/a/b/x.pdf" is
    // named "x.pdf". A size that cannot be read becomes 0 and an unknown type an empty string;
    // neither stops the preview.
    const URL url = URL::fileURL(path);
    VKTDocumentHandle handle{path.string(), url.lastPathComponent(),
                             fileSize(fileAttributes(url)).value_or(0), mimeType(url).value_or("")};
    auto operation =
        std::make_shared<VKTShareOperation>(VKTDocumentLocation::local(std::move(handle)), from);
    operation->setMode(VKTShareOperation::Mode::preview);
    queue->addOperation(std::move(operation));
}

const std::shared_ptr<VKTOperationQueue>& attachmentOperationQueue() {
    static const NoDestructor<std::shared_ptr<VKTOperationQueue>> queue(VKTOperationQueue::make());
    return *queue;
}
