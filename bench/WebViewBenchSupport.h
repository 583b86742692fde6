#pragma once
// What the web-view benchmarks share: a loopback server that answers the proxy's browser session
// and the benchmark's own routes on a thread of its own, and a navigation delegate that notes
// the end of a load.

#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

#include "Platform/WebKit/WKNavigationDelegate.h"

class WebViewBenchServer {
  public:
    // `routes` adds the benchmark's routes before the server starts.
    explicit WebViewBenchServer(const std::function<void(httplib::Server&)>& routes) {
        server_.set_tcp_nodelay(true);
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
