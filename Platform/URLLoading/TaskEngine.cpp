// The life of a task on the load loop: cache lookup, hops (each a curl transfer), redirects and
// authentication challenges decided here with the delegate, delivery of the response and body
// with flow control, downloads to files, time-outs on the process clock, and the one completion.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionInternal.h"

namespace {

// Bytes handed to the delegate and not yet consumed before receiving pauses.
constexpr std::int64_t maximumBytesInFlight = 4 * 1024 * 1024;
// The body of a redirect or challenge response is kept until the decision.
constexpr std::size_t maximumHeldBody = 4 * 1024 * 1024;
constexpr int maximumRedirects = 16;

using TaskPtr = std::shared_ptr<TaskCore>;

// Seconds as a clock duration, bounded so that "never" cannot overflow the clock.
Clock::Duration seconds(double value) {
    constexpr double limit = 100.0 * 365 * 24 * 3600;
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

void setResponse(TaskCore& task, URLResponsePtr response) {
    std::lock_guard lock(task.mutex);
    task.response = std::move(response);
    task.expectedToReceive = task.response ? task.response->expectedContentLength() : -1;
}

std::string lowerScheme(const URL& url) {
    return http::toLower(url.scheme().value_or(""));
}

int portOf(const URL& url) {
    if (auto port = url.port())
        return *port;
    return lowerScheme(url) == "https" ? 443 : 80;
}

std::string hostKeyOf(const URL& url) {
    return lowerScheme(url) + "://" + http::toLower(url.host().value_or("")) + ":" +
           std::to_string(portOf(url));
}

void finish(const TaskPtr& task, ErrorPtr error);
void sendHop(const TaskPtr& task, URLRequest request);
void deliverWhole(const TaskPtr& task, URLResponsePtr response, Bytes body);
void completeSuccess(const TaskPtr& task);

// --- Time-outs.

// A time-out that is not positive means none.
double idleTimeout(const TaskCore& task) {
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

void checkTimeout(const TaskPtr& task);

void armTimer(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.timerArmed || run.phase != RunState::Phase::running)
        return;
    const auto deadline =
        std::min(run.lastActivity + seconds(idleTimeout(*task)), run.resourceDeadline);
    run.timerArmed = true;
    run.timer = TimerScheduler::shared().schedule(deadline, [weak = std::weak_ptr<TaskCore>(task)] {
        LoadLoop::shared().post([weak] {
            if (auto task = weak.lock())
                checkTimeout(task);
        });
    });
}

void disarmTimer(RunState& run) {
    if (run.timerArmed)
        TimerScheduler::shared().cancel(run.timer);
    run.timerArmed = false;
}

void noteActivity(const TaskPtr& task) {
    task->run.lastActivity = Clock::current()->now();
}

void checkTimeout(const TaskPtr& task) {
    RunState& run = task->run;
    run.timerArmed = false;
    if (run.phase != RunState::Phase::running)
        return;
    const auto now = Clock::current()->now();
    if (isWaitingOnClient(run))
        run.lastActivity = now;
    if (now >= run.resourceDeadline || now >= run.lastActivity + seconds(idleTimeout(*task))) {
        const auto& url = run.hopRequest.url();
        return finish(task, URLError::make(URLError::timedOut, url));
    }
    armTimer(task);
}

// --- Progress and counts, reported on the delegate queue in order with the callbacks.

void reportReceived(const TaskPtr& task, std::int64_t received) {
    std::int64_t expected;
    {
        std::lock_guard lock(task->mutex);
        task->bytesReceived = received;
        expected = task->expectedToReceive;
    }
    if (task->kind == TaskKind::upload)
        return;
    postToDelegate(*task->session, [task, received, expected](URLSessionDelegate*) {
        if (expected > 0)
            task->progress->setTotalUnitCount(expected);
        task->progress->setCompletedUnitCount(received);
    });
}

// Written (downloads) and sent (request bodies) progress reach the delegate coalesced: while
// one call is on its way, later progress waits; when it has been delivered, whatever came
// meanwhile goes out in one more call.
enum class Direction { written, sent };

struct ProgressNumbers {
    std::int64_t total;
    std::int64_t expected;
};

ProgressNumbers progressNumbers(TaskCore& task, Direction direction) {
    std::lock_guard lock(task.mutex);
    if (direction == Direction::written)
        return {task.run.written, task.expectedToReceive};
    return {task.bytesSent, task.expectedToSend};
}

void postProgress(const TaskPtr& task, Direction direction) {
    RunState& run = task->run;
    const ProgressNumbers numbers = progressNumbers(*task, direction);
    (direction == Direction::written ? run.writeProgressPosted : run.sendProgressPosted) = true;
    (direction == Direction::written ? run.postedWritten : run.postedSent) = numbers.total;
    auto owner = task->owner.lock();
    std::shared_ptr<URLSession> session = task->session;
    postToDelegate(*session, [session, owner, task, direction,
                              numbers](URLSessionDelegate* delegate) {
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
                                   std::dynamic_pointer_cast<URLSessionDownloadTask>(owner), delta,
                                   total, expected);
        else if (delta > 0)
            delegate->didSendBodyData(session, owner, delta, total, expected);
        LoadLoop::shared().post([task, direction] {
            RunState& run = task->run;
            (direction == Direction::written ? run.writeProgressPosted : run.sendProgressPosted) =
                false;
            const std::int64_t posted =
                direction == Direction::written ? run.postedWritten : run.postedSent;
            if (progressNumbers(*task, direction).total != posted &&
                run.phase == RunState::Phase::running) {
                postProgress(task, direction);
            }
        });
    });
}

void reportWritten(const TaskPtr& task) {
    reportReceived(task, task->run.written);
    if (!task->run.writeProgressPosted && usesDelegateForData(*task))
        postProgress(task, Direction::written);
}

void reportSent(const TaskPtr& task, std::int64_t sent) {
    {
        std::lock_guard lock(task->mutex);
        if (sent <= task->bytesSent)
            return;
        task->bytesSent = sent;
    }
    if (!task->run.sendProgressPosted)
        postProgress(task, Direction::sent);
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
    const bool receive = run.suspended || run.awaitingDisposition || run.pausedForBackpressure;
    run.transfer->setPaused(receive, run.suspended);
}

// --- Events of the current hop's transfer.

bool onHeaders(const TaskPtr& task, int statusCode, std::string httpVersion,
               HTTPURLResponse::HeaderLines lines);
bool onData(const TaskPtr& task, const std::uint8_t* data, std::size_t length);
void onTransferComplete(const TaskPtr& task, CURLcode result);

class HopClient final : public TransferClient {
  public:
    explicit HopClient(const TaskPtr& task) : task_(task) {}

