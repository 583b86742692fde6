/*
 * Answers a web view's resource loads with HTTP tasks of the proxy's session. A load goes from
 * start() to the session queue, where it is sent or held until a browser session exists. Its
 * answer comes back whole or as a stream; the cookies go to the jar first, then the page task is
 * answered and the delegate told. The task table, the waiting list and the browser-session task
 * are touched on the session queue only. A refused session update renews the browser session and
 * is sent once more, while a lost session cancels the loads and clears the cookies.
 */
#include "VeltraMobileSDK/Sources/WebView/HTTPResourceHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"
#include "VeltraMobileSDK/Sources/WebView/PageRequestTranslation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewCookieJar.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

// The session queue owns the task table and the browser-session task: debug builds check that
// every touch runs there.
void checkOnSessionQueue(const DispatchQueue& queue) {
#if VELTRA_DCHECK_IS_ON()
    dispatchPreconditionOnQueue(queue);
#else
    (void)queue;
#endif
}

std::string urlText(const URLRequest& request) {
    return request.url() ? request.url()->absoluteString() : std::string("nil");
}

// The failure of a page request whose HTTP task is gone (cancelled with all others).
ErrorPtr unknownError() {
    return std::make_shared<VKTHTTPError>(VKTHTTPError::StatusCode::unknown, UserInfo{});
}

[[noreturn]] void misconfigured() {
    veltra::fatalError("HTTPResourceHandler misconfiguration detected.");
}

// A missing web URL ends the process here, so callers can use the result without a test.
URL requiredWebURL() {
    auto url = VKTVeltra::shared()->webURL();
    if (!url)
        misconfigured();
    return *url;
}

void deleteAllCookies(HTTPCookieStorage& storage) {
    if (&storage == HTTPCookieStorage::shared().get()) {
        // The server's cookies first, so that their keychain copies go with them.
        const auto& settings = *VKTVeltra::shared();
        // In skyramp mode without a runtime URL this step is left out, and only the general
        // removal below runs.
        if (!settings.skyrampMode() || settings.runtimeURL())
            deleteVeltraCookies(storage);
    }
    storage.removeAllCookies();
}

}  // namespace

// The proxy must be alive at construction. Its queue is kept from here on, so later work can be
// queued even after the proxy has gone.
HTTPResourceHandler::HTTPResourceHandler(std::weak_ptr<VKTWebViewProxy> proxy)
    : proxy_(std::move(proxy)),
      queue_(VKTRequireNotNull(proxy_.lock(), "a handler belongs to a proxy")->httpSessionQueue()) {
}

HTTPResourceHandler::~HTTPResourceHandler() {
    VKTLogVerbose(*this, "Deinitializing");
}

// Fetched on first use and then kept. The proxy must still be alive at that first call; later
// calls do not need it.
const std::shared_ptr<VKTHTTPSession>& HTTPResourceHandler::session() const {
    if (!session_)
        session_ = VKTRequireNotNull(proxy_.lock(), "a handler belongs to a proxy")->httpSession();
    return session_;
}

bool HTTPResourceHandler::canLoad(const std::shared_ptr<VKTWebView>&,
                                  const std::shared_ptr<VKTWebResourceTask>&) {
    return true;
}

void HTTPResourceHandler::start(const std::shared_ptr<VKTWebView>&,
                                const std::shared_ptr<VKTWebResourceTask>& task) {
    VKTLogDebug(*this, [&] { return "Requesting " + task->description() + "."; });
    // Told before the load is queued, so the delegate hears of the start ahead of any completion.
    if (auto delegate = this->delegate())
        delegate->webResourceHandlerDidStartResourceTask(*this, task);
    // Called for its effect: it fills the kept session on this thread before the queued work reads
    // it, so that work neither races to fill it nor needs the proxy for it.
    session();
    // The request is copied now, with the task. If the handler has gone by the time the block
    // runs, the load is dropped.
    queue()->async([weakSelf = weak_from_this(), load = PageLoad{task, task->request()}] {
        if (auto self = weakSelf.lock())
            self->startOnQueue(load);
    });
}

