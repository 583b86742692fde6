/*
 * Carries a handler's answers to the web view's client, on the main thread and in a valid order.
 * Each answer is checked against the task's phase by refusal(), moves the phase on and is then
 * delivered; from another thread all of this happens in a block on the main queue. Body data is
 * also counted under a separate mutex, so that other threads wait in didReceiveData() until
 * didPassOn() lowers the count or the end of the task releases them.
 */
#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/WebKit/WKURLSchemeHandler.h"

namespace {

const OSLog& webKitLog() {
    static const NoDestructor<OSLog> log("com.veltra.WebKit", "URLSchemeTask");
    return *log;
}

}  // namespace

WKURLSchemeTask::WKURLSchemeTask(URLRequest request, std::weak_ptr<Client> client)
    : request_(std::move(request)), client_(std::move(client)) {}

// The accepted order is any number of redirects, one response, any amount of data, then finish. A
// failure is accepted at any point before the end, even without a response. Stopped, finished and
// failed are final.
const char* WKURLSchemeTask::refusal(Answer answer) const {
    veltra::checkOnMainThread();
    switch (phase_) {
        case Phase::stopped:
            return "This task has already been stopped";
        case Phase::finished:
        case Phase::failed:
            return "This task has already completed";
        case Phase::started:
        case Phase::responded:
            break;
    }
    switch (answer) {
        case Answer::redirect:
            return phase_ == Phase::responded ? "No redirects are allowed after the response"
                                              : nullptr;
        case Answer::response:
            return phase_ == Phase::responded ? "A response has already been sent for this task"
                                              : nullptr;
        case Answer::data:
        case Answer::finish:
            return phase_ == Phase::started ? "No response has been sent for this task" : nullptr;
        case Answer::fail:
            return nullptr;
    }
    return nullptr;
}

template <class F>
void WKURLSchemeTask::answer(Answer kind, F&& deliver) {
    // The phase changes before the client is called, so an answer the client gives from inside its
    // callback is checked against the new phase. If the client is gone, the phase still advances
    // and nothing is delivered.
    auto advanceAndDeliver = [kind](WKURLSchemeTask& task, auto& deliverNow) {
        veltra::checkOnMainThread();
        switch (kind) {
            case Answer::response:
                task.phase_ = Phase::responded;
                break;
            case Answer::finish:
                task.phase_ = Phase::finished;
                task.releaseFlow();
                break;
            case Answer::fail:
                task.phase_ = Phase::failed;
                task.releaseFlow();
                break;
            case Answer::redirect:
            case Answer::data:
                break;
        }
        if (auto client = task.client_.lock())
            deliverNow(*client);
    };
    if (!Thread::isMainThread()) {
        // `self` keeps the task alive until the block runs, which the `this` captured in `deliver`
        // relies on. The order check waits for the block as well, because the phase may change
        // before it runs and belongs to the main thread.
        DispatchQueue::main()->async([self = shared_from_this(), kind, advanceAndDeliver,
                                      deliver = std::forward<F>(deliver)]() mutable {
            if (const char* why = self->refusal(kind)) {
                os_log_with_type(webKitLog(), OSLogType::error, why);
                return;
            }
            advanceAndDeliver(*self, deliver);
        });
        return;
    }
    if (const char* why = refusal(kind))
        throw WKURLSchemeTaskException(why);
    advanceAndDeliver(*this, deliver);
}

void WKURLSchemeTask::didPerformRedirection(URLResponsePtr response, URLRequest newRequest) {
    answer(Answer::redirect, [this, response = std::move(response),
                              newRequest = std::move(newRequest)](Client& client) mutable {
        client.taskDidPerformRedirection(*this, std::move(response), std::move(newRequest));
    });
}