    bool transferDidReceiveHeaders(int statusCode, std::string httpVersion,
                                   HeaderLines lines) override {
        auto task = task_.lock();
        return task && onHeaders(task, statusCode, std::move(httpVersion), std::move(lines));
    }
    DataResult transferDidReceiveData(const std::uint8_t* data, std::size_t length) override {
        auto task = task_.lock();
        if (!task)
            return DataResult::abort;
        if (onData(task, data, length))
            return DataResult::accepted;
        return task->run.abortError ? DataResult::abort : DataResult::pause;
    }
    void transferDidMakeProgress(std::int64_t totalBodyBytesSent) override {
        auto task = task_.lock();
        if (!task)
            return;
        noteActivity(task);
        reportSent(task, totalBodyBytesSent);
    }
    void transferDidComplete(CURLcode result) override {
        // Last use of this object: the engine may destroy it.
        if (auto task = task_.lock())
            onTransferComplete(task, result);
    }

  private:
    std::weak_ptr<TaskCore> task_;
};

// --- Cookies.

bool handlesCookies(const TaskCore& task, const URLRequest& request) {
    const auto& configuration = configurationOf(task);
    return configuration.httpCookieStorage() && configuration.httpShouldSetCookies() &&
           request.httpShouldHandleCookies();
}

void storeCookies(const TaskCore& task, const URLRequest& request,
                  const HTTPURLResponse& response) {
    if (!handlesCookies(task, request) || !request.url())
        return;
    const auto& configuration = configurationOf(task);
    auto cookies = HTTPCookie::cookies(response.values("Set-Cookie"), *request.url());
    if (cookies.empty())
        return;
    configuration.httpCookieStorage()->setCookies(
        cookies, *request.url(), request.mainDocumentURL(), configuration.httpCookieAcceptPolicy());
}

// --- Composing what goes out.

URLRequest composeRequest(const TaskCore& task, const URLRequest& request) {
    URLRequest sent = request;
    const auto& configuration = configurationOf(task);
    for (const auto& [name, value] : configuration.httpAdditionalHeaders()) {
        if (!sent.value(name))
            sent.setValue(value, name);
    }
    if (handlesCookies(task, request) && !request.value("Cookie")) {
        auto cookies = configuration.httpCookieStorage()->cookies(*request.url());
        for (const auto& [name, value] : HTTPCookie::requestHeaderFields(cookies))
            sent.setValue(value, name);
    }
    const RunState& run = task.run;
    if (run.conditional && run.cached) {
        for (const auto& [name, value] : cachepolicy::conditionalHeaders(*run.cached))
            sent.setValue(value, name);
    }
    if (run.resumeOffset > 0 && run.resume) {
        sent.setValue("bytes=" + std::to_string(run.resumeOffset) + "-", "Range");
        if (run.resume->entityTag && !run.resume->entityTag->starts_with("W/"))
            sent.setValue(*run.resume->entityTag, "If-Range");
        else if (run.resume->lastModified)
            sent.setValue(*run.resume->lastModified, "If-Range");
    }
    return sent;
}

// The body of a hop: the upload's own body, or the request's body or stream. A stream already
// read by an earlier hop comes back as the same source, which then refuses a second reader.
std::shared_ptr<BodySource> bodyFor(const TaskPtr& task, const URLRequest& request,
                                    bool keepUploadBody) {
    RunState& run = task->run;
    if (task->kind == TaskKind::upload)
        return keepUploadBody ? task->uploadBody : nullptr;
    if (request.httpBodyStream()) {
        if (request.httpBodyStream() == run.bodyStream && run.bodySource)
            return run.bodySource;
        run.bodyStream = request.httpBodyStream();
        return BodySource::fromStream(request.httpBodyStream());
    }
    if (request.httpBody())
        return BodySource::fromData(*request.httpBody());
    return nullptr;
}

// --- Hops.

void startTransfer(const TaskPtr& task) {
    RunState& run = task->run;
    TransferSpec spec;
    spec.share = sessionOf(*task).share;
    spec.request = run.sentRequest;
    spec.body = run.bodySource;
    spec.additionalCertificateAuthorities =
        configurationOf(*task).additionalCertificateAuthorities();
    spec.decodeContent = task->kind != TaskKind::download;
    spec.credential = run.credential;
    run.client = std::make_unique<HopClient>(task);
    run.transfer = std::make_unique<CurlTransfer>(std::move(spec), *run.client);
    run.hopFetchStart = Clock::current()->date();
    {
        std::lock_guard lock(task->mutex);
        task->expectedToSend = run.bodySource ? run.bodySource->length().value_or(-1) : 0;
    }
    if (auto error = run.transfer->start())
        return finish(task, error);
    pauseAsNeeded(*task);
}

void acquireSlotAndStart(const TaskPtr& task) {
    RunState& run = task->run;
    auto& impl = sessionOf(*task);
    const int limit = std::max(1, configurationOf(*task).httpMaximumConnectionsPerHost());
    int& active = impl.hostActive[run.hostKey];
    if (active >= limit) {
        run.waitingForSlot = true;
        impl.hostWaiting[run.hostKey].push_back(task);
        return;
    }
    ++active;
    run.holdsHostSlot = true;
    startTransfer(task);
}

void releaseSlot(TaskCore& task) {
    RunState& run = task.run;
    if (!run.holdsHostSlot)
        return;
    run.holdsHostSlot = false;
    auto& impl = sessionOf(task);
    --impl.hostActive[run.hostKey];
    auto& waiting = impl.hostWaiting[run.hostKey];
    while (!waiting.empty()) {
        auto next = waiting.front().lock();
        waiting.pop_front();
        if (next && next->run.waitingForSlot && next->run.phase == RunState::Phase::running) {
            next->run.waitingForSlot = false;
            ++impl.hostActive[run.hostKey];
            next->run.holdsHostSlot = true;
            noteActivity(next);
            startTransfer(next);
            return;
        }
    }
}

// The session-level server-trust challenge, once per origin.
void trustDecided(URLSession& session, const std::string& key, bool allowed) {
    auto& impl = session.impl();
    auto found = impl.trust.find(key);
    if (found == impl.trust.end())
        return;
    auto waiting = std::move(found->second.waiting);
    if (allowed)
        found->second.decided = true;
    else
        impl.trust.erase(found);  // asked again next time
    for (const auto& weak : waiting) {
        auto task = weak.lock();
        if (!task || task->run.phase != RunState::Phase::running || !task->run.waitingForTrust)
            continue;
        task->run.waitingForTrust = false;
        noteActivity(task);
        if (allowed)
            acquireSlotAndStart(task);
        else
            finish(task, URLError::make(URLError::cancelled, task->run.hopRequest.url()));
    }
}

void askForTrust(const TaskPtr& task, const URL& url) {
    URLProtectionSpace space(url.host().value_or(""), portOf(url), "https", std::nullopt,
                             NSURLAuthenticationMethodServerTrust);
    auto challenge = std::make_shared<URLAuthenticationChallenge>(std::move(space), nullptr, 0,
                                                                  nullptr, nullptr);
    std::shared_ptr<URLSession> session = task->session;
    const std::string key = task->run.hostKey;
    postToDelegate(*session, [session, key, challenge](URLSessionDelegate* delegate) {
        delegate->didReceiveChallenge(
            session, *challenge,
            [session, key](AuthChallengeDisposition disposition, std::shared_ptr<URLCredential>) {
                const bool allowed =
                    disposition != AuthChallengeDisposition::cancelAuthenticationChallenge;
                LoadLoop::shared().post(
                    [session, key, allowed] { trustDecided(*session, key, allowed); });
            });
    });
}

void sendHop(const TaskPtr& task, URLRequest request) {
    RunState& run = task->run;
    ++run.generation;
    run.transfer.reset();
    run.client.reset();
    releaseSlot(*task);
    run.mode = RunState::Mode::none;
    run.hold = RunState::Hold::none;
    run.hopResponse.reset();
    run.buffered.clear();
    run.transferDone = false;
    run.synthetic = false;
    run.abortError.reset();
    run.awaitingDecision = false;
    run.hopRequest = std::move(request);
    run.sentRequest = composeRequest(*task, run.hopRequest);
    {
        std::lock_guard lock(task->mutex);
        task->currentRequest = run.sentRequest;
    }
    const URL& url = *run.hopRequest.url();
    run.hostKey = hostKeyOf(url);
    noteActivity(task);
    armTimer(task);
    if (lowerScheme(url) == "https") {
        auto& state = sessionOf(*task).trust[run.hostKey];
        if (!state.decided) {
            run.waitingForTrust = true;
            const bool first = state.waiting.empty();
            state.waiting.push_back(task);
            if (first)
                askForTrust(task, url);
            return;
        }
    }
    acquireSlotAndStart(task);
}

// --- Responses.

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct ChosenChallenge {
    const char* method;
    long curlScheme;
    std::optional<std::string> realm;
};

// The strongest scheme offered that the session can answer.
std::optional<ChosenChallenge> chooseChallenge(const HTTPURLResponse& response) {
    std::vector<http::Challenge> offered;
    for (const auto& value : response.values("WWW-Authenticate")) {
        auto parsed = http::parseChallenges(value);
        offered.insert(offered.end(), parsed.begin(), parsed.end());
    }
    static const std::vector<ChosenChallenge> supported{
        {NSURLAuthenticationMethodNegotiate, static_cast<long>(CURLAUTH_NEGOTIATE), "negotiate"},
        {NSURLAuthenticationMethodNTLM, static_cast<long>(CURLAUTH_NTLM), "ntlm"},
        {NSURLAuthenticationMethodHTTPDigest, static_cast<long>(CURLAUTH_DIGEST), "digest"},
        {NSURLAuthenticationMethodHTTPBasic, static_cast<long>(CURLAUTH_BASIC), "basic"},
    };
    for (const auto& candidate : supported) {
        for (const auto& challenge : offered) {
            if (http::toLower(challenge.scheme) == *candidate.realm)
                return ChosenChallenge{candidate.method, candidate.curlScheme,
                                       challenge.parameter("realm")};
        }
    }
    return std::nullopt;
}

void askForDisposition(const TaskPtr& task, const URLResponsePtr& response);

// The final response of the task: told to the delegate (data tasks) before any of its body.
void startDelivery(const TaskPtr& task, const URLResponsePtr& response) {
    RunState& run = task->run;
    setResponse(*task, response);
    run.mode =
        task->kind == TaskKind::download ? RunState::Mode::download : RunState::Mode::deliver;
    run.cacheBody.clear();
    run.storeCandidate = false;
    const auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    if (task->kind == TaskKind::data && configurationOf(*task).urlCache() && http &&
        !run.synthetic && cachepolicy::isStorable(run.hopRequest, *http)) {
        run.storeCandidate = true;
    }
    if (isDataKind(*task) && usesDelegateForData(*task))
        askForDisposition(task, response);
}

bool openDownloadFile(const TaskPtr& task, bool append) {
    RunState& run = task->run;
    if (run.fd >= 0)
        ::close(run.fd);
    run.fd = -1;
    if (run.file.empty()) {
        std::string pattern =
            (downloadsDirectory(*task->session) / "CFNetworkDownload_XXXXXX.tmp").string();
        run.fd = ::mkstemps(pattern.data(), 4);
        run.file = pattern;
    } else {
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        run.fd = ::open(run.file.c_str(), flags, 0600);
    }
    if (run.fd < 0)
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
            std::lock_guard lock(task->mutex);
            task->expectedToReceive = expected;
        }
        task->reportedWritten = offset;
        postToDelegate(*task->session,
                       [session = task->session, owner, offset, expected](URLSessionDelegate* d) {
                           d->didResumeAtOffset(session, owner, offset, expected);
                       });
    }
    persistTask(task);
    return true;
}

