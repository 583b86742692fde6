/*
 * Keeps at most one UIKit background task open per executor, from begin() until end() or the
 * task's expiry. The id sits in a State behind a mutex; the expiration block shares that State, so
 * it can still end the task after the executor is gone.
 */
#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTaskExecutor.h"

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {
constexpr const char* executorLogTag = "VKDBackgroundTaskExecutor";
}

VKDBackgroundTaskExecutor::VKDBackgroundTaskExecutor() : state_(std::make_shared<State>()) {}

void VKDBackgroundTaskExecutor::begin(std::function<void()> expirationHandler) {
    veltra::MutexLock lock(state_->mutex);
    if (state_->id != UIBackgroundTaskInvalid) {
        lock.unlock();
        VKTLogDebug(executorLogTag, "Background task has already been started");
        return;
    }
    state_->id = UIApplication::shared()->beginBackgroundTask(
        taskName, [state = state_, expirationHandler = std::move(expirationHandler)] {
            // Runs before the task is ended, because the system may suspend the application
            // afterwards.
            if (expirationHandler)
                expirationHandler();
            state->end();
        });
    const bool started = state_->id != UIBackgroundTaskInvalid;
    lock.unlock();
    if (started)
        VKTLogDebug(executorLogTag, "Started background task");
    else
        VKTLogWarning(executorLogTag, "Could not start background task");
}

void VKDBackgroundTaskExecutor::end() {
    state_->end();
}

void VKDBackgroundTaskExecutor::State::end() {
    UIBackgroundTaskIdentifier ended;
    {
        veltra::MutexLock lock(mutex);
        // Reading and clearing the id in one locked step means that, of end() and an expiry at the
        // same time, just one ends the task.
        ended = std::exchange(id, UIBackgroundTaskInvalid);
    }
    if (ended == UIBackgroundTaskInvalid)
        return;
    UIApplication::shared()->endBackgroundTask(ended);
    VKTLogDebug(executorLogTag, "Finished background task");
}

UIBackgroundTaskIdentifier VKDBackgroundTaskExecutor::id() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->id;
}