void WKURLSchemeTask::willPerformRedirection(URLResponsePtr response, URLRequest proposedRequest,
                                             RedirectDecision decision) {
    if (!Thread::isMainThread()) {
        DispatchQueue::main()->async([self = shared_from_this(), response = std::move(response),
                                      proposedRequest = std::move(proposedRequest),
                                      decision = std::move(decision)]() mutable {
            try {
                // Runs the same method again, now on the main thread. The exception must end here,
                // since the handler's call has already returned; `decision` was answered before
                // the throw.
                self->willPerformRedirection(std::move(response), std::move(proposedRequest),
                                             std::move(decision));
            } catch (const WKURLSchemeTaskException& refused) {
                os_log_with_type(webKitLog(), OSLogType::error, refused.what());
            }
        });
        return;
    }
    // The decision is always given: nothing is followed from a task that is over, or whose web
    // view is gone.
    auto client = client_.lock();
    // Read before `decision` runs, as that callback may change the phase. It is null when the task
    // is still open and only the client is gone, and then nothing is logged.
    const char* why = refusal(Answer::redirect);
    if (!client || phase_ == Phase::stopped || isCompleted()) {
        decision(std::nullopt);
        if (why)
            os_log_with_type(webKitLog(), OSLogType::error, why);
        return;
    }
    // Only a redirect after the response gets here: the handler receives its decision first, then
    // the exception.
    if (why) {
        decision(std::nullopt);
        throw WKURLSchemeTaskException(why);
    }
    client->taskWillPerformRedirection(*this, std::move(response), std::move(proposedRequest),
                                       std::move(decision));
}

void WKURLSchemeTask::didReceiveResponse(URLResponsePtr response) {
    answer(Answer::response, [this, response = std::move(response)](Client& client) mutable {
        client.taskDidReceiveResponse(*this, std::move(response));
    });
}

void WKURLSchemeTask::markStopped() {
    veltra::checkOnMainThread();
    // A thread woken by the release still posts its data, which the main thread then refuses
    // because of this phase.
    phase_ = Phase::stopped;
    releaseFlow();
}

void WKURLSchemeTask::releaseFlow() {
    veltra::MutexLock lock(flowMutex_);
    // Never set back, so later calls of didReceiveData() neither wait nor count.
    flowReleased_ = true;
    flowChanged_.notify_all();
}

void WKURLSchemeTask::didPassOn(std::size_t count) {
    veltra::MutexLock lock(flowMutex_);
    // Clamped because the count is unsigned: passing on 30 bytes with 10 waiting gives 0 instead
    // of wrapping round.
    waitingBytes_ -= std::min(count, waitingBytes_);
    flowChanged_.notify_all();
}

void WKURLSchemeTask::didReceiveData(Bytes data) {
    {
        // The lock covers only the counting. It must be free before answer(), which on the main
        // thread calls the client directly, and a client that reports didPassOn() from there takes
        // the same mutex.
        veltra::MutexLock lock(flowMutex_);
        // The main thread never waits, because the blocks that deliver the data run on it.
        if (!Thread::isMainThread()) {
            lock.wait(flowChanged_, [&]() REQUIRES(flowMutex_) {
                // The size of the new data is not considered, so the total can pass the limit:
                // with 3 MiB waiting, a 2 MiB piece enters and makes 5 MiB, and the next one waits
                // until less than 4 MiB remain.
                return flowReleased_ || waitingBytes_ < maximumWaitingBytes;
            });
        }
        if (!flowReleased_)
            waitingBytes_ += data.size();
    }
    answer(Answer::data, [this, data = std::move(data)](Client& client) mutable {
        client.taskDidReceiveData(*this, std::move(data));
    });
}

void WKURLSchemeTask::didFinish() {
    answer(Answer::finish, [this](Client& client) { client.taskDidFinish(*this); });
}

void WKURLSchemeTask::didFailWithError(ErrorPtr error) {
    answer(Answer::fail, [this, error = std::move(error)](Client& client) mutable {
        client.taskDidFail(*this, std::move(error));
    });
}