void HTTPResourceHandler::stop(const std::shared_ptr<VKTWebView>&,
                               const std::shared_ptr<VKTWebResourceTask>& task) {
    VKTLogDebug(*this, [&] { return "Cancelling " + task->description() + "."; });
    // Queued behind the task's start, and the main thread never waits for the session queue.
    queue()->async([weakSelf = weak_from_this(), task] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        checkOnSessionQueue(*self->queue());
        // The entry stays in the table; the cancelled task's own completion takes it out and
        // answers the page.
        if (auto found = self->tasks_.find(task); found != self->tasks_.end())
            found->second->cancelIfUnfinished();
        // A load still waiting for the session has no HTTP task and so no completion to come. It
        // is taken off the list, then failed and reported from here.
        if (std::erase_if(self->waitingForSession_,
                          [&](const PageLoad& load) { return load.resourceTask == task; }) > 0) {
            const auto& url = task->request().url();
            DispatchQueue::main()->async(
                [self, task, error = URLError::make(URLError::cancelled, url)] {
                    self->failAndReport(task, error);
                });
        }
    });
}

// --- Session queue

std::shared_ptr<VKTHTTPRequest> HTTPResourceHandler::makeRequest(
    const URLRequest& pageRequest) const {
    // Null means the page's URL or method could not be turned into a request. Callers must then
    // fail the page task themselves, as nothing will be sent.
    auto request = VKTHTTPRequest::request(pageRequest);
    if (!request || !pagerequest::applyPageMethod(*request, pageRequest.httpMethod()))
        return nullptr;
    // The page's cache mode, as its web view gave it.
    request->setCachePolicy(pageRequest.cachePolicy());
    // The session does not sign this request in, which is why needsBrowserSession() counts on the
    // browser session's cookie for it.
    request->setShouldAuthenticate(false);
    // The web view follows redirects itself, with its own cookies for each address.
    request->setFollowsRedirects(false);
    // The page's own agent wins over the SDK's; the suffix is added to either.
    const auto pageAgent = pageRequest.value("User-Agent");
    pagerequest::removeHeaderField(*request, "User-Agent");
    request->setValue(pageAgent.value_or(VKTVeltra::shared()->userAgent()) + userAgentSuffix,
                      "User-Agent");
    // The web view's jar chose the cookies of the request, by its credentials and the cookies'
    // SameSite rules; the answer's cookies reach both stores through the jar. A request without
    // credentials (a preflight, a script's "omit", another origin's default) carries none.
    request->setHTTPShouldHandleCookies(false);
    // Either the Cookie field is rebuilt around the stored session cookie, or it is taken out
    // altogether.
    if (pageRequest.httpShouldHandleCookies()) {
        takeSessionCookie(*request);
    } else {
        pagerequest::removeHeaderField(*request, "Cookie");
    }
    return request;
}

void HTTPResourceHandler::takeSessionCookie(VKTHTTPRequest& request) const {
    // The browser session is the handler's own: a script cannot stand in for it, and a request
    // that waited for it goes with it.
    const auto pageHeader = pagerequest::headerValue(request, "Cookie");
    pagerequest::removeHeaderField(request, "Cookie");
    std::string header;
    // A cookie without a name is written as its bare value, with no equals sign.
    auto append = [&](const std::string& name, const std::string& value) {
        if (!header.empty())
            header += "; ";
        header += name.empty() ? value : name + "=" + value;
    };
    // The session cookie comes from the session's storage, as it stands for this request's URL.
    // With S as the session cookie's name, a stored value of new and a page header "a=1; S=old"
    // give "S=new; a=1".
    if (const auto storage = session()->configuration()->httpCookieStorage()) {
        for (const auto& cookie : storage->cookies(request.url())) {
            if (cookie->name() == sessionCookieName)
                append(cookie->name(), cookie->value());
        }
    }
    for (const auto& [name, value] : pagerequest::parseCookieHeader(pageHeader.value_or(""))) {
        if (name != sessionCookieName)
            append(name, value);
    }
    // With nothing to send, the request goes out without a Cookie field rather than with an empty
    // one.
    if (!header.empty())
        request.setValue(header, "Cookie");
}

// Hands the cookies to the web view's jar and continues with the given handler afterwards. The
// handler is called in the other cases too (no cookies, no URL, no proxy, or a request without
// credentials), since the page's answer hangs on it.
void HTTPResourceHandler::takeCookies(const PageLoad& load, std::vector<HTTPCookiePtr> cookies,
                                      const std::optional<URL>& url,
                                      CompletionHandler<void()> then) const {
    auto proxy = proxy_.lock();
    if (cookies.empty() || !url || !proxy || !load.request.httpShouldHandleCookies()) {
        DispatchQueue::main()->async([then = std::move(then)]() mutable { then(); });
        return;
    }
    proxy->cookieJar()->takeCookies(std::move(cookies), *url, load.request.mainDocumentURL(),
                                    load.request.siteForCookies(), std::move(then));
}

