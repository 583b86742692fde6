// Ends of hops: a transfer's completion, and the redirects and authentication challenges that
// the delegate decides before the next hop.

#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/TaskEngine.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"

namespace engine::detail {

// --- Ends of hops.

ErrorPtr withResumeData(const ErrorPtr& error, const Bytes& data) {
    UserInfo userInfo = error->userInfo();
    userInfo[NSURLSessionDownloadTaskResumeData] = data;
    return std::make_shared<const URLError>(static_cast<URLError::Code>(error->code()),
                                            std::move(userInfo));
}

namespace {

void onRedirect(const TaskPtr& task);
void onChallenge(const TaskPtr& task);

// The cached response is refreshed from the 304 and delivered in its place. If the two can't be
// merged, the 304 itself is delivered with an empty body.
void onNotModified(const TaskPtr& task) {
    RunState& run = task->run;
    auto merged =
        cachepolicy::mergeNotModified(*run.cached, *run.hopResponse, Clock::currentDate());
    run.conditional = false;
    if (!merged)
        return deliverWhole(task, run.hopResponse, {});
    auto cache = configurationOf(*task).urlCache();
    const URLRequest request = run.hopRequest;
    postToDelegate(*task->session, [cache, merged, request](URLSessionDelegate*) {
        cache->storeCachedResponseWritingLater(merged, request);
    });
    deliverWhole(task, merged->response(), merged->data());
}

}  // namespace

// Adds one metrics entry per transfer: startTransfer clears hopRecorded, so a second call for the
// same transfer does nothing. It must run before sendHop destroys the transfer, which fillMetrics
// reads.
void recordTransaction(RunState& run) {
    if (!run.transfer || run.hopRecorded)
        return;
    run.hopRecorded = true;
    // Filled where it stays, rather than moved there field by field.
    auto& transaction = run.metrics.transactionMetrics.emplace_back();
    transaction.request = run.sentRequest;
    transaction.response = run.hopResponse;
    transaction.resourceFetchType =
        URLSessionTaskTransactionMetrics::ResourceFetchType::networkLoad;
    run.transfer->fillMetrics(transaction, run.hopFetchStart);
}

// The bookkeeping is the same for success and failure, so it comes first. The host slot is given
// up before the delegate is asked anything, so a slow answer to a redirect or challenge doesn't
// hold up other tasks for that origin. Giving it up can start another task's transfer at once.
void onTransferComplete(const TaskPtr& task, CURLcode result) {
    assertOnLoadLoop();
    RunState& run = task->run;
    if (run.phase != RunState::Phase::running || !run.transfer)
        return;
    flushReceivedBody(task);
    releaseSlot(*task);
    recordTransaction(run);
    reportSent(task, run.transfer->bodyBytesSent());

    if (result != CURLE_OK || run.abortError) {
        // A callback that stops the transfer leaves its reason in abortError, which says more than
        // curl's own result. Data arriving once the network is gone, for instance, ends as
        // networkConnectionLost.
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
            // The completion waits on the delegate queue for the answer to the response.
            run.transferDone = true;
            return completeSuccess(task);
        case RunState::Mode::download:
            return completeDownload(task);
        case RunState::Mode::none:
            // sendHop resets the mode to none, so finding it here means that nothing in this hop
            // chose what to do with a response. Even CURLE_OK then counts as a failure.
            return finish(task, URLError::make(URLError::badServerResponse, run.hopRequest.url()));
    }
}

namespace {

// A held response (a redirect not followed, a challenge not answered) becomes the final one.
void deliverHeld(const TaskPtr& task) {
    RunState& run = task->run;
    Bytes body = std::move(run.buffered);
    run.buffered.clear();
    deliverWhole(task, run.hopResponse, std::move(body));
}

void onRedirectDecision(const TaskPtr& task, std::uint64_t generation,
                        std::optional<URLRequest> answer, bool keepUploadBody);

// Builds the next request and lets the delegate accept, replace or refuse it; onRedirectDecision
// goes on from there. The held response must have a Location header, as its value is dereferenced
// without a test.
void onRedirect(const TaskPtr& task) {
    RunState& run = task->run;
    const auto response = run.hopResponse;
    auto next = http::resolveLocation(*response->value("Location"), *run.hopRequest.url());
    // A target that has no host, or a scheme other than http and https, is not followed. The
    // redirect response is then delivered as the final one, not turned into an error.
    if (!next || !next->host() || (lowerScheme(*next) != "http" && lowerScheme(*next) != "https"))
        return deliverHeld(task);
    // The count is of redirects already followed. Were the maximum 3, the fourth redirect would
    // arrive with a count of 3 and fail before the delegate is asked.
    if (run.redirects >= maximumRedirects)
        return finish(task, URLError::make(URLError::httpTooManyRedirects, run.hopRequest.url()));

    // Starts from hopRequest, not sentRequest, so what prepareHop added for the old URL is not
    // carried along. With Cookie removed, prepareHop can add the stored cookies that match the new
    // URL.
    URLRequest request = run.hopRequest;
    request.setURL(*next);
    request.setValue(std::nullopt, "Authorization");
    request.setValue(std::nullopt, "Cookie");
    const int status = response->statusCode();
    const std::string& method = request.httpMethod();
    // A POST answered with 301 or 302 becomes a GET, while a PUT keeps its method and body. With
    // 303 both become GET, but HEAD stays HEAD. A 307 changes nothing. This is computed before the
    // method is set, since the reference may point into request.
    const bool toGet = (status == 303 && method != "HEAD") ||
                       ((status == 301 || status == 302) && method == "POST");
    if (toGet) {
        request.setHTTPMethod("GET");
        request.setHTTPBody(std::nullopt);
        request.setHTTPBodyStream(nullptr);
        request.setValue(std::nullopt, "Content-Type");
        request.setValue(std::nullopt, "Content-Length");
    }
    // The answer may come late, twice or not at all. The generation, raised by each sendHop, ties
    // it to this hop, and the flag lets only the first answer through. The callback holds the task
    // weakly, so an answer that never comes doesn't keep it alive.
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
                // The delegate may answer on another thread, while the run state belongs to the
                // load loop.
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
    // The delegate may have replaced the proposed request, so its URL gets the same checks again.
    // An empty answer means that the redirect is not followed.
    if (!answer || !answer->url() || !answer->url()->host() ||
        (lowerScheme(*answer->url()) != "http" && lowerScheme(*answer->url()) != "https")) {
        return deliverHeld(task);
    }
    ++run.redirects;
    run.metrics.redirectCount = run.redirects;
    // run.hostKey is still the previous hop's key, as sendHop replaces it later. Going from http
    // to https on one host also counts as a change of origin.
    if (hostKeyOf(*answer->url()) != run.hostKey) {
        // Credentials given for one origin never travel to another.
        run.credential.reset();
        run.credentialAttempts = 0;
    }
    // Getting back the very source the last hop used means that the body has been read already. If
    // it can't be replayed, the delegate has to supply a new stream before the hop can go out.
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
                        // Here the generation alone sorts out a repeated answer: once a stream is
                        // accepted, sendHop raises it.
                        if (!task || task->run.generation != generation ||
                            task->run.phase != RunState::Phase::running)
                            return;
                        RunState& run = task->run;
                        run.awaitingDecision = false;
                        if (!stream)
                            return finish(task, URLError::make(URLError::requestBodyStreamExhausted,
                                                               request.url()));
                        request.setHTTPBodyStream(stream);
                        // Stream and source are set as a pair, so that bodyFor recognises this
                        // stream on a later redirect.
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
    // At the first challenge the delegate sees no proposed credential and a count of 0. After one
    // refused credential it sees that credential and a count of 1, and can tell that repeating it
    // is of no use.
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

// A usable credential sends the same request again as a new hop. Cancelling ends the task with an
// error, and the other outcomes deliver the held response as the final one.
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
            // The user and password in the URL are tried once. Without the test for zero attempts,
            // a server that refuses them would be sent the same pair over and over.
            if (run.credentialAttempts == 0 && url.user() && url.password())
                answer = TransferCredential{curlScheme, *url.user(), *url.password()};
            break;
        }
        case AuthChallengeDisposition::rejectProtectionSpace:
            break;
    }
    // A credential doesn't help if the body can't be sent a second time, so the challenge response
    // is delivered even when the delegate gave one.
    if (!answer || (run.bodySource && !run.bodySource->isReplayable()))
        return deliverHeld(task);
    ++run.credentialAttempts;
    run.credential = std::move(answer);
    // Passed by value: hopRequest is copied before sendHop assigns it again.
    sendHop(task, run.hopRequest);
}

}  // namespace

}  // namespace engine::detail
