/*
 * Runs the SDK's pick operation and turns the documents it yields into local files for the caller.
 * Control passes from the operation's finish handler to the store coordinator, which opens each
 * handle, and from there to the main queue, where the completion runs. A pick without a result or
 * a document that does not open ends silently, so a caller must not wait for an answer.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentPicker.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTPickOperation.h"

const std::shared_ptr<DocumentPicker>& DocumentPicker::shared() {
    static const NoDestructor<std::shared_ptr<DocumentPicker>> picker(
        std::make_shared<DocumentPicker>());
    return *picker;
}

void DocumentPicker::pick(const std::shared_ptr<VKTOperationQueue>& queue,
                          const std::shared_ptr<UIViewController>& from,
                          std::function<void(const std::filesystem::path& file)> completion) {
    auto operation =
        std::make_shared<VKTPickOperation>(from, VKTPickOperation::PresentationMode::fullScreen);
    operation->addObserver(VKTAsyncBlockObserver<VKTPickOperation>::withFinishHandler(
        [completion = std::move(completion)](const std::shared_ptr<VKTPickOperation>& pick,
                                             const auto&) {
            const auto picked = pick->result();
            if (!picked || !picked->isSuccess())
                return;
            // Each handle is opened by its own request, so the completion runs once for each file
            // that opens: of three handles with one failing, it runs twice.
            for (const auto& handle : picked->value()) {
                VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
                    handle.id, [completion](Result<std::filesystem::path> opened) {
                        if (!opened)
                            return;
                        DispatchQueue::main()->async(
                            [completion, file = opened.value()] { completion(file); });
                    });
            }
        }));
    queue->addOperation(std::move(operation));
}