// Builds the request anew, so a load that waited picks up the session cookie that has arrived
// since. The task is entered in the table but not started: the caller must resume it. Null means
// no request could be built and nothing was entered.
HTTPResourceHandler::HTTPTaskPtr HTTPResourceHandler::send(const PageLoad& load, bool resent) {
    checkOnSessionQueue(*queue());
    auto request = makeRequest(load.request);
    if (!request)
        return nullptr;
    // Both completions hold the page task and the handler weakly; if either is gone, the answer
    // has no receiver and is dropped.
    std::weak_ptr<VKTWebResourceTask> weakTask = load.resourceTask;
    HTTPTaskPtr task;
    if (load.resourceTask->isScriptRequest() || pagerequest::isStreamedRequest(load.request)) {
        // A script may read its answer as it arrives (server-sent events, progress of a large
        // body), and a media player reads the start of a file long before its end: the body
        // comes through a bounded stream. Error answers still arrive whole.
        task = session()->stream<VKTBodyStreamResponse>(
            request, [weakSelf = weak_from_this(), weakTask, pageRequest = load.request,
                      resent](Result<std::shared_ptr<VKTBodyStreamResponse>> result) {
                auto self = weakSelf.lock();
                auto resource = weakTask.lock();
                if (!self || !resource)
                    return;
                std::shared_ptr<VKTBodyStreamResponse> response;
                if (result && result.value())
                    response = result.value();
                // Only a successful answer that is not a redirect is relayed as a stream. Errors
                // and redirects take the ordinary way through httpTaskDidComplete() further down.
                if (response && !pagerequest::redirectTarget(*response)) {
                    // The page hears of the answer once its cookies are in the jar; the reader
                    // of its body has a thread of its own, as the page may take it slowly.
                    self->takeCookies(
                        PageLoad{resource, pageRequest},
                        HTTPCookie::cookies(HTTPHeaderFields(response->headerFields().begin(),
                                                             response->headerFields().end()),
                                            response->url()),
                        response->url(), [self, resource, response] {
                            std::thread([self, resource, response] {
                                self->relayBody(resource, response);
                            }).detach();
                        });
                    return;
                }
                // A redirect's body is nobody's.
                if (response)
                    response->bodyStream()->close();
                self->queue()->async([self, load = PageLoad{resource, pageRequest}, resent,
                                      response = ResponsePtr(response)]() mutable {
                    // No body is passed: for an error answer, deliver() takes the bytes from the
                    // HTTP task instead.
                    self->httpTaskDidComplete(load, resent, std::move(response), std::nullopt);
                });
            });
    } else {
        task = session()->send<VKTHTTPResponse>(
            request, [weakSelf = weak_from_this(), weakTask, pageRequest = load.request,
                      resent](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                auto self = weakSelf.lock();
                auto resource = weakTask.lock();
                if (!self || !resource)
                    return;
                // A successful answer's body has moved into its response; error answers keep
                // theirs in the task.
                ResponsePtr response;
                std::optional<Bytes> body;
                if (result && result.value()) {
                    response = result.value();
                    body = response->body();
                }
                // This runs on the task's queue while the session queue waits for it.
                self->queue()->async([self, load = PageLoad{resource, pageRequest}, resent,
                                      response, body = std::move(body)]() mutable {
                    self->httpTaskDidComplete(load, resent, response, std::move(body));
                });
            });
    }
    // Entered before the caller resumes the task, so its completion, which comes through this same
    // queue, finds the entry.
    tasks_[load.resourceTask] = task;
    return task;
}

// Takes the finished task out of the table, stores the cookies of its answer and then answers the
// page. Streamed answers that succeed do not come here; relayBody() removes their entry itself.
void HTTPResourceHandler::httpTaskDidComplete(const PageLoad& load, bool resent,
                                              ResponsePtr response, std::optional<Bytes> body) {
    checkOnSessionQueue(*queue());
    HTTPTaskPtr httpTask;
    // No entry means the load was cancelled together with the others. The HTTP task then stays
    // null, and answer() fails the page task with an unknown error.
    if (auto node = tasks_.extract(load.resourceTask))
        httpTask = std::move(node.mapped());
    // The page hears of the answer once its cookies are in the jar.
    std::vector<HTTPCookiePtr> cookies;
    std::optional<URL> url;
    // Read from the platform response rather than the typed one, so the cookies of error answers
    // and redirects are stored as well.
    if (auto platform = httpTask ? std::dynamic_pointer_cast<const HTTPURLResponse>(
                                       httpTask->underlyingTask()->response())
                                 : nullptr;
        platform && platform->url()) {
        url = platform->url();
        cookies = HTTPCookie::cookies(platform->values("Set-Cookie"), *url);
    }
    // The handler is held strongly here, so the page still gets its answer if the last other owner
    // lets go while the jar is working.
    takeCookies(load, std::move(cookies), url,
                [self = shared_from_this(), load, httpTask, resent, response = std::move(response),
                 body = std::move(body)]() mutable {
                    // False means the load goes on, after a redirect or a session renewal, so the
                    // delegate must not yet hear of an end.
                    if (!self->answer(load, httpTask, resent, response, std::move(body)))
                        return;
                    self->reportCompletion(load.resourceTask,
                                           httpTask ? ErrorPtr(httpTask->error()) : unknownError());
                });
}

