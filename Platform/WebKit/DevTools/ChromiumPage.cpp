// Start-up of a page, its sessions and user content, and the routing of its protocol events.

#include "Platform/WebKit/DevTools/ChromiumPage.h"

#include <cmath>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/BrowserDownloads.h"
#include "Platform/WebKit/DevTools/CredentialsMarker.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/PageWindows.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/DevTools/UserAgentOverride.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace webpage {

using namespace protocol;

const OSLog& pageLog() {
    static const NoDestructor<OSLog> log("com.veltra.WebKit", "WebPage");
    return *log;
}

// The browser's own user agent, learnt once, for configurations that append an application name.
std::optional<std::string>& browserUserAgent() {
    static NoDestructor<std::optional<std::string>> userAgent;
    return *userAgent;
}

// ---------------------------------------------------------------------------------------------
// Plumbing

std::shared_ptr<WKWebView> ChromiumPage::view() const {
    // Null once close() has cleared owner_, and also while the web view is being destroyed, when
    // no strong reference to it is left. Callers have to check.
    if (!owner_)
        return nullptr;
    return std::static_pointer_cast<WKWebView>(owner_->weak_from_this().lock());
}

// The web view's own delegates: a subclass may override the accessors to hand out others.
std::shared_ptr<WKNavigationDelegate> ChromiumPage::navigationDelegate() const {
    return owner_ ? owner_->WKWebView::navigationDelegate() : nullptr;
}

std::shared_ptr<WKUIDelegate> ChromiumPage::uiDelegate() const {
    return owner_ ? owner_->WKWebView::uiDelegate() : nullptr;
}

void ChromiumPage::send(const std::string& sessionId, const std::string& method,
                        json::object params, DevToolsConnection::ReplyHandler handler) {
    veltra::checkOnMainThread();
    // Without a browser the handler runs at once, before send() returns, with an error in place of
    // a reply. An empty sessionId addresses the browser itself, as Target.createTarget below does.
    if (!connection_) {
        if (handler)
            handler(nullptr, makeWKError(WKErrorCode::unknown));
        return;
    }
    devtools::sendCommand(connection_, method, std::move(params), sessionId, std::move(handler));
}

std::string ChromiumPage::documentOf(const Session& session, const std::string& frameId) const {
    // The newest of the frame's worlds: the ones of documents it left are destroyed.
    for (auto it = session.contextFrames.rbegin(); it != session.contextFrames.rend(); ++it) {
        // A frame can have several entries while an old document is being torn down; the search
        // runs from the end and stops at the first match. A frame without one gives an empty
        // string.
        if (it->second != frameId)
            continue;
        auto document = session.contextDocuments.find(it->first);
        return document == session.contextDocuments.end() ? std::string() : document->second;
    }
    return {};
}

WKFrameInfo ChromiumPage::frameInfo(const std::string& frameId, const std::string& origin,
                                    std::string document) const {
    std::string url;
    // The caller's origin wins; the recorded one fills in only when none was given. A frame that
    // is not in frames_ leaves the URL empty.
    std::string frameOrigin = origin;
    if (auto found = frames_.find(frameId); found != frames_.end()) {
        url = found->second.url;
        if (frameOrigin.empty())
            frameOrigin = found->second.origin;
    }
    URLRequest request(URL::make(url));
    // The main frame's id is the same as its target's id, so the comparison with targetId_ tells
    // the main frame from the others.
    return WKFrameInfo(frameId == targetId_, std::move(request), securityOrigin(frameOrigin),
                       view(), std::move(document));
}

