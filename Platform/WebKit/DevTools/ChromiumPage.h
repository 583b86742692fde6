#pragma once
// The Chromium page behind a WKWebView, shared by the files that implement it: start-up and
// protocol events (ChromiumPage.cpp), navigations (PageNavigation.cpp), the bridge between
// paused requests and scheme tasks (SchemeTaskBridge.cpp), messages, windows and panels
// (PageWindows.cpp) and evaluations (PageEvaluation.cpp). Main queue only.

#include <boost/json.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/URLLoading/SiteForCookies.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/DevTools/EventStreamIdTracker.h"
#include "Platform/WebKit/DevTools/ResponseRelay.h"
#include "Platform/WebKit/DevTools/WebPage.h"
#include "Platform/WebKit/WKDownload.h"
#include "Platform/WebKit/WKError.h"
#include "Platform/WebKit/WKURLSchemeHandler.h"
#include "Platform/WebKit/WKUserContentController.h"
#include "Platform/WebKit/WKWebViewConfiguration.h"

struct WKURLSchemeTaskAccess {
    static void markStopped(WKURLSchemeTask& task) { task.markStopped(); }
    static void didPassOn(WKURLSchemeTask& task, std::size_t count) { task.didPassOn(count); }
};

namespace webpage {

namespace json = boost::json;

const OSLog& pageLog();

inline std::string taskKey(const std::string& sessionId, const std::string& id) {
    return sessionId + '|' + id;
}

// An EventSource's request; a script's fetch() of an event stream looks the same, and is sent its
// last event id only when it asks for the same stream again.
inline bool isEventStreamRequest(const URLRequest& request) {
    return request.httpMethod() == "GET" && request.value("Accept") == "text/event-stream";
}

// The event streams of one frame, and of one URL in it.
inline std::string eventStreamsOfFrame(const std::string& sessionId, const std::string& frameId) {
    return taskKey(sessionId, frameId) + '|';
}
inline std::string eventStreamKey(const std::string& sessionId, const std::string& frameId,
                                  const URL& url) {
    return eventStreamsOfFrame(sessionId, frameId) + url.absoluteString();
}

class ChromiumPage;
class OpenedWindow;
class ProxyExchange;
struct ScriptModes;
class SnapshotBatch;

// What a paused request's event says of its body: none; the bytes; too long to be in the event
// (the browser sends it to the relay instead); a part the browser could not read (a stream,
// which it never collects); or left out, for the browser to give on request.
struct PausedBody {
    enum class Kind { none, inlined, omitted, unreadable, elsewhere };
    Kind kind = Kind::none;
    Bytes bytes;
    std::uint64_t size = 0;  // inlined or omitted
};
PausedBody pausedBody(const json::object& params);

// Input and snapshots of a page take turns, one of their commands in the browser at a time: while
// Chromium captures an emulated page it lays it out at device pixels, and input that arrives
// meanwhile lands at the wrong place. A turn ends when the browser replies, when the reply can no
// longer come, or after `limit` (a page in the background may never paint). Any thread; nothing
// waits for the main queue.
class PageTurns : public std::enable_shared_from_this<PageTurns> {
  public:
    static constexpr std::chrono::seconds limit{2};

    struct Command {
        std::shared_ptr<DevToolsConnection> connection;
        std::string sessionId;
        std::string method;
        boost::json::object params;
        DevToolsConnection::ReplyHandler handler;
        UniqueFunction<void()> starting;  // when its first turn starts
        // A capture: Chromium never answers one that is in the browser when the main frame's
        // document goes, and takes input meanwhile as if it were still capturing. Such a command
        // waits, while input goes on, until the main frame has a document, and is sent again on
        // the next document when its own went first.
        bool needsDocument = false;
    };
    void add(Command command);
    // Whether the main frame shows a document: none before the first commit, and none between a
    // navigation's start and its commit (or its end without one). Set from the browser's events
    // on the connection's reader thread, in their order, so that no turn starts in between.
    void setHasDocument(bool hasDocument);

