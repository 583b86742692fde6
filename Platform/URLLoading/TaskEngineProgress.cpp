// Progress and counts of a task, reported on the delegate queue in order with its callbacks.

#include <chrono>

#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/TaskEngine.h"

namespace engine::detail {

// --- Progress and counts, reported on the delegate queue in order with the callbacks.

void ReceivedProgress::applyTo(TaskCore& task) const {
    if (expected > 0)
        task.progress->setTotalUnitCount(expected);
    task.progress->setCompletedUnitCount(received);
}

std::optional<ReceivedProgress> noteReceived(const TaskPtr& task, std::int64_t received) {
    std::int64_t expected;
    task->run.received = received;
    {
        veltra::MutexLock lock(task->mutex);
        task->bytesReceived = received;
        expected = task->expectedToReceive;
    }
    if (task->kind == TaskKind::upload)
        return std::nullopt;
    return ReceivedProgress{received, expected};
}

void reportReceived(const TaskPtr& task, std::int64_t received) {
    if (const auto progress = noteReceived(task, received)) {
        postToDelegate(*task->session, [task, progress = *progress](URLSessionDelegate*) {
            progress.applyTo(*task);
        });
    }
}

namespace {

// Written (downloads) and sent (request bodies) progress reach the delegate coalesced: while
// one call is on its way, later progress waits; when it has been delivered, whatever came
// meanwhile goes out in one more call, once progressInterval has passed since the last. Without
// that pause a fast transfer sent one call after another, each a trip through the delegate
// queue's threads and back (thousands for a 100 MB upload).
enum class Direction { written, sent };

constexpr auto progressInterval = std::chrono::milliseconds(10);

struct ProgressNumbers {
    std::int64_t total;
    std::int64_t expected;
};

ProgressNumbers progressNumbers(TaskCore& task, Direction direction) {
    veltra::MutexLock lock(task.mutex);
    if (direction == Direction::written)
        return {task.run.written, task.expectedToReceive};
    return {task.bytesSent, task.expectedToSend};
}

// A call on its way or waiting for its time: later progress joins it.
bool& progressPosted(RunState& run, Direction direction) {
    return direction == Direction::written ? run.writeProgressPosted : run.sendProgressPosted;
}

std::chrono::steady_clock::time_point& postedAt(RunState& run, Direction direction) {
    return direction == Direction::written ? run.writtenPostedAt : run.sentPostedAt;
}

// Whether progress not told yet is still worth telling.
bool progressWaiting(const TaskPtr& task, Direction direction) {
    RunState& run = task->run;
    const std::int64_t posted =
        direction == Direction::written ? run.postedWritten : run.postedSent;
    return progressNumbers(*task, direction).total != posted &&
           run.phase == RunState::Phase::running;
}

void postProgress(const TaskPtr& task, Direction direction);

// Posts the progress now, or once progressInterval has passed since the last call.
void postWhenDue(const TaskPtr& task, Direction direction) {
    RunState& run = task->run;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        postedAt(run, direction) + progressInterval - std::chrono::steady_clock::now());
    if (wait.count() <= 0) {
        postProgress(task, direction);
        return;
    }
    progressPosted(run, direction) = true;
    LoadLoop::shared().runAfter(wait, [task, direction] {
        progressPosted(task->run, direction) = false;
        if (progressWaiting(task, direction))
            postProgress(task, direction);
    });
}

void postProgress(const TaskPtr& task, Direction direction) {
    RunState& run = task->run;
    const ProgressNumbers numbers = progressNumbers(*task, direction);
    progressPosted(run, direction) = true;
    (direction == Direction::written ? run.postedWritten : run.postedSent) = numbers.total;
    postedAt(run, direction) = std::chrono::steady_clock::now();
    auto owner = task->owner.lock();
    std::shared_ptr<URLSession> session = task->session;
    postToDelegate(
        *session, [session, owner, task, direction, numbers](URLSessionDelegate* delegate) {
            session->impl().invoker->assertIsCurrent();
            const auto [total, expected] = numbers;
            std::int64_t& reported =
                direction == Direction::written ? task->reportedWritten : task->reportedSent;
            const std::int64_t delta = total - reported;
            reported = total;
            if (direction == Direction::sent && task->kind == TaskKind::upload) {
                if (expected > 0)
                    task->progress->setTotalUnitCount(expected);
                task->progress->setCompletedUnitCount(total);
            }
            if (delta > 0 && direction == Direction::written)
                delegate->didWriteData(session,
                                       std::dynamic_pointer_cast<URLSessionDownloadTask>(owner),
                                       delta, total, expected);
            else if (delta > 0)
                delegate->didSendBodyData(session, owner, delta, total, expected);
            LoadLoop::shared().post([task, direction] {
                progressPosted(task->run, direction) = false;
                if (progressWaiting(task, direction))
                    postWhenDue(task, direction);
            });
        });
}

}  // namespace

void reportWritten(const TaskPtr& task) {
    reportReceived(task, task->run.written);
    if (!task->run.writeProgressPosted && usesDelegateForData(*task))
        postWhenDue(task, Direction::written);
}

void reportSent(const TaskPtr& task, std::int64_t sent) {
    {
        veltra::MutexLock lock(task->mutex);
        if (sent <= task->bytesSent)
            return;
        task->bytesSent = sent;
    }
    if (!task->run.sendProgressPosted)
        postWhenDue(task, Direction::sent);
}

// Before the last events: progress not reported yet goes out first.
void flushProgress(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.mode == RunState::Mode::download && usesDelegateForData(*task) &&
        run.written != run.postedWritten) {
        postProgress(task, Direction::written);
    }
    if (progressNumbers(*task, Direction::sent).total != run.postedSent)
        postProgress(task, Direction::sent);
}

void pauseAsNeeded(TaskCore& task) {
    RunState& run = task.run;
    if (!run.transfer)
        return;
    const bool receive = run.suspended || run.pausedForBackpressure;
    run.transfer->setPaused(receive, run.suspended);
}

}  // namespace engine::detail
