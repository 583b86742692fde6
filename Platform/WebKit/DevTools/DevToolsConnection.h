#pragma once
// A Chromium browser driven over the DevTools protocol on a pipe (file descriptors 3 and 4,
// NUL-separated JSON). Commands are asynchronous; replies and events arrive on the connection's
// reader thread, and callers move them where they belong (usually the main queue).

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/UniqueFunction.h"

inline constexpr const char* DevToolsErrorDomain = "com.veltra.DevTools";

class DevToolsConnection : public std::enable_shared_from_this<DevToolsConnection> {
  public:
    struct Options {
        std::filesystem::path executable = "/usr/bin/chromium";
        std::vector<std::string> extraArguments;
        bool headless = true;
        // The profile's preferences (JSON), written before the browser starts; none when empty.
        std::string preferences;
    };
    // The reply's "result" object, or an error (protocol error or closed connection).
    using ReplyHandler = UniqueFunction<void(const boost::json::object* result, ErrorPtr error)>;
    using EventHandler =
        std::function<void(const boost::json::object& params, const std::string& sessionId)>;

    // The two browsers of this process, each started on first use, headless unless a window was
    // asked for before, and started again on the next use after it died. `plain` pages load as
    // Chromium loads them; `served` pages, whose requests URL-scheme handlers answer, live in a
    // browser of their own whose proxy is the page proxy: in its default context, on disk, its
    // Blobs page to disk past the browser's memory for them as plain pages' do (a context made over
    // DevTools is off the record and keeps them in memory only), and the served pages share its
    // cookies, storage and permissions.
    enum class Kind { plain, served };
    // The browser of plain pages.
    static std::shared_ptr<DevToolsConnection> shared();
    // The browser of served pages; none when the page proxy is off or cannot start (served pages
    // then live in the plain browser with their requests paused).
    static std::shared_ptr<DevToolsConnection> served();
    // The browser of `kind` if it started, else none; it is not started for this.
    static std::shared_ptr<DevToolsConnection> ifRunning(Kind kind);
    static void setShowsWindow(bool showsWindow);
    // `hook` runs once the browser of `kind` started, before anyone else may use it (at once
    // when it runs already), on the thread that started it; again for each browser of `kind`
    // started later in place of one that died.
    static void whenStarts(Kind kind,
                           std::function<void(const std::shared_ptr<DevToolsConnection>&)> hook);
    static std::shared_ptr<DevToolsConnection> launch(const Options& options);

    ~DevToolsConnection();

    // `sessionId` empty = the browser target. The handler runs exactly once, on the reader thread.
    void send(const std::string& method, boost::json::object params, const std::string& sessionId,
              ReplyHandler handler = nullptr);
    // Blocking form, for set-up code and tests; never call it from the reader thread.
    boost::json::object sendAndWait(const std::string& method, boost::json::object params = {},
                                    const std::string& sessionId = {});

    // Events of one method; an empty sessionId filter receives the event of every session.
    ObservationToken subscribe(const std::string& method, EventHandler handler,
                               const std::string& sessionId = {});

    bool isConnected() const;
    // Names this browser among all the process ever started: unlike its address, never another's.
    std::uint64_t serial() const;
    // `handler` runs once, when the connection ends (the browser died or was closed): on the
    // reader's thread, or at once when it ended already. Not once the token is gone.
    ObservationToken whenEnds(std::function<void()> handler);
    // Whether this is the browser of served pages, whose requests go through the page proxy.
    bool sendsThroughPageProxy() const;
    // The browser's profile, in the temporary folder; HOME and the XDG folders lie inside it.
    std::filesystem::path profileFolder() const;
    // Closes the browser and fails every pending command.
    void close();

    struct State;
    explicit DevToolsConnection(std::shared_ptr<State> state);

  private:
    std::shared_ptr<State> state_;
};
