#pragma once
// The loopback proxy through which the browser sends the requests of the pages that URL-scheme
// handlers serve, so that none of them is paused: those pages live in a browser of their own
// whose proxy this is. Two proofs open it, neither of which a page can read or forge:
// - The browser's: a credential made for this run, which the browser learnt over its private
//   command pipe when the proxy first asked it for one (a 407), and again whenever it lost it,
//   and sends from then on with each request to the proxy and each CONNECT
//   ("Proxy-Authorization", a field no page may set).
//   Nothing without it is served, tunnelled or connected anywhere.
// - The page's: "Width: <token>", a field the browser adds to each request of the page, its
//   frames and its workers (a number there is a field the browser counts as simple, so that it
//   asks no preflight for it), of a token of 126 random bits made for that page; a shared
//   worker gets a token of its own, served by a page that shows its origin. A preflight, which
//   carries no page field, is served by a page that shows its `Origin`.
// The proxy takes both off: no handler or server sees them. Each request becomes a scheme task
// of its page on the main queue; its body streams into the task as the browser sends it, and
// the answer streams back as the handler gives it, so that a large body is never held whole and
// a page that reads slowly holds up no other. WebSocket handshakes are passed to their server,
// without the proofs and without the web view's markers, and their frames relayed both ways.
// Any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/WKURLSchemeHandler.h"

template <class T>
class NoDestructor;
class DevToolsConnection;

namespace webpage {

class ChromiumPage;

// What the browser does not put on the wire for a script's request: the cache, credentials and
// redirect modes of a fetch(), and an XMLHttpRequest's credentials. The page's script sends them
// in an element of the request's "Accept" field ("application/x-veltra;cache=reload"), which
// the browser counts as simple while it stays short, and which the proxy takes off.
struct ScriptModes {
    static constexpr std::string_view acceptType = pagescripts::acceptTypeOfModes;

    std::optional<std::string> cache;        // other than "default"
    std::optional<std::string> credentials;  // "omit", "same-origin" or "include"
    bool followsRedirects = true;            // false for "manual" and "error"
    // An XMLHttpRequest that was given a user and password, which the browser answers a
    // server's challenge with: its answer keeps "WWW-Authenticate" for the browser.
    bool answersChallenge = false;

    // Takes the element off the field; a field left empty is "*/*", as the script's request had
    // it. Nothing when the field holds no element of the script's.
    static ScriptModes takeFrom(URLRequest& request);
};

// One request's answer on its way from a scheme task to the browser's connection. The task's
// answers arrive on the main queue; the connection's thread writes them.
class ProxyExchange final : public WKURLSchemeTask::Client,
                            public std::enable_shared_from_this<ProxyExchange> {
  public:
    // An answer the browser refuses as a whole, and so takes for a failed load, as it would no
    // answer on a new connection (after a connection it had used before closes without any
    // answer, it would ask again): it says two things of how to show it. Its framing is plain,
    // its length 0.
    static constexpr std::string_view failedLoad =
        "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nContent-Disposition: inline\r\n"
        "Content-Disposition: attachment\r\nConnection: close\r\n\r\n";

    ProxyExchange(bool headRequest, bool answersChallenge)
        : headRequest_(headRequest), answersChallenge_(answersChallenge) {}

    // Main queue. `task` answers into this exchange; `stop` runs when the browser gave up the
    // request before its end.
    void attach(const std::shared_ptr<WKURLSchemeTask>& task, std::function<void()> stop);
    // An answer without a task: the page or its handler is gone.
    void refuse(int status);
    // The request goes with credentials to another origin because its script said so: as the
    // browser does for such a request, only an answer that allows `origin` with credentials
    // reaches the page (a script cannot make the browser check it more leniently by saying
    // so). Main queue, before the task answers.
    void requireCredentialedAccess(std::string origin);
    // The web view went away: the browser's connection closes.
    void cancel();

    // WKURLSchemeTask::Client. A redirect is the answer itself: the browser follows it with a
    // request of its own, as it would from its server (which the page takes to the same task).
    void taskDidPerformRedirection(WKURLSchemeTask& task, URLResponsePtr response,
                                   URLRequest newRequest) override;
    void taskWillPerformRedirection(WKURLSchemeTask& task, URLResponsePtr response,
                                    URLRequest proposedRequest,
                                    WKURLSchemeTask::RedirectDecision decision) override;
    void taskDidReceiveResponse(WKURLSchemeTask& task, URLResponsePtr response) override;
    void taskDidReceiveData(WKURLSchemeTask& task, Bytes data) override;
    void taskDidFinish(WKURLSchemeTask& task) override;
    void taskDidFail(WKURLSchemeTask& task, ErrorPtr error) override;

    // The connection's thread: writes the answer as it comes, with `send`; `browserLeft` says
    // whether the browser closed its end meanwhile. True when the connection may carry the next
    // request.
    // Unchecked: the analysis cannot follow the lock given up around each write.
    bool deliver(const std::function<bool(std::string_view)>& send,
                 const std::function<bool()>& browserLeft) NO_THREAD_SAFETY_ANALYSIS;

  private:
    enum class End { open, finished, failed, cancelled };

    void respond(std::string head, bool chunked, std::optional<std::uint64_t> length);
    // Whether an answer with these fields may reach the page.
    bool allowed(const URLResponsePtr& response) const;
    void close(End how);

    // The status line and fields of an answer as the browser gets them, the body framed anew.
    std::string headOf(int status, const boost::json::array& headers,
                       std::string_view framing) const;

    const bool headRequest_;
    const bool answersChallenge_;
    veltra::Mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> head_ GUARDED_BY(mutex_);
    bool chunked_ GUARDED_BY(mutex_) = false;
    std::optional<std::uint64_t> length_ GUARDED_BY(mutex_);
    std::deque<Bytes> pieces_ GUARDED_BY(mutex_);
    End end_ GUARDED_BY(mutex_) = End::open;
    bool closeAfter_ GUARDED_BY(mutex_) = false;
    std::weak_ptr<WKURLSchemeTask> task_ GUARDED_BY(mutex_);
    // Main queue only.
    std::function<void()> stop_;
    std::string credentialedOrigin_;
};

class PageProxy {
  public:
    // The field that names the page of a request.
    static constexpr std::string_view pageField = "Width";
    // The host whose request the browser is first asked its credential for.
    static constexpr std::string_view admissionHost = "veltra-proxy.invalid";
    // A request body up to this long reaches the handler whole; a longer one as a stream.
    static constexpr std::uint64_t wholeBodyLimit = 64 * 1024;