// Returns false to abort the transfer (run.abortError says why).
bool onHeaders(const TaskPtr& task, int statusCode, std::string httpVersion,
               HTTPURLResponse::HeaderLines lines) {
    RunState& run = task->run;
    if (run.phase != RunState::Phase::running)
        return false;
    noteActivity(task);
    // A header block replaces what an earlier one of the same hop (curl's own authentication
    // round trips) brought.
    run.buffered.clear();
    run.hold = RunState::Hold::none;
    const URL& url = *run.hopRequest.url();
    auto response =
        HTTPURLResponse::make(url, statusCode, std::move(httpVersion), std::move(lines));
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
    startDelivery(task, response);
    if (task->kind == TaskKind::download && !openDownloadFile(task, append)) {
        run.abortError = URLError::make(URLError::cannotCreateFile, url);
        return false;
    }
    return true;
}

void onDisposition(const TaskPtr& task, std::uint64_t generation,
                   URLSessionResponseDisposition disposition);

void askForDisposition(const TaskPtr& task, const URLResponsePtr& response) {
    RunState& run = task->run;
    run.awaitingDisposition = true;
    auto owner = std::dynamic_pointer_cast<URLSessionDataTask>(task->owner.lock());
    const std::uint64_t generation = run.generation;
    std::shared_ptr<URLSession> session = task->session;
    std::weak_ptr<TaskCore> weak = task;
    postToDelegate(*session, [session, owner, response, weak,
                              generation](URLSessionDelegate* delegate) {
        delegate->didReceiveResponse(session, owner, response,
                                     [weak, generation](URLSessionResponseDisposition disposition) {
                                         LoadLoop::shared().post([weak, generation, disposition] {
                                             if (auto task = weak.lock())
                                                 onDisposition(task, generation, disposition);
                                         });
                                     });
    });
}