  private:
    struct Waiting;
    // Under the lock, which it releases before sending: starts the next command, if any.
    // Unchecked: the analysis cannot follow the caller's lock given up through a reference.
    void next(veltra::MutexLock& lock) NO_THREAD_SAFETY_ANALYSIS;
    void end(std::uint64_t turn);
    void send(const std::shared_ptr<Waiting>& command, std::uint64_t turn);

    veltra::Mutex mutex_;
    std::deque<std::shared_ptr<Waiting>> waiting_ GUARDED_BY(mutex_);
    std::deque<std::shared_ptr<Waiting>> withoutDocument_
        GUARDED_BY(mutex_);                                  // waiting for a document
    std::shared_ptr<Waiting> inBrowser_ GUARDED_BY(mutex_);  // the command of the current turn
    bool taken_ GUARDED_BY(mutex_) = false;
    bool hasDocument_ GUARDED_BY(mutex_) = false;
    std::uint64_t turn_ GUARDED_BY(mutex_) = 0;  // the number of the turn taken last
    std::shared_ptr<DispatchWorkItem> timer_ GUARDED_BY(mutex_);
};

// Keeps `turns` told whether the page's main frame (target `targetId`, session `sessionId`) has a
// document, until the tokens go.
std::vector<ObservationToken> watchMainDocument(DevToolsConnection& connection,
                                                const std::string& sessionId,
                                                const std::string& targetId,
                                                const std::shared_ptr<PageTurns>& turns);

// One request of the page served by a URL-scheme handler. Answers are queued and go to the
// browser in order as soon as a paused request can take them: a redirect's follow-up request
// and the delegate's response decision can arrive after the handler answered.
struct TaskRecord final : WKURLSchemeTask::Client, std::enable_shared_from_this<TaskRecord> {
    struct Answer {
        enum class Kind { redirect, response, data, finish, fail } kind;
        URLResponsePtr response;
        std::optional<URLRequest> request;
        Bytes data;
        ErrorPtr error;
        // A redirect the handler lets the browser follow.
        WKURLSchemeTask::RedirectDecision decision{};
    };

    std::weak_ptr<ChromiumPage> page;
    std::shared_ptr<WKURLSchemeTask> task;
    std::shared_ptr<WKURLSchemeHandler> handler;
    std::string sessionId;
    std::string networkId;
    std::string frameId;
    std::string interceptionId;  // the paused request that takes the next answer; empty between
                                 // a redirect and its follow-up
    std::string redirectedFrom;
    std::optional<URL> redirectedTo;  // where the redirect sent last leads
    // The handler waits for the browser's request after the redirect sent last.
    WKURLSchemeTask::RedirectDecision pendingDecision;
    // An event stream, whose last event id a reconnection of its EventSource sends.
    std::optional<EventStreamIdTracker> eventStream;
    std::string eventStreamKey;
    bool isDocument = false;
    bool isMainFrame = false;
    std::deque<Answer> answers;
    URLResponsePtr response;
    Bytes body;
    // Set when the response came before the end of its body: the rest goes through the relay.
    std::shared_ptr<ResponseRelay::Body> relayed;
    // The browser sent the request with its body to the relay, which gives the answer back.
    bool exchanged = false;
    bool awaitingPolicy = false;  // or the choice between a whole answer and the relay
    bool pumping = false;
    bool done = false;
    // The response became a download, which takes the rest of the answers (PageDownloads.cpp).
    std::shared_ptr<WKDownload> download;
    // The navigation delegate asked for a download of this document, whatever its answer.
    std::optional<WKNavigationAction> downloadAction;
    // That download, which the delegate heard of when it decided: the response's once one comes
    // (download), failed with the load's error if the load ends before.
    std::shared_ptr<WKDownload> decidedDownload;
    // The browser gave the saved link's request up at its redirect to another origin and asked
    // for the new address as a navigation of the frame: it tells no name of the link.
    bool followedAsNavigation = false;

