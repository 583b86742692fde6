// The end of a task: resume data, whole responses without a transfer, storing in the URL cache,
// and the one completion on the delegate queue.

#include <unistd.h>
#include <algorithm>

#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/TaskEngine.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"

namespace engine::detail {

// --- Completion.

std::optional<Bytes> makeResumeData(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.mode != RunState::Mode::download || !run.hopResponse || run.written <= 0 ||
        run.sentRequest.httpMethod() != "GET") {
        return std::nullopt;
    }
    const int status = run.hopResponse->statusCode();
    // Two validators merge into one text that no server would match: resuming against it
    // could splice two versions of the entity.
    if (run.hopResponse->values("ETag").size() > 1 ||
        run.hopResponse->values("Last-Modified").size() > 1)
        return std::nullopt;
    auto etag = run.hopResponse->value("ETag");
    auto lastModified = run.hopResponse->value("Last-Modified");
    if ((status != 200 && status != 206) || (!etag && !lastModified))
        return std::nullopt;
    if (etag && etag->starts_with("W/") && !lastModified)
        return std::nullopt;
    ResumeInfo info;
    info.request = run.hopRequest;
    info.file = run.file;
    info.bytes = run.written;
    info.entityTag = etag;
    info.lastModified = lastModified;
    const std::int64_t length = run.hopResponse->expectedContentLength();
    info.expectedLength = length < 0 ? -1 : (status == 206 ? run.resumeOffset + length : length);
    return encodeResumeData(info);
}

void closeFile(RunState& run) {
    run.fd.reset();
}

// Ends everything the task runs: timer, connection slot, transfer, file. False when it had
// ended already.
bool stopRunning(TaskCore& task) {
    RunState& run = task.run;
    if (run.phase == RunState::Phase::finished)
        return false;
    run.phase = RunState::Phase::finished;
    ++run.generation;
    disarmTimer(run);
    releaseSlot(task);
    recordTransaction(run);
    run.transfer.reset();
    run.waitingForSlot = false;
    run.waitingForTrust = false;
    closeFile(run);
    return true;
}

void finish(const TaskPtr& task, ErrorPtr error, std::optional<Bytes> body,
            std::optional<URL> location);

void finish(const TaskPtr& task, ErrorPtr error) {
    finish(task, std::move(error), std::nullopt, std::nullopt);
}

namespace {

// Delegate queue: the answer prepared for the URL cache (task->store), stored before the task
// completes, so that a load made after the completion finds it; the file is written on the
// cache's own queue afterwards. The proposal is made here too: the loading thread only hands its
// parts over.
void storeAnswer(const TaskPtr& task, URLSessionDelegate* delegate) {
    task->gate.run(delegate, [session = task->session, store = std::exchange(task->store, {})](
                                 URLSessionDelegate* delegate, bool cancelled) mutable {
        if (cancelled)
            return;
        auto proposed = std::make_shared<const CachedURLResponse>(
            cachepolicy::withoutCookies(store.response), std::move(store.body), UserInfo{},
            store.policy);
        if (!store.ask)
            return store.cache->storeCachedResponseWritingLater(proposed, store.request);
        delegate->willCacheResponse(
            session, store.owner, proposed,
            [cache = store.cache, request = store.request](CachedURLResponsePtr answer) {
                if (answer)
                    cache->storeCachedResponseWritingLater(std::move(answer), request);
            });
    });
}

}  // namespace

void completeSuccess(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.storeCandidate) {
        auto& store = task->store;
        store.cache = configurationOf(*task).urlCache();
        // Answers to credentials stay off the disk.
        store.policy = run.sentRequest.valueIfPresent("Authorization")
                           ? CachedURLResponse::StoragePolicy::allowedInMemoryOnly
                           : CachedURLResponse::StoragePolicy::allowed;
        store.request = run.hopRequest;
        store.owner = task->dataOwner.lock();
        store.ask = usesDelegateForData(*task);
        store.response = run.hopResponse;
        store.body = std::exchange(run.cacheBody, Bytes{});
        // Goes to the delegate queue with the completion, in the same call, just before it.
    }
    std::optional<Bytes> body;
    if (task->hasCompletionHandler) {
        body = std::move(run.buffered);
        run.buffered.clear();
    }
    finish(task, nullptr, std::move(body), std::nullopt);
}

void completeDownload(const TaskPtr& task) {
    RunState& run = task->run;
    closeFile(run);
    const URL location = URL::fileURL(run.file);
    finish(task, nullptr, std::nullopt, location);
}

