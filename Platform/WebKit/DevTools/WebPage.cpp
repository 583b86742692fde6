/*
 * Drives one browser page over the DevTools protocol for a web view and turns its events into
 * delegate calls. load() and reload() park a navigation in requested_ and wait in whenReady() for
 * target, session and set-up; the paused document request, or the commit where no request is made,
 * moves it to current_. Requests whose scheme has a handler become TaskRecords, whose queued
 * answers pumpTask() sends back. SessionDirectory brings events to handleEvent() on the main
 * queue, where page state lives. Delegates and handlers can call back in or close the page, so
 * state is settled before many such calls and checked after.
 */
#include "Platform/WebKit/DevTools/WebPage.h"

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/WKError.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace json = boost::json;

// Both places that stop a task, stopTask() and close(), mark it through here before they tell its
// handler, so the task already counts as stopped when the handler hears of it.
struct WKURLSchemeTaskAccess {
    static void markStopped(WKURLSchemeTask& task) { task.markStopped(); }
};

namespace {

using protocol::asciiLowercase;
using protocol::child;
using protocol::flag;
using protocol::integer;
using protocol::text;

const OSLog& pageLog() {
    static const OSLog log("com.veltra.WebKit", "WebPage");
    return log;
}

// Lowercased, so that callers can compare with plain literals. A missing URL and a URL without a
// scheme both give the empty string, which none of the scheme tests below accept.
std::string schemeOf(const std::optional<URL>& url) {
    return url && url->scheme() ? asciiLowercase(*url->scheme()) : std::string();
}

// The two schemes fetchPatterns() has the browser pause. load() and reload() rely on this: for any
// other scheme they expect no paused document request and mark the navigation withoutRequest.
bool isFetchScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// Schemes a page navigates to without asking anyone outside the browser.
bool isBrowserScheme(const std::string& scheme) {
    static const std::set<std::string> schemes = {"http", "https", "about",      "data",
                                                  "blob", "file",  "javascript", "chrome-error"};
    return schemes.contains(scheme);
}

// 0 means that no default is known. securityOrigin() uses the same 0 in its result for "the
// scheme's own port", so the two meanings meet there without a special case.
int defaultPort(const std::string& scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    return 0;
}

// Whether two URLs name the same document, as the browser canonicalises them.
bool sameDocument(const URL& a, const URL& b) {
    // The fragment is not part of the key, as it does not change which document is fetched. A
    // missing path counts as "/" and a missing port as the scheme's default, so "HTTPS" with no
    // port and no path equals "https" with port 443 and path "/". The query is compared as it
    // stands, case included.
    auto key = [](const URL& url) {
        const std::string scheme = schemeOf(url);
        std::string path = url.percentEncodedPath();
        if (path.empty())
            path = "/";
        return std::tuple(scheme, asciiLowercase(url.host().value_or("")),
                          url.port().value_or(defaultPort(scheme)), path, url.query());
    };
    return key(a) == key(b);
}

// An origin that has no host, such as the "null" of an opaque one, gives an empty
// WKSecurityOrigin. A port equal to the scheme's default is written as 0: https with 443 gives 0,
// https with 8443 keeps 8443.
WKSecurityOrigin securityOrigin(const std::string& origin) {
    auto url = URL::make(origin);
    if (!url || !url->host())
        return {};
    const std::string scheme = schemeOf(url);
    int port = url->port().value_or(0);
    if (port == defaultPort(scheme))
        port = 0;
    return {scheme, *url->host(), port};
}

ErrorPtr urlErrorForNetError(const std::string& netError, const std::optional<URL>& url) {
    static const std::map<std::string, URLError::Code> codes = {
        {"net::ERR_ABORTED", URLError::cancelled},
        {"net::ERR_NAME_NOT_RESOLVED", URLError::cannotFindHost},
        {"net::ERR_CONNECTION_REFUSED", URLError::cannotConnectToHost},
        {"net::ERR_CONNECTION_RESET", URLError::networkConnectionLost},
        {"net::ERR_CONNECTION_CLOSED", URLError::networkConnectionLost},
        {"net::ERR_EMPTY_RESPONSE", URLError::networkConnectionLost},
        {"net::ERR_TIMED_OUT", URLError::timedOut},
        {"net::ERR_CONNECTION_TIMED_OUT", URLError::timedOut},
        {"net::ERR_INTERNET_DISCONNECTED", URLError::notConnectedToInternet},
        {"net::ERR_UNKNOWN_URL_SCHEME", URLError::unsupportedURL},
        {"net::ERR_INVALID_URL", URLError::badURL},
        {"net::ERR_TOO_MANY_REDIRECTS", URLError::httpTooManyRedirects},
    };
    // Looked up in three steps: the table, then the certificate family by its prefix, then
    // unknown. "net::ERR_CERT_DATE_INVALID" is not in the table and so becomes
    // serverCertificateUntrusted; an empty text becomes unknown.
    auto found = codes.find(netError);
    URLError::Code code = found != codes.end() ? found->second
                          : netError.starts_with("net::ERR_CERT_")
                              ? URLError::serverCertificateUntrusted
                              : URLError::unknown;
    return URLError::make(code, url);
}

// How a failure of a sub-resource reaches the page.
std::string errorReason(const ErrorPtr& error) {
    // Codes mean something only within their domain, so an error of another domain is not looked
    // at by number and counts as a plain failure. The strings returned are the reasons that
    // Fetch.failRequest accepts.
    if (!error || error->domain() != NSURLErrorDomain)
        return "Failed";
    switch (error->code()) {
        case URLError::cancelled:
            return "Aborted";
        case URLError::timedOut:
            return "TimedOut";
        case URLError::cannotConnectToHost:
            return "ConnectionRefused";
        case URLError::cannotFindHost:
        case URLError::dnsLookupFailed:
            return "NameNotResolved";
        case URLError::notConnectedToInternet:
            return "InternetDisconnected";
        case URLError::networkConnectionLost:
            return "ConnectionReset";
        default:
            return "Failed";
    }
}

// The reasons are the protocol's names for what made a frame navigate. Those without a counterpart
// here, such as "scriptInitiated", are reported as other.
WKNavigationType navigationTypeForReason(const std::string& reason) {
    if (reason == "anchorClick")
        return WKNavigationType::linkActivated;
    if (reason == "formSubmissionGet" || reason == "formSubmissionPost") {
        return WKNavigationType::formSubmitted;
    }
    if (reason == "reload")
        return WKNavigationType::reload;
    return WKNavigationType::other;
}

// Takes one "name=value" per token: "width=400" sets the width, and a bare "resizable" is read as
// "resizable=yes". Names it does not know are ignored, and when a name is repeated the last token
// wins.
WKWindowFeatures windowFeatures(const std::vector<std::string>& tokens) {
    WKWindowFeatures features;
    for (const std::string& token : tokens) {
        // Without an equals sign this is npos, which substr() takes as the whole token, so the
        // name needs no case of its own.
        auto equals = token.find('=');
        std::string name = asciiLowercase(token.substr(0, equals));
        std::string value =
            equals == std::string::npos ? "yes" : asciiLowercase(token.substr(equals + 1));
        auto trim = [](std::string& s) {
            s.erase(0, s.find_first_not_of(" \t"));
            // For a string of blanks alone the search gives npos, and npos + 1 wraps to 0, so the
            // erase empties the string rather than throwing.
            s.erase(s.find_last_not_of(" \t") + 1);
        };
        trim(name);
        trim(value);
        const bool on = value == "yes" || value == "1" || value == "true";
        // Called just for the names that hold a number. std::stod() reads a leading number and
        // ignores the rest, so "400px" gives 400; a value such as "auto", or the "yes" of a bare
        // name, throws and leaves the feature unset.
        auto number = [&]() -> std::optional<double> {
            try {
                return std::stod(value);
            } catch (...) {
                return std::nullopt;
            }
        };
        if (name == "menubar")
            features.menuBarVisibility = on;
        if (name == "status")
            features.statusBarVisibility = on;
        if (name == "toolbar")
            features.toolbarsVisibility = on;
        if (name == "resizable")
            features.allowsResizing = on;
        if (name == "left" || name == "screenx")
            features.x = number();
        if (name == "top" || name == "screeny")
            features.y = number();
        if (name == "width")
            features.width = number();
        if (name == "height")
            features.height = number();
    }
    return features;
}

std::vector<std::string> splitFeatures(const std::string& features) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    // The end of the text counts as a last comma, hence the <=. For "a,b" start goes 0, 2, 4 and
    // the loop ends with two tokens; empty pieces, as between two commas or in an empty text, are
    // skipped.
    while (start <= features.size()) {
        auto comma = features.find(',', start);
        if (comma == std::string::npos)
            comma = features.size();
        if (comma > start)
            tokens.push_back(features.substr(start, comma - start));
        start = comma + 1;
    }
    return tokens;
}

bool isBodyFraming(std::string_view name) {
    return equalsIgnoringCase(name, "Content-Length") ||
           equalsIgnoringCase(name, "Content-Encoding") ||
           equalsIgnoringCase(name, "Transfer-Encoding");
}

// The status and header fields the browser gets for a response; the body is always whole and
// decoded, so fields that describe its framing on the wire are left out.
std::pair<int, json::array> describeResponse(const URLResponsePtr& response) {
    json::array headers;
    auto add = [&](std::string_view name, std::string_view value) {
        if (!isBodyFraming(name))
            headers.push_back(json::object{{"name", name}, {"value", value}});
    };
    if (auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response)) {
        // The lines are preferred because a list can hold the same name more than once, as with
        // two Set-Cookie fields. The field table serves when a response was made without lines.
        if (!http->headerLines().empty()) {
            for (const auto& [name, value] : http->headerLines())
                add(name, value);
        } else {
            for (const auto& [name, value] : http->allHeaderFields())
                add(name, value);
        }
        return {http->statusCode(), std::move(headers)};
    }
    // A response that is not HTTP still needs a type the browser can go by, so one is put
    // together, such as "text/html; charset=utf-8". It counts as status 200, as does a null
    // response, which is what a task that finishes without having given one leaves.
    if (response && response->mimeType()) {
        std::string type = *response->mimeType();
        if (response->textEncodingName())
            type += "; charset=" + *response->textEncodingName();
        add("Content-Type", type);
    }
    return {200, std::move(headers)};
}

class ChromiumPage;

// One request of the page served by a URL-scheme handler. Answers are queued and go to the
// browser in order as soon as a paused request can take them: a redirect's follow-up request
// and the delegate's response decision can arrive after the handler answered.
struct TaskRecord final : WKURLSchemeTask::Client, std::enable_shared_from_this<TaskRecord> {
    // Which members are set depends on the kind: a redirect has response and request, a response
    // just response, data just data, a failure just error, and finish none of them.
    struct Answer {
        enum class Kind { redirect, response, data, finish, fail } kind;
        URLResponsePtr response;
        std::optional<URLRequest> request;
        Bytes data;
        ErrorPtr error;
    };

    // Weak because a handler may hold on to its task for longer than the page lives; notify() then
    // finds no page, and the answer goes nowhere.
    std::weak_ptr<ChromiumPage> page;
    std::shared_ptr<WKURLSchemeTask> task;
    std::shared_ptr<WKURLSchemeHandler> handler;
    std::string sessionId;
    // Together with the session this is the record's key in tasks_, and it is what
    // Network.loadingFailed names. It stays as it was set in startTask() while interceptionId
    // changes with each redirect.
    std::string networkId;
    std::string frameId;
    std::string interceptionId;  // the paused request that takes the next answer; empty between
                                 // a redirect and its follow-up
    std::string redirectedFrom;
    bool isDocument = false;
    bool isMainFrame = false;
    // Holds what the handler answered but the browser has not been given yet. pumpTask() takes
    // from the front, so answers keep the handler's order however long they wait.
    std::deque<Answer> answers;
    URLResponsePtr response;
    // Collected in full, as the browser is given the body in one piece when the task finishes.
    Bytes body;
    // Set from the moment the response decision is due until it is made. pumpTask() stops
    // meanwhile, so body and finish stay queued and nothing of a refused document reaches the
    // browser.
    bool awaitingPolicy = false;
    // Keeps pumpTask() from running inside itself: a handler or delegate called from its loop may
    // produce the next answer, which the outer loop then picks up.
    bool pumping = false;
    // Final once set, whether by finish, failure or stop. It is what makes later answers,
    // decisions and a second stop have no effect.
    bool done = false;