void postData(const TaskPtr& task, Bytes bytes, bool counted) {
    auto owner = std::dynamic_pointer_cast<URLSessionDataTask>(task->owner.lock());
    std::shared_ptr<URLSession> session = task->session;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (counted)
        task->run.inFlight += size;
    postToDelegate(*session, [session, owner, bytes = std::move(bytes), task, size,
                              counted](URLSessionDelegate* d) {
        d->didReceiveData(session, owner, bytes);
        if (!counted)
            return;
        LoadLoop::shared().post([task, size] {
            RunState& run = task->run;
            run.inFlight -= size;
            if (run.pausedForBackpressure && run.inFlight <= maximumBytesInFlight / 2 &&
                run.phase == RunState::Phase::running) {
                run.pausedForBackpressure = false;
                noteActivity(task);
                pauseAsNeeded(*task);
            }
        });
    });
}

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
    if (run.transferDone && run.phase == RunState::Phase::running && !run.awaitingDisposition)
        completeSuccess(task);
}

std::int64_t cacheBodyLimit(const TaskCore& task) {
    const auto& cache = configurationOf(task).urlCache();
    if (!cache)
        return 0;
    return std::max(cache->memoryCapacity(), cache->diskCapacity()) / 20;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t count = ::write(fd, data, length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        length -= static_cast<std::size_t>(count);
    }
    return true;
}

bool onData(const TaskPtr& task, const std::uint8_t* data, std::size_t length) {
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
            if (!writeAll(run.fd, data, length)) {
                run.abortError = URLError::make(URLError::cannotWriteToFile, run.hopRequest.url());
                return false;
            }
            run.written += static_cast<std::int64_t>(length);
            reportWritten(task);
            return true;
        case RunState::Mode::deliver:
            break;
    }
    if (run.awaitingDisposition)
        return false;
    if (usesDelegateForData(*task) && run.inFlight >= maximumBytesInFlight) {
        run.pausedForBackpressure = true;
        return false;
    }
    if (run.storeCandidate) {
        if (static_cast<std::int64_t>(run.cacheBody.size() + length) > cacheBodyLimit(*task)) {
            run.storeCandidate = false;
            run.cacheBody.clear();
        } else {
            run.cacheBody.insert(run.cacheBody.end(), data, data + length);
        }
    }
    std::int64_t received;
    {
        std::lock_guard lock(task->mutex);
        received = task->bytesReceived + static_cast<std::int64_t>(length);
    }
    reportReceived(task, received);
    if (usesDelegateForData(*task))
        postData(task, Bytes(data, data + length), true);
    else
        run.buffered.insert(run.buffered.end(), data, data + length);
    return true;
}

// --- Ends of hops.

void deliverWhole(const TaskPtr& task, URLResponsePtr response, Bytes body);
void onRedirect(const TaskPtr& task);
void onChallenge(const TaskPtr& task);
void completeDownload(const TaskPtr& task);

std::optional<Bytes> makeResumeData(const TaskPtr& task);

