#pragma once
// Told when an operation starts executing, when it produces another operation, and when it
// finishes with its errors. Calls arrive on the operation's threads, in the order observers were
// added; an observer that needs another thread moves there itself.

#include <memory>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Operation.h"

class VKTOperation;

class VKTOperationObserver {
  public:
    virtual ~VKTOperationObserver() = default;

    // After the operation became executing, before its work begins.
    virtual void operationDidStart(const std::shared_ptr<VKTOperation>& operation) = 0;
    virtual void operationDidProduceOperation(const std::shared_ptr<VKTOperation>& operation,
                                              const std::shared_ptr<Operation>& produced) = 0;
    // Inside the finishing step, with every collected error, before the operation is finished.
    virtual void operationDidFinish(const std::shared_ptr<VKTOperation>& operation,
                                    const std::vector<ErrorPtr>& errors) = 0;
};

using VKTOperationObserverPtr = std::shared_ptr<VKTOperationObserver>;