std::optional<URL> ChromiumPage::mainFrameURL() const {
    auto found = frames_.find(targetId_);
    // No frame has been recorded before the first navigation event, and url_ stands in until then.
    if (found == frames_.end())
        return url_;
    return URL::make(found->second.url);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void ChromiumPage::ensureStarted() {
    if (started_)
        return;
    // Set before the work begins, so that a nested call returns above. A failed start takes it
    // back, which is what lets the next use try again.
    started_ = true;
    failed_ = false;
    if (!openedWindow_)
        openedWindow_ = takeOpenedWindow(*configuration_);
    try {
        // Throws when no browser can be had; everything after the try block may rely on
        // connection_ being set.
        connection_ = browserOfPage();
    } catch (const std::exception& e) {
        os_log_with_type(pageLog(), OSLogType::error,
                         std::string("Cannot start the browser: ") + e.what());
        failed_ = true;
        openedWindow_.reset();
        // Its next use tries again; the load that waited for it fails, on a later turn as its
        // delegate would hear of it.
        started_ = false;
        DispatchQueue::main()->async([weak = weak_from_this()] {
            auto page = weak.lock();
            // failed_ is tested again because a new start in the meantime clears it, and the
            // waiting load then belongs to that start.
            if (page && !page->closed_ && page->failed_ && page->requested_) {
                page->failNavigations(std::exchange(page->requested_, std::nullopt),
                                      makeWKError(WKErrorCode::webContentProcessTerminated));
            }
        });
        return;
    }
    // Both must hold: handlers serve http as well as https, and this browser was set up to send
    // through the page proxy.
    throughProxy_ = !loadsByItself() && connection_->sendsThroughPageProxy();
    // The serial travels with the notice, so that a late one about an earlier browser does not
    // take down the page's present one.
    browserWatch_ =
        connection_->whenEnds([weak = weak_from_this(), browser = connection_->serial()] {
            DispatchQueue::main()->async([weak, browser] {
                if (auto page = weak.lock())
                    page->onBrowserGone(browser);
            });
        });
    // Subscribed before a target exists, so that the target's first events already have a
    // listener.
    SessionDirectory::shared().subscribe(*connection_);
    BrowserDownloads::shared().subscribe(connection_);
    // The version is asked for only when an application name must be appended and the answer is
    // not yet known. The target waits for it, since setUpSession() needs the whole user agent. If
    // the query fails the page opens all the same, with the browser's own agent unless one was
    // set.
    if (!configuration_->applicationNameForUserAgent().empty() && !browserUserAgent()) {
        send({}, "Browser.getVersion", {},
             onMain([](ChromiumPage& page, const json::object* result, ErrorPtr) {
                 if (result)
                     browserUserAgent() = text(*result, "userAgent");
                 page.createTarget();
             }));
        return;
    }
    createTarget();
}

void ChromiumPage::createTarget() {
    // The page may have been closed while the version reply was on its way.
    if (closed_)
        return;
    if (openedWindow_) {
        // The window its opener made for it.
        isOpenedWindow_ = true;
        targetId_ = openedWindow_->targetId();
        attachTarget();
        return;
    }
    // A window of its own: the browser shows only the front tab of a window, and a page behind
    // it is hidden, its timers held to one a second and its frames stopped.
    json::object params{{"url", "about:blank"}, {"newWindow", true}};
    // Not through onMain: a target made for a page that is gone by then must be closed.
    send({}, "Target.createTarget", std::move(params),
         [weak = weak_from_this(), connection = connection_](const json::object* result,
                                                             ErrorPtr error) {
             // The id is copied out here, so that no pointer into the reply crosses to the main
             // queue.
             const std::string targetId = result ? text(*result, "targetId") : std::string();
             DispatchQueue::main()->async([weak, connection, targetId, error] {
                 auto page = weak.lock();
                 if (!page || page->closed_) {
                     // The lambda holds the connection itself, so the target can be closed even
                     // when the page object no longer exists.
                     if (!targetId.empty()) {
                         devtools::sendCommand(connection, "Target.closeTarget",
                                               {{"targetId", targetId}}, {});
                     }
                     return;
                 }
                 if (targetId.empty()) {
                     page->failStart(error);
                     return;
                 }
                 page->targetId_ = targetId;
                 page->attachTarget();
             });
         });
}

void ChromiumPage::attachTarget() {
    // A flattened session shares the browser's one connection, and its messages are told apart by
    // sessionId.
    send({}, "Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}},
         onMain([](ChromiumPage& page, const json::object* result, ErrorPtr error) {
             if (page.closed_)
                 return;
             const std::string sessionId = result ? text(*result, "sessionId") : std::string();
             if (sessionId.empty()) {
                 page.failStart(error);
                 return;
             }
             // The session is entered in sessions_ before any command is sent on it, because
             // handleEvent() drops events of sessions it cannot find there.
             Session& session = page.sessions_[sessionId];
             session.id = sessionId;
             session.targetId = page.targetId_;
             session.isMain = true;
             session.isFrame = true;
             page.mainSessionId_ = sessionId;
             // Enrolled before setUpSession(), which puts proxyValue_ into a request header and
             // skips that step when it is empty.
             if (page.isProxied())
                 page.proxyValue_ = PageProxy::shared().enroll(page.weak_from_this());
             page.watchMarkedHosts();
             page.documentWatch_ =
                 watchMainDocument(*page.connection_, sessionId, page.targetId_, page.turns_);
             SessionDirectory::shared().add(sessionId, page.weak_from_this());
             page.setUpSession(session, [weak = page.weak_from_this()] {
                 auto page = weak.lock();
                 if (!page || page->closed_)
                     return;
                 // Set before the waiting work runs, so that a whenReady() call made by that work
                 // runs at once. The list is moved out first, so the loop is not disturbed by
                 // changes to whenReady_.
                 page->ready_ = true;
                 auto work = std::move(page->whenReady_);
                 for (auto& w : work)
                     w();
             });
         }));
}

void ChromiumPage::failStart(const ErrorPtr& error) {
    os_log_with_type(pageLog(), OSLogType::error,
                     "Cannot open a browser page: " +
                         (error ? error->localizedDescription() : std::string("no reply")));
    // Its next load tries again, in a browser started again if this one died.
    auto requested = std::exchange(requested_, std::nullopt);
    // The browser is forgotten before the delegate hears of the failure. A load the delegate
    // starts from that callback then finds started_ false and gets a fresh start.
    forgetBrowser();
    failNavigations(std::move(requested), makeWKError(WKErrorCode::webContentProcessTerminated));
}

void ChromiumPage::onBrowserGone(std::uint64_t browser) {
    // The serial is compared because the page may have moved on to another browser since the
    // notice was queued.
    if (closed_ || !connection_ || connection_->serial() != browser)
        return;
    os_log_with_type(pageLog(), OSLogType::error, "The browser of a page ended.");
    auto requested = std::exchange(requested_, std::nullopt);
    forgetBrowser();
    // The delegate gets one kind of news: a failed navigation if there was one, otherwise the end
    // of the web content process.
    if (failNavigations(std::move(requested),
                        makeWKError(WKErrorCode::webContentProcessTerminated)))
        return;
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView)
        delegate->webViewWebContentProcessDidTerminate(webView);
}

