#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"

#include <fmt/format.h>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

VKTAnyHTTPSessionTaskOperation::VKTAnyHTTPSessionTaskOperation() {
    progress()->setTotalUnitCount(1000);
}

std::string VKTAnyHTTPSessionTaskOperation::description() const {
    return fmt::format("<VKTHTTPSessionTaskOperation: {}>", static_cast<const void*>(this));
}

std::shared_ptr<VKTAnyHTTPSessionTask> VKTAnyHTTPSessionTaskOperation::anyTask() const {
    veltra::MutexLock lock(mutex_);
    return task_;
}

void VKTAnyHTTPSessionTaskOperation::setAnyTask(std::shared_ptr<VKTAnyHTTPSessionTask> task) {
    VKTPrecondition(task && task->state() == VKTAnyHTTPSessionTask::State::suspended,
                    "Task can only be set while it is suspended.");
    veltra::MutexLock lock(mutex_);
    task_ = std::move(task);
}

void VKTAnyHTTPSessionTaskOperation::cancel() {
    // A task that has completed (or is being cancelled) has nothing left to cancel: a group that
    // ends on its answer cancels the children it still holds, this one among them.
    if (auto task = anyTask())
        task->cancelIfUnfinished();
    VKTOperation::cancel();
}

void VKTAnyHTTPSessionTaskOperation::execute() {
    auto task = anyTask();
    if (!task) {
        VKTLogWarning(description(), "Operation executed, but there were no task.");
        finish();
        return;
    }
    switch (task->state()) {
        case VKTAnyHTTPSessionTask::State::completed:
            // A task cancelled before the operation ran may complete at any moment, also
            // between the operation becoming executing and this look at the task.
            if (task->wasResumed())
                break;
            [[fallthrough]];
        case VKTAnyHTTPSessionTask::State::cancelling:
            // The task's completion handler finishes the operation.
            return;
        case VKTAnyHTTPSessionTask::State::suspended:
            progress()->addChild(task->progress(), 1000);
            task->resume();
            return;
        case VKTAnyHTTPSessionTask::State::running:
            break;
    }
    veltra::fatalError("Task was resumed by something other than " + description() + ".");
}
