// The task engine's entry points (resume, suspend, cancel, abandon), the vocabulary its files
// share, and time-outs on the process clock.

#include <algorithm>
#include <limits>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/TaskEngine.h"
#include "Platform/URLLoading/URLError.h"

namespace engine::detail {

// Seconds as a clock duration, bounded so that "never" cannot overflow the clock.
Clock::Duration seconds(double value) {
    // A hundred 365-day years is 3,153,600,000 seconds; even counted in nanoseconds, about
    // 3.15e18, that fits a signed 64-bit value.
    constexpr double limit = 100.0 * 365 * 24 * 3600;
    // Written as a negated comparison so that NaN gives zero too, as negative values do.
    if (!(value > 0))
        return Clock::Duration::zero();
    return std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(std::min(value, limit)));
}

URLSession::Impl& sessionOf(const TaskCore& task) {
    return task.session->impl();
}

const URLSessionConfiguration& configurationOf(const TaskCore& task) {
    return *sessionOf(task).configuration;
}

bool isDataKind(const TaskCore& task) {
    return task.kind != TaskKind::download;
}

// Delegate data callbacks go to the delegate unless a completion handler collects the body.
bool usesDelegateForData(const TaskCore& task) {
    return !task.hasCompletionHandler;
}

// The response and its expected length change under one lock, so a reader holding the mutex sees a
// matching pair; no response gives -1.
void setResponse(TaskCore& task, URLResponsePtr response) {
    veltra::MutexLock lock(task.mutex);
    task.response = std::move(response);
    task.expectedToReceive = task.response ? task.response->expectedContentLength() : -1;
}

std::string lowerScheme(const URL& url) {
    return asciiLowercase(url.scheme().value_or(""));
}

int portOf(const URL& url) {
    return effectivePort(url).value_or(80);
}

// URLs without an origin share one key, the empty string.
std::string hostKeyOf(const URL& url) {
    const auto origin = URLOrigin::of(url);
    return origin ? origin->text() : std::string();
}

// --- Time-outs.

namespace {

// A time-out that is not positive means none.
double idleTimeout(const TaskCore& task) {
    // The hop's request goes before the session's configuration: 0 and 60 give 60, 0 and 0 give
    // infinity, which seconds() then cuts to its limit.
    const double own = task.run.hopRequest.timeoutInterval();
    const double configured = configurationOf(task).timeoutIntervalForRequest();
    if (own > 0)
        return own;
    return configured > 0 ? configured : std::numeric_limits<double>::infinity();
}

// Waiting on the delegate, the reader or the caller is not idleness of the network.
bool isWaitingOnClient(const RunState& run) {
    return run.suspended || run.awaitingDisposition || run.pausedForBackpressure ||
           run.awaitingDecision || run.waitingForSlot || run.waitingForTrust;
}

// Activity does not move an armed timer, so one that fires may be early. With a 60 s time-out
// armed at 0 and activity at 50, the check at 60 finds 60 < 110 and arms again for 110.
void checkTimeout(const TaskPtr& task) {
    RunState& run = task->run;
    // Cleared first, since armTimer() returns at once while it is set.
    run.timerArmed = false;
    if (run.phase != RunState::Phase::running)
        return;
    const auto now = Clock::currentNow();
    // Restarts the idle period only: the resource deadline still runs while the client is waited
    // for.
    if (isWaitingOnClient(run))
        run.lastActivity = now;
    if (now >= run.resourceDeadline || now >= run.lastActivity + seconds(idleTimeout(*task))) {
        const auto& url = run.hopRequest.url();
        return finish(task, URLError::make(URLError::timedOut, url));
    }
    armTimer(task);
}

}  // namespace

void armTimer(const TaskPtr& task) {
    assertOnLoadLoop();
    RunState& run = task->run;
    if (run.timerArmed || run.phase != RunState::Phase::running)
        return;
    const auto deadline =
        std::min(run.lastActivity + seconds(idleTimeout(*task)), run.resourceDeadline);
    run.timerArmed = true;
    // The weak pointer keeps a pending timer from prolonging the task's life, and the post moves
    // the check to the load loop, where the run state is used.
    run.timer = TimerScheduler::shared().schedule(deadline, [weak = std::weak_ptr<TaskCore>(task)] {
        LoadLoop::shared().post([weak] {
            if (auto task = weak.lock())
                checkTimeout(task);
        });
    });
}

// A check already posted may still arrive; after stopRunning() it finds the phase finished and
// does nothing.
void disarmTimer(RunState& run) {
    if (run.timerArmed)
        TimerScheduler::shared().cancel(run.timer);
    run.timerArmed = false;
}

void noteActivity(const TaskPtr& task) {
    task->run.lastActivity = Clock::currentNow();
}

}  // namespace engine::detail

namespace engine {

using namespace detail;

// `prepared` matters only for the first start. Suspensions are not counted: one resume undoes
// several.
void resume(const TaskPtr& task, std::optional<PreparedStart> prepared) {
    assertOnLoadLoop();
    RunState& run = task->run;
    if (run.phase == RunState::Phase::finished)
        return;
    if (run.phase == RunState::Phase::idle)
        return start(task, std::move(prepared));
    if (!run.suspended)
        return;
    run.suspended = false;
    // Without this, a 60 s task checked at 60 while suspended and resumed at 115 would time out at
    // 120, after 5 s.
    noteActivity(task);
    pauseAsNeeded(*task);
    armTimer(task);
}

// Has no effect before the start. The timer stays armed, as the resource deadline still applies.
void suspend(const TaskPtr& task) {
    assertOnLoadLoop();
    RunState& run = task->run;
    if (run.phase != RunState::Phase::running)
        return;
    run.suspended = true;
    pauseAsNeeded(*task);
}

// A given `resumeData` handler is called in every phase, with nothing when no data could be made.
void cancel(const TaskPtr& task,
            std::optional<CompletionHandler<void(std::optional<Bytes>)>> resumeData) {
    assertOnLoadLoop();
    RunState& run = task->run;
    std::optional<Bytes> data;
    if (run.phase == RunState::Phase::running && task->kind == TaskKind::download && resumeData)
        data = makeResumeData(task);
    // Posted before finish() posts the completion, so the handler is queued ahead of it.
    if (resumeData) {
        postToDelegate(*task->session,
                       [handler = std::make_shared<CompletionHandler<void(std::optional<Bytes>)>>(
                            std::move(*resumeData)),
                        data](URLSessionDelegate*) { (*handler)(data); });
    }
    if (run.phase == RunState::Phase::finished)
        return;
    // A task that never started gets its interval start here, since finish() computes the duration
    // from it.
    if (run.phase == RunState::Phase::idle) {
        run.phase = RunState::Phase::running;
        run.metrics.taskInterval.start = Clock::currentDate();
    }
    ErrorPtr error =
        URLError::make(URLError::cancelled,
                       run.hopRequest.url()
                           ? run.hopRequest.url()
                           : (task->originalRequest ? task->originalRequest->url() : std::nullopt));
    // The resume data names the partial file, which finish() would otherwise remove because of the
    // error.
    if (data) {
        run.keepFile = true;
        error = withResumeData(error, *data);
    }
    finish(task, error);
}

// Stops the work without finish(), so no completion is posted from here; a finished task is left
// as it is.
void abandon(const TaskPtr& task) {
    assertOnLoadLoop();
    stopRunning(*task);
}

}  // namespace engine