void ChromiumPage::stopEveryTask() {
    stopProxiedTasks();
    // The loop runs over a list of its own, so whatever stopping a task does to tasks_ cannot
    // upset it. The clear() after the move makes sure the member is empty, which a move alone does
    // not promise.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (const auto& [_, record] : tasks)
        stopTask(record);
    pendingPolicies_.clear();
}

void ChromiumPage::forgetBrowser() {
    // Not the blank page a browser started again opened for it, if it died in turn.
    if (auto shown = mainFrameURL(); shown && shown->absoluteString() != "about:blank")
        shownWhenBrowserWent_ = std::move(shown);
    // Tasks, evaluations and snapshots are ended first, while the sessions and the connection they
    // refer to are still there. What the web view was given, such as userAgent_ and viewportSize_,
    // is kept, and setUpSession() sends it to the next browser.
    stopEveryTask();
    failEvaluations(WKErrorCode::webContentProcessTerminated, false);
    failSnapshots(WKErrorCode::webContentProcessTerminated);
    if (!proxyValue_.empty())
        PageProxy::shared().withdraw(std::exchange(proxyValue_, {}));
    for (const auto& [id, _] : sessions_)
        SessionDirectory::shared().remove(id);
    // Cleared after the directory has dropped their ids, as the loop above takes the ids from
    // here.
    sessions_.clear();
    frames_.clear();
    nextNavigationTypes_.clear();
    eventStreamIds_.clear();
    savedResponses_.clear();
    whenReady_.clear();
    documentWatch_.clear();
    markingWatch_.invalidate();
    browserWatch_.invalidate();
    openedWindow_.reset();
    isOpenedWindow_ = false;
    targetId_.clear();
    mainSessionId_.clear();
    connection_.reset();
    // A new object, not a reset one: whoever still holds the old turns no longer shares them with
    // this page.
    turns_ = std::make_shared<PageTurns>();
    // With these flags down the next whenReady() goes through ensureStarted() from the top.
    started_ = false;
    failed_ = false;
    ready_ = false;
    // Its document is gone: scripts and input fail until the next one.
    crashed_ = true;
    loading_ = false;
}

bool ChromiumPage::failNavigations(std::optional<NavigationState> requested, ErrorPtr error) {
    // Worked out before endNavigation(), which ends the very navigation this asks about.
    const bool any = current_ || requested;
    endNavigation(error);
    // A load still waiting for the browser was not started yet, so it is started and then failed
    // for the delegate to hear of it. closed_ is tested because a delegate told of the first
    // failure may have closed the page.
    if (requested && !closed_) {
        startNavigation(std::move(*requested));
        endNavigation(std::move(error));
    }
    return any;
}

void ChromiumPage::whenReady(UniqueFunction<void()> work) {
    veltra::checkOnMainThread();
    ensureStarted();
    // After a failed start the work is dropped without being called; the load in requested_ is
    // failed separately by ensureStarted().
    if (failed_)
        return;
    if (ready_) {
        work();
    } else {
        whenReady_.push_back(std::move(work));
    }
}