    void taskDidPerformRedirection(WKURLSchemeTask&, URLResponsePtr r,
                                   URLRequest request) override {
        answers.push_back({Answer::Kind::redirect, std::move(r), std::move(request), {}, nullptr});
        notify();
    }
    void taskWillPerformRedirection(WKURLSchemeTask&, URLResponsePtr r, URLRequest request,
                                    WKURLSchemeTask::RedirectDecision decision) override {
        answers.push_back({Answer::Kind::redirect,
                           std::move(r),
                           std::move(request),
                           {},
                           nullptr,
                           std::move(decision)});
        notify();
    }
    void taskDidReceiveResponse(WKURLSchemeTask&, URLResponsePtr r) override {
        answers.push_back({Answer::Kind::response, std::move(r), std::nullopt, {}, nullptr});
        notify();
    }
    void taskDidReceiveData(WKURLSchemeTask&, Bytes data) override {
        answers.push_back({Answer::Kind::data, nullptr, std::nullopt, std::move(data), nullptr});
        notify();
    }
    void taskDidFinish(WKURLSchemeTask&) override {
        answers.push_back({Answer::Kind::finish, nullptr, std::nullopt, {}, nullptr});
        notify();
    }
    void taskDidFail(WKURLSchemeTask&, ErrorPtr error) override {
        answers.push_back({Answer::Kind::fail, nullptr, std::nullopt, {}, std::move(error)});
        notify();
    }
    void notify();
    // Hands the answers to the download, without the page (which may be gone).
    void pumpDownload();
    // The browser follows no redirect of this task any more.
    void abandonRedirects();
};

// One main-frame navigation, from load() or from the page.
struct NavigationState {
    enum class Phase { requested, provisional, committed };

    std::shared_ptr<WKNavigation> navigation;
    Phase phase = Phase::requested;
    URLRequest request;
    WKNavigationType type = WKNavigationType::other;
    bool fromLoad = false;
    bool withoutRequest = false;  // about: and data: documents never reach the browser's Fetch
    std::string networkId;        // the document request, whose id is the loader's
    std::string loaderId;
    std::string interceptionId;  // network mode: the paused document request
    std::string sessionId;
    std::shared_ptr<TaskRecord> task;
};

// Counts the replies to a session's set-up commands and runs `done` on the main queue after the
// last one (failures count as replies: a command the browser refuses is not worth waiting for).
class SetupBarrier : public std::enable_shared_from_this<SetupBarrier> {
  public:
    explicit SetupBarrier(UniqueFunction<void()> done) : done_(std::move(done)) {}

    DevToolsConnection::ReplyHandler expect() {
        pending_.fetch_add(1);
        return [self = shared_from_this()](const json::object*, ErrorPtr) { self->arrive(); };
    }
    // No more commands: `done` may run once the outstanding ones replied.
    void seal() { arrive(); }

  private:
    void arrive() {
        if (pending_.fetch_sub(1) != 1)
            return;
        DispatchQueue::main()->async(std::move(done_));
    }