// Runs on a thread of its own and blocks in each read. It gives the page the head, the body and
// the end or the failure, then drops the table entry and reports.
void HTTPResourceHandler::relayBody(const ResourceTaskPtr& resourceTask,
                                    const std::shared_ptr<VKTBodyStreamResponse>& response) {
    const auto& stream = response->bodyStream();
    // Must come before the first read.
    stream->open();
    auto head = pagerequest::platformResponse(*response);
    const std::int64_t expected =
        decodedBodyLength(response->expectedContentLength(),
                          pagerequest::responseField(*response, "Content-Encoding"));
    // A short body is given whole, so the page gets it in one piece; a longer one piece by
    // piece, each from this thread, where the web view holds back a body the page takes slowly.
    const bool whole = expected >= 0 && expected <= wholeBodyLimit;
    // In pieces, the head goes out before any data. A gathered body keeps its head back, so a
    // failure midway reaches the page as a plain failure with no partial answer before it.
    if (!whole)
        resourceTask->didReceiveResponse(head);
    Bytes gathered;
    std::vector<std::uint8_t> buffer(64 * 1024);
    ErrorPtr error;
    for (;;) {
        // A negative count is a failure, zero the end of the body, and a positive count the number
        // of bytes now in the buffer.
        const auto count = stream->read(buffer.data(), buffer.size());
        if (count < 0) {
            error = stream->streamError();
            // A failure the stream gives no error for is passed on as a lost connection, so that
            // the error below is set whenever the body is incomplete.
            if (!error)
                error = URLError::make(URLError::networkConnectionLost, response->url());
            break;
        }
        if (count == 0)
            break;
        if (whole) {
            gathered.insert(gathered.end(), buffer.begin(), buffer.begin() + count);
        } else {
            // Only the bytes just read are copied: a read of 100 bytes into the 64 KB buffer gives
            // a piece of 100.
            resourceTask->didReceiveData(Bytes(buffer.begin(), buffer.begin() + count));
        }
    }
    if (!error) {
        if (whole) {
            // Head, body and end go out in one block on the main thread, so no other main-thread
            // work comes between them.
            DispatchQueue::main()->async([resourceTask, head, gathered = std::move(gathered)] {
                resourceTask->didReceiveResponse(head);
                if (!gathered.empty())
                    resourceTask->didReceiveData(gathered);
                resourceTask->didFinish();
            });
        } else {
            resourceTask->didFinish();
        }
    }
    // Reached after the end of the body and after a failure alike, since the loop leaves only by
    // its breaks.
    stream->close();
    if (error) {
        DispatchQueue::main()->async(
            [self = shared_from_this(), resourceTask, error] { self->fail(resourceTask, error); });
    }
    // The entry is kept until the body is done, so that stop() and cancelAllOnQueue() can still
    // find the HTTP task. The report goes to the main thread from here, behind the end or failure
    // already given, so the delegate hears of it last.
    queue()->async([self = shared_from_this(), resourceTask, error] {
        checkOnSessionQueue(*self->queue());
        self->tasks_.erase(resourceTask);
        DispatchQueue::main()->async(
            [self, resourceTask, error] { self->reportCompletion(resourceTask, error); });
    });
}

