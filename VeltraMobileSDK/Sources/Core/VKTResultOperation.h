#pragma once
// The base of operations that end with a typed result: a value or an error. The result is set by
// finish(result); the operation finishes with the result's error, if any.

#include <mutex>
#include <optional>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Result.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

// How callers read any operation's result.
template <class T>
class VKTOperationResultReturning {
  public:
    virtual ~VKTOperationResultReturning() = default;
    // Absent until the operation finished through finish(result).
    virtual std::optional<Result<T>> result() const = 0;
    virtual void finish(Result<T> result) = 0;
};

template <class T>
class VKTResultOperation : public VKTOperation, public VKTOperationResultReturning<T> {
  public:
    using VKTOperation::finish;

    std::optional<Result<T>> result() const override {
        veltra::MutexLock lock(resultMutex_);
        return result_;
    }

    // Stores the result (every call replaces it), then finishes with its error; only the first
    // finishing request has an effect. Any thread.
    void finish(Result<T> result) override {
        ErrorPtr error = result.isSuccess() ? nullptr : result.error();
        recordResult(std::move(result));
        finishWithError(std::move(error));
    }

  protected:
    // Stores the result without finishing: an operation that finishes later records its result
    // first, so that whatever finishes it in between (a group's own end) leaves it readable.
    void recordResult(Result<T> result) {
        veltra::MutexLock lock(resultMutex_);
        result_ = std::move(result);
    }

  private:
    mutable veltra::Mutex resultMutex_;
    std::optional<Result<T>> result_ GUARDED_BY(resultMutex_);
};