// Whole responses without a transfer: from the cache, a file URL, or a held response.
void deliverWhole(const TaskPtr& task, URLResponsePtr response, Bytes body) {
    RunState& run = task->run;
    run.transfer.reset();
    run.synthetic = true;
    run.hopResponse = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    if (task->kind == TaskKind::download) {
        setResponse(*task, response);
        run.mode = RunState::Mode::download;
        run.resumeOffset = 0;
        if (!openDownloadFile(task, false) || !run.fd.writeAll(body.data(), body.size()))
            return finish(task, URLError::make(URLError::cannotCreateFile, run.hopRequest.url()));
        run.written = static_cast<std::int64_t>(body.size());
        reportWritten(task);
        return completeDownload(task);
    }
    run.buffered = std::move(body);
    startDelivery(task, response);
    if (!usesDelegateForData(*task)) {
        reportReceived(task, static_cast<std::int64_t>(run.buffered.size()));
        completeSuccess(task);
    }
}

namespace {

// The last events of a task, on the delegate queue.
void deliverCompletion(URLSessionDelegate* delegate, const std::shared_ptr<URLSession>& session,
                       const std::shared_ptr<URLSessionTask>& owner, const TaskPtr& task,
                       const ErrorPtr& error, std::optional<Bytes> body,
                       const std::optional<URL>& location, const URLResponsePtr& response,
                       const URLSessionTaskMetrics& metrics) {
    auto& progress = *task->progress;
    if (progress.totalUnitCount() <= 0)
        progress.setTotalUnitCount(std::max<std::int64_t>(progress.completedUnitCount(), 1));
    progress.setCompletedUnitCount(progress.totalUnitCount());

    auto removeFile = [&] {
        if (!location)
            return;
        std::error_code ec;
        std::filesystem::remove(location->path(), ec);
    };
    // The file lives only while the delegate is told of it: gone before the completion.
    if (location && !task->hasCompletionHandler) {
        delegate->didFinishDownloading(
            session, std::dynamic_pointer_cast<URLSessionDownloadTask>(owner), *location);
        removeFile();
    }
    delegate->didFinishCollectingMetrics(session, owner, metrics);
    forgetPersistedTask(*session, task);
    if (task->dataCompletion) {
        task->dataCompletion(error ? std::nullopt : std::move(body), response, error);
    } else if (task->downloadCompletion) {
        task->downloadCompletion(location, response, error);
    } else {
        delegate->didComplete(session, owner, error);
    }
    removeFile();
    sessionTaskDidFinish(*session, task);
}

}  // namespace

void finish(const TaskPtr& task, ErrorPtr error, std::optional<Bytes> body,
            std::optional<URL> location) {
    assertOnLoadLoop();
    RunState& run = task->run;
    flushReceivedBody(task);
    if (!stopRunning(*task)) {
        if (task->store.cache) {
            postToDelegate(*task->session,
                           [task](URLSessionDelegate* delegate) { storeAnswer(task, delegate); });
        }
        return;
    }
    if (error && !run.file.empty() && !run.keepFile) {
        std::error_code ec;
        std::filesystem::remove(run.file, ec);
    }
    if (location)
        persistTask(task);
    flushProgress(task);
    run.metrics.taskInterval.duration = std::chrono::duration_cast<Clock::Duration>(
        Clock::currentDate() - run.metrics.taskInterval.start);
    URLResponsePtr response;
    {
        veltra::MutexLock lock(task->mutex);
        task->state = URLSessionTask::State::completed;
        task->error = error;
        response = task->response;
    }

    auto& ending = task->ending;
    ending.owner = task->owner.lock();
    ending.error = std::move(error);
    ending.body = std::move(body);
    ending.location = std::move(location);
    ending.response = std::move(response);
    ending.metrics = std::move(run.metrics);  // the task has ended: nothing adds to them
    postToDelegate(*task->session, [task](URLSessionDelegate* delegate) {
        if (task->store.cache)
            storeAnswer(task, delegate);
        task->gate.run(delegate, [task, ending = std::exchange(task->ending, {})](
                                     URLSessionDelegate* delegate, bool cancelled) mutable {
            auto& [owner, error, body, location, response, metrics] = ending;
            if (cancelled && !error) {
                // The delegate cancelled on seeing the response: the body was never its.
                error =
                    URLError::make(URLError::cancelled, response ? response->url() : std::nullopt);
                body.reset();
                veltra::MutexLock lock(task->mutex);
                task->error = error;
            }
            deliverCompletion(delegate, task->session, owner, task, error, std::move(body),
                              location, response, metrics);
        });
    });
}

}  // namespace engine::detail