    // The five callbacks just queue an answer and call notify(), which runs pumpTask() on the
    // calling thread without a lock. They must therefore come in on the main queue, like the rest
    // of the page's work.
    void taskDidPerformRedirection(WKURLSchemeTask&, URLResponsePtr r,
                                   URLRequest request) override {
        answers.push_back({Answer::Kind::redirect, std::move(r), std::move(request), {}, nullptr});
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
};

// One main-frame navigation, from load() or from the page.
struct NavigationState {
    // A state in requested_ is in the first phase; startNavigation() makes it provisional as it
    // moves to current_, and onFrameNavigated() makes it committed. The phase decides which
    // failure callback the delegate gets.
    enum class Phase { requested, provisional, committed };

    std::shared_ptr<WKNavigation> navigation;
    Phase phase = Phase::requested;
    URLRequest request;
    WKNavigationType type = WKNavigationType::other;
    // Set by load() and reload(). onActionDecided() then applies the caller's request to the
    // paused one, whereas a navigation the page began itself goes on as the browser sent it.
    bool fromLoad = false;
    bool withoutRequest = false;  // about: and data: documents never reach the browser's Fetch
    std::string networkId;        // the document request, whose id is the loader's
    // Filled in at commit. onLifecycleEvent() compares it, so that the load event of a document
    // since replaced does not finish this navigation.
    std::string loaderId;
    std::string interceptionId;  // network mode: the paused document request
    std::string sessionId;
    // Null when the browser loads the document itself. Comparing it with a record is how the code
    // tells that a task belongs to the current navigation.
    std::shared_ptr<TaskRecord> task;
};

// Counts the replies to a session's set-up commands and runs `done` on the main queue after the
// last one (failures count as replies: a command the browser refuses is not worth waiting for).
class SetupBarrier : public std::enable_shared_from_this<SetupBarrier> {
  public:
    explicit SetupBarrier(UniqueFunction<void()> done) : done_(std::move(done)) {}

    // Counts before it hands out the handler, so the reply cannot arrive ahead of its own count.
    // Each handler holds the barrier, which keeps it alive until the last reply without an owner
    // elsewhere.
    DevToolsConnection::ReplyHandler expect() {
        pending_.fetch_add(1);
        return [self = shared_from_this()](const json::object*, ErrorPtr) { self->arrive(); };
    }
    // No more commands: `done` may run once the outstanding ones replied.
    void seal() { arrive(); }

  private:
    void arrive() {
        // fetch_sub() returns the value from before, so 1 means that this was the last one. The
        // handlers may run on different threads, and just one of them can see that 1.
        if (pending_.fetch_sub(1) != 1)
            return;
        DispatchQueue::main()->async(std::move(done_));
    }

    // The initial 1 belongs to seal(). Without it a quick reply to the first command could bring
    // the count to 0 before the second was sent. With three commands the count reaches 4; the
    // replies and seal() may then come in any order, and whichever is last finds 1 and runs the
    // work.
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

    // Not part of the constructor, because weak_from_this() is empty until a shared_ptr owns the
    // page. WebPage::make() calls it right after creating one.
    void attachToController() { controller_->addObserver(weak_from_this()); }

    // WebPage
    void close() override;
    std::shared_ptr<WKNavigation> load(const URLRequest& request) override;
    std::shared_ptr<WKNavigation> reload() override;
    void stopLoading() override;
    void evaluateJavaScript(const std::string& script,
                            WKWebView::EvaluationHandler completionHandler) override;
    void setUserAgent(const std::optional<std::string>& userAgent) override;
    void terminateContentProcess() override;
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

  private:
    struct Session {
        std::string id;
        std::string targetId;
        bool isMain = false;
        bool isFrame = false;                               // a page or frame target, not a worker
        std::map<std::int64_t, std::string> contextFrames;  // default-world contexts
        // Has the same keys as contextFrames; the two are filled, erased and cleared together.
        std::map<std::int64_t, std::string> contextOrigins;
        std::vector<std::pair<std::uint64_t, std::string>> userScriptIds;  // generation, id
    };
    // What is known of one frame, by its id in frames_. Attaching creates it with a parent and no
    // address; each navigation then replaces it whole.
    struct Frame {
        std::string parentId;
        std::string url;
        std::string origin;
    };
    // An entry means that a paused request still waits for the delegate. Whoever takes the
    // decision erases it first, and when there is nothing to erase the request is gone and the
    // decision is dropped. Leaving the page, losing the session or a failed load all withdraw a
    // question by erasing its entry.
    struct PendingPolicy {
        std::string sessionId;
        std::string networkId;
    };

    std::shared_ptr<WKWebView> view() const;
    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const;
    std::shared_ptr<WKUIDelegate> uiDelegate() const;
    WKFrameInfo frameInfo(const std::string& frameId, const std::string& origin = {}) const;
    std::optional<URL> mainFrameURL() const;

    template <class F>
    DevToolsConnection::ReplyHandler onMain(F f);
    void send(const std::string& sessionId, const std::string& method, json::object params = {},
              DevToolsConnection::ReplyHandler handler = nullptr);

    void ensureStarted();
    void createTarget();
    void attachTarget();
    void failStart(const ErrorPtr& error);
    void whenReady(UniqueFunction<void()> work);
    // `done` runs on the main queue once the browser confirmed every set-up command.
    void setUpSession(Session& session, UniqueFunction<void()> done);
    void addUserScript(Session& session, std::string source,
                       std::optional<std::uint64_t> generation,
                       DevToolsConnection::ReplyHandler replied = nullptr);
    json::array fetchPatterns() const;
    std::string effectiveUserAgent() const;

    void onRequestPaused(Session& session, const json::object& params);
    void withRequestBody(const std::string& sessionId, const json::object& params,
                         UniqueFunction<void(std::optional<Bytes>)> continuation);
    URLRequest requestFromPause(const json::object& request, std::optional<Bytes> body) const;
    void onDocumentRequest(Session& session, const json::object& params, URLRequest request);
    void onActionDecided(WKNavigationActionPolicy policy, const std::string& sessionId,
                         const json::object& params, URLRequest request,
                         std::optional<NavigationState> candidate);
    void onRedirectFollowUp(Session& session, const json::object& params, URLRequest request);
    void onDocumentResponse(Session& session, const json::object& params);
    void startTask(const std::string& sessionId, const json::object& params, URLRequest request,
                   std::optional<NavigationState>* navigation);
    void continueRequest(const std::string& sessionId, const std::string& requestId,
                         const URLRequest* override = nullptr);
    void failRequest(const std::string& sessionId, const std::string& requestId,
                     const std::string& reason);
    void sendRedirect(TaskRecord& record, TaskRecord::Answer& answer);
    void askResponsePolicy(const std::shared_ptr<TaskRecord>& record);
    void fulfil(TaskRecord& record);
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
    void onWindowOpen(const json::object& params);
    void onEvaluated(std::uint64_t id, const json::object* result, ErrorPtr error);
    void completeEvaluation(std::uint64_t id, Result<WKWebView::JavaScriptResult> result);
    void failEvaluations(WKErrorCode code, bool later);

    // Not owned, as the web view owns the page. close() sets it to null, and view() and the
    // delegate accessors test it, so code after a close finds no view rather than a dangling
    // pointer.
    WKWebView* owner_;
    std::shared_ptr<WKWebViewConfiguration> configuration_;
    std::shared_ptr<WKUserContentController> controller_;
    std::shared_ptr<DevToolsConnection> connection_;

    // Set before the browser is tried and not cleared again, so a start that failed is not
    // repeated on each call; failed_ keeps the outcome.
    bool started_ = false;
    bool failed_ = false;
    // True once the set-up commands of the main session have been answered. From then on
    // whenReady() runs its work at once.
    bool ready_ = false;
    bool closed_ = false;
    // Set by onCrash() and cleared by the next commit of the main frame that is not an error page.
    // In between, evaluations fail at once instead of being sent to a renderer that is not there.
    bool crashed_ = false;
    bool loading_ = false;
    // Also the id of the page's main frame, which is why frame ids are compared with it all
    // through this code.
    std::string targetId_;
    std::string mainSessionId_;
    std::vector<UniqueFunction<void()>> whenReady_;
    std::map<std::string, Session> sessions_;
    std::map<std::string, Frame> frames_;
    std::map<std::string, std::shared_ptr<TaskRecord>> tasks_;     // by session and network id
    std::map<std::string, PendingPolicy> pendingPolicies_;         // by session and interception id
    std::map<std::string, WKNavigationType> nextNavigationTypes_;  // by frame id
    // The navigation asked for through load() or reload() that has not begun yet. A later call
    // replaces it, and the reply to the earlier one is then ignored.
    std::optional<NavigationState> requested_;
    // The navigation under way, provisional or committed. It is emptied by the load event, a
    // failure, a crash or close(), and not by the commit.
    std::optional<NavigationState> current_;
    std::optional<URL> url_;
    std::optional<std::string> userAgent_;
    // Completion handlers still owed an answer. Whoever removes an entry calls its handler, so a
    // late reply for an id no longer here does nothing.
    std::map<std::uint64_t, WKWebView::EvaluationHandler> evaluations_;
    std::uint64_t nextEvaluation_ = 1;
    // Raised whenever all user scripts are removed, so that a reply about a script added earlier
    // can be told from one that still counts.
    std::uint64_t userScriptGeneration_ = 0;
};

// The session comes first so that equal ids from two sessions stay apart. tasks_ passes a network
// id here, pendingPolicies_ an interception id.
std::string taskKey(const std::string& sessionId, const std::string& id) {
    return sessionId + '|' + id;
}

// Routes protocol events to the page that owns their session, on the main queue.
class SessionDirectory {
  public:
    static SessionDirectory& shared() {
        static NoDestructor<SessionDirectory> directory;  // outlives every page
        return *directory;
    }

    void subscribe(DevToolsConnection& connection) {
        if (subscribed_)
            return;
        subscribed_ = true;
        for (const char* method :
             {"Fetch.requestPaused", "Network.loadingFailed", "Page.frameNavigated",
              "Page.frameAttached", "Page.frameDetached", "Page.navigatedWithinDocument",
              "Page.frameRequestedNavigation", "Page.frameStartedNavigating", "Page.lifecycleEvent",
              "Page.javascriptDialogOpening", "Page.windowOpen", "Runtime.executionContextCreated",
              "Runtime.executionContextDestroyed", "Runtime.executionContextsCleared",
              "Runtime.bindingCalled", "Inspector.targetCrashed", "Target.attachedToTarget",
              "Target.detachedFromTarget"}) {
            tokens_.push_back(connection.subscribe(
                method, [method = std::string(method)](const json::object& params,
                                                       const std::string& sessionId) {
                    // Events that concern the browser rather than a page have no session to look
                    // up.
                    if (sessionId.empty())
                        return;
                    // The pages are confined to the main queue, while this callback runs wherever
                    // the connection reports events. The block needs its own copies, since it
                    // outlasts the call.
                    DispatchQueue::main()->async([method, params, sessionId] {
                        SessionDirectory::shared().route(method, params, sessionId);
                    });
                }));
        }
    }