std::string ChromiumPage::effectiveUserAgent() const {
    // An agent set on the web view is used as it is, without the application name. Otherwise a
    // browser agent \"A\" and a name \"B/1\" give \"A B/1\", and an empty result means that the
    // browser's own agent stays.
    if (userAgent_)
        return *userAgent_;
    const std::string& name = configuration_->applicationNameForUserAgent();
    if (!name.empty() && browserUserAgent())
        return *browserUserAgent() + " " + name;
    return {};
}

std::shared_ptr<WKURLSchemeHandler> ChromiumPage::handlerFor(const std::optional<URL>& url) const {
    // Tested before the scheme: local files use an https URL on a reserved host, and a handler for
    // https would otherwise receive them.
    if (url && url->host() == WKWebView::localFileHost) {
        auto webView = view();
        return webView ? webView->localFileHandler() : nullptr;
    }
    return url ? configuration_->urlSchemeHandler(schemeOf(url)) : nullptr;
}

// Lists the requests that the browser has to pause and report as Fetch.requestPaused. The fewer
// match, the fewer wait for a round trip to this process, so the list depends on who loads the
// page: the proxy, a scheme handler or the browser itself.
json::array ChromiumPage::fetchPatterns() const {
    json::array patterns;
    // Granted local files are served by the web view itself.
    patterns.push_back(
        json::object{{"urlPattern", std::string("https://") + WKWebView::localFileHost + "/*"},
                     {"requestStage", "Request"}});
    if (isProxied()) {
        // Documents pass the navigation delegate; every other request goes to the page proxy
        // unpaused, but the browser's own favicon fetch, which a web view never makes.
        for (const char* scheme : {"http", "https"}) {
            patterns.push_back(json::object{{"urlPattern", std::string(scheme) + "://*"},
                                            {"resourceType", "Document"},
                                            {"requestStage", "Request"}});
            patterns.push_back(
                json::object{{"urlPattern", std::string(scheme) + "://*/favicon.ico"},
                             {"resourceType", "Other"},
                             {"requestStage", "Request"}});
        }
        return patterns;
    }
    for (const char* scheme : {"http", "https"}) {
        const std::string pattern = std::string(scheme) + "://*";
        // With a handler nothing may reach the network by itself, so requests of every resource
        // type are paused, not just documents.
        if (configuration_->urlSchemeHandler(scheme)) {
            patterns.push_back(json::object{{"urlPattern", pattern}, {"requestStage", "Request"}});
        } else {
            // Loaded by the browser itself; documents still pass the navigation delegate, and
            // requests to the hosts of served pages lose the web view's markers on their way.
            for (const char* stage : {"Request", "Response"}) {
                patterns.push_back(json::object{{"urlPattern", pattern},
                                                {"resourceType", "Document"},
                                                {"requestStage", stage}});
            }
            for (const auto& host : CredentialsMarker::shared().markedHosts()) {
                const std::string named =
                    host.find(':') != std::string::npos && !host.starts_with('[') ? "[" + host + "]"
                                                                                  : host;
                patterns.push_back(
                    json::object{{"urlPattern", std::string(scheme) + "://" + named + "*"},
                                 {"requestStage", "Request"}});
            }
        }
    }
    return patterns;
}

// One scheme without a handler is enough: a page with a handler for https alone still loads http
// by itself.
bool ChromiumPage::loadsByItself() const {
    return !configuration_->urlSchemeHandler("http") || !configuration_->urlSchemeHandler("https");
}

std::shared_ptr<DevToolsConnection> ChromiumPage::browserOfPage() const {
    // A window made by an opener lives as a target in that opener's browser, so no other browser
    // can show it.
    if (openedWindow_)
        return openedWindow_->browser();
    if (!loadsByItself()) {
        // When no such browser is to be had, the page falls through to the shared one.
        if (auto served = DevToolsConnection::served())
            return served;
    }
    return DevToolsConnection::shared();
}

void ChromiumPage::watchMarkedHosts() {
    // Marked hosts appear in the patterns only where the browser loads a scheme by itself, so
    // other pages have nothing to refresh.
    if (!loadsByItself())
        return;
    markingWatch_ = CredentialsMarker::shared().observeMarking([weak = weak_from_this()] {
        auto page = weak.lock();
        if (!page || page->closed_)
            return;
        // Sends the whole list again, not just the new host, since Fetch.enable replaces the
        // patterns given before.
        for (const auto& [id, session] : page->sessions_)
            page->send(id, "Fetch.enable", {{"patterns", page->fetchPatterns()}});
    });
}