ErrorPtr withResumeData(const ErrorPtr& error, const Bytes& data) {
    UserInfo userInfo = error->userInfo();
    userInfo[NSURLSessionDownloadTaskResumeData] = data;
    return std::make_shared<const URLError>(static_cast<URLError::Code>(error->code()),
                                            std::move(userInfo));
}

void onNotModified(const TaskPtr& task) {
    RunState& run = task->run;
    auto merged =
        cachepolicy::mergeNotModified(*run.cached, *run.hopResponse, Clock::current()->date());
    run.conditional = false;
    if (!merged)
        return deliverWhole(task, run.hopResponse, {});
    auto cache = configurationOf(*task).urlCache();
    const URLRequest request = run.hopRequest;
    postToDelegate(*task->session, [cache, merged, request](URLSessionDelegate*) {
        cache->storeCachedResponse(merged, request);
    });
    deliverWhole(task, merged->response(), merged->data());
}

void onTransferComplete(const TaskPtr& task, CURLcode result) {
    RunState& run = task->run;
    if (run.phase != RunState::Phase::running || !run.transfer)
        return;
    releaseSlot(*task);
    URLSessionTaskTransactionMetrics transaction;
    transaction.request = run.sentRequest;
    transaction.response = run.hopResponse;
    transaction.resourceFetchType =
        URLSessionTaskTransactionMetrics::ResourceFetchType::networkLoad;
    run.transfer->fillMetrics(transaction, run.hopFetchStart);
    run.metrics.transactionMetrics.push_back(std::move(transaction));
    reportSent(task, run.transfer->bodyBytesSent());

    if (result != CURLE_OK || run.abortError) {
        ErrorPtr error = run.abortError ? run.abortError : run.transfer->errorFor(result);
        if (task->kind == TaskKind::download) {
            if (auto data = makeResumeData(task)) {
                run.keepFile = true;
                error = withResumeData(error, *data);
            }
        }
        return finish(task, error);
    }
    switch (run.mode) {
        case RunState::Mode::hold:
            return run.hold == RunState::Hold::redirect ? onRedirect(task) : onChallenge(task);
        case RunState::Mode::notModified:
            return onNotModified(task);
        case RunState::Mode::deliver:
            run.transferDone = true;
            if (!run.awaitingDisposition)
                completeSuccess(task);
            return;
        case RunState::Mode::download:
            return completeDownload(task);
        case RunState::Mode::none:
            return finish(task, URLError::make(URLError::badServerResponse, run.hopRequest.url()));
    }
}

// A held response (a redirect not followed, a challenge not answered) becomes the final one.
void deliverHeld(const TaskPtr& task) {
    RunState& run = task->run;
    Bytes body = std::move(run.buffered);
    run.buffered.clear();
    deliverWhole(task, run.hopResponse, std::move(body));
}

void onRedirectDecision(const TaskPtr& task, std::uint64_t generation,
                        std::optional<URLRequest> answer, bool keepUploadBody);

void onRedirect(const TaskPtr& task) {
    RunState& run = task->run;
    const auto response = run.hopResponse;
    auto next = URL::make(*response->value("Location"), *run.hopRequest.url());
    if (!next || !next->host() || (lowerScheme(*next) != "http" && lowerScheme(*next) != "https"))
        return deliverHeld(task);
    if (run.redirects >= maximumRedirects)
        return finish(task, URLError::make(URLError::httpTooManyRedirects, run.hopRequest.url()));

    URLRequest request = run.hopRequest;
    request.setURL(*next);
    request.setValue(std::nullopt, "Authorization");
    request.setValue(std::nullopt, "Cookie");
    const int status = response->statusCode();
    const std::string& method = request.httpMethod();
    const bool toGet = (status == 303 && method != "HEAD") ||
                       ((status == 301 || status == 302) && method == "POST");
    if (toGet) {
        request.setHTTPMethod("GET");
        request.setHTTPBody(std::nullopt);
        request.setHTTPBodyStream(nullptr);
        request.setValue(std::nullopt, "Content-Type");
        request.setValue(std::nullopt, "Content-Length");
    }
    run.awaitingDecision = true;
    const std::uint64_t generation = run.generation;
    auto owner = task->owner.lock();
    std::shared_ptr<URLSession> session = task->session;
    std::weak_ptr<TaskCore> weak = task;
    const bool keepUploadBody = !toGet;
    postToDelegate(*session, [session, owner, response, request = std::move(request), weak,
                              generation, keepUploadBody](URLSessionDelegate* delegate) mutable {
        delegate->willPerformHTTPRedirection(
            session, owner, response, std::move(request),
            [weak, generation, keepUploadBody](std::optional<URLRequest> answer) {
                LoadLoop::shared().post(
                    [weak, generation, keepUploadBody, answer = std::move(answer)]() mutable {
                        if (auto task = weak.lock())
                            onRedirectDecision(task, generation, std::move(answer), keepUploadBody);
                    });
            });
    });
}

void askForBodyStream(const TaskPtr& task, URLRequest request);

void onRedirectDecision(const TaskPtr& task, std::uint64_t generation,
                        std::optional<URLRequest> answer, bool keepUploadBody) {
    RunState& run = task->run;
    if (run.generation != generation || run.phase != RunState::Phase::running ||
        !run.awaitingDecision)
        return;
    run.awaitingDecision = false;
    noteActivity(task);
    if (!answer || !answer->url() || !answer->url()->host() ||
        (lowerScheme(*answer->url()) != "http" && lowerScheme(*answer->url()) != "https")) {
        return deliverHeld(task);
    }
    ++run.redirects;
    run.metrics.redirectCount = run.redirects;
    if (hostKeyOf(*answer->url()) != run.hostKey) {
        // Credentials given for one origin never travel to another.
        run.credential.reset();
        run.credentialAttempts = 0;
    }
    auto body = bodyFor(task, *answer, keepUploadBody);
    if (body && body == run.bodySource && !body->isReplayable())
        return askForBodyStream(task, std::move(*answer));
    run.bodySource = body;
    sendHop(task, std::move(*answer));
}