    void add(const std::string& sessionId, std::weak_ptr<ChromiumPage> page) {
        pages_[sessionId] = std::move(page);
    }
    void remove(const std::string& sessionId) { pages_.erase(sessionId); }

  private:
    void route(const std::string& method, const json::object& params,
               const std::string& sessionId) {
        auto found = pages_.find(sessionId);
        if (found == pages_.end())
            return;
        // The strong reference keeps the page alive even if a delegate drops the web view during
        // the event. The iterator is left alone after the call, as the page may have changed the
        // map.
        if (auto page = found->second.lock()) {
            page->handleEvent(method, params, sessionId);
        } else {
            pages_.erase(found);
        }
    }

    bool subscribed_ = false;
    std::vector<ObservationToken> tokens_;
    std::map<std::string, std::weak_ptr<ChromiumPage>> pages_;
};

// Defined down here because it needs the complete ChromiumPage. A record whose page is gone leaves
// its answer queued and unsent.
void TaskRecord::notify() {
    if (auto owner = page.lock())
        owner->pumpTask(shared_from_this());
}

// The browser's own user agent, learnt once, for configurations that append an application name.
std::optional<std::string>& browserUserAgent() {
    static std::optional<std::string> userAgent;
    return userAgent;
}

// ---------------------------------------------------------------------------------------------
// Plumbing

std::shared_ptr<WKWebView> ChromiumPage::view() const {
    // Null after close(), and also while no shared_ptr owns the view, as during its destruction.
    // Callers test the result before they call a delegate or handler with it.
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

// Turns a function on the page into a reply handler that runs on the main queue and is skipped
// when the page has been destroyed. closed_ is not looked at here, so functions that must not act
// on a closed page check it themselves.
template <class F>
DevToolsConnection::ReplyHandler ChromiumPage::onMain(F f) {
    return [weak = weak_from_this(), f = std::move(f)](const json::object* result,
                                                       ErrorPtr error) mutable {
        // The reply's object is copied because the block runs after this handler has returned; the
        // function then gets a pointer to the copy, or null when there was no result.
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

// An empty session id addresses the browser itself, as the Target and Browser commands need.
// Without a connection the handler is called with an error before this returns, on the caller's
// own stack, so callers must not count on a later turn.
void ChromiumPage::send(const std::string& sessionId, const std::string& method,
                        json::object params, DevToolsConnection::ReplyHandler handler) {
    if (!connection_) {
        if (handler)
            handler(nullptr, makeWKError(WKErrorCode::unknown));
        return;
    }
    devtools::sendCommand(connection_, method, std::move(params), sessionId, std::move(handler));
}

WKFrameInfo ChromiumPage::frameInfo(const std::string& frameId, const std::string& origin) const {
    std::string url;
    std::string frameOrigin = origin;
    // An origin given by the caller wins over the recorded one: a script message knows the origin
    // of the very context it came from. A frame not recorded yet gives an info without a URL.
    if (auto found = frames_.find(frameId); found != frames_.end()) {
        url = found->second.url;
        if (frameOrigin.empty())
            frameOrigin = found->second.origin;
    }
    URLRequest request(URL::make(url));
    return WKFrameInfo(frameId == targetId_, std::move(request), securityOrigin(frameOrigin),
                       view());
}

std::optional<URL> ChromiumPage::mainFrameURL() const {
    // Until the main frame has committed something, the address that load() noted stands in for
    // it.
    auto found = frames_.find(targetId_);
    if (found == frames_.end())
        return url_;
    return URL::make(found->second.url);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void ChromiumPage::ensureStarted() {
    if (started_)
        return;
    started_ = true;
    try {
        connection_ = DevToolsConnection::shared();
    } catch (const std::exception& e) {
        os_log_with_type(pageLog(), OSLogType::error,
                         std::string("Cannot start the browser: ") + e.what());
        failed_ = true;
        return;
    }
    // Done before any target exists, so that no event of the page's session can come before there
    // is someone to receive it.
    SessionDirectory::shared().subscribe(*connection_);
    // The browser's own agent is needed just to put the application's name after it. It has to be
    // known before setUpSession() sends the override, so the target waits for the reply; if the
    // query fails, the page starts all the same and keeps the browser's agent.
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
    // The version reply may arrive after the web view closed the page; no target is opened then.
    if (closed_)
        return;
    // Not through onMain: a target made for a page that is gone by then must be closed.
    send({}, "Target.createTarget", {{"url", "about:blank"}},
         [weak = weak_from_this(), connection = connection_](const json::object* result,
                                                             ErrorPtr error) {
             // The id is taken out here as a string, since the reply object is not kept for the
             // block below.
             const std::string targetId = result ? text(*result, "targetId") : std::string();
             DispatchQueue::main()->async([weak, connection, targetId, error] {
                 auto page = weak.lock();
                 if (!page || page->closed_) {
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

// With "flatten" the session's messages travel over the same connection and are told apart by
// their session id, which is what SessionDirectory goes by.
void ChromiumPage::attachTarget() {
    send({}, "Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}},
         onMain([](ChromiumPage& page, const json::object* result, ErrorPtr error) {
             if (page.closed_)
                 return;
             const std::string sessionId = result ? text(*result, "sessionId") : std::string();
             if (sessionId.empty()) {
                 page.failStart(error);
                 return;
             }
             // The session is entered here and in SessionDirectory before its first command goes
             // out, because events for a session that is not known in both places are dropped.
             Session& session = page.sessions_[sessionId];
             session.id = sessionId;
             session.targetId = page.targetId_;
             session.isMain = true;
             session.isFrame = true;
             page.mainSessionId_ = sessionId;
             SessionDirectory::shared().add(sessionId, page.weak_from_this());
             page.setUpSession(session, [weak = page.weak_from_this()] {
                 auto page = weak.lock();
                 if (!page || page->closed_)
                     return;
                 // ready_ is set first, so work that calls whenReady() again runs at once. The
                 // list is moved out before the loop because one of its entries may close the
                 // page, and close() clears whenReady_.
                 page->ready_ = true;
                 auto work = std::move(page->whenReady_);
                 for (auto& w : work)
                     w();
             });
         }));
}

// Ends a start that got no target or no session. failed_ stays set, so whenReady() drops later
// work, and evaluations already waiting are answered now, as no reply will come for them.
void ChromiumPage::failStart(const ErrorPtr& error) {
    os_log_with_type(pageLog(), OSLogType::error,
                     "Cannot open a browser page: " +
                         (error ? error->localizedDescription() : std::string("no reply")));
    failed_ = true;
    whenReady_.clear();
    requested_.reset();
    loading_ = false;
    failEvaluations(WKErrorCode::unknown, false);
}

// Starts the browser on first use, so a web view that loads nothing costs no browser page. Work
// runs at once, or in order when set-up is done. After a failed start it is dropped without a
// word, so a caller that owes someone an answer has to look at failed_ itself, as
// evaluateJavaScript() does.
void ChromiumPage::whenReady(UniqueFunction<void()> work) {
    ensureStarted();
    if (failed_)
        return;
    if (ready_) {
        work();
    } else {
        whenReady_.push_back(std::move(work));
    }
}

// The web view's custom agent comes first and gets no name added. Otherwise it is the browser's
// own agent, a space and the application's name. An empty result means that neither applies, and
// setUpSession() then sends no override.
std::string ChromiumPage::effectiveUserAgent() const {
    if (userAgent_)
        return *userAgent_;
    const std::string& name = configuration_->applicationNameForUserAgent();
    if (!name.empty() && browserUserAgent())
        return *browserUserAgent() + " " + name;
    return {};
}

json::array ChromiumPage::fetchPatterns() const {
    json::array patterns;
    for (const char* scheme : {"http", "https"}) {
        const std::string pattern = std::string(scheme) + "://*";
        // A scheme with a handler needs one pattern, for requests of any type; one without needs
        // two, for documents at the request and the response stage. With a handler for http alone
        // the list holds 1 + 2 = 3 patterns.
        if (configuration_->urlSchemeHandler(scheme)) {
            patterns.push_back(json::object{{"urlPattern", pattern}, {"requestStage", "Request"}});
        } else {
            // Loaded by the browser itself; documents still pass the navigation delegate.
            for (const char* stage : {"Request", "Response"}) {
                patterns.push_back(json::object{{"urlPattern", pattern},
                                                {"resourceType", "Document"},
                                                {"requestStage", stage}});
            }
        }
    }
    return patterns;
}

void ChromiumPage::setUpSession(Session& session, UniqueFunction<void()> done) {
    // Some commands only reach the renderer later; a navigation sent before their replies can
    // commit without page events or scripts.
    auto barrier = std::make_shared<SetupBarrier>(std::move(done));
    const std::string id = session.id;
    // Sends one command and adds its reply to the barrier. It captures by reference, which is fine
    // because it is used within this function alone.
    auto step = [&](const std::string& method, json::object params = {}) {
        send(id, method, std::move(params), barrier->expect());
    };
    step("Page.enable");
    step("Runtime.enable");
    // Zero sizes keep the browser from storing response bodies for the protocol, which this code
    // does not ask for.
    step("Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}});
    // Every request reaches the handler, as scheme handlers' answers are never cached.
    step("Network.setCacheDisabled", {{"cacheDisabled", true}});
    // A service worker could answer requests itself; bypassed, they go on to where the Fetch
    // patterns pause them.
    step("Network.setBypassServiceWorker", {{"bypass", true}});
    // Lifecycle events serve the main frame's load event alone, and a crash is acted on just for
    // the main session, so other sessions do without both.
    if (session.isMain) {
        step("Page.setLifecycleEventsEnabled", {{"enabled", true}});
        step("Inspector.enable");
    }
    // Frames of other sites run in their own processes; they are set up like the page.
    step("Target.setAutoAttach",
         {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
    if (auto agent = effectiveUserAgent(); !agent.empty()) {
        step("Emulation.setUserAgentOverride", {{"userAgent", agent}});
    }
    step("Runtime.addBinding", {{"name", pagescripts::controlBindingName}});
    // Covers the handlers registered so far; scriptMessageHandlerAdded() brings later ones to the
    // sessions that exist by then.
    for (const auto& name : controller_->scriptMessageHandlerNames()) {
        step("Runtime.addBinding",
             {{"name", std::string(pagescripts::messageHandlerBindingPrefix) + name}});
    }
    // The bridge is added ahead of the user's scripts, which may use what it sets up. It has no
    // generation, so its id is not kept and allUserScriptsRemoved() leaves it in place.
    addUserScript(session, pagescripts::bridgeSource(), std::nullopt, barrier->expect());
    for (const auto& script : controller_->userScripts()) {
        addUserScript(session, pagescripts::injectedSource(*script), userScriptGeneration_,
                      barrier->expect());
    }
    step("Fetch.enable", {{"patterns", fetchPatterns()}});
    // Gives back the barrier's own count. Left out, the count would stop at 1 and the page would
    // not become ready.
    barrier->seal();
}

void ChromiumPage::addUserScript(Session& session, std::string source,
                                 std::optional<std::uint64_t> generation,
                                 DevToolsConnection::ReplyHandler replied) {
    send(session.id, "Page.addScriptToEvaluateOnNewDocument", {{"source", std::move(source)}},
         onMain([sessionId = session.id, generation, replied = std::move(replied)](
                    ChromiumPage& page, const json::object* result, ErrorPtr error) mutable {
             // The barrier is told before anything else, whether or not the script was accepted;
             // otherwise a refused script would hold up the whole set-up.
             if (replied)
                 replied(result, error);
             if (!result || !generation)
                 return;
             // Looked up again by id, as the session may have been detached while the command was
             // on its way.
             auto found = page.sessions_.find(sessionId);
             if (found == page.sessions_.end())
                 return;
             const std::string identifier = text(*result, "identifier");
             // For example, a script sent in generation 0 whose reply comes after
             // allUserScriptsRemoved() raised the number to 1: its id was not in the list that was
             // cleared, so it has to be removed here.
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
    for (auto& [_, session] : sessions_) {
        if (!session.isFrame)
            continue;
        addUserScript(session, pagescripts::injectedSource(*script), userScriptGeneration_);
    }
}

void ChromiumPage::allUserScriptsRemoved() {
    // Raised before the ids are gone through, so that replies still on their way count as stale
    // when they arrive.
    ++userScriptGeneration_;
    for (auto& [id, session] : sessions_) {
        for (const auto& [_, identifier] : session.userScriptIds) {
            send(id, "Page.removeScriptToEvaluateOnNewDocument", {{"identifier", identifier}});
        }
        session.userScriptIds.clear();
    }
}

void ChromiumPage::scriptMessageHandlerAdded(const std::string& name) {
    for (const auto& [id, session] : sessions_) {
        if (!session.isFrame)
            continue;
        send(id, "Runtime.addBinding",
             {{"name", std::string(pagescripts::messageHandlerBindingPrefix) + name}});
    }
}

void ChromiumPage::scriptMessageHandlerRemoved(const std::string& name) {
    // The page keeps the function; messages to a removed handler are dropped on arrival.
    for (const auto& [id, _] : sessions_) {
        send(id, "Runtime.removeBinding",
             {{"name", std::string(pagescripts::messageHandlerBindingPrefix) + name}});
    }
}

void ChromiumPage::setUserAgent(const std::optional<std::string>& userAgent) {
    userAgent_ = userAgent;
    if (!ready_)
        return;
    for (const auto& [id, _] : sessions_) {
        send(id, "Emulation.setUserAgentOverride", {{"userAgent", effectiveUserAgent()}});
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void ChromiumPage::handleEvent(const std::string& method, const json::object& params,
                               const std::string& sessionId) {
    if (closed_)
        return;
    auto found = sessions_.find(sessionId);
    if (found == sessions_.end())
        return;
    // Some of the handlers below erase sessions, this one perhaps among them, so the reference is
    // not used after a handler has been called.
    Session& session = found->second;
    if (method == "Fetch.requestPaused") {
        onRequestPaused(session, params);
    } else if (method == "Network.loadingFailed") {
        onLoadingFailed(session, params);
    } else if (method == "Page.frameNavigated") {
        onFrameNavigated(session, params);
    } else if (method == "Page.frameAttached") {
        // An entry that exists already is kept, so that a second report about a frame does not
        // wipe its address and origin.
        frames_.try_emplace(text(params, "frameId"), Frame{text(params, "parentFrameId"), {}, {}});
    } else if (method == "Page.frameDetached") {
        // "swap" means that the frame moves to another process and lives on there, so what is
        // known of it stays.
        if (text(params, "reason") != "swap")
            frames_.erase(text(params, "frameId"));
    } else if (method == "Page.navigatedWithinDocument") {
        // Fragments and history entries the page made itself.
        const std::string frameId = text(params, "frameId");
        // No request is made and no navigation starts, so no delegate is called; just the recorded
        // addresses follow.
        if (auto frame = frames_.find(frameId); frame != frames_.end()) {
            frame->second.url = text(params, "url");
        }
        if (frameId == targetId_)
            url_ = URL::make(text(params, "url"));
    } else if (method == "Page.frameRequestedNavigation") {
        onFrameRequestedNavigation(params);
    } else if (method == "Page.frameStartedNavigating") {
        const std::string type = text(params, "navigationType");
        const std::string frameId = text(params, "frameId");
        // The prefix takes in "reloadBypassingCache" as well. The type is kept by frame until
        // onDocumentRequest() meets the request that belongs to it and uses it up.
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
            // Just the page's own world of a frame is recorded. Isolated worlds stay unknown, and
            // onBindingCalled() therefore ignores calls from them.
            if (aux && flag(*aux, "isDefault")) {
                const auto id = integer(*context, "id").value_or(0);
                session.contextFrames[id] = text(*aux, "frameId");
                session.contextOrigins[id] = text(*context, "origin");
            }
        }
    } else if (method == "Runtime.executionContextDestroyed") {
        const auto id = integer(params, "executionContextId").value_or(0);
        session.contextFrames.erase(id);
        session.contextOrigins.erase(id);
    } else if (method == "Runtime.executionContextsCleared") {
        session.contextFrames.clear();
        session.contextOrigins.clear();
    } else if (method == "Runtime.bindingCalled") {
        onBindingCalled(session, params);
    } else if (method == "Inspector.targetCrashed") {
        // The crash of a frame in its own process leaves the page itself running.
        if (session.isMain)
            onCrash();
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
    // Entered before set-up starts, since events for the new session are looked up here.
    Session& session = sessions_[sessionId];
    session.id = sessionId;
    session.targetId = text(*info, "targetId");
    SessionDirectory::shared().add(sessionId, weak_from_this());
    if (type == "iframe") {
        session.isFrame = true;
        // The frame was attached paused. It is let go after the last set-up reply, so that its
        // scripts, bindings and request patterns are in place before its document runs.
        setUpSession(session, [weak = weak_from_this(), sessionId] {
            auto page = weak.lock();
            if (page && !page->closed_)
                page->send(sessionId, "Runtime.runIfWaitingForDebugger");
        });
        return;
    }
    // Workers load through the page's handlers too, but have no documents of their own.
    send(sessionId, "Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}});
    send(sessionId, "Network.setCacheDisabled", {{"cacheDisabled", true}});
    send(sessionId, "Fetch.enable", {{"patterns", fetchPatterns()}});
    // Sent after the commands above, so that the worker's own requests meet the patterns from the
    // time it starts to run.
    send(sessionId, "Runtime.runIfWaitingForDebugger");
}

void ChromiumPage::onDetached(const json::object& params) {
    const std::string sessionId = text(params, "sessionId");
    // The main session is left to close() and onCrash(); a session that was dropped earlier needs
    // nothing more.
    if (sessionId == mainSessionId_ || !sessions_.contains(sessionId))
        return;
    // Collected first, because stopTask() erases the record from tasks_, which must not happen
    // while that map is being walked.
    std::vector<std::shared_ptr<TaskRecord>> orphans;
    for (const auto& [_, record] : tasks_) {
        if (record->sessionId == sessionId)
            orphans.push_back(record);
    }
    for (const auto& record : orphans)
        stopTask(record);
    // Decisions the delegate still owes for this session find no entry and are dropped.
    std::erase_if(pendingPolicies_,
                  [&](const auto& entry) { return entry.second.sessionId == sessionId; });
    sessions_.erase(sessionId);
    SessionDirectory::shared().remove(sessionId);
}

// ---------------------------------------------------------------------------------------------
// Requests

URLRequest ChromiumPage::requestFromPause(const json::object& request,
                                          std::optional<Bytes> body) const {
    // The protocol reports the fragment in a field of its own, so it is put back for handlers and
    // delegates.
    URLRequest result(URL::make(text(request, "url") + text(request, "urlFragment")));
    result.setHTTPMethod(text(request, "method"));
    if (auto headers = child(request, "headers")) {
        for (const auto& [name, value] : *headers) {
            if (value.is_string())
                result.setValue(std::string(value.get_string()), name);
        }
    }
    // Without a body the request is left as it is, which differs from a request with an empty one.
    if (body)
        result.setHTTPBody(std::move(body));
    // For a main-frame document onDocumentRequest() replaces this with the request's own address,
    // since the recorded one is still that of the page being left.
    result.setMainDocumentURL(mainFrameURL());
    return result;
}

// Finds the body in one of four ways: there is none, it comes in pieces as base64, it comes as
// text, or it has to be fetched. In the first three the continuation runs before this returns; in
// the last it runs on a later turn, or not at all if the page has been destroyed. Callers must not
// hold references into the page across it.
void ChromiumPage::withRequestBody(const std::string& sessionId, const json::object& params,
                                   UniqueFunction<void(std::optional<Bytes>)> continuation) {
    auto request = child(params, "request");
    if (!request || !flag(*request, "hasPostData")) {
        continuation(std::nullopt);
        return;
    }
    if (auto entries = request->if_contains("postDataEntries"); entries && entries->is_array()) {
        Bytes body;
        for (const auto& entry : entries->get_array()) {
            if (!entry.is_object())
                continue;
            if (auto bytes = pagescripts::base64Decode(text(entry.get_object(), "bytes"))) {
                body.insert(body.end(), bytes->begin(), bytes->end());
            }
        }
        continuation(std::move(body));
        return;
    }
    if (auto postData = request->if_contains("postData"); postData && postData->is_string()) {
        const auto& data = postData->get_string();
        continuation(Bytes(data.begin(), data.end()));
        return;
    }
    // Large bodies are left out of the event.
    send(sessionId, "Network.getRequestPostData", {{"requestId", text(params, "networkId")}},
         onMain([continuation = std::move(continuation)](ChromiumPage&, const json::object* result,
                                                         ErrorPtr) mutable {
             if (!result) {
                 // The fetch failed. The request goes on with an empty body, as it would stay
                 // paused if the continuation were not called.
                 continuation(Bytes{});
                 return;
             }
             const std::string data = text(*result, "postData");
             if (flag(*result, "base64Encoded")) {
                 continuation(pagescripts::base64Decode(data).value_or(Bytes{}));
             } else {
                 continuation(Bytes(data.begin(), data.end()));
             }
         }));
}

// Entry point for whatever the Fetch patterns stop. A paused request waits until it is continued,
// failed or fulfilled, so the branches lead to one of these, some of them by way of a delegate or
// a handler.
void ChromiumPage::onRequestPaused(Session& session, const json::object& params) {
    const std::string requestId = text(params, "requestId");
    // These two fields are present just at the response stage, which is how the second pause of a
    // document the browser loads itself is told from the first.
    if (params.contains("responseStatusCode") || params.contains("responseErrorReason")) {
        onDocumentResponse(session, params);
        return;
    }
    withRequestBody(session.id, params,
                    [weak = weak_from_this(), sessionId = session.id,
                     params](std::optional<Bytes> body) mutable {
                        auto page = weak.lock();
                        if (!page || page->closed_)
                            return;
                        // The body may have taken a trip to the browser, so the session is found
                        // anew by its id rather than by a captured reference.
                        auto found = page->sessions_.find(sessionId);
                        if (found == page->sessions_.end())
                            return;
                        Session& session = found->second;
                        const std::string requestId = text(params, "requestId");
                        auto requestObject = child(params, "request");
                        if (!requestObject)
                            return;
                        URLRequest request =
                            page->requestFromPause(*requestObject, std::move(body));
                        if (!request.url()) {
                            page->failRequest(sessionId, requestId, "Failed");
                            return;
                        }
                        // Set when this request follows a redirect. It then belongs to a task or
                        // navigation that already exists, so it must not start a new one.
                        if (!text(params, "redirectedRequestId").empty()) {
                            page->onRedirectFollowUp(session, params, std::move(request));
                            return;
                        }
                        const std::string type = text(params, "resourceType");
                        // The browser's own favicon fetch: a web view never asks for one.
                        if (type == "Other" && request.url()->path() == "/favicon.ico") {
                            page->failRequest(sessionId, requestId, "Aborted");
                            return;
                        }
                        if (type == "Document") {
                            page->onDocumentRequest(session, params, std::move(request));
                            return;
                        }
                        page->startTask(sessionId, params, std::move(request), nullptr);
                    });
}

void ChromiumPage::askActionPolicy(const WKNavigationAction& action,
                                   UniqueFunction<void(WKNavigationActionPolicy)> decided) {
    auto delegate = navigationDelegate();
    auto webView = view();
    // With nobody to ask, the answer is yes and decided runs before this returns. Callers
    // therefore have to enter the request in pendingPolicies_ before they ask.
    if (!delegate || !webView) {
        decided(WKNavigationActionPolicy::allow);
        return;
    }
    delegate->decidePolicyForNavigationAction(
        webView, action, [decided = std::move(decided)](WKNavigationActionPolicy policy) mutable {
            // A decision may come from any thread; the page acts on the main queue.
            if (Thread::isMainThread()) {
                decided(policy);
            } else {
                DispatchQueue::main()->async(
                    [decided = std::move(decided), policy]() mutable { decided(policy); });
            }
        });
}

void ChromiumPage::onDocumentRequest(Session& session, const json::object& params,
                                     URLRequest request) {
    const std::string requestId = text(params, "requestId");
    const std::string frameId = text(params, "frameId");
    const bool isMain = frameId == targetId_;
    WKNavigationType type = WKNavigationType::other;
    // The frame's earlier events told what kind of navigation this is. The note is used once, so
    // that the next request of the frame does not inherit it.
    if (auto found = nextNavigationTypes_.find(frameId); found != nextNavigationTypes_.end()) {
        type = found->second;
        nextNavigationTypes_.erase(found);
    }
    std::optional<NavigationState> candidate;
    if (isMain) {
        // Decides whether this request is the one load() or reload() asked for. If the address
        // differs, the page began a navigation of its own: that gets a fresh WKNavigation, and the
        // one asked for stays in requested_ until its own request comes.
        if (requested_ && !requested_->withoutRequest && requested_->request.url() &&
            sameDocument(*requested_->request.url(), *request.url())) {
            candidate = std::move(requested_);
            requested_.reset();
            // The caller's method, fields and body, with what the browser adds.
            URLRequest merged = candidate->request;
            // Fields the caller set win, and the browser's fill the gaps: a caller's own "Accept"
            // stays, while a "User-Agent" the caller did not name is taken from the browser.
            for (const auto& [name, value] : request.allHTTPHeaderFields()) {
                if (!merged.value(name))
                    merged.setValue(value, name);
            }
            merged.setMainDocumentURL(merged.url());
            request = std::move(merged);
            type = candidate->type;
        } else {
            candidate = NavigationState{};
            candidate->navigation = std::make_shared<WKNavigation>();
            candidate->type = type;
            request.setMainDocumentURL(request.url());
        }
        // The candidate travels with the question and not in current_, so the navigation under way
        // is left in peace until the delegate has agreed to the new one.
        candidate->request = request;
        candidate->networkId = text(params, "networkId");
        candidate->sessionId = session.id;
    }
    WKNavigationAction action(request, type, frameInfo(isMain ? targetId_ : frameId),
                              frameInfo(frameId));
    // Entered before the question, as the answer may come at once and onActionDecided() looks for
    // the entry.
    pendingPolicies_[taskKey(session.id, requestId)] = {session.id, text(params, "networkId")};
    askActionPolicy(action, [weak = weak_from_this(), sessionId = session.id, params,
                             request = std::move(request), candidate = std::move(candidate)](
                                WKNavigationActionPolicy policy) mutable {
        if (auto page = weak.lock()) {
            page->onActionDecided(policy, sessionId, params, std::move(request),
                                  std::move(candidate));
        }
    });
}

void ChromiumPage::onActionDecided(WKNavigationActionPolicy policy, const std::string& sessionId,
                                   const json::object& params, URLRequest request,
                                   std::optional<NavigationState> candidate) {
    const std::string requestId = text(params, "requestId");
    // Gone meanwhile: the page gave up the request, or the web view closed.
    if (closed_ || pendingPolicies_.erase(taskKey(sessionId, requestId)) == 0)
        return;
    // The candidate is dropped here without having started, so the delegate hears of no start or
    // failure for it, and current_ goes on as it was.
    if (policy != WKNavigationActionPolicy::allow) {
        failRequest(sessionId, requestId, "Aborted");
        return;
    }
    const bool served =
        static_cast<bool>(configuration_->urlSchemeHandler(schemeOf(request.url())));
    if (candidate) {
        candidate->interceptionId = requestId;
        // Starting calls the delegate, which may close the page or begin something else; hence the
        // check after it.
        startNavigation(std::move(*candidate));
        if (closed_ || !current_)
            return;
    }
    if (served) {
        // The pointer lets startTask() tie the new task to current_. candidate has been moved from
        // by now, but still tells whether this was a main-frame navigation, which is what is asked
        // here and below.
        startTask(sessionId, params, std::move(request), candidate ? &current_ : nullptr);
    } else {
        const bool fromLoad = candidate && current_ && current_->fromLoad;
        continueRequest(sessionId, requestId, fromLoad ? &request : nullptr);
    }
}

// Makes the given state the current navigation. The previous one is ended first, so the delegate
// hears the failure of the old navigation before the start of the new: a second load during a
// provisional one gives didFailProvisionalNavigation with cancelled, then
// didStartProvisionalNavigation.
void ChromiumPage::startNavigation(NavigationState state) {
    // A new navigation ends the one before it.
    endNavigation(
        URLError::make(URLError::cancelled, current_ ? current_->request.url() : std::nullopt));
    state.phase = NavigationState::Phase::provisional;
    // Copied out because the state is moved on below.
    auto navigation = state.navigation;
    url_ = state.request.url();
    loading_ = true;
    current_ = std::move(state);
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->didStartProvisionalNavigation(webView, navigation);
    }
}

// Ends the current navigation with an error and does nothing when there is none, so callers need
// not check. Before a commit the delegate gets the provisional form of the failure, after it the
// other.
void ChromiumPage::endNavigation(ErrorPtr error) {
    if (!current_)
        return;
    // Taken out and cleared before anyone is called, so that a delegate which loads something else
    // from its failure callback does not have that load overwritten here.
    NavigationState state = std::move(*current_);
    current_.reset();
    loading_ = false;
    // A task that has finished or failed is left alone; one still at work is told to stop, as its
    // answers have nowhere to go.
    if (state.task && !state.task->done)
        stopTask(state.task);
    auto webView = view();
    auto delegate = navigationDelegate();
    if (!delegate || !webView)
        return;
    if (state.phase == NavigationState::Phase::committed) {
        delegate->didFailNavigation(webView, state.navigation, std::move(error));
    } else {
        delegate->didFailProvisionalNavigation(webView, state.navigation, std::move(error));
    }
}

// Hands a paused request to the handler of its scheme. navigation is given for a main-frame
// document and null otherwise.
void ChromiumPage::startTask(const std::string& sessionId, const json::object& params,
                             URLRequest request, std::optional<NavigationState>* navigation) {
    const std::string requestId = text(params, "requestId");
    auto handler = configuration_->urlSchemeHandler(schemeOf(request.url()));
    auto webView = view();
    if (!handler) {
        continueRequest(sessionId, requestId);
        return;
    }
    if (!webView) {
        failRequest(sessionId, requestId, "Aborted");
        return;
    }
    auto record = std::make_shared<TaskRecord>();
    record->page = weak_from_this();
    record->handler = handler;
    record->sessionId = sessionId;
    record->networkId = text(params, "networkId");
    record->frameId = text(params, "frameId");
    record->interceptionId = requestId;
    record->isDocument = text(params, "resourceType") == "Document";
    record->isMainFrame = record->isDocument && record->frameId == targetId_;
    record->task = std::make_shared<WKURLSchemeTask>(std::move(request), record);
    if (navigation && *navigation)
        (*navigation)->task = record;
    // Entered before the handler starts, because it may answer everything inside start(). A task
    // that finishes there looks itself up to be removed, and would stay in the map if it were
    // added afterwards.
    tasks_[taskKey(sessionId, record->networkId)] = record;
    handler->start(webView, record->task);
}

void ChromiumPage::continueRequest(const std::string& sessionId, const std::string& requestId,
                                   const URLRequest* override) {
    json::object params{{"requestId", requestId}};
    // Page.navigate was sent with an address alone, so the browser makes a GET. For a load with
    // another method, method and body are set here, the body as base64, as the protocol wants it.
    // For a GET the request goes on as it is.
    if (override && override->httpMethod() != "GET") {
        params["method"] = override->httpMethod();
        if (override->httpBody())
            params["postData"] = pagescripts::base64Encode(*override->httpBody());
    }
    send(sessionId, "Fetch.continueRequest", std::move(params));
}

void ChromiumPage::failRequest(const std::string& sessionId, const std::string& requestId,
                               const std::string& reason) {
    // A task between a redirect and its follow-up has no paused request, so there is nothing to
    // fail.
    if (requestId.empty())
        return;
    // A request the page gave up is answered "Invalid InterceptionId"; nothing to do then.
    send(sessionId, "Fetch.failRequest", {{"requestId", requestId}, {"errorReason", reason}});
}

// Continues a chain of redirects. When a task answers request A with a redirect, redirectedFrom
// becomes A; the browser then pauses request B and names A as the one it came from, and the same
// task goes on with B. A main document the browser loads itself is followed through current_ in
// the same manner; other requests just continue.
void ChromiumPage::onRedirectFollowUp(Session& session, const json::object& params,
                                      URLRequest request) {
    const std::string requestId = text(params, "requestId");
    const std::string redirectedFrom = text(params, "redirectedRequestId");
    std::shared_ptr<TaskRecord> record;
    // Searched one by one, as the map is keyed by network id and the link between the two requests
    // is the interception id.
    for (const auto& [_, candidate] : tasks_) {
        if (candidate->sessionId == session.id && candidate->redirectedFrom == redirectedFrom) {
            record = candidate;
            break;
        }
    }
    const bool isMainNetworkRedirect = !record && current_ && current_->sessionId == session.id &&
                                       current_->interceptionId == redirectedFrom;
    if (!record && !isMainNetworkRedirect) {
        continueRequest(session.id, requestId);
        return;
    }
    const std::string frameId = text(params, "frameId");
    const bool isDocument = text(params, "resourceType") == "Document";
    if (isMainNetworkRedirect) {
        // Moved on to the new request, so that the next redirect in the chain is recognised in
        // turn.
        current_->interceptionId = requestId;
        auto webView = view();
        if (auto delegate = navigationDelegate(); delegate && webView) {
            delegate->didReceiveServerRedirectForProvisionalNavigation(webView,
                                                                       current_->navigation);
        }
        // The delegate may have closed the page or started another navigation, in which case this
        // request no longer concerns it.
        if (closed_ || !current_ || current_->interceptionId != requestId)
            return;
    }
    // Shared by both ways below: called directly for a sub-resource, and by the delegate's
    // decision for a document.
    auto proceed = [weak = weak_from_this(), sessionId = session.id, requestId, record,
                    isMainNetworkRedirect](WKNavigationActionPolicy policy) {
        auto page = weak.lock();
        if (!page || page->closed_)
            return;
        if (page->pendingPolicies_.erase(taskKey(sessionId, requestId)) == 0)
            return;
        // A refusal ends three things where they exist: the paused request, the task behind it,
        // and the current navigation if it is the one that was redirected.
        if (policy != WKNavigationActionPolicy::allow) {
            page->failRequest(sessionId, requestId, "Aborted");
            if (record)
                page->stopTask(record);
            const bool isCurrent = page->current_ && ((record && page->current_->task == record) ||
                                                      isMainNetworkRedirect);
            if (isCurrent)
                page->endNavigation(
                    makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
            return;
        }
        if (!record) {
            page->continueRequest(sessionId, requestId);
            return;
        }
        // The task was stopped or failed while the delegate decided, so no answer will come for
        // the new request.
        if (record->done) {
            page->failRequest(sessionId, requestId, "Aborted");
            return;
        }
        // The record has a paused request again, so answers the handler gave since the redirect
        // can now be sent.
        record->interceptionId = requestId;
        page->pumpTask(record);
    };
    // Entered for sub-resources too, as proceed looks for the entry whichever way it is reached.
    pendingPolicies_[taskKey(session.id, requestId)] = {session.id, text(params, "networkId")};
    if (!isDocument) {
        proceed(WKNavigationActionPolicy::allow);
        return;
    }
    WKNavigationAction action(std::move(request), WKNavigationType::other,
                              frameInfo(frameId == targetId_ ? targetId_ : frameId),
                              frameInfo(frameId));
    askActionPolicy(action, std::move(proceed));
}

void ChromiumPage::onDocumentResponse(Session& session, const json::object& params) {
    // Network mode: the browser loaded a document itself; the delegate decides on its response.
    const std::string requestId = text(params, "requestId");
    const auto status = integer(params, "responseStatusCode");
    // A redirect is left to the browser, whose follow-up request is then handled on its own, and
    // an error has no response to decide on.
    if (!status || (*status >= 300 && *status < 400) || params.contains("responseErrorReason")) {
        continueRequest(session.id, requestId);
        return;
    }
    auto requestObject = child(params, "request");
    auto url = requestObject ? URL::make(text(*requestObject, "url")) : std::nullopt;
    auto webView = view();
    auto delegate = navigationDelegate();
    if (!url || !delegate || !webView) {
        continueRequest(session.id, requestId);
        return;
    }
    // Kept as a list in the order received, so repeated fields survive.
    HTTPURLResponse::HeaderLines lines;
    if (auto headers = params.if_contains("responseHeaders"); headers && headers->is_array()) {
        for (const auto& header : headers->get_array()) {
            if (header.is_object()) {
                lines.emplace_back(text(header.get_object(), "name"),
                                   text(header.get_object(), "value"));
            }
        }
    }
    auto response =
        HTTPURLResponse::make(*url, static_cast<int>(*status), "HTTP/1.1", std::move(lines));
    const bool isMain = text(params, "frameId") == targetId_;
    pendingPolicies_[taskKey(session.id, requestId)] = {session.id, text(params, "networkId")};
    delegate->decidePolicyForNavigationResponse(
        webView, WKNavigationResponse(response, isMain),
        [weak = weak_from_this(), sessionId = session.id, requestId,
         isMain](WKNavigationResponsePolicy policy) {
            // Put on the main queue even if the decision comes at once, so it takes effect after
            // the delegate's call has returned and not in the middle of it.
            DispatchQueue::main()->async([weak, sessionId, requestId, isMain, policy] {
                auto page = weak.lock();
                if (!page || page->closed_)
                    return;
                if (page->pendingPolicies_.erase(taskKey(sessionId, requestId)) == 0)
                    return;
                if (policy == WKNavigationResponsePolicy::allow) {
                    page->continueRequest(sessionId, requestId);
                    return;
                }
                page->failRequest(sessionId, requestId, "Aborted");
                // The response stage pauses under the same id as the request stage, so this tells
                // whether the refused document is that of the current navigation. A refused
                // sub-frame document ends no navigation.
                if (isMain && page->current_ && page->current_->interceptionId == requestId) {
                    page->endNavigation(
                        makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
                }
            });
        });
}

// ---------------------------------------------------------------------------------------------
// Scheme tasks

void ChromiumPage::pumpTask(const std::shared_ptr<TaskRecord>& record) {
    if (record->pumping || closed_)
        return;
    record->pumping = true;
    while (!record->done && !record->awaitingPolicy && !record->interceptionId.empty() &&
           !record->answers.empty()) {
        // Taken off the queue before it is handled, as the calls below can lead to new answers
        // being added.
        TaskRecord::Answer answer = std::move(record->answers.front());
        record->answers.pop_front();
        switch (answer.kind) {
            case TaskRecord::Answer::Kind::redirect:
                sendRedirect(*record, answer);
                break;
            case TaskRecord::Answer::Kind::response:
                record->response = std::move(answer.response);
                if (record->isDocument)
                    askResponsePolicy(record);
                break;
            case TaskRecord::Answer::Kind::data:
                // The first piece is moved in rather than copied, which spares a copy when the
                // handler delivers the body whole.
                if (record->body.empty()) {
                    record->body = std::move(answer.data);
                } else {
                    record->body.insert(record->body.end(), answer.data.begin(), answer.data.end());
                }
                break;
            case TaskRecord::Answer::Kind::finish:
                // Goes first because it reads the interception id and takes the body out of the
                // record.
                fulfil(*record);
                record->done = true;
                forgetTask(*record);
                break;
            case TaskRecord::Answer::Kind::fail:
                failTask(record, std::move(answer.error));
                break;
        }
    }
    record->pumping = false;
}

// Answers the paused request with a redirect and leaves the record waiting for the follow-up.
void ChromiumPage::sendRedirect(TaskRecord& record, TaskRecord::Answer& answer) {
    const auto& location = answer.request ? answer.request->url() : std::nullopt;
    auto [status, headers] = describeResponse(answer.response);
    // A status outside 300 to 399 would not make the browser follow: 200 becomes 302, while 307
    // stays as it is.
    if (status < 300 || status > 399)
        status = 302;
    // The handler's new request decides where to go, so any Location of the response is taken out
    // and that address is put in its place.
    json::array fields;
    for (auto& header : headers) {
        if (!equalsIgnoringCase(header.at("name").as_string(), "Location")) {
            fields.push_back(std::move(header));
        }
    }
    headers = std::move(fields);
    headers.push_back(json::object{
        {"name", "Location"}, {"value", location ? location->absoluteString() : std::string()}});
    send(record.sessionId, "Fetch.fulfillRequest",
         {{"requestId", record.interceptionId},
          {"responseCode", status},
          {"responseHeaders", headers}});
    // Done after the command, which still needs the id. The empty interceptionId makes pumpTask()
    // stop, and redirectedFrom is what onRedirectFollowUp() will look for.
    record.redirectedFrom = std::exchange(record.interceptionId, {});
    if (record.isMainFrame && current_ && current_->task.get() == &record) {
        auto webView = view();
        if (auto delegate = navigationDelegate(); delegate && webView) {
            delegate->didReceiveServerRedirectForProvisionalNavigation(webView,
                                                                       current_->navigation);
        }
    }
}

void ChromiumPage::askResponsePolicy(const std::shared_ptr<TaskRecord>& record) {
    // With no delegate awaitingPolicy stays unset, and pumpTask() goes on with the next answer in
    // the same loop.
    if (!navigationDelegate())
        return;
    record->awaitingPolicy = true;
    // Asked on a later turn, as the platform does: the handler finishes its answers first.
    DispatchQueue::main()->async([weak = weak_from_this(), record] {
        auto page = weak.lock();
        // By this turn the task may have been stopped or the page closed; there is no question
        // left to ask then.
        if (!page || page->closed_ || record->done)
            return;
        auto delegate = page->navigationDelegate();
        auto webView = page->view();
        // The delegate or the view went away since the question was due. That counts as consent,
        // and the pump has to be started again by hand, as nothing else would.
        if (!delegate || !webView) {
            record->awaitingPolicy = false;
            page->pumpTask(record);
            return;
        }
        delegate->decidePolicyForNavigationResponse(
            webView, WKNavigationResponse(record->response, record->isMainFrame),
            [weak, record](WKNavigationResponsePolicy policy) {
                auto decide = [weak, record, policy] {
                    auto page = weak.lock();
                    if (!page || page->closed_ || record->done)
                        return;
                    record->awaitingPolicy = false;
                    if (policy == WKNavigationResponsePolicy::allow) {
                        page->pumpTask(record);
                        return;
                    }
                    page->failRequest(record->sessionId, record->interceptionId, "Aborted");
                    // Worked out before stopTask() calls the handler, which may itself change what
                    // is current.
                    const bool isCurrent = page->current_ && page->current_->task == record;
                    page->stopTask(record);
                    if (isCurrent) {
                        page->endNavigation(
                            makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
                    }
                };
                // On the main thread the decision takes effect at once, inside the delegate's
                // call; from another thread it is sent over, since records and page belong to the
                // main queue.
                if (Thread::isMainThread()) {
                    decide();
                } else {
                    DispatchQueue::main()->async(std::move(decide));
                }
            });
    });
}

// Sends the whole answer of a finished task. The block captures what it needs, the connection
// included, and touches neither page nor record, so both may go while it encodes and sends. The
// body is moved out and is gone from the record afterwards.
void ChromiumPage::fulfil(TaskRecord& record) {
    auto [status, headers] = describeResponse(record.response);
    // Large bodies are encoded away from the main thread.
    DispatchQueue::global()->async(
        [connection = connection_, sessionId = record.sessionId, requestId = record.interceptionId,
         status = status, headers = std::move(headers), body = std::move(record.body)]() mutable {
            json::object params{{"requestId", requestId},
                                {"responseCode", status},
                                {"responseHeaders", std::move(headers)},
                                {"body", pagescripts::base64Encode(body)}};
            connection->send(
                "Fetch.fulfillRequest", std::move(params), sessionId,
                [connection, sessionId, requestId](const json::object*, ErrorPtr error) {
                    // Refused (an unusable status, say): the page sees a failure
                    // rather than waiting forever.
                    if (error && error->localizedDescription().find("Invalid InterceptionId") ==
                                     std::string::npos) {
                        connection->send("Fetch.failRequest",
                                         {{"requestId", requestId}, {"errorReason", "Failed"}},
                                         sessionId);
                    }
                });
        });
}

// The handler reported an error. A sub-resource passes a matching reason to the page, such as
// "TimedOut"; a document is aborted, and the error goes to the navigation delegate instead.
void ChromiumPage::failTask(const std::shared_ptr<TaskRecord>& record, ErrorPtr error) {
    record->done = true;
    forgetTask(*record);
    // A failed document leaves the frame as it was, without an error page.
    failRequest(record->sessionId, record->interceptionId,
                record->isDocument ? "Aborted" : errorReason(error));
    if (record->isMainFrame && current_ && current_->task == record) {
        // The handler ended this task itself, so the navigation lets go of it before it is ended
        // and does not ask the handler to stop.
        current_->task.reset();
        endNavigation(std::move(error));
    }
}

// Ends a task from the page's side. Nothing is sent to the browser from here. The argument must
// not be a reference to the entry in tasks_ itself, as forgetTask() erases that entry while record
// is still in use.
void ChromiumPage::stopTask(const std::shared_ptr<TaskRecord>& record, bool tellHandler) {
    if (record->done)
        return;
    // Marked and forgotten before the handler is called, so that answers or a second stop coming
    // out of stop() have no effect.
    record->done = true;
    forgetTask(*record);
    WKURLSchemeTaskAccess::markStopped(*record->task);
    if (!tellHandler)
        return;
    record->handler->stop(view(), record->task);
}

void ChromiumPage::forgetTask(const TaskRecord& record) {
    auto found = tasks_.find(taskKey(record.sessionId, record.networkId));
    // The pointers are compared because the key may by now belong to a newer record, which has to
    // stay.
    if (found != tasks_.end() && found->second.get() == &record)
        tasks_.erase(found);
}

void ChromiumPage::onLoadingFailed(Session& session, const json::object& params) {
    // In events of the Network domain this name means the network id, not the interception id that
    // Fetch events carry under it.
    const std::string networkId = text(params, "requestId");
    // The page gave up the request, so a decision the delegate still owes for it must not be acted
    // on.
    std::erase_if(pendingPolicies_, [&](const auto& entry) {
        return entry.second.sessionId == session.id && entry.second.networkId == networkId;
    });
    if (auto found = tasks_.find(taskKey(session.id, networkId)); found != tasks_.end()) {
        // Copied, since stopTask() erases the map's own reference.
        auto record = found->second;
        const bool isCurrent = current_ && current_->task == record;
        stopTask(record);
        if (isCurrent)
            endNavigation(URLError::make(URLError::cancelled, current_->request.url()));
        return;
    }
    // Reached for a document the browser loads itself. Once committed, the navigation is not ended
    // from here.
    if (current_ && current_->sessionId == session.id && current_->networkId == networkId &&
        current_->phase == NavigationState::Phase::provisional) {
        endNavigation(
            flag(params, "canceled")
                ? URLError::make(URLError::cancelled, current_->request.url())
                : urlErrorForNetError(text(params, "errorText"), current_->request.url()));
    }
}

// ---------------------------------------------------------------------------------------------
// Navigations

std::shared_ptr<WKNavigation> ChromiumPage::load(const URLRequest& request) {
    const auto url = request.url();
    if (!url)
        return nullptr;
    auto navigation = std::make_shared<WKNavigation>();
    NavigationState state;
    state.navigation = navigation;
    state.request = request;
    state.fromLoad = true;
    state.withoutRequest = !isFetchScheme(schemeOf(url));
    requested_ = std::move(state);
    url_ = url;
    loading_ = true;
    whenReady([weak = weak_from_this(), navigation, url = *url] {
        auto page = weak.lock();
        if (!page)
            return;
        // The navigation goes along with the command, so that the reply can be matched to the load
        // it belongs to.
        page->send(page->mainSessionId_, "Page.navigate", {{"url", url.absoluteString()}},
                   page->onMain([navigation, url](ChromiumPage& page, const json::object* result,
                                                  ErrorPtr error) {
                       page.onNavigateReply(navigation, url, result, std::move(error));
                   }));
    });
    return navigation;
}

void ChromiumPage::onNavigateReply(const std::shared_ptr<WKNavigation>& navigation, const URL& url,
                                   const json::object* result, ErrorPtr error) {
    // Either a later load took this one's place, or the document request has already claimed it
    // and its fate is told by other events.
    if (!requested_ || requested_->navigation != navigation)
        return;
    const std::string errorText = result ? text(*result, "errorText") : std::string();
    if (!error && errorText.empty())
        return;
    // It failed before its document was asked for (an unusable URL, say).
    NavigationState state = std::move(*requested_);
    requested_.reset();
    // Started just to be ended, so that the delegate gets a start before the failure, as with any
    // other load. A refused command counts as badURL; a reply with "net::ERR_INVALID_URL" comes to
    // the same through the table.
    startNavigation(std::move(state));
    endNavigation(error ? URLError::make(URLError::badURL, url)
                        : urlErrorForNetError(errorText, url));
}

std::shared_ptr<WKNavigation> ChromiumPage::reload() {
    auto current = mainFrameURL();
    // The blank document a new target begins with is nothing to reload.
    if (!current || current->absoluteString() == "about:blank")
        return nullptr;
    auto navigation = std::make_shared<WKNavigation>();
    NavigationState state;
    state.navigation = navigation;
    state.request = URLRequest(current);
    // Given to the delegate as the action's type when onDocumentRequest() matches the reloaded
    // document to this state by its address.
    state.type = WKNavigationType::reload;
    state.fromLoad = true;
    state.withoutRequest = !isFetchScheme(schemeOf(current));
    requested_ = std::move(state);
    loading_ = true;
    whenReady([weak = weak_from_this()] {
        if (auto page = weak.lock())
            page->send(page->mainSessionId_, "Page.reload");
    });
    return navigation;
}

void ChromiumPage::stopLoading() {
    // Cleared first, so that a reply to Page.navigate still on its way finds nothing to fail.
    requested_.reset();
    if (ready_)
        send(mainSessionId_, "Page.stopLoading");
    endNavigation(URLError::make(URLError::cancelled, current_ ? current_->request.url() : url_));
    loading_ = false;
}

void ChromiumPage::onFrameRequestedNavigation(const json::object& params) {
    const std::string frameId = text(params, "frameId");
    // Kept for the document request that is expected to follow from the same frame.
    nextNavigationTypes_[frameId] = navigationTypeForReason(text(params, "reason"));
    auto url = URL::make(text(params, "url"));
    const std::string scheme = schemeOf(url);
    if (!url || isBrowserScheme(scheme))
        return;
    // mailto:, tel: and application schemes never load here; the delegate still hears of them,
    // as it may hand them to another application.
    WKNavigationAction action(URLRequest(url), nextNavigationTypes_[frameId], frameInfo(frameId),
                              frameInfo(frameId));
    // No document request will come for such an address, so the note is taken back before it can
    // mark some later navigation.
    nextNavigationTypes_.erase(frameId);
    // The answer is ignored because no request is paused on it.
    askActionPolicy(action, [](WKNavigationActionPolicy) {});
}

// Records the commit of any frame, and for the main frame moves the current navigation from
// provisional to committed.
void ChromiumPage::onFrameNavigated(Session& session, const json::object& params) {
    auto frame = child(params, "frame");
    if (!frame)
        return;
    const std::string frameId = text(*frame, "id");
    const std::string url = text(*frame, "url") + text(*frame, "urlFragment");
    const std::string origin = text(*frame, "securityOrigin");
    frames_[frameId] = Frame{text(*frame, "parentId"), url, origin};
    if (frameId != targetId_ || !session.isMain)
        return;
    // The browser's own error page. The navigation it stands for is ended by other events, and
    // url_ keeps the address that was asked for.
    if (url.starts_with("chrome-error:"))
        return;
    crashed_ = false;
    // Documents without a usable origin, such as data: ones, store nothing under a site's name, so
    // they are not noted.
    if (!origin.empty() && origin != "null" && origin != "://") {
        configuration_->websiteDataStore()->noteOrigin(origin);
    }
    // No request was paused for this document, so its start was not reported yet. Start and commit
    // then follow each other within this one event.
    if (requested_ && requested_->withoutRequest) {
        NavigationState state = std::move(*requested_);
        requested_.reset();
        startNavigation(std::move(state));
        if (closed_ || !current_)
            return;
    }
    // The document changed without a provisional navigation waiting for it; the address follows,
    // and no delegate is called.
    if (!current_ || current_->phase != NavigationState::Phase::provisional) {
        url_ = URL::make(url);
        return;
    }
    current_->phase = NavigationState::Phase::committed;
    current_->loaderId = text(*frame, "loaderId");
    url_ = URL::make(url);
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->didCommitNavigation(webView, current_->navigation);
    }
}

// The load event of the main frame completes a navigation, provided it is committed and the loader
// is the one that committed it. Events of an earlier document fail the last test.
void ChromiumPage::onLifecycleEvent(const json::object& params) {
    if (text(params, "name") != "load" || text(params, "frameId") != targetId_)
        return;
    if (!current_ || current_->phase != NavigationState::Phase::committed ||
        current_->loaderId != text(params, "loaderId")) {
        return;
    }
    auto navigation = current_->navigation;
    // Cleared before the delegate is called, so that a load started from didFinishNavigation is
    // not mistaken for this one. If another load already waits in requested_, the page still
    // counts as loading.
    current_.reset();
    loading_ = requested_.has_value();
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->didFinishNavigation(webView, navigation);
    }
}

// Brings the page back to a state from which it can load again, and then tells the delegate, which
// may well reload from its callback. The navigation under way gets no failure callback of its own.
void ChromiumPage::onCrash() {
    crashed_ = true;
    // Moved out so that the loop walks a map nobody else changes; forgetTask() then finds nothing
    // to erase.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (const auto& [_, record] : tasks)
        stopTask(record);
    pendingPolicies_.clear();
    requested_.reset();
    current_.reset();
    loading_ = false;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        // The main session outlives its renderer and serves the next load, so just its script
        // contexts go. The sessions of frames and workers are dropped.
        if (it->first == mainSessionId_) {
            it->second.contextFrames.clear();
            it->second.contextOrigins.clear();
            ++it;
        } else {
            SessionDirectory::shared().remove(it->first);
            it = sessions_.erase(it);
        }
    }
    failEvaluations(WKErrorCode::webContentProcessTerminated, false);
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->webViewWebContentProcessDidTerminate(webView);
    }
}

// Has the browser crash the renderer. Nothing is cleaned up here: the crash comes back as an
// event, and onCrash() does the rest as for any other crash.
void ChromiumPage::terminateContentProcess() {
    whenReady([weak = weak_from_this()] {
        if (auto page = weak.lock())
            page->send(page->mainSessionId_, "Page.crash");
    });
}

// ---------------------------------------------------------------------------------------------
// Messages, windows and panels

void ChromiumPage::onBindingCalled(Session& session, const json::object& params) {
    // The binding event names a script context; frame and origin are taken from what was recorded
    // when that context was created, not from the message.
    const auto contextId = integer(params, "executionContextId").value_or(0);
    auto frame = session.contextFrames.find(contextId);
    if (frame == session.contextFrames.end())
        return;  // not a page's own world
    const std::string frameId = frame->second;
    const std::string origin = session.contextOrigins[contextId];
    const std::string name = text(params, "name");
    // The payload is text that page script can fill as it likes, so it is decoded before anything
    // looks at it, and dropped if that fails.
    auto body = pagescripts::decodePageValue(text(params, "payload"));
    if (!body) {
        os_log_with_type(pageLog(), OSLogType::error, "Dropped a page message that is not JSON");
        return;
    }
    if (name == pagescripts::controlBindingName) {
        onControlMessage(frameId, *body);
        return;
    }
    if (!name.starts_with(pagescripts::messageHandlerBindingPrefix))
        return;
    // What follows the prefix is the name the handler was registered under: the prefix and "login"
    // give "login". A handler that has been removed is simply not found.
    const std::string handlerName = name.substr(pagescripts::messageHandlerBindingPrefix.size());
    auto handler = controller_->scriptMessageHandler(handlerName);
    auto webView = view();
    if (!handler || !webView)
        return;
    WKScriptMessage message(std::move(*body), handlerName, frameInfo(frameId, origin), webView);
    handler->userContentController(controller_, message);
}

// Serves the bridge's own requests, told apart by "op"; those other than "close" and "open" are
// ignored. A field that is missing or not a string reads as empty.
void ChromiumPage::onControlMessage(const std::string& frameId, const PropertyList& message) {
    auto field = [&](std::string_view key) {
        auto value = message.find(key);
        return value && value->stringValue() ? *value->stringValue() : std::string();
    };
    const std::string op = field("op");
    if (op == "close") {
        auto delegate = uiDelegate();
        auto webView = view();
        // Just the main frame can close the web view; the same call from a sub-frame has no
        // effect.
        if (frameId == targetId_ && delegate && webView)
            delegate->webViewDidClose(webView);
        return;
    }
    if (op == "open") {
        auto link = message.find("link");
        const bool isLink = link && link->boolValue() && *link->boolValue();
        openWindow(frameId, field("url"), windowFeatures(splitFeatures(field("features"))),
                   isLink ? WKNavigationType::linkActivated : WKNavigationType::other);
    }
}

// Asks the UI delegate for a web view to hold a new window and loads the address there. The action
// has no target frame, which marks it as a new window. If the delegate returns nothing, no window
// opens.
void ChromiumPage::openWindow(const std::string& frameId, const std::string& url,
                              const WKWindowFeatures& features, WKNavigationType type) {
    auto delegate = uiDelegate();
    auto webView = view();
    auto target = URL::make(url);
    if (!delegate || !webView || !target)
        return;
    URLRequest request(target);
    WKNavigationAction action(request, type, frameInfo(frameId), std::nullopt);
    // The new view gets a copy of the configuration, so that changes the delegate makes to it do
    // not reach this page.
    auto opened = delegate->createWebView(webView, configuration_->copy(), action, features);
    if (opened)
        opened->load(request);
}

void ChromiumPage::onWindowOpen(const json::object& params) {
    // A window the page opened past the bridge (a form aimed at a new window, say): the
    // delegate decides, and the browser's own window goes away.
    std::vector<std::string> tokens;
    if (auto features = params.if_contains("windowFeatures"); features && features->is_array()) {
        for (const auto& token : features->get_array()) {
            if (token.is_string())
                tokens.emplace_back(token.get_string());
        }
    }
    // The event does not name the window's target, so it is looked for by its opener. The views
    // openWindow() creates are opened by Target.createTarget without an opener, and are not caught
    // by this.
    send({}, "Target.getTargets", {},
         onMain([](ChromiumPage& page, const json::object* result, ErrorPtr) {
             auto infos = result ? result->if_contains("targetInfos") : nullptr;
             if (!infos || !infos->is_array())
                 return;
             for (const auto& info : infos->get_array()) {
                 if (info.is_object() && text(info.get_object(), "openerId") == page.targetId_) {
                     page.send({}, "Target.closeTarget",
                               {{"targetId", text(info.get_object(), "targetId")}});
                 }
             }
         }));
    openWindow(
        targetId_, text(params, "url"), windowFeatures(tokens),
        flag(params, "userGesture") ? WKNavigationType::linkActivated : WKNavigationType::other);
}

// The page's script stands still until the dialog is answered, so each way through here gives an
// answer or passes it to the delegate to give.
void ChromiumPage::onDialog(Session& session, const json::object& params) {
    const std::string type = text(params, "type");
    // Captures the connection and the session id rather than the page, so the delegate can answer
    // at any later time, even after the page is gone.
    auto answer = [connection = connection_, sessionId = session.id](
                      bool accept, std::optional<std::string> promptText) {
        json::object reply{{"accept", accept}};
        if (promptText)
            reply["promptText"] = *promptText;
        devtools::sendCommand(connection, "Page.handleJavaScriptDialog", std::move(reply),
                              sessionId);
    };
    auto delegate = uiDelegate();
    auto webView = view();
    // Leaving a page is allowed without asking, and an alert with no delegate is taken as read.
    // Other dialogs without a delegate are dismissed below: confirm gives false and prompt null.
    if (type == "beforeunload" || (!delegate && type == "alert")) {
        answer(true, std::nullopt);
        return;
    }
    if (!delegate || !webView) {
        answer(false, std::nullopt);
        return;
    }
    const std::string message = text(params, "message");
    WKFrameInfo frame = frameInfo(text(params, "frameId"));
    if (type == "alert") {
        delegate->runJavaScriptAlertPanel(webView, message, frame,
                                          [answer] { answer(true, std::nullopt); });
    } else if (type == "confirm") {
        delegate->runJavaScriptConfirmPanel(
            webView, message, frame, [answer](bool confirmed) { answer(confirmed, std::nullopt); });
    } else if (type == "prompt") {
        std::optional<std::string> defaultText;
        if (params.contains("defaultPrompt"))
            defaultText = text(params, "defaultPrompt");
        delegate->runJavaScriptTextInputPanel(webView, message, defaultText, frame,
                                              [answer](std::optional<std::string> result) {
                                                  // A prompt that was cancelled has no text. The
                                                  // result "abc" is sent as accept true with "abc", an
                                                  // empty string as accept true with empty text, and
                                                  // no result as accept false.
                                                  const bool accepted = result.has_value();
                                                  answer(accepted, std::move(result));
                                              });
    } else {
        answer(false, std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------
// Evaluation

void ChromiumPage::evaluateJavaScript(const std::string& script,
                                      WKWebView::EvaluationHandler completionHandler) {
    // Called ahead of whenReady() so that a browser which cannot start has already set failed_;
    // whenReady() would drop the work and the handler would hear nothing.
    ensureStarted();
    const std::uint64_t id = nextEvaluation_++;
    evaluations_.emplace(id, std::move(completionHandler));
    if (crashed_ || failed_) {
        completeEvaluation(id, makeWKError(crashed_ ? WKErrorCode::webContentProcessTerminated
                                                    : WKErrorCode::unknown));
        return;
    }
    whenReady([weak = weak_from_this(), id, script] {
        auto page = weak.lock();
        if (!page)
            return;
        // Objects come back as a handle and not by value, because onEvaluated() turns them into
        // values with its own function.
        page->send(
            page->mainSessionId_, "Runtime.evaluate",
            {{"expression", script}, {"returnByValue", false}, {"userGesture", true}},
            page->onMain([id](ChromiumPage& page, const json::object* result, ErrorPtr error) {
                page.onEvaluated(id, result, std::move(error));
            }));
    });
}

ErrorPtr exceptionError(const json::object& details) {
    UserInfo info;
    std::string message = text(details, "text");
    if (auto exception = child(details, "exception")) {
        // For an Error the description holds message and stack, and the first line is enough:
        // "TypeError: x is not a function". A thrown value has none, so the value is used, a
        // string as it is and 42 as "42".
        if (auto description = text(*exception, "description"); !description.empty()) {
            message = description.substr(0, description.find('\n'));
        } else if (auto value = exception->if_contains("value")) {
            message =
                value->is_string() ? std::string(value->get_string()) : json::serialize(*value);
        }
    }
    info[WKJavaScriptExceptionMessage] = message;
    // The protocol counts lines and columns from 0 and the error from 1, so the first line is
    // reported as 1.
    info[WKJavaScriptExceptionLineNumber] = integer(details, "lineNumber").value_or(0) + 1;
    info[WKJavaScriptExceptionColumnNumber] = integer(details, "columnNumber").value_or(0) + 1;
    if (auto url = text(details, "url"); !url.empty())
        info[WKJavaScriptExceptionSourceURL] = url;
    return makeWKError(WKErrorCode::javaScriptExceptionOccurred, std::move(info));
}

// Sorts the reply by type. Simple values complete here; an object needs a second call into the
// page. The evaluation may have been failed in the meantime by a crash or close(), in which case
// the reply is dropped.
void ChromiumPage::onEvaluated(std::uint64_t id, const json::object* result, ErrorPtr error) {
    if (!evaluations_.contains(id))
        return;
    if (!result) {
        UserInfo info;
        if (error)
            info[NSUnderlyingErrorKey] = error;
        completeEvaluation(id, makeWKError(WKErrorCode::unknown, std::move(info)));
        return;
    }
    if (auto details = child(*result, "exceptionDetails")) {
        completeEvaluation(id, exceptionError(*details));
        return;
    }
    auto remote = child(*result, "result");
    if (!remote) {
        completeEvaluation(id, makeWKError(WKErrorCode::unknown));
        return;
    }
    const std::string type = text(*remote, "type");
    if (type == "undefined") {
        completeEvaluation(id, WKWebView::JavaScriptResult());
        return;
    }
    // The protocol gives null the type "object", so it is picked out before the object branch
    // further down.
    if (type == "object" && text(*remote, "subtype") == "null") {
        completeEvaluation(id, WKWebView::JavaScriptResult(PropertyList()));
        return;
    }
    if (type == "number" || type == "string" || type == "boolean") {
        // JSON has no form for these numbers, so the protocol spells them out. What remains after
        // the three compared is "-0".
        if (auto unserializable = text(*remote, "unserializableValue"); !unserializable.empty()) {
            double number = unserializable == "NaN" ? std::numeric_limits<double>::quiet_NaN()
                            : unserializable == "Infinity" ? std::numeric_limits<double>::infinity()
                            : unserializable == "-Infinity"
                                ? -std::numeric_limits<double>::infinity()
                                : -0.0;
            completeEvaluation(id, WKWebView::JavaScriptResult(PropertyList(number)));
            return;
        }
        auto value = remote->if_contains("value");
        auto decoded = pagescripts::decodePageValue(value ? json::serialize(*value) : "null");
        completeEvaluation(id, WKWebView::JavaScriptResult(decoded.value_or(PropertyList())));
        return;
    }
    const std::string objectId = text(*remote, "objectId");
    // Functions, symbols and big integers end here, as they have no counterpart among the results.
    if (type != "object" || objectId.empty()) {
        completeEvaluation(id, makeWKError(WKErrorCode::javaScriptResultTypeIsUnsupported));
        return;
    }
    // Runs the encoding function with the object as its "this" and takes the outcome by value. An
    // exception in there, or an outcome that cannot be decoded, is reported as an unsupported
    // type.
    send(mainSessionId_, "Runtime.callFunctionOn",
         {{"objectId", objectId},
          {"functionDeclaration", pagescripts::encodeThisFunctionSource()},
          {"returnByValue", true}},
         onMain([id](ChromiumPage& page, const json::object* result, ErrorPtr) {
             if (!page.evaluations_.contains(id))
                 return;
             auto remote = result ? child(*result, "result") : nullptr;
             if (!remote || result->contains("exceptionDetails")) {
                 page.completeEvaluation(
                     id, makeWKError(WKErrorCode::javaScriptResultTypeIsUnsupported));
                 return;
             }
             auto value = remote->if_contains("value");
             auto decoded = pagescripts::decodePageValue(value ? json::serialize(*value) : "null");
             if (!decoded) {
                 page.completeEvaluation(
                     id, makeWKError(WKErrorCode::javaScriptResultTypeIsUnsupported));
                 return;
             }
             page.completeEvaluation(id, WKWebView::JavaScriptResult(std::move(*decoded)));
         }));
    // Sent after the call that uses the handle. Without it the browser would keep the object alive
    // for as long as its context lasts.
    send(mainSessionId_, "Runtime.releaseObject", {{"objectId", objectId}});
}

void ChromiumPage::completeEvaluation(std::uint64_t id,
                                      Result<WKWebView::JavaScriptResult> result) {
    auto found = evaluations_.find(id);
    if (found == evaluations_.end())
        return;
    // Taken out of the map before it is called, so that the handler can start another evaluation
    // and a second completion finds nothing.
    auto handler = std::move(found->second);
    evaluations_.erase(found);
    if (handler)
        handler(std::move(result));
}

// Answers all waiting evaluations with one error, at once or on a later turn of the main queue.
// The latter is for close(), which should not run the caller's code while the web view is being
// taken down.
void ChromiumPage::failEvaluations(WKErrorCode code, bool later) {
    // Moved out first, so that evaluations a handler starts from its callback are not failed along
    // with the old ones.
    auto evaluations = std::move(evaluations_);
    evaluations_.clear();
    for (auto& [_, handler] : evaluations) {
        if (!handler)
            continue;
        if (later) {
            DispatchQueue::main()->async(
                [handler = std::move(handler), code]() mutable { handler(makeWKError(code)); });
        } else {
            handler(makeWKError(code));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

void ChromiumPage::close() {
    if (closed_)
        return;
    // Set before any handler is called, so that calls coming back into the page, such as a late
    // answer reaching pumpTask(), return without effect.
    closed_ = true;
    auto tasks = std::move(tasks_);
    tasks_.clear();
    // The web view is going away: handlers hear of the stop without it.
    for (const auto& [_, record] : tasks) {
        if (record->done)
            continue;
        // Done by hand instead of through stopTask(), which would pass the view along.
        record->done = true;
        WKURLSchemeTaskAccess::markStopped(*record->task);
        record->handler->stop(nullptr, record->task);
    }
    owner_ = nullptr;
    requested_.reset();
    current_.reset();
    pendingPolicies_.clear();
    whenReady_.clear();
    failEvaluations(WKErrorCode::webViewInvalidated, true);
    // The directory's entries are taken out here, while the ids are still known; events already
    // queued for them are then dropped.
    for (const auto& [id, _] : sessions_)
        SessionDirectory::shared().remove(id);
    sessions_.clear();
    // While the target is still being created its id is empty. The reply in createTarget() then
    // finds the page closed and closes the target itself.
    if (connection_ && !targetId_.empty())
        send({}, "Target.closeTarget", {{"targetId", targetId_}});
}

}  // namespace

std::shared_ptr<WebPage> WebPage::make(WKWebView& owner,
                                       std::shared_ptr<WKWebViewConfiguration> configuration) {
    auto page = std::make_shared<ChromiumPage>(owner, std::move(configuration));
    // The page has to be owned by a shared_ptr for this, as it registers itself by a weak
    // reference.
    page->attachToController();
    return page;
}
