/*
 * Puts a lock-guarded face on a TaskCore shared with the loading engine. Most getters copy one
 * field out under the core's mutex, while resume, suspend and cancel change the state under it and
 * then post the matching engine call to the shared LoadLoop. The caller therefore sees the new
 * state at once, and the transfer follows when the posted closure runs. Each closure holds its own
 * reference to the core, which keeps the core alive even if the task object goes first.
 */
#include "Platform/URLLoading/URLSessionTask.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/URLSessionInternal.h"

URLSessionTask::URLSessionTask(std::shared_ptr<TaskCore> core) : core_(std::move(core)) {}

URLSessionTask::~URLSessionTask() = default;

std::uint64_t URLSessionTask::taskIdentifier() const {
    return core_->identifier;
}

std::optional<URLRequest> URLSessionTask::originalRequest() const {
    // Read without the mutex, like the identifier and the progress, which holds as long as nothing
    // writes these fields once the core is shared.
    return core_->originalRequest;
}

std::optional<URLRequest> URLSessionTask::currentRequest() const {
    veltra::MutexLock lock(core_->mutex);
    // The returned copy is made before the lock is released, so the caller never holds a reference
    // into guarded data.
    return core_->currentRequest;
}

URLResponsePtr URLSessionTask::response() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->response;
}

URLSessionTask::State URLSessionTask::state() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->state;
}

ErrorPtr URLSessionTask::error() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->error;
}

const std::shared_ptr<Progress>& URLSessionTask::progress() const {
    return core_->progress;
}

std::int64_t URLSessionTask::countOfBytesReceived() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->bytesReceived;
}

std::int64_t URLSessionTask::countOfBytesSent() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->bytesSent;
}

std::int64_t URLSessionTask::countOfBytesExpectedToSend() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->expectedToSend;
}

std::int64_t URLSessionTask::countOfBytesExpectedToReceive() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->expectedToReceive;
}

std::optional<std::string> URLSessionTask::taskDescription() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->taskDescription;
}

void URLSessionTask::setTaskDescription(std::optional<std::string> description) {
    veltra::MutexLock lock(core_->mutex);
    core_->taskDescription = std::move(description);
}

float URLSessionTask::priority() const {
    veltra::MutexLock lock(core_->mutex);
    return core_->priority;
}

void URLSessionTask::setPriority(float priority) {
    veltra::MutexLock lock(core_->mutex);
    core_->priority = priority;
}

void URLSessionTask::resume() {
    bool first;
    {
        veltra::MutexLock lock(core_->mutex);
        // Calling this on a running, canceling or completed task does nothing.
        if (core_->state != State::suspended)
            return;
        core_->state = State::running;
        // exchange() returns the old flag: the first resume gets false, so `first` is true; a
        // resume after a suspend gets true and passes nullopt to the engine.
        first = !std::exchange(core_->resumedOnce, true);
    }
    // The first start is worked out here, off the loading thread, which then only starts the
    // transfer.
    auto prepared = first ? engine::prepareStart(*core_) : std::nullopt;
    LoadLoop::shared().post([core = core_, prepared = std::move(prepared)]() mutable {
        engine::resume(core, std::move(prepared));
    });
}

void URLSessionTask::suspend() {
    {
        veltra::MutexLock lock(core_->mutex);
        if (core_->state != State::running)
            return;
        core_->state = State::suspended;
    }
    LoadLoop::shared().post([core = core_] { engine::suspend(core); });
}

void URLSessionTask::cancel() {
    {
        veltra::MutexLock lock(core_->mutex);
        if (core_->state != State::running && core_->state != State::suspended)
            return;
        core_->state = State::canceling;
    }
    LoadLoop::shared().post([core = core_] { engine::cancel(core); });
}

void URLSessionDownloadTask::cancel(
    CompletionHandler<void(std::optional<Bytes>)> byProducingResumeData) {
    {
        veltra::MutexLock lock(core()->mutex);
        // Unlike the plain cancel(), there is no early return: even for a completed task the call
        // is posted, so that the handler reaches the engine.
        if (core()->state == State::running || core()->state == State::suspended)
            core()->state = State::canceling;
    }
    // Sharing the handler lets the closure be copied without copying the handler, and moved from
    // although the closure is not mutable.
    auto handler = std::make_shared<CompletionHandler<void(std::optional<Bytes>)>>(
        std::move(byProducingResumeData));
    LoadLoop::shared().post(
        [core = core(), handler] { engine::cancel(core, std::move(*handler)); });
}