void askForBodyStream(const TaskPtr& task, URLRequest request) {
    RunState& run = task->run;
    run.awaitingDecision = true;
    const std::uint64_t generation = run.generation;
    auto owner = task->owner.lock();
    std::shared_ptr<URLSession> session = task->session;
    std::weak_ptr<TaskCore> weak = task;
    postToDelegate(
        *session, [session, owner, weak, generation, request](URLSessionDelegate* delegate) {
            delegate->needNewBodyStream(
                session, owner, [weak, generation, request](std::shared_ptr<InputStream> stream) {
                    LoadLoop::shared().post([weak, generation, request, stream]() mutable {
                        auto task = weak.lock();
                        if (!task || task->run.generation != generation ||
                            task->run.phase != RunState::Phase::running)
                            return;
                        RunState& run = task->run;
                        run.awaitingDecision = false;
                        if (!stream)
                            return finish(task, URLError::make(URLError::requestBodyStreamExhausted,
                                                               request.url()));
                        request.setHTTPBodyStream(stream);
                        run.bodyStream = stream;
                        run.bodySource = BodySource::fromStream(stream);
                        sendHop(task, std::move(request));
                    });
                });
        });
}

void onChallengeAnswer(const TaskPtr& task, std::uint64_t generation,
                       AuthChallengeDisposition disposition,
                       std::shared_ptr<URLCredential> credential, long curlScheme);

void onChallenge(const TaskPtr& task) {
    RunState& run = task->run;
    const auto response = run.hopResponse;
    const auto chosen = chooseChallenge(*response);
    const URL& url = *run.hopRequest.url();
    URLProtectionSpace space(url.host().value_or(""), portOf(url), lowerScheme(url), chosen->realm,
                             chosen->method);
    std::shared_ptr<URLCredential> proposed;
    if (run.credential)
        proposed = std::make_shared<URLCredential>(run.credential->user, run.credential->password);
    auto challenge = std::make_shared<URLAuthenticationChallenge>(
        std::move(space), proposed, run.credentialAttempts, response, nullptr);
    run.awaitingDecision = true;
    const std::uint64_t generation = run.generation;
    auto owner = task->owner.lock();
    std::shared_ptr<URLSession> session = task->session;
    std::weak_ptr<TaskCore> weak = task;
    const long curlScheme = chosen->curlScheme;
    postToDelegate(*session, [session, owner, challenge, weak, generation,
                              curlScheme](URLSessionDelegate* delegate) {
        delegate->didReceiveTaskChallenge(
            session, owner, *challenge,
            [weak, generation, curlScheme](AuthChallengeDisposition disposition,
                                           std::shared_ptr<URLCredential> credential) {
                LoadLoop::shared().post([weak, generation, disposition, credential, curlScheme] {
                    if (auto task = weak.lock())
                        onChallengeAnswer(task, generation, disposition, credential, curlScheme);
                });
            });
    });
}

void onChallengeAnswer(const TaskPtr& task, std::uint64_t generation,
                       AuthChallengeDisposition disposition,
                       std::shared_ptr<URLCredential> credential, long curlScheme) {
    RunState& run = task->run;
    if (run.generation != generation || run.phase != RunState::Phase::running ||
        !run.awaitingDecision)
        return;
    run.awaitingDecision = false;
    noteActivity(task);
    std::optional<TransferCredential> answer;
    switch (disposition) {
        case AuthChallengeDisposition::cancelAuthenticationChallenge:
            // The 401 and its body are never delivered.
            return finish(task, URLError::make(URLError::cancelled, run.hopRequest.url()));
        case AuthChallengeDisposition::useCredential:
            if (credential && credential->user() && credential->password())
                answer =
                    TransferCredential{curlScheme, *credential->user(), *credential->password()};
            break;
        case AuthChallengeDisposition::performDefaultHandling: {
            const URL& url = *run.hopRequest.url();
            if (run.credentialAttempts == 0 && url.user() && url.password())
                answer = TransferCredential{curlScheme, *url.user(), *url.password()};
            break;
        }
        case AuthChallengeDisposition::rejectProtectionSpace:
            break;
    }
    if (!answer || (run.bodySource && !run.bodySource->isReplayable()))
        return deliverHeld(task);
    ++run.credentialAttempts;
    run.credential = std::move(answer);
    sendHop(task, run.hopRequest);
}

// --- Completion.

std::optional<Bytes> makeResumeData(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.mode != RunState::Mode::download || !run.hopResponse || run.written <= 0 ||
        run.sentRequest.httpMethod() != "GET") {
        return std::nullopt;
    }
    const int status = run.hopResponse->statusCode();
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
    if (run.fd >= 0)
        ::close(run.fd);
    run.fd = -1;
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
    run.transfer.reset();
    run.client.reset();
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

