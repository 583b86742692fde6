// Hops: each request of a task (the first, and one per redirect or answered challenge) goes out
// as one curl transfer, once the origin is trusted and a connection slot is free.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/TaskEngine.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"

namespace engine::detail {

// --- Cookies.

namespace {

// One test for both directions: storeCookies and prepareHop share it, so a request that is sent no
// stored cookies doesn't add any to the storage either.
bool handlesCookies(const TaskCore& task, const URLRequest& request) {
    const auto& configuration = configurationOf(task);
    return configuration.httpCookieStorage() && configuration.httpShouldSetCookies() &&
           request.httpShouldHandleCookies();
}

}  // namespace

void storeCookies(const TaskCore& task, const URLRequest& request,
                  const HTTPURLResponse& response) {
    if (!handlesCookies(task, request) || !request.url())
        return;
    const auto& configuration = configurationOf(task);
    auto cookies = HTTPCookie::cookies(response.values("Set-Cookie"), *request.url());
    if (cookies.empty())
        return;
    configuration.httpCookieStorage()->setCookies(
        cookies, *request.url(), request.mainDocumentURL(), configuration.httpCookieAcceptPolicy(),
        request.siteForCookies());
}

// --- Composing what goes out.

HopPreparation prepareHop(const TaskCore& task, const URLRequest& request,
                          const CachedURLResponse* revalidated, const ResumeRange& range,
                          bool hasBody) {
    // Changes nothing in the task, so a hop can be prepared early and handed to sendHop. The order
    // of the steps sets the precedence: session headers only fill gaps in the request, while the
    // validators and range headers are set later without such a test.
    HopPreparation hop;
    URLRequest& sent = hop.sent;
    sent = request;
    const auto& configuration = configurationOf(task);
    for (const auto& [name, value] : configuration.httpAdditionalHeaders()) {
        if (!sent.valueIfPresent(name))
            sent.setValue(value, name);
    }
    // A Cookie header the caller put on the request keeps the stored cookies out. One that came
    // from the session's additional headers does not, as the test looks at request and not at
    // sent.
    if (handlesCookies(task, request) && !request.valueIfPresent("Cookie")) {
        auto cookies = configuration.httpCookieStorage()->cookies(*request.url());
        for (const auto& [name, value] : HTTPCookie::requestHeaderFields(cookies))
            sent.setValue(value, name);
    }
    if (revalidated) {
        for (const auto& [name, value] : cachepolicy::conditionalHeaders(*revalidated))
            sent.setValue(value, name);
    }
    // An offset of 1000 asks for "bytes=1000-". If-Range makes the server send the whole content
    // when it has changed, rather than a tail that no longer fits. It needs a strong validator, so
    // an entity tag starting with W/ is passed over for the modification date.
    if (range.offset > 0 && range.resume) {
        sent.setValue("bytes=" + std::to_string(range.offset) + "-", "Range");
        if (range.resume->entityTag && !range.resume->entityTag->starts_with("W/"))
            sent.setValue(*range.resume->entityTag, "If-Range");
        else if (range.resume->lastModified)
            sent.setValue(*range.resume->lastModified, "If-Range");
    }
    hop.hostKey = hostKeyOf(*request.url());
    hop.hasBody = hasBody;
    hop.headerLines = CurlHeaderLines::of(sent, hasBody, task.kind != TaskKind::download);
    return hop;
}

// The Content-Length the caller set for a body stream, when it is a plain decimal number.
static std::optional<std::int64_t> declaredContentLength(const URLRequest& request) {
    const auto text = request.value("Content-Length");
    // A number of at most 18 digits fits in 64 bits, so stoll can't overflow. "1024" gives 1024,
    // while "-1", "1e3" and an empty value give nothing.
    if (!text || text->empty() || text->size() > 18 ||
        !std::all_of(text->begin(), text->end(), isASCIIDigit))
        return std::nullopt;
    return std::stoll(*text);
}

// The body of a hop: the upload's own body, or the request's body or stream. A stream already
// read by an earlier hop comes back as the same source, which then refuses a second reader.
std::shared_ptr<BodySource> bodyFor(const TaskPtr& task, const URLRequest& request,
                                    bool keepUploadBody) {
    RunState& run = task->run;
    if (task->kind == TaskKind::upload)
        return keepUploadBody ? task->uploadBody : nullptr;
    if (request.httpBodyStream()) {
        // Returning the same source lets onRedirectDecision see that the stream was used before.
        // Below, bodyStream is updated but bodySource is not: the caller must store the result
        // there, or the next call would pair the new stream with the old source.
        if (request.httpBodyStream() == run.bodyStream && run.bodySource)
            return run.bodySource;
        run.bodyStream = request.httpBodyStream();
        return BodySource::fromStream(request.httpBodyStream(), declaredContentLength(request));
    }
    if (request.httpBody())
        return BodySource::fromData(*request.httpBody());
    return nullptr;
}

// --- Hops.

namespace {

// What the authorities trusted are, as files: their paths, and of each what tells a change.
std::string trustIdentity(const std::vector<std::filesystem::path>& files) {
    // A file "a.pem" on device 1 with inode 7, 2048 bytes and a time of 100 s and 5 ns adds
    // "a.pem:1:7:2048:100.5" and a newline. If stat fails, only the path is added, so a file that
    // appears later changes the identity too.
    std::string identity;
    for (const auto& file : files) {
        identity += file.string();
        struct stat status {};
        if (::stat(file.c_str(), &status) == 0) {
            identity += ':' + std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino) +
                        ':' + std::to_string(status.st_size) + ':' +
                        std::to_string(status.st_mtim.tv_sec) + '.' +
                        std::to_string(status.st_mtim.tv_nsec);
        }
        identity += '\n';
    }
    return identity;
}

void startTransfer(const TaskPtr& task) {
    RunState& run = task->run;
    TransferSpec spec;
    spec.additionalCertificateAuthorities = configurationOf(*task).trustedCertificateAuthorities();
    spec.share =
        connectionShareFor(sessionOf(*task), trustIdentity(spec.additionalCertificateAuthorities));
    spec.request = run.sentRequest;
    spec.body = run.bodySource;
    // Downloads keep the content as sent, because a range offset counts encoded bytes. prepareHop
    // passes the same condition to the header lines, and the two must agree.
    spec.decodeContent = task->kind != TaskKind::download;
    spec.credential = run.credential;
    spec.headerLines = std::exchange(run.headerLines, std::nullopt);
    // The client must know its task before the transfer starts, as the callbacks reach the task
    // through it.
    run.client.bind(task);
    run.transfer.emplace(std::move(spec), run.client);
    run.hopRecorded = false;
    run.hopFetchStart = Clock::currentDate();
    {
        veltra::MutexLock lock(task->mutex);
        // 0 stands for no body, and -1 for a body of unknown length. The lock is let go before the
        // transfer starts.
        task->expectedToSend = run.bodySource ? run.bodySource->length().value_or(-1) : 0;
    }
    if (auto error = run.transfer->start())
        return finish(task, error);
    pauseAsNeeded(*task);
}

void acquireSlotAndStart(const TaskPtr& task) {
    RunState& run = task->run;
    auto& impl = sessionOf(*task);
    // A limit of zero or less would leave tasks waiting forever, so at least one transfer is
    // allowed.
    const int limit = std::max(1, configurationOf(*task).httpMaximumConnectionsPerHost());
    int& active = impl.hostActive[run.hostKey];
    // With a limit of 2 and two active, a third task queues without being counted; releaseSlot
    // counts it when its turn comes.
    if (active >= limit) {
        run.waitingForSlot = true;
        impl.hostWaiting[run.hostKey].push_back(task);
        return;
    }
    ++active;
    run.holdsHostSlot = true;
    startTransfer(task);
}

}  // namespace

