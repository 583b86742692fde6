/*
 * Wraps each platform task of a web view in a resource task and offers it to the handlers in list
 * order until one accepts. tasks_ records which handler took it, so a later stop() reaches the
 * same one. An entry leaves when its handler reports completion, or when a later start() finds the
 * platform task over. The HTTP session and the cookie jar are built together on first use, around
 * the same cookie storage. When the HTTP handler reports the start of a ZUVI task, the proxy posts
 * a notification on the main queue.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

#include <algorithm>
#include <mutex>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCache.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/HTTPResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewCookieJar.h"

namespace {

std::string urlText(const URLRequest& request) {
    return request.url() ? request.url()->absoluteString() : std::string("nil");
}

// A task without a URL stops the process; start() checks this before a handler sees the task, and
// completion checks it again.
void requireURL(const VKTWebResourceTask& task) {
    if (!task.request().url())
        veltra::fatalError("Critical error: unable to get URL from offline task");
}

}  // namespace

namespace {

ResettableShared<VKTWebViewProxy>& sharedInstance() {
    static NoDestructor<ResettableShared<VKTWebViewProxy>> instance;
    return *instance;
}

}  // namespace

const std::shared_ptr<VKTWebViewProxy>& VKTWebViewProxy::shared() {
    return sharedInstance().get([] {
        VKTPreconditionIsMainThread();
        return make();
    });
}

void resetSharedWebViewProxyForTesting() {
    sharedInstance().reset();
}

std::shared_ptr<VKTWebViewProxy> VKTWebViewProxy::make() {
    auto proxy = std::make_shared<VKTWebViewProxy>();
    // This cannot move into the constructor: the proxy must already be owned by a shared_ptr for
    // addResourceHandler() to get a usable weak_from_this().
    proxy->addResourceHandler(std::make_shared<HTTPResourceHandler>(proxy));
    return proxy;
}

void VKTWebViewProxy::installSchemeCheck() {
    static std::once_flag once;
    std::call_once(once, [] {
        WKWebView::setHandlesURLSchemeHook([](const std::string& scheme) -> std::optional<bool> {
            // WebKit refuses a custom handler for a scheme it handles itself, so the answer for
            // http and https must be false during registration. At other times the hook gives no
            // answer of its own.
            if (VKTWebView::isRegisteringURLSchemeHandler() && scheme.starts_with("http"))
                return false;
            return std::nullopt;
        });
    });
}

VKTWebViewProxy::VKTWebViewProxy()
    : httpSessionQueue_(DispatchQueue::make("com.veltra.VKTWebViewProxy.VKTHTTPSessionQueue")) {}

VKTWebViewProxy::~VKTWebViewProxy() {
    VKTLogVerbose("VKTWebViewProxy", "Deinitializing");
    if (httpSession_)
        httpSession_->invalidateAndCancel();
}

const std::shared_ptr<VKTHTTPSession>& VKTWebViewProxy::httpSession() {
    // The mode and the cache are read once, when the session is built; changing them later does
    // not affect an existing session.
    if (!httpSession_) {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        if (VKTVeltra::shared()->skyrampMode())
            configuration->setHTTPCookieStorage(HTTPCookieStorage::shared());
        configuration->setHTTPMaximumConnectionsPerHost(16);
        if (auto cache = VKTVeltra::shared()->httpCache())
            configuration->setURLCache(cache);
        auto delegateQueue = VKTOperationQueue::make();
        // With a limit of one, the session's callbacks do not overlap.
        delegateQueue->setMaxConcurrentOperationCount(1);
        delegateQueue->setUnderlyingQueue(httpSessionQueue_);
        // shared_from_this() throws unless a shared_ptr owns the proxy, so httpSession() must not
        // be called from the constructor.
        httpSession_ =
            std::make_shared<VKTHTTPSession>(configuration, shared_from_this(), delegateQueue);
        // The SDK's web views keep the default website data store.
        cookieJar_ =
            VKTWebViewCookieJar::make(configuration->httpCookieStorage(),
                                      WKWebsiteDataStore::defaultDataStore()->httpCookieStore());
    }
    return httpSession_;
}

const std::shared_ptr<VKTWebViewCookieJar>& VKTWebViewProxy::cookieJar() {
    // Called for its side effect: cookieJar_ is null until the session has been built.
    httpSession();
    return cookieJar_;
}

void VKTWebViewProxy::addResourceHandler(std::shared_ptr<VKTWebResourceHandler> handler) {
    VKTPreconditionIsMainThread();
    handler->setDelegate(weak_from_this());
    // Adding A and then B to a proxy from make() gives the order B, A, HTTP handler.
    resourceHandlers_.insert(resourceHandlers_.begin(), std::move(handler));
}

void VKTWebViewProxy::removeResourceHandler(const std::shared_ptr<VKTWebResourceHandler>& handler) {
    VKTPreconditionIsMainThread();
    // Compares pointers, so only the very same handler object matches; an unknown one changes
    // nothing.
    auto found = std::find(resourceHandlers_.begin(), resourceHandlers_.end(), handler);
    if (found != resourceHandlers_.end())
        resourceHandlers_.erase(found);
}

void VKTWebViewProxy::start(const std::shared_ptr<WKWebView>& webView,
                            const std::shared_ptr<WKURLSchemeTask>& task) {
    VKTLogVerbose("VKTWebViewProxy", [&] { return "Loading " + urlText(task->request()); });
    auto sdkWebView = VKTRequireNotNull(std::dynamic_pointer_cast<VKTWebView>(webView),
                                        "the proxy serves VKTWebViews only");
    auto resourceTask = std::make_shared<VKTWebResourceTask>(task);
    // Set before a handler sees the task, because webResourceHandlerDidStartResourceTask() reads
    // the web view from it.
    resourceTask->setWebView(sdkWebView);
    requireURL(*resourceTask);
    // New tasks enter tasks_ only in this method, so a sweep here keeps finished ones from piling
    // up.
    forgetAnsweredTasks();
    // The handler is still null here; a stop() that arrives while handlers are being asked finds
    // no one to tell and returns.
    tasks_[task.get()] = Entry{resourceTask, nullptr};
    // A copy: a handler may add or remove handlers while it starts.
    const auto handlers = resourceHandlers_;
    for (const auto& handler : handlers) {
        if (handler->canLoad(sdkWebView, resourceTask)) {
            // Recorded before the handler starts, because it may report completion within start(),
            // which erases the entry. Done afterwards, operator[] would bring back an entry for a
            // finished task.
            tasks_[task.get()].handler = handler;
            handler->start(sdkWebView, resourceTask);
            return;
        }
    }
    // Reached when no handler took the task, for instance with an empty list; the null pointer
    // makes the requirement fail.
    VKTRequireNotNull(std::shared_ptr<VKTWebResourceHandler>());
}

void VKTWebViewProxy::forgetAnsweredTasks() {
    // Not every handler reports completion; the platform knows which tasks are over.
    std::erase_if(tasks_, [](const auto& entry) {
        const auto& task = *entry.second.task->underlyingTask();
        return task.isCompleted() || task.isStopped();
    });
}

void VKTWebViewProxy::stop(const std::shared_ptr<WKWebView>& webView,
                           const std::shared_ptr<WKURLSchemeTask>& task) {
    VKTLogVerbose("VKTWebViewProxy", [&] { return "Stopping " + urlText(task->request()); });
    auto found = tasks_.find(task.get());
    if (found == tasks_.end() || !found->second.handler)
        return;
    // Entries stay until the handler reports completion.
    const Entry entry = found->second;
    // Works on a copy, since the handler may report completion from within stop() and so erase the
    // map's entry. The copy keeps handler and task alive until the call returns.
    entry.handler->stop(std::dynamic_pointer_cast<VKTWebView>(webView), entry.task);
}

void VKTWebViewProxy::webResourceHandlerDidStartResourceTask(
    VKTWebResourceHandler& handler, const std::shared_ptr<VKTWebResourceTask>& task) {
    if (!dynamic_cast<HTTPResourceHandler*>(&handler) || !task->request().url())
        return;
    auto webView = task->webView();
    // Clears out web views that no longer exist, so the list does not grow with dead references.
    std::erase_if(nonZuviWebViews_, [](const auto& weak) { return weak.expired(); });
    const bool known =
        webView && std::any_of(nonZuviWebViews_.begin(), nonZuviWebViews_.end(),
                               [&](const auto& weak) { return weak.lock() == webView; });
    // known was computed before this web view is added. A web view that starts a non-ZUVI task and
    // then a ZUVI one posts true; if the ZUVI task comes first, its notification says false.
    if (!task->isZUVIThread()) {
        if (webView && !known)
            nonZuviWebViews_.push_back(webView);
        return;
    }
    const URL url = *task->request().url();
    // The URL and the flag are captured by value, so the block does not depend on the task. If the
    // proxy is gone by the time the block runs, nothing is posted.
    DispatchQueue::main()->async([weakSelf = weak_from_this(), url, known] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        NotificationCenter::defaultCenter()->post(
            unableToFetchResourceOfflineNotification, self.get(),
            UserInfo{{NSUnderlyingErrorKey, ErrorPtr(std::make_shared<VKTHTTPError>(
                                                VKTHTTPError::StatusCode::notFound, UserInfo{}))},
                     {NSURLErrorKey, url},
                     {nonZuviThreadLinkCalledKey, known}});
    });
}

void VKTWebViewProxy::webResourceHandlerResourceTaskDidComplete(
    VKTWebResourceHandler&, const std::shared_ptr<VKTWebResourceTask>& task, const ErrorPtr&) {
    requireURL(*task);
    // Erasing by key does nothing when the entry is already gone, so a report after
    // forgetAnsweredTasks() has swept the task is harmless.
    tasks_.erase(task->underlyingTask().get());
}