// Both first requests and followed redirects enter here.
void HTTPResourceHandler::startOnQueue(const PageLoad& load) {
    checkOnSessionQueue(*queue());
    // Built to decide whether the load must wait; send() builds the one that really goes out.
    auto request = makeRequest(load.request);
    // A load waits while a session request is under way even if a session cookie is stored, since
    // that cookie may be about to be replaced. Without a request under way it waits only when the
    // cookie is missing.
    if (request && load.request.httpShouldHandleCookies() && needsBrowserSession(*request) &&
        (browserSessionTask_ || !hasSessionCookie())) {
        // Sent once the session is there, so that its cookie goes with the request.
        waitingForSession_.push_back(load);
        // Only the first waiting load asks for the session; those that come while the request runs
        // just join the list.
        if (!browserSessionTask_)
            requestBrowserSession(std::nullopt);
        return;
    }
    auto task = request ? send(load, false) : nullptr;
    if (!task) {
        const auto& resourceTask = load.resourceTask;
        auto description = VKTLocalizedString(
            "Unable to create an HTTP request for: " + resourceTask->description() +
            ", from: " + urlText(load.request) + ".");
        ErrorPtr error = std::make_shared<VKTHTTPError>(
            VKTHTTPError::StatusCode::unknown, UserInfo{{NSLocalizedDescriptionKey, description}});
        // Reported too, so that the proxy forgets the task.
        DispatchQueue::main()->async([self = shared_from_this(), resourceTask, error] {
            self->failAndReport(resourceTask, error);
        });
        return;
    }
    task->resume();
}

// True for page requests that carry no sign-in of their own and are not for an external
// application.
bool HTTPResourceHandler::needsBrowserSession(const VKTHTTPRequest& request) const {
    const auto& settings = *VKTVeltra::shared();
    // Tested first, because the web URL check below ends the process when none is configured.
    if (settings.skyrampMode())
        return false;
    // Called only for its check; the result is not used.
    requiredWebURL();
    if (VKTOpenExternalURLOperation::canOpen(request.url(), settings))
        return false;
    // A request with a bearer token brings its own credentials and need not wait for the cookie.
    return !request.shouldAuthenticate() && !pagerequest::carriesBearerToken(request);
}

bool HTTPResourceHandler::hasSessionCookie() const {
    auto storage = session()->configuration()->httpCookieStorage();
    if (!storage)
        misconfigured();
    const URL webURL = requiredWebURL();
    // Both forms are asked because cookies match by path: one set for the path /app/ is not sent
    // to /app, so the bare web URL alone could miss it.
    for (const auto& url : {webURL, webURL.appendingPathComponent("/")}) {
        for (const auto& cookie : storage->cookies(url)) {
            if (cookie->name() == sessionCookieName)
                return true;
        }
    }
    return false;
}

// Asks the server for the browser session. Without a load it is a first establishment; with one it
// restores a session that was refused, and that load is sent again afterwards.
void HTTPResourceHandler::requestBrowserSession(std::optional<PageLoad> restoring) {
    checkOnSessionQueue(*queue());
    const auto& settings = *VKTVeltra::shared();
    auto sessionURL = settings.webSessionURL();
    if (!sessionURL)
        veltra::fatalError("HTTPResourceHandler misconfigured: cannot obtain server URL.");
    URLComponents components(*sessionURL);
    // Query items already in the configured URL are kept, and the new ones are added after them.
    auto items = components.queryItems().value_or(std::vector<URLQueryItem>{});
    if (auto accessGroup = settings.accessGroup())
        items.push_back({"accessGroup", *accessGroup});
    if (auto portal = settings.portal())
        items.push_back({"portal", *portal});
    // Marks a restoration, which a first establishment leaves out.
    if (restoring)
        items.push_back({"reAuth", std::string("true")});
    components.setQueryItems(items);
    auto request = std::make_shared<VKTHTTPRequest>(
        VKTHTTPRequest::Method::get, VKTRequireNotNull(components.url()), browserSessionTimeout);
    // Unlike the page requests from makeRequest(), this one is signed in by the session; it is
    // what earns the cookie the others need.
    request->setShouldAuthenticate(true);

    // The task is known only once send() returns; its completion comes later, on its queue.
    auto sent = std::make_shared<std::shared_ptr<VKTAnyHTTPSessionTask>>();
    auto task = session()->send<VKTHTTPResponse>(
        request, [weakSelf = weak_from_this(), sent,
                  restoring](Result<std::shared_ptr<VKTHTTPResponse>>) mutable {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The holder is read only inside this queued block. The method sending the request
            // runs on the same queue, so the holder has been filled by then.
            self->queue()->async([self, sent, restoring = std::move(restoring)]() mutable {
                self->browserSessionDidComplete(*sent, std::move(restoring));
            });
        });
    *sent = task;
    // Set before the task starts, so that loads arriving from now on wait for it. A restoration
    // may overwrite an establishment here; the completion compares the tasks for that reason.
    browserSessionTask_ = task;
    task->resume();
}