// The flag makes a second call harmless: onTransferComplete gives up the slot, and sendHop calls
// again before the next hop. run.hostKey must still be the key under which the slot was taken.
void releaseSlot(TaskCore& task) {
    RunState& run = task.run;
    if (!run.holdsHostSlot)
        return;
    run.holdsHostSlot = false;
    auto& impl = sessionOf(task);
    --impl.hostActive[run.hostKey];
    auto& waiting = impl.hostWaiting[run.hostKey];
    // One freed slot starts at most one waiter, in order of arrival. Entries whose task is gone or
    // no longer waiting are dropped. The count falls and rises again, so the limit holds.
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

namespace {

// The session-level server-trust challenge, once per origin.
void trustDecided(URLSession& session, const std::string& key, bool allowed) {
    auto& impl = session.impl();
    auto found = impl.trust.find(key);
    if (found == impl.trust.end())
        return;
    // The list is moved out first, because a refusal erases the entry that owns it.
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
    // The callback carries the session and the origin's key, not the task: the answer is for all
    // tasks waiting on that origin, even if the one that asked has ended.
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

}  // namespace

// Clears what the last hop left, composes the new request, then starts it or queues it for trust
// or a slot. The caller must have set run.bodySource already, as it decides whether the hop has a
// body.
void sendHop(const TaskPtr& task, URLRequest request, std::optional<HopPreparation> prepared) {
    assertOnLoadLoop();
    RunState& run = task->run;
    // Answers still on their way for the last hop no longer match from here on.
    ++run.generation;
    // The old transfer goes before its slot does, since releaseSlot may start a waiting one right
    // away. Both come before hostKey is overwritten, because the slot is counted under the old
    // key.
    run.transfer.reset();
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
    if (NetworkPathSource::currentRefusesConnections())
        return finish(task, URLError::make(URLError::notConnectedToInternet, run.hopRequest.url()));
    // A hop prepared early is used only if it was composed for the same presence of a body;
    // otherwise its headers would not fit.
    if (!prepared || prepared->hasBody != (run.bodySource != nullptr)) {
        prepared = prepareHop(*task, run.hopRequest, run.conditional ? run.cached.get() : nullptr,
                              {run.resumeOffset, run.resume ? &*run.resume : nullptr},
                              run.bodySource != nullptr);
    }
    run.sentRequest = std::move(prepared->sent);
    run.hostKey = std::move(prepared->hostKey);
    run.headerLines = std::move(prepared->headerLines);
    {
        veltra::MutexLock lock(task->mutex);
        task->currentRequest = run.sentRequest;
    }
    const URL& url = *run.hopRequest.url();
    noteActivity(task);
    armTimer(task);
    // The host key is the URL's origin, its scheme in lower case: no second parse of the URL.
    if (run.hostKey.starts_with("https://")) {
        auto& state = sessionOf(*task).trust[run.hostKey];
        if (!state.decided) {
            run.waitingForTrust = true;
            // The first task to reach an undecided origin asks, and later ones just join the list,
            // so three tasks for one origin cause one challenge. The list must be tested before
            // the task is added.
            const bool first = state.waiting.empty();
            state.waiting.push_back(task);
            if (first)
                askForTrust(task, url);
            return;
        }
    }
    acquireSlotAndStart(task);
}

}  // namespace engine::detail

// --- Events of the current hop's transfer.

bool TaskTransferClient::transferDidReceiveHeaders(int statusCode, std::string httpVersion,
                                                   HeaderLines lines) {
    auto task = task_.lock();
    return task &&
           engine::detail::onHeaders(task, statusCode, std::move(httpVersion), std::move(lines));
}

TransferClient::DataResult TaskTransferClient::transferDidReceiveData(const std::uint8_t* data,
                                                                      std::size_t length) {
    auto task = task_.lock();
    if (!task)
        return DataResult::abort;
    if (NetworkPathSource::currentRefusesConnections()) {
        // The reason is stored before aborting, because onTransferComplete prefers it to curl's
        // result.
        task->run.abortError =
            URLError::make(URLError::networkConnectionLost, task->run.hopRequest.url());
        return DataResult::abort;
    }
    if (engine::detail::onData(task, data, length))
        return DataResult::accepted;
    // Data that onData refuses ends the transfer only if an error was left behind; otherwise the
    // transfer pauses.
    return task->run.abortError ? DataResult::abort : DataResult::pause;
}

void TaskTransferClient::transferDidMakeProgress(std::int64_t totalBodyBytesSent) {
    auto task = task_.lock();
    if (!task)
        return;
    engine::detail::noteActivity(task);
    engine::detail::reportSent(task, totalBodyBytesSent);
}

void TaskTransferClient::transferDidComplete(CURLcode result) {
    // Last use of the transfer: the engine may destroy it.
    if (auto task = task_.lock())
        engine::detail::onTransferComplete(task, result);
}
