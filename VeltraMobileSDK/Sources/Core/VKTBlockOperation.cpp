/*
 * Runs a stored block and turns the call of its continuation into the operation's finish.
 */
#include "VeltraMobileSDK/Sources/Core/VKTBlockOperation.h"

#include "Platform/Foundation/Dispatch.h"

VKTBlockOperation::VKTBlockOperation(Block block) : block_(std::move(block)) {
    setName("Block");
}

std::shared_ptr<VKTBlockOperation> VKTBlockOperation::withMainQueueBlock(
    UniqueFunction<void()> block) {
    // Shared ownership keeps the callback alive until the main-queue job has run, even if the
    // operation is gone by then.
    auto shared = std::make_shared<UniqueFunction<void()>>(std::move(block));
    return std::make_shared<VKTBlockOperation>([shared](Continuation continuation) {
        DispatchQueue::main()->async([shared, continuation = std::move(continuation)]() mutable {
            if (*shared)
                (*shared)();
            continuation();
        });
    });
}

void VKTBlockOperation::execute() {
    if (!block_) {
        finish();
        return;
    }
    // Weak, so a block that holds on to its continuation does not keep the operation alive; a call
    // after that does nothing.
    std::weak_ptr<VKTOperation> weakSelf = self();
    block_([weakSelf] {
        if (auto operation = weakSelf.lock())
            operation->finish();
    });
}