void HTTPResourceHandler::browserSessionDidComplete(
    const std::shared_ptr<VKTAnyHTTPSessionTask>& sessionTask, std::optional<PageLoad> restoring) {
    checkOnSessionQueue(*queue());
    // A restoration may have replaced the establishment in flight.
    if (browserSessionTask_ == sessionTask)
        browserSessionTask_ = nullptr;
    ErrorPtr error = sessionTask->error();
    // A first establishment has no load of its own: its outcome decides the fate of all the
    // waiting ones.
    if (!restoring) {
        if (error) {
            establishmentDidFail(error);
        } else {
            resumeWaitingTasks();
        }
        return;
    }
    // A failed restoration counts as a lost session. The waiting loads are not failed here;
    // sessionLoss() does it by cancelling everything.
    if (error) {
        // The refused update is answered with the refusal rather than left waiting.
        DispatchQueue::main()->async(
            [self = shared_from_this(), held = restoring->resourceTask, error] {
                self->failAndReport(held, error);
                self->sessionLoss();
            });
        return;
    }
    resumeWaitingTasks();
    // The refused update goes out again with the restored session, and the page receives its
    // real answer.
    if (auto resent = send(*restoring, true)) {
        resent->resume();
    } else {
        DispatchQueue::main()->async([self = shared_from_this(), held = restoring->resourceTask] {
            self->failAndReport(held, unknownError());
        });
    }
}

// Sends the loads that waited, without asking again whether they need a session, so none of them
// goes back to waiting.
void HTTPResourceHandler::resumeWaitingTasks() {
    checkOnSessionQueue(*queue());
    // A session that works again arms the notice in sessionLoss() for the next loss.
    sessionLossAnnounced_ = false;
    // The list is emptied before the loop, and each load that cannot be sent is failed by itself
    // without holding up the rest.
    for (const auto& load : std::exchange(waitingForSession_, {})) {
        if (auto task = send(load, false)) {
            task->resume();
        } else {
            DispatchQueue::main()->async([self = shared_from_this(), resource = load.resourceTask] {
                self->failAndReport(resource, unknownError());
            });
        }
    }
}

// These loads have no HTTP task whose completion could report them, so each is both failed and
// reported here.
void HTTPResourceHandler::failWaitingTasks(const ErrorPtr& error) {
    checkOnSessionQueue(*queue());
    for (const auto& load : std::exchange(waitingForSession_, {})) {
        DispatchQueue::main()->async([self = shared_from_this(), resource = load.resourceTask,
                                      error] { self->failAndReport(resource, error); });
    }
}

// Without a browser session the loads already sent are given up along with the waiting ones.
void HTTPResourceHandler::establishmentDidFail(const ErrorPtr& error) {
    checkOnSessionQueue(*queue());
    // Comes first, so that an old session cookie is not found by the loads that follow.
    deleteAllCookies();
    failWaitingTasks(error);
    // The table is emptied before the tasks are cancelled, so their completions find no entry.
    // They are only failed here; the report to the delegate comes with each task's own completion.
    for (const auto& [resource, task] : std::exchange(tasks_, {})) {
        task->cancelIfUnfinished();
        DispatchQueue::main()->async([self = shared_from_this(), resource = resource, error] {
            self->fail(resource, error);
        });
    }
    VKTLogError(*this, [&] {
        return "Failed establishing browser session with error " + errorDescription(*error) + ".";
    });
    if (auto httpError = std::dynamic_pointer_cast<const VKTHTTPError>(error)) {
        for (const auto& [name, value] : httpError->headerFields()) {
            // Header names are compared without regard to case, as HTTP defines them.
            if (equalsIgnoringCase(name, "x-mobile-authorization-error")) {
                VKTLogWarning(*this, [&] {
                    return "Cannot establish browser session, error code: (\"" + name + "\", \"" +
                           value + "\")";
                });
            }
        }
    }
    // Only a 403 is announced to the app as a session that cannot be established; other failures
    // reach just the page tasks and the log.
    if (error->code() == 403) {
        DispatchQueue::main()->async([error] {
            NotificationCenter::defaultCenter()->post(
                VKTWebViewProxy::cannotEstablishSessionNotification, nullptr,
                UserInfo{{NSUnderlyingErrorKey, error}});
        });
    }
}