void ChromiumPage::setUpSession(Session& session, UniqueFunction<void()> done) {
    // Some commands only reach the renderer later; a navigation sent before their replies can
    // commit without page events or scripts.
    auto barrier = std::make_shared<SetupBarrier>(std::move(done));
    const std::string id = session.id;
    // Each step hands the barrier's next expected reply to its command, so done waits for the
    // replies and not just for the sending.
    auto step = [&](const std::string& method, json::object params = {}) {
        send(id, method, std::move(params), barrier->expect());
    };
    step("Page.enable");
    step("Runtime.enable");
    // The browser's cache stays on: it keeps what browsers keep beside their HTTP cache (the
    // preflights' answers above all), and every request still reaches the handler first.
    step("Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}});
    // A service worker could answer a request without it being seen here; bypassed, the request
    // goes on to interception.
    step("Network.setBypassServiceWorker", {{"bypass", true}});
    if (!proxyValue_.empty()) {
        step("Network.setExtraHTTPHeaders",
             {{"headers", json::object{{std::string(PageProxy::pageField), proxyValue_}}}});
    }
    // These concern the page as a whole, so frames of other sites skip them. The download
    // behaviour goes to the browser's own session, yet its reply is still awaited with the rest.
    if (session.isMain) {
        step("Page.setLifecycleEventsEnabled", {{"enabled", true}});
        step("Inspector.enable");
        // What the browser downloads itself goes to its private folder, and on to the
        // navigation delegate's downloads (BrowserDownloads).
        send({}, "Browser.setDownloadBehavior", BrowserDownloads::shared().behavior(*connection_),
             barrier->expect());
    }
    // Frames of other sites run in their own processes; they are set up like the page.
    step("Target.setAutoAttach",
         {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
    if (auto agent = effectiveUserAgent(); !agent.empty())
        webpage::overrideUserAgent(connection_, id, agent, barrier->expect());
    // A size given before this session existed was only stored by setViewport() and is sent from
    // here.
    if (session.isMain && viewportSize_) {
        step("Emulation.setDeviceMetricsOverride", viewportParameters());
    }
    // The bindings are asked for before the scripts, so the functions are in place for the bridge
    // and the user scripts that call them.
    step("Runtime.addBinding", {{"name", pagescripts::controlBindingName}});
    for (const auto& name : controller_->scriptMessageHandlerNames()) {
        step("Runtime.addBinding",
             {{"name", std::string(pagescripts::messageHandlerBindingPrefix) + name}});
    }
    // These two carry no generation, so their identifiers are not recorded and
    // allUserScriptsRemoved() leaves them in place. The user scripts below do carry one.
    addUserScript(session, pagescripts::bridgeSource(), std::nullopt, barrier->expect());
    addUserScript(session, pagescripts::requestModesSource(isProxied()), std::nullopt,
                  barrier->expect());
    for (const auto& script : controller_->userScripts()) {
        addUserScript(session, pagescripts::injectedSource(*script), userScriptGeneration_,
                      barrier->expect());
    }
    // The browser serves a window's requests through the page from here on, before the rest of
    // the set-up reaches the renderer (which waits while its opener's window.open does).
    send(id, "Fetch.enable", {{"patterns", fetchPatterns()}},
         [expected = barrier->expect(), window = session.isMain ? openedWindow_ : nullptr](
             const json::object* result, ErrorPtr error) mutable {
             // The opener's window hears of a refusal as well as of success, because served is
             // false when there is no result.
             if (window) {
                 DispatchQueue::main()->async(
                     [window, served = result != nullptr] { window->answer(served); });
             }
             expected(result, std::move(error));
         });
    // Sealed after the last expect(), so that replies that come early cannot pass for the end of
    // the set-up.
    barrier->seal();
}

void ChromiumPage::addUserScript(Session& session, std::string source,
                                 std::optional<std::uint64_t> generation,
                                 DevToolsConnection::ReplyHandler replied) {
    send(session.id, "Page.addScriptToEvaluateOnNewDocument", {{"source", std::move(source)}},
         onMain([sessionId = session.id, generation, replied = std::move(replied)](
                    ChromiumPage& page, const json::object* result, ErrorPtr error) mutable {
             // Told first and in every case, errors included, or the set-up barrier would wait for
             // a reply that was already used up.
             if (replied)
                 replied(result, error);
             if (!result || !generation)
                 return;
             // Looked up again by id, since the session may have been detached while the command
             // was under way.
             auto found = page.sessions_.find(sessionId);
             if (found == page.sessions_.end())
                 return;
             const std::string identifier = text(*result, "identifier");
             // For example, a script sent at generation 2 is answered after
             // allUserScriptsRemoved() raised the count to 3. The removal could not know its
             // identifier, so the script is taken out here.
             if (*generation != page.userScriptGeneration_) {
                 // Removed while it was being added.
                 page.send(sessionId, "Page.removeScriptToEvaluateOnNewDocument",
                           {{"identifier", identifier}});
                 return;
             }
             found->second.userScriptIds.emplace_back(*generation, identifier);
         }));
}

// ---------------------------------------------------------------------------------------------
// User content

void ChromiumPage::userScriptAdded(const std::shared_ptr<WKUserScript>& script) {
    veltra::checkOnMainThread();
    for (auto& [_, session] : sessions_) {
        // Workers have no documents to run user scripts in. A session attached later takes the
        // script from the controller in setUpSession().
        if (!session.isFrame)
            continue;
        addUserScript(session, pagescripts::injectedSource(*script), userScriptGeneration_);
    }
}

void ChromiumPage::allUserScriptsRemoved() {
    veltra::checkOnMainThread();
    // Raised before the loop: scripts whose identifiers are still unknown are then recognised as
    // outdated when their replies arrive.
    ++userScriptGeneration_;
    for (auto& [id, session] : sessions_) {
        for (const auto& [_, identifier] : session.userScriptIds) {
            send(id, "Page.removeScriptToEvaluateOnNewDocument", {{"identifier", identifier}});
        }
        session.userScriptIds.clear();
    }
}

void ChromiumPage::scriptMessageHandlerAdded(const std::string& name) {
    veltra::checkOnMainThread();
    for (const auto& [id, session] : sessions_) {
        if (!session.isFrame)
            continue;
        send(id, "Runtime.addBinding",
             {{"name", std::string(pagescripts::messageHandlerBindingPrefix) + name}});
    }
}

void ChromiumPage::scriptMessageHandlerRemoved(const std::string& name) {
    veltra::checkOnMainThread();
    // The page keeps the function; messages to a removed handler are dropped on arrival.
    for (const auto& [id, _] : sessions_) {
        send(id, "Runtime.removeBinding",
             {{"name", std::string(pagescripts::messageHandlerBindingPrefix) + name}});
    }
}

void ChromiumPage::setUserAgent(const std::optional<std::string>& userAgent) {
    veltra::checkOnMainThread();
    userAgent_ = userAgent;
    // Until then the value is only stored; setUpSession() reads it for the sessions it sets up.
    if (!ready_)
        return;
    for (const auto& [id, _] : sessions_) {
        webpage::overrideUserAgent(connection_, id, effectiveUserAgent());
    }
}

// viewportSize_ must be set; both callers test it first. Sizes are rounded to whole pixels, halves
// away from zero, so a width of 800.5 is sent as 801.
json::object ChromiumPage::viewportParameters() const {
    return {{"width", static_cast<std::int64_t>(std::lround(viewportSize_->width))},
            {"height", static_cast<std::int64_t>(std::lround(viewportSize_->height))},
            {"deviceScaleFactor", viewportScale_},
            {"mobile", false}};
}

void ChromiumPage::setViewport(std::optional<CGSize> size, CGFloat scale) {
    veltra::checkOnMainThread();
    if (size == viewportSize_ && scale == viewportScale_)
        return;
    viewportSize_ = size;
    viewportScale_ = scale;
    if (!ready_)
        return;
    for (const auto& [id, session] : sessions_) {
        if (!session.isMain)
            continue;
        // Without a size the override is lifted, and the page goes back to its window's own size.
        if (viewportSize_)
            send(id, "Emulation.setDeviceMetricsOverride", viewportParameters());
        else
            send(id, "Emulation.clearDeviceMetricsOverride", {});
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void ChromiumPage::handleEvent(const std::string& method, const json::object& params,
                               const std::string& sessionId) {
    veltra::checkOnMainThread();
    if (closed_)
        return;
    // Events of sessions already detached or forgotten can still arrive and are ignored.
    auto found = sessions_.find(sessionId);
    if (found == sessions_.end())
        return;
    // A delegate may let go of the web view inside the page's call to it: the page and its
    // sessions outlive the event's handling, which close() leaves them to.
    const auto self = shared_from_this();
    Session& session = found->second;
    if (method == "Fetch.requestPaused") {
        onRequestPaused(session, params);
    } else if (method == "Network.loadingFailed") {
        onLoadingFailed(session, params);
    } else if (method == "Page.frameNavigated") {
        onFrameNavigated(session, params);
    } else if (method == "Page.frameAttached") {
        // try_emplace leaves a known frame as it is, so a repeated event does not wipe its URL and
        // origin.
        frames_.try_emplace(text(params, "frameId"), Frame{text(params, "parentFrameId"), {}, {}});
    } else if (method == "Page.frameDetached") {
        // A swap only moves the frame to another process; it stays part of the page, and so does
        // its record.
        if (text(params, "reason") != "swap")
            frames_.erase(text(params, "frameId"));
    } else if (method == "Page.navigatedWithinDocument") {
        // Fragments and history entries the page made itself.
        const std::string frameId = text(params, "frameId");
        if (auto frame = frames_.find(frameId); frame != frames_.end()) {
            frame->second.url = text(params, "url");
        }
        if (frameId == targetId_)
            url_ = URL::make(text(params, "url"));
    } else if (method == "Network.requestWillBeSent") {
        // Kept until the navigation's request is paused, which comes next; a few at most.
        if (navigationStarts_.size() >= 64)
            navigationStarts_.erase(navigationStarts_.begin());
        const auto initiator = child(params, "initiator");
        // A redirect repeats its requestId, so the newest start replaces the older one. The
        // initiator's URL is kept only when the parser made the request, that is, when it came
        // from a document's markup; otherwise the field is empty.
        navigationStarts_[text(params, "requestId")] = {
            flag(params, "hasUserGesture"),
            initiator && text(*initiator, "type") == "parser" ? text(*initiator, "url") : ""};
    } else if (method == "Page.frameRequestedNavigation") {
        onFrameRequestedNavigation(params);
    } else if (method == "Page.frameStartedNavigating") {
        const std::string type = text(params, "navigationType");
        const std::string frameId = text(params, "frameId");
        // The prefix covers both reload and reloadBypassingCache. The type is kept by frame, as
        // this event does not itself decide the navigation.
        if (type.starts_with("reload"))
            nextNavigationTypes_[frameId] = WKNavigationType::reload;
        if (type == "historyDifferentDocument") {
            nextNavigationTypes_[frameId] = WKNavigationType::backForward;
        }
    } else if (method == "Page.lifecycleEvent") {
        onLifecycleEvent(params);
    } else if (method == "Page.javascriptDialogOpening") {
        onDialog(session, params);
    } else if (method == "Page.windowOpen") {
        onWindowOpen(params);
    } else if (method == "Runtime.executionContextCreated") {
        if (auto context = child(params, "context")) {
            auto aux = child(*context, "auxData");
            // A frame has further worlds, such as isolated ones; just its default world is
            // recorded, where the page's own scripts run.
            if (aux && flag(*aux, "isDefault")) {
                const auto id = integer(*context, "id").value_or(0);
                // The three maps share one key and are filled and emptied together, so
                // documentOf() can go from a context's frame to its document.
                session.contextFrames[id] = text(*aux, "frameId");
                session.contextOrigins[id] = text(*context, "origin");
                session.contextDocuments[id] = text(*context, "uniqueId");
            }
        }
    } else if (method == "Runtime.executionContextDestroyed") {
        const auto id = integer(params, "executionContextId").value_or(0);
        session.contextFrames.erase(id);
        session.contextOrigins.erase(id);
        session.contextDocuments.erase(id);
    } else if (method == "Runtime.executionContextsCleared") {
        session.contextFrames.clear();
        session.contextOrigins.clear();
        session.contextDocuments.clear();
    } else if (method == "Runtime.bindingCalled") {
        onBindingCalled(session, params);
    } else if (method == "Inspector.targetCrashed") {
        // A crash in a frame of another site does not take the whole page with it.
        if (session.isMain)
            onCrash();
    } else if (method == "Inspector.detached") {
        if (session.isMain)
            onWindowGone();
    } else if (method == "Target.attachedToTarget") {
        onAttached(params);
    } else if (method == "Target.detachedFromTarget") {
        onDetached(params);
    }
}

void ChromiumPage::onAttached(const json::object& params) {
    const std::string sessionId = text(params, "sessionId");
    auto info = child(params, "targetInfo");
    if (!info || sessionId.empty())
        return;
    const std::string type = text(*info, "type");
    // isFrame is set for iframes only; what remains without it is treated as a worker, which the
    // user-script and binding calls skip.
    Session& session = sessions_[sessionId];
    session.id = sessionId;
    session.targetId = text(*info, "targetId");
    SessionDirectory::shared().add(sessionId, weak_from_this());
    if (type == "iframe") {
        session.isFrame = true;
        // The new target was attached paused, and is let go when the set-up has been answered.
        // Otherwise its first document could load without interception or scripts.
        setUpSession(session, [weak = weak_from_this(), sessionId] {
            auto page = weak.lock();
            if (page && !page->closed_)
                page->send(sessionId, "Runtime.runIfWaitingForDebugger");
        });
        return;
    }
    // Workers load through the page's handlers too, but have no documents of their own.
    send(sessionId, "Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}});
    if (!proxyValue_.empty()) {
        send(sessionId, "Network.setExtraHTTPHeaders",
             {{"headers", json::object{{std::string(PageProxy::pageField), proxyValue_}}}});
    }
    send(sessionId, "Fetch.enable", {{"patterns", fetchPatterns()}});
    // Sent last: a session's commands are taken in order, so interception is asked for before the
    // worker starts to run.
    send(sessionId, "Runtime.runIfWaitingForDebugger");
}

void ChromiumPage::onDetached(const json::object& params) {
    const std::string sessionId = text(params, "sessionId");
    // The loss of the main session is handled through Inspector.detached instead.
    if (sessionId == mainSessionId_ || !sessions_.contains(sessionId))
        return;
    // Collected first, because stopping a task while walking tasks_ could change the map under the
    // loop.
    std::vector<std::shared_ptr<TaskRecord>> orphans;
    for (const auto& [_, record] : tasks_) {
        if (record->sessionId == sessionId)
            orphans.push_back(record);
    }
    for (const auto& record : orphans)
        stopTask(record);
    // The paused requests behind these decisions went with the session, so there is nothing left
    // to answer.
    std::erase_if(pendingPolicies_,
                  [&](const auto& entry) { return entry.second.sessionId == sessionId; });
    sessions_.erase(sessionId);
    SessionDirectory::shared().remove(sessionId);
}

// ---------------------------------------------------------------------------------------------
// Closing

void ChromiumPage::close() {
    veltra::checkOnMainThread();
    if (closed_)
        return;
    // Set before any outside code runs, so that a handler or delegate that calls back meets a
    // closed page, and a second close() returns above.
    closed_ = true;
    auto tasks = std::move(tasks_);
    tasks_.clear();
    // The web view is going away: handlers hear of the stop without it.
    for (const auto& [_, record] : tasks) {
        if (record->done)
            continue;
        // Marked as done and stopped before the handler is called, so the handler's own code
        // already meets a stopped task. Tasks that had finished are passed over: their handlers
        // have nothing to stop.
        record->done = true;
        WKURLSchemeTaskAccess::markStopped(*record->task);
        record->abandonRedirects();
        record->handler->stop(nullptr, record->task);
        failDecidedDownload(*record, nullptr);
    }
    stopProxiedTasks();
    // Downloads nobody was told of yet.
    for (const auto& record : std::exchange(unnamedDownloads_, {}))
        record->download->cancel();
    if (!proxyValue_.empty())
        PageProxy::shared().withdraw(proxyValue_);
    // A plain pointer that does not keep the web view alive; from here on view() and both delegate
    // accessors return null.
    owner_ = nullptr;
    openedWindow_.reset();
    requested_.reset();
    current_.reset();
    pendingPolicies_.clear();
    whenReady_.clear();
    documentWatch_.clear();
    markingWatch_.invalidate();
    failEvaluations(WKErrorCode::webViewInvalidated, true);
    // The browser never answers a capture of a target it closes.
    failSnapshots(WKErrorCode::webViewInvalidated);
    for (const auto& [id, _] : sessions_)
        SessionDirectory::shared().remove(id);
    // Kept as long as the page: close() may come from inside the handling of one of their
    // events (a delegate let go of the web view), which still holds its session.
    closedSessions_ = std::move(sessions_);
    // A moved-from map is valid but not sure to be empty, hence the clear().
    sessions_.clear();
    // An empty targetId_ means the target may still be on its way; the reply handler in
    // createTarget() then closes it when it arrives.
    if (connection_ && !targetId_.empty())
        send({}, "Target.closeTarget", {{"targetId", targetId_}});
}

}  // namespace webpage

std::shared_ptr<WebPage> WebPage::make(WKWebView& owner,
                                       std::shared_ptr<WKWebViewConfiguration> configuration) {
    auto page = std::make_shared<webpage::ChromiumPage>(owner, std::move(configuration));
    // A second step after construction, because weak_from_this() gives nothing until a shared_ptr
    // owns the page.
    page->attachToController();
    return page;
}
