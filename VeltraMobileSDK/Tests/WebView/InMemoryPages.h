#pragma once
// A page handler for browser tests and benchmarks that answers from memory, in front of the web
// view proxy's own handlers (VKTWebViewProxy::addResourceHandler): pages by their URL, or one page
// for every URL under a prefix. A held page waits for answer(); a set failure fails every request.
// Main thread only, as the proxy calls it.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"

class InMemoryPages : public VKTWebResourceHandler {
  public:
    InMemoryPages() = default;
    // The one page at `url`.
    InMemoryPages(const std::string& url, std::string html) { page(url, std::move(html)); }

    // A page at exactly `url`; a held one is answered only by answer().
    void page(const std::string& url, std::string html, bool hold = false);
    // `html` for every URL that starts with `prefix` and has no page of its own.
    void pagesUnder(std::string prefix, std::string html);

    bool canLoad(const std::shared_ptr<VKTWebView>& webView,
                 const std::shared_ptr<VKTWebResourceTask>& task) override;
    void start(const std::shared_ptr<VKTWebView>& webView,
               const std::shared_ptr<VKTWebResourceTask>& task) override;
    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>&) override {}

    // Answers the task with its page (HTML, status 200) and reports it complete.
    void answer(const std::shared_ptr<VKTWebResourceTask>& task);

    // When set, every request fails with this error.
    std::optional<URLError::Code> failure;
    // Requests started, and their URLs in order; the held tasks.
    std::atomic<int> served{0};
    std::vector<std::string> started;
    std::vector<std::shared_ptr<VKTWebResourceTask>> held;

  private:
    struct Page {
        std::string html;
        bool hold = false;
    };
    const Page* find(const VKTWebResourceTask& task) const;

    std::map<std::string, Page> pages_;
    std::vector<std::pair<std::string, Page>> prefixes_;
};
