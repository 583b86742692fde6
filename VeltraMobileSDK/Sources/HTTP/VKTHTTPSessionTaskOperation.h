#pragma once
// An operation that runs one session task: executing resumes the task (exactly once) and takes
// its progress into the operation's own. It does not finish by itself: whoever makes the task
// gives it a completion handler that finishes the operation. Cancelling cancels the task.

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTask.h"

// The untyped part of VKTHTTPSessionTaskOperation.
class VKTAnyHTTPSessionTaskOperation : public VKTOperation {
  public:
    VKTAnyHTTPSessionTaskOperation();

    void cancel() override;
    std::string description() const;

  protected:
    std::shared_ptr<VKTAnyHTTPSessionTask> anyTask() const;
    // Stops the process unless the task is present and suspended.
    void setAnyTask(std::shared_ptr<VKTAnyHTTPSessionTask> task);
    void execute() override;

  private:
    mutable veltra::Mutex mutex_;
    std::shared_ptr<VKTAnyHTTPSessionTask> task_ GUARDED_BY(mutex_);
};

template <class T, class U>
class VKTHTTPSessionTaskOperation : public VKTAnyHTTPSessionTaskOperation {
  public:
    using Task = VKTHTTPSessionTask<T, U>;

    std::shared_ptr<Task> task() const { return std::static_pointer_cast<Task>(anyTask()); }
    // Only a present, suspended task: anything else stops the process ("Task can only be set
    // while it is suspended.").
    void setTask(std::shared_ptr<Task> task) { setAnyTask(std::move(task)); }
};