    std::atomic<int> pending_{1};
    UniqueFunction<void()> done_;
};

class ChromiumPage final : public WebPage,
                           public WKUserContentController::Observer,
                           public std::enable_shared_from_this<ChromiumPage> {
  public:
    ChromiumPage(WKWebView& owner, std::shared_ptr<WKWebViewConfiguration> configuration)
        : owner_(&owner),
          configuration_(std::move(configuration)),
          controller_(configuration_->userContentController()) {}

    void attachToController() { controller_->addObserver(weak_from_this()); }

    // WebPage
    void close() override;
    std::shared_ptr<WKNavigation> load(const URLRequest& request) override;
    std::shared_ptr<WKNavigation> reload() override;
    void stopLoading() override;
    void evaluateJavaScript(const std::string& script, const std::string& document,
                            WKWebView::EvaluationHandler completionHandler) override;
    void takeSnapshot(WKWebView::SnapshotHandler completionHandler) override;
    void setViewport(std::optional<CGSize> size, CGFloat scale) override;
    void setUserAgent(const std::optional<std::string>& userAgent) override;
    void terminateContentProcess() override;
    void dispatchMouse(Mouse phase, CGPoint at) override;
    void dispatchWheel(CGPoint at, CGPoint delta) override;
    void insertText(const std::string& text) override;
    void dispatchKey(const std::string& key) override;
    std::optional<URL> url() const override { return url_; }
    bool isLoading() const override { return loading_; }

    // WKUserContentController::Observer
    void userScriptAdded(const std::shared_ptr<WKUserScript>& script) override;
    void allUserScriptsRemoved() override;
    void scriptMessageHandlerAdded(const std::string& name) override;
    void scriptMessageHandlerRemoved(const std::string& name) override;

    void handleEvent(const std::string& method, const json::object& params,
                     const std::string& sessionId);
    void pumpTask(const std::shared_ptr<TaskRecord>& record);
    // A request the browser sent through the page proxy: a scheme task of this page, answered
    // into `exchange` (PageProxyRequests.cpp).
    void serveProxied(URLRequest request, const ScriptModes& modes,
                      std::shared_ptr<ProxyExchange> exchange);
    // The host of the main frame's document, or empty.
    std::string mainDocumentHost() const;
    // Whether one of the page's frames shows a document of `origin` ("scheme://host:port").
    bool hasDocumentOf(const std::string& origin) const;
    bool showsFrame(const std::string& frameId) const {
        return !closed_ && (frameId == targetId_ || frames_.contains(frameId));
    }
    // The browser began the download `guid` (Browser.downloadWillBegin's `params`) for a link
    // of one of the page's frames: the navigation delegate decides whether it becomes a
    // WKDownload (PageDownloads.cpp).
    void offerDownload(const std::string& guid, const json::object& params);

  private:
    struct Session {
        std::string id;
        std::string targetId;
        bool isMain = false;
        bool isFrame = false;                               // a page or frame target, not a worker
        std::map<std::int64_t, std::string> contextFrames;  // default-world contexts
        std::map<std::int64_t, std::string> contextOrigins;
        std::map<std::int64_t, std::string> contextDocuments;              // their unique ids
        std::vector<std::pair<std::uint64_t, std::string>> userScriptIds;  // generation, id
    };
    struct Frame {
        std::string parentId;
        std::string url;
        std::string origin;
    };
    struct PendingPolicy {
        std::string sessionId;
        std::string networkId;
    };

    std::shared_ptr<WKWebView> view() const;
    // The handler that serves a request: the web view's own for its granted local files, else
    // the one registered for the scheme.
    std::shared_ptr<WKURLSchemeHandler> handlerFor(const std::optional<URL>& url) const;
    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const;
    // Whether the page's requests go through the page proxy: it has handlers for http and
    // https, and lives in the browser of served pages.
    bool isProxied() const { return throughProxy_; }
    // The browser the page lives in: that of served pages when it has handlers for http and
    // https and the proxy runs, else the plain one; a window's is its opener's.
    std::shared_ptr<DevToolsConnection> browserOfPage() const;
    // Stops every request the page proxy brought, when the page closes or its process ended.
    void stopProxiedTasks();
    std::shared_ptr<WKUIDelegate> uiDelegate() const;
    WKFrameInfo frameInfo(const std::string& frameId, const std::string& origin = {},
                          std::string document = {}) const;
    // The unique id of the frame's current document's own world, or empty.
    std::string documentOf(const Session& session, const std::string& frameId) const;
    std::optional<URL> mainFrameURL() const;
    // The site for cookies of the requests of frame `frameId`'s document: the main document's
    // site while that frame and every one above it are of it, else none (PageProxyRequests.cpp).
    SiteForCookies siteForCookiesOfFrame(const std::string& frameId) const;
    // The same for a request that names no frame (the page proxy's, a worker's): the main
    // document's site while every frame is of it; else by the site that asks, as the browser's
    // fields tell it (none where another site asks, where they do not tell, or where a frame of
    // the main document's site sits below another site's, whose requests look like the main
    // document's).
    SiteForCookies siteForCookiesOfRequest(const URLRequest& request) const;

    template <class F>
    DevToolsConnection::ReplyHandler onMain(F f);
    // Input for the main frame, the page brought to the front first when another one took input
    // last.
    void sendInput(const std::string& method, json::object params);
    // The page in front of the browser's pages, unless it is already.
    void bringToFront();
    // One command of the main frame's session in a turn of its own (PageTurns); `starting` runs
    // when the turn starts, on any thread.
    void sendInTurn(std::string method, json::object params,
                    DevToolsConnection::ReplyHandler handler = nullptr,
                    UniqueFunction<void()> starting = nullptr, bool needsDocument = false);
    void send(const std::string& sessionId, const std::string& method, json::object params = {},
              DevToolsConnection::ReplyHandler handler = nullptr);

    void ensureStarted();
    void createTarget();
    void attachTarget();
    void failStart(const ErrorPtr& error);
    // The page's browser (of that serial) ended, as it died: the page forgets it and its target,
    // and its next load starts in a browser that runs. A navigation under way fails; with none,
    // the navigation delegate hears that the page's process ended.
    void onBrowserGone(std::uint64_t browser);
    // Stops every request of the page, the page proxy's too, and forgets the decisions asked for.
    void stopEveryTask();
    // Back to a page that never started, its URL and settings kept; what waited on the browser
    // fails or stops.
    void forgetBrowser();
    // Fails the navigation under way and `requested` (one not begun yet) with `error`; whether
    // there was any.
    bool failNavigations(std::optional<NavigationState> requested, ErrorPtr error);
    // Page.navigate to `url` once the page is ready, for `navigation`.
    void navigateWhenReady(const std::shared_ptr<WKNavigation>& navigation, const URL& url);
    void whenReady(UniqueFunction<void()> work);
    // `done` runs on the main queue once the browser confirmed every set-up command.
    void setUpSession(Session& session, UniqueFunction<void()> done);
    void addUserScript(Session& session, std::string source,
                       std::optional<std::uint64_t> generation,
                       DevToolsConnection::ReplyHandler replied = nullptr);
    json::array fetchPatterns() const;
    // Whether the browser loads some of the page's requests itself (no handler for a scheme).
    bool loadsByItself() const;
    // Keeps the page's patterns up to date with the hosts whose marker the browser holds.
    void watchMarkedHosts();
    std::string effectiveUserAgent() const;
    json::object viewportParameters() const;

    void onRequestPaused(Session& session, const json::object& params);
    void withRequestBody(const std::string& sessionId, const json::object& params,
                         UniqueFunction<void(std::optional<Bytes>)> continuation);
    URLRequest requestFromPause(const json::object& request, std::optional<Bytes> body) const;
    void onDocumentRequest(Session& session, const json::object& params, URLRequest request);
    // The browser's request for a link the page asks to save. One the page's handlers serve is
    // offered to the navigation delegate and, unless refused, loaded by its handler straight
    // into a WKDownload; the browser saves nothing of it (PageDownloads.cpp).
    void onSavedLinkRequest(Session& session, const json::object& params, URLRequest request);
    void allowOwnAddressSpace(const URL& url);
    void onActionDecided(WKNavigationActionPolicy policy, const std::string& sessionId,
                         const json::object& params, URLRequest request,
                         std::optional<NavigationState> candidate);
    // The browser's request after a redirect: of `record`, else of the task or navigation whose
    // request it names as redirected.
    void onRedirectFollowUp(Session& session, const json::object& params, URLRequest request,
                            std::shared_ptr<TaskRecord> record = nullptr);
    void onDocumentResponse(Session& session, const json::object& params);
    void askForApplicationRedirect(const json::object& params);
    // `upload`: the writing end of the request's body stream, whose body the browser sends to
    // the relay.
    void startTask(const std::string& sessionId, const json::object& params, URLRequest request,
                   std::optional<NavigationState>* navigation,
                   std::shared_ptr<OutputStream> upload = nullptr,
                   std::optional<WKNavigationAction> downloadAction = std::nullopt);
    // A script's request with a large body: the browser sends it through the relay, so that the
    // page sees its progress, and the handler reads it as it comes.
    bool startUpload(Session& session, const json::object& params);
    // Gives `request` the reading end of a bounded stream for a body of `size` bytes that the
    // browser sends to the relay; returns the writing end.
    static std::shared_ptr<OutputStream> prepareUpload(URLRequest& request, std::uint64_t size);
    // Sets the request up as the browser would have sent it: its destination, whether it goes
    // with credentials, and the last event id of an EventSource that connects again.
    void completeRequest(const Session& session, const json::object& params, URLRequest& request);
    // A navigation's fields that the browser's network stack adds after the pause: the
    // languages, and the fetch metadata of a navigation to a secure origin (who started it and
    // whether a person did).
    void completeNavigationRequest(const json::object& params, URLRequest& request);
    void endEventStream(const TaskRecord& record);
    // Lets the browser load the paused request itself: `request`, when given, is it, with what the
    // browser does not know of when `asLoaded` (the method and body given to load()).
    void continueRequest(const std::string& sessionId, const std::string& requestId,
                         const URLRequest* request = nullptr, bool asLoaded = false);
    void failRequest(const std::string& sessionId, const std::string& requestId,
                     const std::string& reason);
    void sendRedirect(TaskRecord& record, TaskRecord::Answer& answer);
    void askResponsePolicy(const std::shared_ptr<TaskRecord>& record);
    // The delegate made a download of the task's response: the browser never gets it, and the
    // task's body goes to the download instead (PageDownloads.cpp).
    void becomeDownload(const std::shared_ptr<TaskRecord>& record);
    // The saved link of frame `frameId` whose redirect leads to `url`, whose follow-up the
    // request for `url` becomes. The browser's download follows no redirect to another origin:
    // it gives the link's request up and navigates the frame there instead.
    std::shared_ptr<TaskRecord> followSavedLink(const std::string& sessionId,
                                                const std::string& frameId,
                                                const std::optional<URL>& url);
    // Hands the task's download to the navigation delegate and starts it.
    void announceDownload(const std::shared_ptr<TaskRecord>& record);
    // The task's download from the navigation delegate's decision on, before any answer; told
    // to the delegate once the handler started, before its answers are taken.
    void makeDecidedDownload(const std::shared_ptr<TaskRecord>& record);
    void tellDecidedDownload(const std::shared_ptr<TaskRecord>& record,
                             const std::shared_ptr<WKDownload>& download);
    // The load ended before its answer: its download fails with `error` (none: cancelled).
    static void failDecidedDownload(TaskRecord& record, ErrorPtr error);
    // What a task's download stops: the browser's request and the handler before the response,
    // the handler after it.
    WKDownload::Source downloadSource(const std::shared_ptr<TaskRecord>& record);
    // The name the page gave a saved link, which the browser tells once it gave up the link's
    // request: a download of it that waits for its name starts.
    void nameSavedLink(const std::string& frameId, const URL& url, const std::string& name);
    // A document answer the browser loads itself that the delegate made a download: the browser
    // goes on with it as an attachment into its folder, and the download its delegate hears of
    // takes the file (PageDownloads.cpp).
    void saveResponse(const std::string& sessionId, const std::string& requestId,
                      const std::string& frameId, const URLResponsePtr& response,
                      const json::value& headers);
    // The response goes on to the browser: an exchange's through the relay, any other whole or
    // through the relay as its body arrives.
    void deliverResponse(const std::shared_ptr<TaskRecord>& record);
    void fulfil(TaskRecord& record);
    // Whole when the task's answer is complete on the next turn, else through the relay.
    void chooseDelivery(const std::shared_ptr<TaskRecord>& record);
    // Continues the paused request to the relay, which answers it as the task's data arrives.
    void relay(TaskRecord& record);
    void failTask(const std::shared_ptr<TaskRecord>& record, ErrorPtr error);
    void stopTask(const std::shared_ptr<TaskRecord>& record, bool tellHandler = true);
    void forgetTask(const TaskRecord& record);
    void askActionPolicy(const WKNavigationAction& action,
                         UniqueFunction<void(WKNavigationActionPolicy)> decided);

    void startNavigation(NavigationState state);
    void endNavigation(ErrorPtr error);
    void onFrameNavigated(Session& session, const json::object& params);
    void onLifecycleEvent(const json::object& params);
    void onLoadingFailed(Session& session, const json::object& params);
    void onNavigateReply(const std::shared_ptr<WKNavigation>& navigation, const URL& url,
                         const json::object* result, ErrorPtr error);
    void onFrameRequestedNavigation(const json::object& params);
    void onCrash();
    void onAttached(const json::object& params);
    void onDetached(const json::object& params);
    void onBindingCalled(Session& session, const json::object& params);
    void onControlMessage(const std::string& frameId, const PropertyList& message);
    void openWindow(const std::string& frameId, const std::string& url,
                    const WKWindowFeatures& features, WKNavigationType type);
    void onDialog(Session& session, const json::object& params);
    // window.open asks for a window the page may script, opened for it under a ticket; `answer`
    // tells it whether the window is its.
    void onWindowRequest(Session& session, const json::object& params,
                         UniqueFunction<void(bool)> answer);
    // The target of the window at `url`, asked for again while the browser does not list it
    // there yet; empty when none.
    void findTicketWindow(std::string url, int lookups,
                          UniqueFunction<void(ChromiumPage&, const std::string&)> found);
    void openTicketWindow(std::shared_ptr<OpenedWindow> window, const URLRequest& request,
                          const WKFrameInfo& frame, const WKWindowFeatures& features);
    // Starts the page in the window its opener made, unless it started already.
    void takeWindow(std::shared_ptr<OpenedWindow> window);
    // The browser closed the page's target (its opener's script closed the window).
    void onWindowGone();
    void onWindowOpen(const json::object& params);
    // Sends the next waiting script once none is in the browser.
    void sendNextScript();
    void onEvaluated(std::uint64_t id, const json::object* result, ErrorPtr error);
    void completeEvaluation(std::uint64_t id, Result<WKWebView::JavaScriptResult> result);
    void failEvaluations(WKErrorCode code, bool later);

    WKWebView* owner_;
    std::shared_ptr<WKWebViewConfiguration> configuration_;
    std::shared_ptr<WKUserContentController> controller_;
    std::shared_ptr<DevToolsConnection> connection_;
    bool throughProxy_ = false;

    bool started_ = false;
    bool failed_ = false;
    bool ready_ = false;
    bool closed_ = false;
    bool crashed_ = false;
    bool loading_ = false;
    std::string targetId_;
    std::string mainSessionId_;
    // A window another page opened, which this page takes instead of a target of its own; held
    // until the opener has been answered.
    std::shared_ptr<OpenedWindow> openedWindow_;
    bool isOpenedWindow_ = false;
    std::vector<UniqueFunction<void()>> whenReady_;
    std::shared_ptr<PageTurns> turns_ = std::make_shared<PageTurns>();
    // The capture asked for last: snapshots asked for before it starts join it, so that a screen
    // asking faster than the browser draws builds no queue.
    std::shared_ptr<SnapshotBatch> nextCapture_;
    std::vector<ObservationToken> documentWatch_;
    ObservationToken markingWatch_;
    ObservationToken browserWatch_;  // the end of connection_
    void capture(const std::shared_ptr<SnapshotBatch>& batch);
    // The captures asked for that may not have answered yet.
    std::vector<std::weak_ptr<SnapshotBatch>> captures_;
    // Every snapshot not answered yet fails with `code`, on a later turn of the main queue.
    void failSnapshots(WKErrorCode code);
    std::map<std::string, Session> sessions_;
    std::map<std::string, Session> closedSessions_;  // the sessions a closed page had
    std::map<std::string, Frame> frames_;
    std::map<std::string, std::shared_ptr<TaskRecord>> tasks_;  // by session and network id
    // The page proxy's field value that names this page, once it has one.
    std::string proxyValue_;
    struct ProxiedClient;
    struct ProxiedTask {
        std::shared_ptr<WKURLSchemeTask> task;
        std::shared_ptr<WKURLSchemeHandler> handler;
        std::shared_ptr<ProxiedClient> client;
    };
    std::map<const WKURLSchemeTask*, ProxiedTask> proxied_;
    // Tasks whose redirect went to the browser, by the address it is to ask for next: its
    // request there is the rest of the task.
    std::multimap<std::string, std::weak_ptr<ProxiedClient>> followUps_;
    void forgetProxied(const WKURLSchemeTask* task);
    // Forgets the task and stops it, unless it ended.
    void stopProxied(const WKURLSchemeTask* task);
    // Downloads of saved links whose responses name no file, until the browser tells the name
    // the page gave (nameSavedLink) or a while passed.
    std::vector<std::shared_ptr<TaskRecord>> unnamedDownloads_;
    // Document answers the browser saves as downloads, by frame id and URL, until it tells it
    // began them.
    std::multimap<std::string, URLResponsePtr> savedResponses_;
    std::map<std::string, PendingPolicy> pendingPolicies_;         // by session and interception id
    std::map<std::string, WKNavigationType> nextNavigationTypes_;  // by frame id
    // What the browser said of a navigation's request as it began, by its network id: whether
    // a person's gesture started it, and the document whose parser did.
    struct NavigationStart {
        bool userActivated = false;
        std::string parserURL;
    };
    std::map<std::string, NavigationStart> navigationStarts_;
    // A navigation's "Sec-Fetch-Site" so far, across its redirects, by its network id.
    std::map<std::string, std::string> navigationSites_;
    // The last event id of an event stream that its server ended, by session, frame and URL:
    // the page's EventSource connects again and sends it.
    std::map<std::string, std::string> eventStreamIds_;
    std::optional<NavigationState> requested_;
    std::optional<NavigationState> current_;
    std::optional<URL> url_;
    // The document the main frame showed when its browser went, which a reload loads again
    // until another document commits.
    std::optional<URL> shownWhenBrowserWent_;
    std::optional<std::string> userAgent_;
    std::optional<CGSize> viewportSize_;
    CGFloat viewportScale_ = 1;
    std::map<std::uint64_t, WKWebView::EvaluationHandler> evaluations_;
    std::uint64_t nextEvaluation_ = 1;
    // A page's scripts run one after the other, each once the one before has answered, as the
    // platform runs them. While a page waits in window.open the browser holds the new window for
    // a moment, and a script that reaches the page meanwhile runs as in a paused page: the events
    // it dispatches reach no listener.
    struct WaitingScript {
        std::uint64_t id = 0;
        json::object params;
        bool targeted = false;  // at a document of its own
    };
    std::deque<WaitingScript> waitingScripts_;
    std::uint64_t scriptInBrowser_ = 0;  // the evaluation in the browser, or 0
    std::uint64_t userScriptGeneration_ = 0;
};

template <class F>
DevToolsConnection::ReplyHandler ChromiumPage::onMain(F f) {
    return [weak = weak_from_this(), f = std::move(f)](const json::object* result,
                                                       ErrorPtr error) mutable {
        std::optional<json::object> copy;
        if (result)
            copy = *result;
        DispatchQueue::main()->async(
            [weak, f = std::move(f), copy = std::move(copy), error = std::move(error)]() mutable {
                if (auto page = weak.lock())
                    f(*page, copy ? &*copy : nullptr, std::move(error));
            });
    };
}

}  // namespace webpage