void HTTPResourceHandler::cancelAllOnQueue() {
    checkOnSessionQueue(*queue());
    // Their completions find no entry and fail their page requests.
    for (const auto& [resource, task] : std::exchange(tasks_, {}))
        task->cancelIfUnfinished();
    // Waiting loads would get no completion from a cancelled task, so they are failed directly.
    failWaitingTasks(unknownError());
}

// --- Main thread

bool HTTPResourceHandler::answer(const PageLoad& load, const HTTPTaskPtr& httpTask, bool resent,
                                 const ResponsePtr& response, std::optional<Bytes> body) {
    // Returns true when the page task has had its final answer and should be reported, false when
    // the load goes on. The tests run from the most specific to the general, and the first that
    // fits decides.
    const auto& resourceTask = load.resourceTask;
    if (!httpTask) {
        fail(resourceTask, unknownError());
        return true;
    }
    // Tested before the error, since a redirect is to be followed, not shown as a failure.
    if (response && pagerequest::redirectTarget(*response)) {
        redirect(load, *response);
        return false;
    }
    const ErrorPtr error = httpTask->error();
    if (!error) {
        VKTLogVerbose(*this, [&] {
            return "Request <" + urlText(load.request) + "> has finished without errors.";
        });
        deliver(resourceTask, *httpTask, response, std::move(body));
        return true;
    }
    // The page task is failed before sessionLoss() cancels the others, so it receives this error
    // rather than an unknown one.
    if (VKTHTTPError::isSessionExpiredError(*error)) {
        VKTLogDebug(*this, "Browser requestor session has expired.");
        fail(resourceTask, error);
        sessionLoss();
        return true;
    }
    const auto& url = load.request.url();
    const bool isSessionUpdate = VKTVeltra::shared()->orvaneUIMode() && url &&
                                 url->path().ends_with(sessionUpdatePathSuffix);
    // A document refused again after its session was restored ends the session; a script's
    // request gets the answer itself.
    if (resent && !resourceTask->isScriptRequest() &&
        (error->code() == 401 || VKTHTTPError::isSessionExpiredError(*error))) {
        VKTLogDebug(*this, "The restored browser session was refused too.");
        fail(resourceTask, error);
        sessionLoss();
        return true;
    }
    // The first 401 of a session update restores the browser session and sends the update again. A
    // second 401 arrives with the resent mark: a document then ends the session in the test above,
    // while a script's request falls through to the tests below.
    if (isSessionUpdate && !resent && error->code() == 401) {
        VKTLogDebug(*this, "Will try to re-authenticate and restore Orvane (Veltra-AAT) session.");
        queue()->async([self = shared_from_this(), load] { self->requestBrowserSession(load); });
        return false;
    }
    // A 400 to the update also means an expired session, but no restoration is tried for it.
    if (isSessionUpdate && error->code() == 400) {
        VKTLogDebug(*this,
                    "Update session task for O4e-web has failed due to expired "
                    "browser session (400 status code).");
        fail(resourceTask, error);
        sessionLoss();
        return true;
    }
    // A script gets the server's error answer with its status and body, as a browser would give
    // it, instead of a load failure. If no response can be found, deliver() turns to fail()
    // itself.
    if (pagerequest::takesErrorAnswers(*resourceTask, load.request) && error->code() != 0) {
        VKTLogVerbose(*this, [&] {
            return "AJAX request <" + urlText(load.request) +
                   "> has finished with error with HTTP status code: " +
                   std::to_string(error->code()) + ".";
        });
        deliver(resourceTask, *httpTask, response, std::move(body));
        return true;
    }
    fail(resourceTask, error);
    return true;
}

void HTTPResourceHandler::redirect(const PageLoad& load, const VKTHTTPResponse& response) {
    // The target is used below without a test: answer() calls this only after finding one.
    const auto target = pagerequest::redirectTarget(response);
    auto proposed = pagerequest::redirectedRequest(load.request, response.statusCode(), *target);
    // The web view has the last word: it may follow the proposed request, change it or refuse it.
    load.resourceTask->willPerformRedirection(
        pagerequest::platformResponse(response), std::move(proposed),
        [weakSelf = weak_from_this(),
         resourceTask = load.resourceTask](std::optional<URLRequest> next) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Not followed: the redirect was the page's answer.
            if (!next) {
                // A refused redirect is not an error, so it is reported with none.
                self->reportCompletion(resourceTask, nullptr);
                return;
            }
            // The next request goes in from the start, so its need of a session, its headers and
            // its cookies are worked out anew for the new address. The page task stays the same;
            // its old table entry was taken out when the redirect arrived.
            self->queue()->async([self, load = PageLoad{resourceTask, std::move(*next)}] {
                self->startOnQueue(load);
            });
        });
}