    static PageProxy& shared();
    // Whether served pages send their requests through the proxy: unless VELTRA_WEB_VIEW_PROXY=0,
    // which has every request of theirs paused through DevTools, as before the proxy.
    static bool isEnabled();

    std::uint16_t port() const { return port_; }

    // Gives `browser` the credential of the proxy for its context `contextId` (the default one
    // of the browser of served pages), and each shared worker there a field of its own. Before any
    // page of the context loads; false when the browser took no credential.
    bool serveBrowser(const std::shared_ptr<DevToolsConnection>& browser,
                      const std::string& contextId);
    // What the browser sends in "Proxy-Authorization".
    std::string authorization() const;
    // What requests without the credential have cost so far: the rounds that gave the browser its
    // credential again, and the most of those requests held at once for one.
    struct ChallengeCost {
        std::uint64_t rounds = 0;
        std::size_t mostHeld = 0;
    };
    ChallengeCost challengeCost() const;

    // A page's field value; its requests are served until it withdraws it.
    std::string enroll(std::weak_ptr<ChromiumPage> page);
    // A shared worker's field value: its requests are served by a live page that shows a
    // document of `origin`, until it is withdrawn.
    std::string enrollWorker(std::string origin);
    void withdraw(const std::string& value);
    // The page whose field value this is, if it lives.
    std::shared_ptr<ChromiumPage> pageFor(const std::string& value) const;
    // What the browser is told for its challenge `params` (of `Fetch.authRequired`): the
    // proxy's own, a proxy's at `proxyOrigin`, is given `user` and `password`; any other, a
    // server's above all, none, so that its answer reaches the page.
    static boost::json::object challengeResponse(const boost::json::object& params,
                                                 const std::string& proxyOrigin,
                                                 const std::string& user,
                                                 const std::string& password);
    // Whether a WebSocket of a page whose main document came from `pageHost` may reach
    // `target`: a public page reaches public servers only, a local or loopback one its own
    // address space too, as the browser decides for a page it loaded itself.
    static bool reaches(const std::string& pageHost, const std::string& target);

    PageProxy(const PageProxy&) = delete;
    PageProxy& operator=(const PageProxy&) = delete;

    struct State;

  private:
    friend class NoDestructor<PageProxy>;
    PageProxy();

    // The user and password the browser is given.
    std::pair<std::string, std::string> credential() const;
    // Whether the browser sent its credential within `limit`.
    bool awaitAdmission(std::chrono::seconds limit);
    // A browser started in a dead one's place has not sent its credential yet: the next
    // admission is its own.
    void forgetAdmission();
    // How a request without the credential has the browser given it again (blocking); nothing
    // while no browser holds it.
    void readmitWith(std::function<void()> readmit);
    // The field of the shared worker of DevTools session `session`, until it goes.
    void workerAttached(const std::string& session, const std::string& value);
    void workerDetached(const std::string& session);

    std::shared_ptr<State> state_;
    std::uint16_t port_ = 0;
    ObservationToken sharedWorkers_;
    ObservationToken workersGone_;
    std::vector<ObservationToken> challenges_;
};

}  // namespace webpage
