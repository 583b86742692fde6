#pragma once
// A loopback HTTP or HTTPS server for tests and the demo server: binds 127.0.0.1 on an ephemeral
// port, serves on its own threads, records every request for assertions and answers with handlers
// that the test (or a module of handlers for one wire format) registers per method and path.

#include <httplib.h>
// <resolv.h>, which it includes, defines STATUS: a name of the widget model too.
#undef STATUS

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "LoopbackServer/TestCertificates.h"
#include "Platform/Foundation/Mutex.h"

struct RecordedRequest {
    std::string method;
    std::string path;            // decoded, without the query
    std::string query;           // the raw text after '?', empty when none
    httplib::Params parameters;  // the decoded query parameters
    httplib::Headers headers;    // names compare case-insensitively
    std::string body;            // empty for a route that reads its body itself
    std::size_t bodyLength = 0;  // the bytes of the body, however it was read

    // The first value of a header, or empty.
    std::string header(const std::string& name) const;
};

class LocalServer;

// The handlers of one wire format (OAuth, the case API, ...), installed as a unit.
class LocalServerModule {
  public:
    virtual ~LocalServerModule() = default;
    virtual void install(LocalServer& server) = 0;
};

class LocalServer {
  public:
    enum class Scheme { http, https };
    using Request = httplib::Request;
    using Response = httplib::Response;
    using Handler = std::function<void(const Request&, Response&)>;
    // Reads the body itself, as it arrives: for bodies too large to keep whole.
    using ContentHandler =
        std::function<void(const Request&, Response&, const httplib::ContentReader&)>;

    // Listening when the constructor returns; an https server makes its own certificate authority.
    // `servingThreads` (0: httplib's default) bounds the connections served at once;
    // `keepAliveTimeout` is how long a serving thread waits for a kept-alive connection's next
    // request. `port` 0 takes any free port; another port that is taken throws.
    explicit LocalServer(Scheme scheme = Scheme::http, std::size_t servingThreads = 0,
                         std::chrono::seconds keepAliveTimeout = std::chrono::seconds{5},
                         int port = 0);
    // Stops accepting, waits for the serving threads and releases the port.
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    Scheme scheme() const { return scheme_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>"; the certificate also names
    // "localhost".
    std::string baseURL() const;
    std::string url(std::string_view path) const { return baseURL() + std::string(path); }
    // The PEM file of the authority that signed an https server's certificate; empty for http.
    std::filesystem::path certificateAuthorityPath() const;

    // Answers `method` requests for `path`: an exact path, or every path that starts with the
    // text before a trailing '*'. An exact path wins over a prefix, a longer prefix over a
    // shorter one; registering the same method and path again replaces the handler. HEAD uses the
    // GET handler. Requests without a handler get 404. Safe to call while serving.
    void on(const std::string& method, const std::string& path, Handler handler);
    // The same for a POST whose handler reads the body through the reader; its recorded request
    // keeps only the number of bytes read. A path matches as for on(), and wins over on()'s.
    void onContent(const std::string& path, ContentHandler handler);
    void install(std::shared_ptr<LocalServerModule> module);

    // A loopback port nobody listens on (bound and released): connecting to it is refused.
    static int unusedPort();

    // A handler that always answers with `status`, `body` and `contentType`.
    static Handler reply(int status, std::string body, std::string contentType = "text/plain");

    // Recorded requests, oldest first. Thread-safe.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
    // Blocks until the server has recorded `count` requests of `method` for `path`; a wait
    // that runs out fails the test at the caller's line.
    [[nodiscard]] bool waitForRequests(
        std::string_view method, std::string_view path, std::size_t count,
        std::chrono::milliseconds limit = kTestWaitLimit,
        std::source_location where = std::source_location::current()) const;
    std::size_t requestCount() const;
    std::optional<RecordedRequest> lastRequest() const;
    void clearRequests();

  private:
    struct Route {
        std::string method;
        std::string path;
        bool isPrefix = false;
        std::shared_ptr<const Handler> handler;
        std::shared_ptr<const ContentHandler> contentHandler;
    };

    void serve(const Request& request, Response& response);
    // POST: a content route reads the body itself; any other reads it whole first.
    void serveWithReader(const Request& request, Response& response,
                         const httplib::ContentReader& reader);
    void addRoute(Route route);
    const Route* routeFor(const std::string& method, const std::string& path, bool content) const
        REQUIRES(mutex_);
    std::shared_ptr<const Handler> handlerFor(const std::string& method,
                                              const std::string& path) const;
    // Records the request; the answer is the index to set its body length at later.
    std::size_t record(const Request& request);

    // Set at construction, read-only after: not guarded.
    Scheme scheme_;
    std::optional<TemporaryDirectory> directory_ GUARDED_BY(mutex_);
    // Set at construction, read-only after: not guarded.
    std::optional<TestCertificates> certificates_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = -1;
    std::thread thread_ GUARDED_BY(mutex_);
    std::atomic<bool> finished_{false};

    mutable veltra::Mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<Route> routes_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<LocalServerModule>> modules_ GUARDED_BY(mutex_);
    std::vector<RecordedRequest> requests_ GUARDED_BY(mutex_);
    // Counts clearRequests(), so that a late body length never lands on another request.
    std::uint64_t clearings_ GUARDED_BY(mutex_) = 0;
};