// Gives the page task its response, then its data, then the end, in that order.
void HTTPResourceHandler::deliver(const ResourceTaskPtr& resourceTask,
                                  const VKTAnyHTTPSessionTask& httpTask, const ResponsePtr& typed,
                                  std::optional<Bytes> body) {
    const URLSessionTaskMetrics metrics = httpTask.metrics();
    VKTLogDebug(*this, [&] {
        return fmt::format("Finished {} in {:.3f}s", resourceTask->description(),
                           std::chrono::duration<double>(metrics.taskInterval.duration).count());
    });
    URLResponsePtr response;
    const auto& transactions = metrics.transactionMetrics;
    // Walks from the last transaction back, so the most recent response wins. The typed response
    // stands in when no transaction has one.
    for (auto it = transactions.rbegin(); it != transactions.rend() && !response; ++it)
        response = it->response;
    if (!response && typed)
        response = pagerequest::platformResponse(*typed);
    if (!response) {
        fail(resourceTask, unknownError());
        return;
    }
    resourceTask->didReceiveResponse(response);
    // Error answers delivered to scripts keep their body too.
    if (!body)
        body = httpTask.receivedData();
    // An empty body, as with a 204 answer, goes without a data call.
    if (!body->empty())
        resourceTask->didReceiveData(std::move(*body));
    resourceTask->didFinish();
}

// Fails the page task without telling the delegate; use failAndReport() where no completion will
// follow to do that.
void HTTPResourceHandler::fail(const ResourceTaskPtr& resourceTask, const ErrorPtr& error) {
    VKTLogDebug(*this, [&] {
        return "Failed " + resourceTask->description() +
               " with error: " + errorDescription(*error) + ".";
    });
    auto httpError = std::dynamic_pointer_cast<const VKTHTTPError>(error);
    // An HTTP error keeps its own details. Any other error is placed under the new one, so the
    // first cause can still be read.
    UserInfo userInfo = httpError ? httpError->userInfo() : UserInfo{{NSUnderlyingErrorKey, error}};
    if (const auto& url = resourceTask->request().url()) {
        // The page task's URL replaces any the error already had. A web-view component reads this
        // entry when it retries a page whose main frame is still empty.
        userInfo.insert_or_assign(NSURLErrorFailingURLErrorKey, *url);
    } else {
        userInfo.erase(NSURLErrorFailingURLErrorKey);
    }
    // An error that is not an HTTP one gets status 0: a cancelled load with code -999 arrives as
    // 0, with the -999 in the underlying error.
    const VKTHTTPError::StatusCode status{httpError ? httpError->code() : 0};
    resourceTask->didFailWithError(std::make_shared<VKTHTTPError>(status, std::move(userInfo)));
}

// The page task is failed first, so it is settled by the time the delegate hears of it.
void HTTPResourceHandler::failAndReport(const ResourceTaskPtr& resourceTask,
                                        const ErrorPtr& error) {
    fail(resourceTask, error);
    reportCompletion(resourceTask, error);
}

// A null error means the load ended without one.
void HTTPResourceHandler::reportCompletion(const ResourceTaskPtr& resourceTask,
                                           const ErrorPtr& error) {
    if (auto delegate = this->delegate())
        delegate->webResourceHandlerResourceTaskDidComplete(*this, resourceTask, error);
}

void HTTPResourceHandler::sessionLoss() {
    // The cancelling is only queued here, while the cookies are deleted at once on the calling
    // thread.
    cancelAllTasks();
    deleteAllCookies();
    // Once per loss: requests still under way when it was found fail without a second notice.
    if (sessionLossAnnounced_.exchange(true))
        return;
    NotificationCenter::defaultCenter()->post(VKTWebViewProxy::sessionUnavailableNotification);
}

// Returns before anything is cancelled. The block goes behind the starts already queued, so those
// loads are cancelled as well.
void HTTPResourceHandler::cancelAllTasks() {
    VKTLogDebug(*this, "Cancelling all tasks.");
    queue()->async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->cancelAllOnQueue();
    });
}

void HTTPResourceHandler::deleteAllCookies() const {
    const auto storage = session()->configuration()->httpCookieStorage();
    const auto shared = HTTPCookieStorage::shared();
    // The session's own storage is cleared only when it differs from the shared one, which is
    // cleared in any case; so one storage is not cleared twice.
    if (storage && storage != shared)
        ::deleteAllCookies(*storage);
    ::deleteAllCookies(*shared);
}
