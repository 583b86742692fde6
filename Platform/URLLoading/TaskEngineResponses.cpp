// Responses and bodies of a hop: held for a redirect or challenge, answered from the cache,
// delivered to the delegate with flow control, collected for a completion handler, or written to
// a download file.

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/BodyBlocks.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/TaskEngine.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"

void DispositionGate::arm() {
    veltra::MutexLock lock(mutex_);
    state_ = State::pending;
}

bool DispositionGate::decide(bool cancelled) {
    veltra::MutexLock lock(mutex_);
    if (state_ != State::pending)
        return false;
    state_ = cancelled ? State::cancelled : State::open;
    if (held_.empty() || flushing_)
        return false;
    flushing_ = true;
    return true;
}

void DispositionGate::run(URLSessionDelegate* delegate, Call call) {
    bool cancelled;
    {
        veltra::MutexLock lock(mutex_);
        if (state_ == State::pending || flushing_) {
            held_.push_back(std::move(call));
            return;
        }
        cancelled = state_ == State::cancelled;
    }
    call(delegate, cancelled);
}

void DispositionGate::flush(URLSessionDelegate* delegate) {
    for (;;) {
        Call call;
        bool cancelled;
        {
            veltra::MutexLock lock(mutex_);
            if (held_.empty()) {
                flushing_ = false;
                return;
            }
            call = std::move(held_.front());
            held_.pop_front();
            cancelled = state_ == State::cancelled;
        }
        call(delegate, cancelled);
    }
}