void completeSuccess(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.storeCandidate) {
        auto cache = configurationOf(*task).urlCache();
        // Answers to credentials stay off the disk.
        const auto policy = run.sentRequest.value("Authorization")
                                ? CachedURLResponse::StoragePolicy::allowedInMemoryOnly
                                : CachedURLResponse::StoragePolicy::allowed;
        auto proposed =
            std::make_shared<const CachedURLResponse>(cachepolicy::withoutCookies(*run.hopResponse),
                                                      std::move(run.cacheBody), UserInfo{}, policy);
        run.cacheBody.clear();
        const URLRequest request = run.hopRequest;
        auto owner = std::dynamic_pointer_cast<URLSessionDataTask>(task->owner.lock());
        const bool ask = usesDelegateForData(*task);
        // Stored on the delegate queue before the task completes, so that a load made after the
        // completion finds it.
        postToDelegate(*task->session, [session = task->session, owner, proposed, cache, request,
                                        ask](URLSessionDelegate* delegate) {
            if (!ask)
                return cache->storeCachedResponse(proposed, request);
            delegate->willCacheResponse(
                session, owner, proposed, [cache, request](CachedURLResponsePtr answer) {
                    if (answer)
                        cache->storeCachedResponse(std::move(answer), request);
                });
        });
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
    run.client.reset();
    run.synthetic = true;
    run.hopResponse = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    if (task->kind == TaskKind::download) {
        setResponse(*task, response);
        run.mode = RunState::Mode::download;
        run.resumeOffset = 0;
        if (!openDownloadFile(task, false) || !writeAll(run.fd, body.data(), body.size()))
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

void finish(const TaskPtr& task, ErrorPtr error, std::optional<Bytes> body,
            std::optional<URL> location) {
    RunState& run = task->run;
    if (!stopRunning(*task))
        return;
    if (error && !run.file.empty() && !run.keepFile) {
        std::error_code ec;
        std::filesystem::remove(run.file, ec);
    }
    if (location)
        persistTask(task);
    flushProgress(task);
    run.metrics.taskInterval.duration = std::chrono::duration_cast<Clock::Duration>(
        Clock::current()->date() - run.metrics.taskInterval.start);
    URLResponsePtr response;
    {
        std::lock_guard lock(task->mutex);
        task->state = URLSessionTask::State::completed;
        task->error = error;
        response = task->response;
    }

    auto owner = task->owner.lock();
    std::shared_ptr<URLSession> session = task->session;
    auto metrics = run.metrics;
    postToDelegate(*session, [session, owner, task, error, body = std::move(body), location,
                              response,
                              metrics = std::move(metrics)](URLSessionDelegate* delegate) mutable {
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
    });
}

// --- Starting.

std::string mimeTypeForExtension(const std::string& extension) {
    static const std::map<std::string, std::string> types{
        {"html", "text/html"},      {"htm", "text/html"},       {"txt", "text/plain"},
        {"css", "text/css"},        {"js", "text/javascript"},  {"json", "application/json"},
        {"xml", "application/xml"}, {"pdf", "application/pdf"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},     {"gif", "image/gif"},
        {"svg", "image/svg+xml"},   {"zip", "application/zip"}, {"csv", "text/csv"},
    };
    auto found = types.find(http::toLower(extension));
    return found == types.end() ? "application/octet-stream" : found->second;
}

// File URLs are read whole, on a pool thread, and answered with a plain (non-HTTP) response.
void serveFile(const TaskPtr& task, const URL& url) {
    task->run.awaitingDecision = true;
    const std::uint64_t generation = task->run.generation;
    DispatchQueue::global()->async([weak = std::weak_ptr<TaskCore>(task), url, generation] {
        std::error_code ec;
        const std::filesystem::path path = url.path();
        std::optional<Bytes> data;
        URLError::Code failure = URLError::fileDoesNotExist;
        if (std::filesystem::is_directory(path, ec)) {
            failure = URLError::fileIsDirectory;
        } else if (std::ifstream in(path, std::ios::binary); in) {
            data = Bytes(std::istreambuf_iterator<char>(in), {});
        } else if (std::filesystem::exists(path, ec)) {
            failure = URLError::noPermissionsToReadFile;
        }
        LoadLoop::shared().post([weak, url, generation, data = std::move(data), failure]() mutable {
            auto task = weak.lock();
            if (!task || task->run.generation != generation ||
                task->run.phase != RunState::Phase::running)
                return;
            task->run.awaitingDecision = false;
            if (!data)
                return finish(task, URLError::make(failure, url));
            auto response = std::make_shared<const URLResponse>(
                url, mimeTypeForExtension(url.pathExtension()),
                static_cast<std::int64_t>(data->size()), std::nullopt);
            deliverWhole(task, std::move(response), std::move(*data));
        });
    });
}

URLRequest::CachePolicy effectiveCachePolicy(const TaskCore& task, const URLRequest& request) {
    return request.cachePolicy() == URLRequest::CachePolicy::useProtocolCachePolicy
               ? configurationOf(task).requestCachePolicy()
               : request.cachePolicy();
}

bool consultsCache(const TaskCore& task, const URLRequest& request) {
    const auto policy = effectiveCachePolicy(task, request);
    return task.kind == TaskKind::data && configurationOf(task).urlCache() &&
           request.httpMethod() == "GET" && !cachepolicy::requestBypassesCache(request) &&
           policy != URLRequest::CachePolicy::reloadIgnoringLocalCacheData &&
           policy != URLRequest::CachePolicy::reloadIgnoringLocalAndRemoteCacheData;
}

void onCacheLookup(const TaskPtr& task, CachedURLResponsePtr cached) {
    RunState& run = task->run;
    run.awaitingDecision = false;
    noteActivity(task);
    const URLRequest request = *task->originalRequest;
    const auto policy = effectiveCachePolicy(*task, request);
    auto serveCached = [&] {
        URLSessionTaskTransactionMetrics transaction;
        transaction.request = request;
        transaction.response = cached->response();
        transaction.fetchStartDate = Clock::current()->date();
        transaction.responseEndDate = transaction.fetchStartDate;
        transaction.resourceFetchType =
            URLSessionTaskTransactionMetrics::ResourceFetchType::localCache;
        run.metrics.transactionMetrics.push_back(std::move(transaction));
        {
            std::lock_guard lock(task->mutex);
            task->currentRequest = request;
        }
        run.hopRequest = request;
        deliverWhole(task, cached->response(), cached->data());
    };
    if (policy == URLRequest::CachePolicy::returnCacheDataDontLoad) {
        if (cached)
            return serveCached();
        return finish(task, URLError::make(URLError::resourceUnavailable, request.url()));
    }
    if (cached && policy == URLRequest::CachePolicy::returnCacheDataElseLoad)
        return serveCached();
    if (cached && std::dynamic_pointer_cast<const HTTPURLResponse>(cached->response())) {
        const bool always = policy == URLRequest::CachePolicy::reloadRevalidatingCacheData;
        const auto decision =
            cachepolicy::decide(request, *cached, Clock::current()->date(), always);
        if (decision.use == cachepolicy::Decision::Use::cached)
            return serveCached();
        if (decision.use == cachepolicy::Decision::Use::revalidate) {
            run.cached = cached;
            run.conditional = true;
        }
    }
    sendHop(task, request);
}

bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto canonicalFile = std::filesystem::weakly_canonical(file, ec);
    const auto canonicalFolder = std::filesystem::weakly_canonical(folder, ec);
    return !ec && canonicalFile.parent_path() == canonicalFolder;
}

// Resume data comes back from the caller: its file must be one of ours.
void prepareResume(const TaskPtr& task) {
    RunState& run = task->run;
    const auto& info = *task->resumeInfo;
    const auto& impl = sessionOf(*task);
    const bool ours = isInsideFolder(info.file, downloadsDirectory(*task->session)) ||
                      (impl.store && isInsideFolder(info.file, impl.store->directory()));
    std::error_code ec;
    if (!ours || !std::filesystem::is_regular_file(info.file, ec) ||
        static_cast<std::int64_t>(std::filesystem::file_size(info.file, ec)) < info.bytes ||
        info.bytes <= 0) {
        return;
    }
    std::filesystem::resize_file(info.file, static_cast<std::uintmax_t>(info.bytes), ec);
    if (ec)
        return;
    run.resume = info;
    run.file = info.file;
    run.resumeOffset = info.bytes;
}

void start(const TaskPtr& task) {
    RunState& run = task->run;
    run.phase = RunState::Phase::running;
    run.metrics.taskInterval.start = Clock::current()->date();
    const double resource = configurationOf(*task).timeoutIntervalForResource();
    run.resourceDeadline =
        Clock::current()->now() +
        seconds(resource > 0 ? resource : std::numeric_limits<double>::infinity());
    noteActivity(task);
    const auto& url = task->originalRequest ? task->originalRequest->url() : std::nullopt;
    if (task->madeAfterInvalidation)
        return finish(task, URLError::make(URLError::cancelled, url));
    if (task->unreadableResumeData)
        return finish(task, URLError::make(URLError::cannotDecodeRawData, std::nullopt));
    if (task->finishedRecord) {
        const auto& record = *task->finishedRecord;
        run.file = *record.downloadFile;
        if (auto response =
                HTTPURLResponse::make(*record.request.url(), record.statusCode.value_or(200),
                                      std::string("HTTP/1.1"), record.headerLines)) {
            setResponse(*task, response);
        }
        std::error_code ec;
        if (!std::filesystem::exists(run.file, ec))
            return finish(task, URLError::make(URLError::cannotOpenFile, url));
        return finish(task, nullptr, std::nullopt, URL::fileURL(run.file));
    }
    if (!url)
        return finish(task, URLError::make(URLError::badURL, std::nullopt));
    run.hopRequest = *task->originalRequest;
    const std::string scheme = lowerScheme(*url);
    if (scheme == "file" && task->kind != TaskKind::upload)
        return serveFile(task, *url);
    if (scheme != "http" && scheme != "https")
        return finish(task, URLError::make(URLError::unsupportedURL, url));
    if (!url->host() || url->host()->empty())
        return finish(task, URLError::make(URLError::badURL, url));
    run.bodySource = bodyFor(task, *task->originalRequest, true);
    if (task->resumeInfo)
        prepareResume(task);
    persistTask(task);
    if (!consultsCache(*task, *task->originalRequest))
        return sendHop(task, *task->originalRequest);

    run.awaitingDecision = true;
    const std::uint64_t generation = run.generation;
    DispatchQueue::global()->async([weak = std::weak_ptr<TaskCore>(task),
                                    cache = configurationOf(*task).urlCache(),
                                    request = *task->originalRequest, generation] {
        auto cached = cache->cachedResponse(request);
        LoadLoop::shared().post([weak, cached, generation] {
            auto task = weak.lock();
            if (task && task->run.generation == generation &&
                task->run.phase == RunState::Phase::running)
                onCacheLookup(task, cached);
        });
    });
    armTimer(task);
}

}  // namespace

