#pragma once
// An operation that runs a block handed a continuation; it finishes when the block calls the
// continuation (once; later calls do nothing).

#include <functional>

#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class VKTBlockOperation : public VKTOperation {
  public:
    using Continuation = std::function<void()>;
    using Block = UniqueFunction<void(Continuation)>;

    // Without a block the operation finishes as soon as it executes.
    explicit VKTBlockOperation(Block block);
    // Runs the callback on the main queue, then continues.
    static std::shared_ptr<VKTBlockOperation> withMainQueueBlock(UniqueFunction<void()> block);

  protected:
    void execute() override;

  private:
    Block block_;
};