namespace engine::detail {

// --- Responses.

namespace {

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// The strongest scheme offered that the session can answer.
std::optional<ChosenChallenge> chooseChallenge(const HTTPURLResponse& response) {
    std::vector<http::Challenge> offered;
    for (const auto& value : response.values("WWW-Authenticate")) {
        auto parsed = http::parseChallenges(value);
        offered.insert(offered.end(), parsed.begin(), parsed.end());
    }
    // Never destroyed: a loading thread may still need it while the process exits.
    static const NoDestructor<std::vector<ChosenChallenge>> supported(std::vector<ChosenChallenge>{
        {NSURLAuthenticationMethodNegotiate, static_cast<long>(CURLAUTH_NEGOTIATE), "negotiate"},
        {NSURLAuthenticationMethodNTLM, static_cast<long>(CURLAUTH_NTLM), "ntlm"},
        {NSURLAuthenticationMethodHTTPDigest, static_cast<long>(CURLAUTH_DIGEST), "digest"},
        {NSURLAuthenticationMethodHTTPBasic, static_cast<long>(CURLAUTH_BASIC), "basic"},
    });
    for (const auto& candidate : *supported) {
        for (const auto& challenge : offered) {
            if (asciiLowercase(challenge.scheme) == *candidate.realm)
                return ChosenChallenge{candidate.method, candidate.curlScheme,
                                       challenge.parameter("realm")};
        }
    }
    return std::nullopt;
}

namespace {

void onDisposition(const TaskPtr& task, std::uint64_t generation,
                   URLSessionResponseDisposition disposition);

void askForDisposition(const TaskPtr& task, const URLResponsePtr& response) {
    RunState& run = task->run;
    run.awaitingDisposition = true;
    auto owner = task->dataOwner.lock();
    const std::uint64_t generation = run.generation;
    std::shared_ptr<URLSession> session = task->session;
    std::weak_ptr<TaskCore> weak = task;
    task->gate.arm();
    postToDelegate(
        *session, [session, owner, response, weak, generation](URLSessionDelegate* delegate) {
            delegate->didReceiveResponse(
                session, owner, response,
                [session, weak, generation](URLSessionResponseDisposition disposition) {
                    const bool cancelled = disposition == URLSessionResponseDisposition::cancel;
                    auto task = weak.lock();
                    if (task && task->gate.decide(cancelled)) {
                        postToDelegate(*session, [task](URLSessionDelegate* delegate) {
                            task->gate.flush(delegate);
                        });
                    }
                    // A small answer has often ended before the delegate saw its response: the
                    // loading thread then waits for nothing, and is not woken.
                    if (task) {
                        veltra::MutexLock lock(task->mutex);
                        if (task->state == URLSessionTask::State::completed)
                            return;
                    }
                    LoadLoop::shared().post([weak, generation, disposition] {
                        if (auto task = weak.lock())
                            onDisposition(task, generation, disposition);
                    });
                });
        });
}

}  // namespace

namespace {

// The largest body kept for the URL cache.
std::int64_t cacheBodyLimit(const TaskCore& task) {
    const auto& cache = configurationOf(task).urlCache();
    if (!cache)
        return 0;
    return std::max(cache->memoryCapacity(), cache->diskCapacity()) / 20;
}

}  // namespace

// The final response of the task: told to the delegate (data tasks) before any of its body.
void startDelivery(const TaskPtr& task, const URLResponsePtr& response) {
    RunState& run = task->run;
    setResponse(*task, response);
    run.mode =
        task->kind == TaskKind::download ? RunState::Mode::download : RunState::Mode::deliver;
    run.cacheBody.clear();
    run.storeCandidate = false;
    const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get());
    // A load that ignores local and remote caches leaves the local one as it was.
    if (task->kind == TaskKind::data && configurationOf(*task).urlCache() && http &&
        !run.synthetic && cachepolicy::isStorable(run.hopRequest, *http) &&
        run.hopRequest.cachePolicy() !=
            URLRequest::CachePolicy::reloadIgnoringLocalAndRemoteCacheData) {
        // A body announced too large for the cache is not collected for it.
        run.cacheBodyLimit = cacheBodyLimit(*task);
        run.storeCandidate = http->expectedContentLength() <= run.cacheBodyLimit;
    }
    if (isDataKind(*task) && usesDelegateForData(*task))
        askForDisposition(task, response);
}

bool openDownloadFile(const TaskPtr& task, bool append) {
    RunState& run = task->run;
    run.fd.reset();
    if (run.file.empty()) {
        std::string pattern =
            (downloadsDirectory(*task->session) / "CFNetworkDownload_XXXXXX.tmp").string();
        run.fd.reset(::mkostemps(pattern.data(), 4, O_CLOEXEC));
        if (run.fd)
            run.file = pattern;
    } else {
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        run.fd.reset(::open(run.file.c_str(), flags, 0600));
    }
    if (!run.fd)
        return false;
    run.written = append ? run.resumeOffset : 0;
    if (append && usesDelegateForData(*task)) {
        auto owner = std::dynamic_pointer_cast<URLSessionDownloadTask>(task->owner.lock());
        const std::int64_t offset = run.resumeOffset;
        const std::int64_t expected =
            run.hopResponse && run.hopResponse->expectedContentLength() >= 0
                ? offset + run.hopResponse->expectedContentLength()
                : -1;
        {
            veltra::MutexLock lock(task->mutex);
            task->expectedToReceive = expected;
        }
        postToDelegate(*task->session, [session = task->session, task, owner, offset,
                                        expected](URLSessionDelegate* d) {
            session->impl().invoker->assertIsCurrent();
            task->reportedWritten = offset;
            d->didResumeAtOffset(session, owner, offset, expected);
        });
    }
    persistTask(task);
    return true;
}

// Returns false to abort the transfer (run.abortError says why).
bool onHeaders(const TaskPtr& task, int statusCode, std::string httpVersion,
               HTTPURLResponse::HeaderLines lines) {
    assertOnLoadLoop();
    RunState& run = task->run;
    if (run.phase != RunState::Phase::running)
        return false;
    noteActivity(task);
    // A header block replaces what an earlier one of the same hop (curl's own authentication
    // round trips) brought.
    run.buffered.clear();
    run.hold = RunState::Hold::none;
    const URL& url = *run.hopRequest.url();
    auto response = HTTPURLResponse::make(url, statusCode, std::move(httpVersion), std::move(lines),
                                          HTTPURLResponse::Names::canonical);
    if (!response) {
        run.abortError = URLError::make(URLError::cannotParseResponse, url);
        return false;
    }
    run.hopResponse = response;
    storeCookies(*task, run.hopRequest, *response);

    if (isRedirectStatus(statusCode) && response->value("Location")) {
        run.hold = RunState::Hold::redirect;
        run.mode = RunState::Mode::hold;
        return true;
    }
    if (statusCode == 401 && chooseChallenge(*response)) {
        run.hold = RunState::Hold::challenge;
        run.mode = RunState::Mode::hold;
        return true;
    }
    if (run.conditional && statusCode == 304) {
        run.mode = RunState::Mode::notModified;
        return true;
    }
    run.conditional = false;
    bool append = false;
    if (task->kind == TaskKind::download && run.resumeOffset > 0) {
        if (statusCode == 206) {
            const auto range = response->value("Content-Range").value_or("");
            if (!range.starts_with("bytes " + std::to_string(run.resumeOffset) + "-")) {
                run.abortError = URLError::make(URLError::badServerResponse, url);
                return false;
            }
            append = true;
        } else {
            run.resumeOffset = 0;  // the server sends the whole entity again
        }
    }
    // An announced length past the bound fails before any of the body is taken in.
    if (const auto limit = run.hopRequest.maximumBodySize();
        limit && isDataKind(*task) && response->expectedContentLength() > *limit) {
        run.abortError = URLError::make(URLError::dataLengthExceedsMaximum, url);
        return false;
    }
    startDelivery(task, response);
    if (task->kind == TaskKind::download && !openDownloadFile(task, append)) {
        run.abortError = URLError::make(URLError::cannotCreateFile, url);
        return false;
    }
    return true;
}

namespace {

// Delegate queue: the delegate has taken `size` counted bytes; receiving goes on when the
// bytes in flight have halved.
void resumeAfterBackpressure(const TaskPtr& task) {
    LoadLoop::shared().post([task] {
        RunState& run = task->run;
        if (run.pausedForBackpressure && run.phase == RunState::Phase::running) {
            run.pausedForBackpressure = false;
            noteActivity(task);
            pauseAsNeeded(*task);
        }
    });
}

// Delegate queue. The loading thread hears of it only when its transfer waits for room: each
// side writes its own flag or count before it reads the other's, so one of them sees that the
// transfer can go on, and `resumeWanted` makes that one post the resumption.
void takenIn(const TaskPtr& task, std::int64_t size) {
    RunState& run = task->run;
    const std::int64_t left = run.inFlight.fetch_sub(size) - size;
    if (left <= maximumBytesInFlight / 2 && run.resumeWanted.load() &&
        run.resumeWanted.exchange(false))
        resumeAfterBackpressure(task);
}

}  // namespace

void postData(const TaskPtr& task, Bytes bytes, bool counted,
              std::optional<ReceivedProgress> progress) {
    auto owner = task->dataOwner.lock();
    const std::shared_ptr<URLSession>& session = task->session;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (counted)
        task->run.inFlight += size;
    postToDelegate(
        *session,
        [session, owner, bytes = std::move(bytes), task, size, counted,
         progress](URLSessionDelegate* delegate) mutable {
            if (progress)
                progress->applyTo(*task);
            task->gate.run(delegate,
                           [session, owner, bytes = std::move(bytes), task, size, counted](
                               URLSessionDelegate* delegate, bool cancelled) mutable {
                               if (!cancelled)
                                   delegate->didReceiveOwnedData(session, owner, std::move(bytes));
                               if (counted)
                                   takenIn(task, size);
                           });
        },
        counted);
}

namespace {

void onDisposition(const TaskPtr& task, std::uint64_t generation,
                   URLSessionResponseDisposition disposition) {
    RunState& run = task->run;
    if (run.generation != generation || run.phase != RunState::Phase::running ||
        !run.awaitingDisposition)
        return;
    run.awaitingDisposition = false;
    noteActivity(task);
    if (disposition == URLSessionResponseDisposition::cancel)
        return finish(task, URLError::make(URLError::cancelled, run.hopRequest.url()));
    if (run.synthetic) {
        Bytes body = std::move(run.buffered);
        run.buffered.clear();
        if (!body.empty()) {
            reportReceived(task, static_cast<std::int64_t>(body.size()));
            postData(task, std::move(body), false);
        }
        return completeSuccess(task);
    }
    pauseAsNeeded(*task);
}

// Whether `more` body bytes would pass the request's maximum body size (data kinds only).
bool exceedsMaximumBody(TaskCore& task, std::size_t more) {
    const auto limit = task.run.hopRequest.maximumBodySize();
    if (!limit || !isDataKind(task))
        return false;
    return task.run.received + static_cast<std::int64_t>(more) > *limit;
}

}  // namespace

namespace {

// The received count, and the body collected so far, to the delegate queue.
void handOverReceivedBody(const TaskPtr& task);

}  // namespace

bool onData(const TaskPtr& task, const std::uint8_t* data, std::size_t length) {
    assertOnLoadLoop();
    RunState& run = task->run;
    if (run.phase != RunState::Phase::running) {
        run.abortError = URLError::make(URLError::cancelled, std::nullopt);
        return false;
    }
    noteActivity(task);
    switch (run.mode) {
        case RunState::Mode::hold:
            if (run.buffered.size() + length > maximumHeldBody) {
                run.abortError =
                    URLError::make(URLError::dataLengthExceedsMaximum, run.hopRequest.url());
                return false;
            }
            run.buffered.insert(run.buffered.end(), data, data + length);
            return true;
        case RunState::Mode::notModified:
        case RunState::Mode::none:
            return true;
        case RunState::Mode::download:
            if (!run.fd.writeAll(data, length)) {
                run.abortError = URLError::make(URLError::cannotWriteToFile, run.hopRequest.url());
                return false;
            }
            run.written += static_cast<std::int64_t>(length);
            reportWritten(task);
            return true;
        case RunState::Mode::deliver:
            break;
    }
    if (exceedsMaximumBody(*task, length)) {
        run.abortError = URLError::make(URLError::dataLengthExceedsMaximum, run.hopRequest.url());
        return false;
    }
    if (usesDelegateForData(*task) &&
        run.inFlight + static_cast<std::int64_t>(run.pendingBody.size()) >= maximumBytesInFlight) {
        run.pausedForBackpressure = true;
        run.resumeWanted = true;
        // The delegate may have made room before it could see the flag.
        if (run.inFlight <= maximumBytesInFlight / 2 && run.resumeWanted.exchange(false))
            resumeAfterBackpressure(task);
        return false;
    }
    if (run.storeCandidate) {
        if (static_cast<std::int64_t>(run.cacheBody.size() + length) > run.cacheBodyLimit) {
            // Its memory goes too, not only its bytes: the rest of the body may be long.
            run.storeCandidate = false;
            run.cacheBody = Bytes{};
        } else {
            bodyblocks::makeRoom(run.cacheBody, length, run.cacheBodyLimit);
            run.cacheBody.insert(run.cacheBody.end(), data, data + length);
        }
    }
    run.received += static_cast<std::int64_t>(length);
    {
        veltra::MutexLock lock(task->mutex);
        task->bytesReceived = run.received;
    }
    if (!usesDelegateForData(*task)) {
        run.buffered.insert(run.buffered.end(), data, data + length);
    } else {
        // Collected in blocks of a bounded size: a full block goes at once, the last at the end
        // of the pass. A large first block says that a large body streams in: the block gets its
        // whole room at once and is never regrown (and copied) on the way.
        Bytes& collected = run.pendingBody;
        if (!collected.empty() && collected.size() + length > collectedBlockSize)
            handOverReceivedBody(task);
        if (collected.empty() && length >= largeReceiveBlock && length < collectedBlockSize &&
            collected.capacity() < collectedBlockSize)
            collected = bodyblocks::take();
        collected.insert(collected.end(), data, data + length);
    }
    if (!run.bodyFlushScheduled) {
        run.bodyFlushScheduled = true;
        LoadLoop::shared().atEndOfPass([task] { flushReceivedBody(task); });
    }
    return true;
}

void flushReceivedBody(const TaskPtr& task) {
    if (std::exchange(task->run.bodyFlushScheduled, false))
        handOverReceivedBody(task);
}

namespace {

void handOverReceivedBody(const TaskPtr& task) {
    RunState& run = task->run;
    // The count and the bytes it counts in one call.
    if (run.pendingBody.empty())
        return reportReceived(task, run.received);
    postData(task, std::exchange(run.pendingBody, Bytes{}), true, noteReceived(task, run.received));
}

}  // namespace

}  // namespace engine::detail