namespace engine {

void resume(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.phase == RunState::Phase::finished)
        return;
    if (run.phase == RunState::Phase::idle)
        return start(task);
    if (!run.suspended)
        return;
    run.suspended = false;
    noteActivity(task);
    pauseAsNeeded(*task);
    armTimer(task);
}

void suspend(const TaskPtr& task) {
    RunState& run = task->run;
    if (run.phase != RunState::Phase::running)
        return;
    run.suspended = true;
    pauseAsNeeded(*task);
}

void cancel(const TaskPtr& task,
            std::optional<CompletionHandler<void(std::optional<Bytes>)>> resumeData) {
    RunState& run = task->run;
    std::optional<Bytes> data;
    if (run.phase == RunState::Phase::running && task->kind == TaskKind::download && resumeData)
        data = makeResumeData(task);
    if (resumeData) {
        postToDelegate(*task->session,
                       [handler = std::make_shared<CompletionHandler<void(std::optional<Bytes>)>>(
                            std::move(*resumeData)),
                        data](URLSessionDelegate*) { (*handler)(data); });
    }
    if (run.phase == RunState::Phase::finished)
        return;
    if (run.phase == RunState::Phase::idle) {
        run.phase = RunState::Phase::running;
        run.metrics.taskInterval.start = Clock::current()->date();
    }
    ErrorPtr error =
        URLError::make(URLError::cancelled,
                       run.hopRequest.url()
                           ? run.hopRequest.url()
                           : (task->originalRequest ? task->originalRequest->url() : std::nullopt));
    if (data) {
        run.keepFile = true;
        error = withResumeData(error, *data);
    }
    finish(task, error);
}

void abandon(const TaskPtr& task) {
    stopRunning(*task);
}

}  // namespace engine
