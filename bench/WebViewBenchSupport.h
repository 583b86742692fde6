#pragma once
// What the web-view benchmarks share: a loopback server that answers the proxy's browser session
// and the benchmark's own routes on a thread of its own, a navigation delegate that notes the end
// of a load, and a page that loads and evaluates while the main queue runs.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "Platform/Foundation/RunLoop.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKWebView.h"

class WebViewBenchServer {
  public:
    // `routes` adds the benchmark's routes before the server starts. Without `noDelay` the
    // server's connections keep Nagle's algorithm, as Python's http.server's do.
    explicit WebViewBenchServer(const std::function<void(httplib::Server&)>& routes,
                                bool noDelay = true) {
        server_.set_tcp_nodelay(noDelay);
        server_.Get("/KXAuth/mobile", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "Veltra-RULES=bench; Path=/KXAuth");
            response.set_content("{}", "application/json");
        });
        routes(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~WebViewBenchServer() {
        server_.stop();
        thread_.join();
    }
    WebViewBenchServer(const WebViewBenchServer&) = delete;
    WebViewBenchServer& operator=(const WebViewBenchServer&) = delete;

    // The address the SDK's web view loads from.
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Another name of the same server: the SDK never serves it, so the browser loads all of it
    // by itself there.
    std::string plainBaseURL() const { return "http://localhost:" + std::to_string(port_); }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class LoadWaiter : public WKNavigationDelegate {
  public:
    void didFinishNavigation(const WebViewPtr&, const NavigationPtr&) override { ended = true; }
    void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr) override {
        failed = ended = true;
    }
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr) override {
        failed = ended = true;
    }
    bool ended = false;
    bool failed = false;
};

// Runs the main queue until `done` or `limit` passed; false then.
inline bool runMainUntil(const std::function<bool()>& done,
                         std::chrono::steady_clock::duration limit = std::chrono::minutes(3)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        RunLoop::main().runOnce(std::chrono::milliseconds(1));
    return done();
}

// A web view with its load waiter.
struct BenchPage {
    std::shared_ptr<WKWebView> view;
    std::shared_ptr<LoadWaiter> waiter = std::make_shared<LoadWaiter>();

    // Loads `url` and runs the main queue until the load ended; false when it failed or took
    // more than `limit`.
    bool load(const std::string& url,
              std::chrono::steady_clock::duration limit = std::chrono::minutes(3)) {
        view->setNavigationDelegate(waiter);
        waiter->ended = waiter->failed = false;
        view->load(URLRequest(URL::make(url)));
        return runMainUntil([&] { return waiter->ended; }, limit) && !waiter->failed;
    }
    // Evaluates `expression`, a promise of a text, and waits for its text.
    std::string await(const std::string& expression) {
        static int next = 0;
        const std::string key = fmt::format("awaited{}", ++next);
        start(
            fmt::format("Promise.resolve().then(() => {}).then(v => "
                        "window['{}'] = String(v), e => window['{}'] = "
                        "'error: ' + e.message)",
                        expression, key, key));
        std::optional<std::string> result;
        bool asked = false;
        runMainUntil([&] {
            if (result)
                return true;
            if (!asked) {
                asked = true;
                view->evaluateJavaScript(fmt::format("window['{}']", key),
                                         [&](Result<WKWebView::JavaScriptResult> r) {
                                             asked = false;
                                             if (r && r.value() && r.value()->stringValue())
                                                 result = *r.value()->stringValue();
                                         });
            }
            return false;
        });
        return result.value_or("<none>");
    }
    // Runs `script` without waiting for what it does.
    void start(const std::string& script) { view->evaluateJavaScript(script + "; 0"); }
    // One evaluation's round trip; false when no answer came within a minute.
    bool evaluateOnce() {
        bool answered = false;
        view->evaluateJavaScript("1 + 1",
                                 [&](Result<WKWebView::JavaScriptResult>) { answered = true; });
        return runMainUntil([&] { return answered; }, std::chrono::minutes(1));
    }
};
