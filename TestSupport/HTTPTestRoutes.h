#pragma once
// Routes for testing HTTP clients against a LocalServer: echo, scripted statuses, redirects,
// authentication challenges, chunked, dribbled, stalled and cut bodies, uploads hashed on
// arrival, conditional resources (ETag / Last-Modified, 304), cookies and ranged downloads.
// Bodies that wait do so at a gate the test opens one chunk at a time; open it fully before
// the server goes away.
//
//   ANY  /echo                       body as sent; X-Echo-Method, X-Echo-Path, X-Echo-Query,
//                                    X-Echo-Body-Length
//   GET  /status/<code>              that status, body "status <code>"; ?header=Name:Value
//   ANY  /redirect/<code>?to=<url>   that status with Location <url>
//   GET  /redirect-loop              302 to itself
//   GET  /auth/basic                 Basic challenge (realm "veltra-test") until the credentials
//   GET  /auth/bearer                401 with a Bearer challenge and a JSON error body until
//                                    "Authorization: Bearer <token>"
//   GET  /auth/once                  401 (Bearer challenge) the first time, 200 afterwards
//   GET  /chunked?count=N&size=S     N chunks of S bytes, chunked encoding
//   GET  /dribble?count=N&size=S     the same, each chunk after the first waiting at the gate
//   GET  /stall?size=S               Content-Length 2S: S bytes, the gate, S bytes
//   GET  /reset?size=S               Content-Length 2S: S bytes, then the connection is cut
//   POST|PUT /upload                 body: the SHA-256 of the request body (hex); X-Body-SHA256,
//                                    X-Body-Length
//   GET  /cached/<name>              a resource set with setResource, answering conditionals
//   GET  /cookies/set?n=v...         Set-Cookie "n=v; Path=/" per parameter (&attributes=...)
//   GET  /cookies/echo               body: the Cookie header
//   GET  /download/<name>            a resource with ETag and Last-Modified, ranges honoured;
//                                    ?stall-after=N waits at the gate after N bytes

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class HTTPTestRoutes : public LocalServerModule {
  public:
    struct Resource {
        std::string body;
        std::optional<std::string> entityTag;
        std::optional<std::string> lastModified;
        std::optional<std::string> cacheControl;
        std::string contentType = "application/octet-stream";
    };

    // Lets waiting bodies through: one chunk per released permit, or everything once open.
    class Gate {
      public:
        void release(int permits = 1);
        void open();
        // False when nothing let the caller through within a bounded real time.
        bool wait();
        // How many responses are waiting right now.
        int waiting() const;

      private:
        mutable veltra::Mutex mutex_;
        std::condition_variable changed_;
        int permits_ GUARDED_BY(mutex_) = 0;
        int waiting_ GUARDED_BY(mutex_) = 0;
        bool open_ GUARDED_BY(mutex_) = false;
    };

    void install(LocalServer& server) override;

    Gate& gate() { return gate_; }
    void setResource(const std::string& name, Resource resource);
    void setBasicCredentials(std::string user, std::string password);
    void setBearerToken(std::string token);
    // How many requests /auth/once has answered.
    int onceCount() const;

    static std::string sha256Hex(std::string_view data);
    // Deterministic filler: byte i is 'a' + i % 26.
    static std::string pattern(std::size_t offset, std::size_t length);

  private:
    // The resource the request's last path segment names, with its validators set on the
    // response; nothing (and a 404) when there is none.
    std::optional<Resource> resourceFor(const LocalServer::Request& request,
                                        LocalServer::Response& response) const;

    // Set at construction, read-only after: not guarded.
    Gate gate_;
    mutable veltra::Mutex mutex_;
    std::map<std::string, Resource> resources_ GUARDED_BY(mutex_);
    std::string user_ GUARDED_BY(mutex_) = "user";
    std::string password_ GUARDED_BY(mutex_) = "secret";
    std::string bearerToken_ GUARDED_BY(mutex_) = "valid-token";
    int onceCount_ GUARDED_BY(mutex_) = 0;
};
