#pragma once
// A window that a page opened with window.open and its UI delegate took: the browser's window,
// made at once for the page so that the page may script it, and handed to the page of the web
// view the delegate made with the configuration it was given. The opening page's window.open
// waits for the answer. Main queue only.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Foundation/UniqueFunction.h"

class DevToolsConnection;
class WKWebViewConfiguration;

namespace webpage {

class OpenedWindow {
  public:
    // `answer` tells the opening page whether the window is its (true: a page serves it);
    // `browser` is the opening page's, where the window is.
    OpenedWindow(std::shared_ptr<DevToolsConnection> browser, UniqueFunction<void(bool)> answer)
        : browser_(std::move(browser)), answer_(std::move(answer)) {}
    // Unanswered, the opening page gets null.
    ~OpenedWindow() { answer(false); }
    OpenedWindow(const OpenedWindow&) = delete;
    OpenedWindow& operator=(const OpenedWindow&) = delete;

    const std::shared_ptr<DevToolsConnection>& browser() const { return browser_; }
    // The browser's window, once found.
    const std::string& targetId() const { return targetId_; }
    void setTargetId(std::string targetId) { targetId_ = std::move(targetId); }
    // The first answer counts.
    void answer(bool opened) {
        if (auto answer = std::exchange(answer_, nullptr))
            answer(opened);
    }

  private:
    std::shared_ptr<DevToolsConnection> browser_;
    std::string targetId_;
    UniqueFunction<void(bool)> answer_;
};

// While the UI delegate decides: the window waits for the page of a web view made with
// `configuration`, which takes it when it starts.
void offerOpenedWindow(const WKWebViewConfiguration& configuration,
                       std::shared_ptr<OpenedWindow> window);
// The window waiting for a page of `configuration`, taken; nothing when none waits.
std::shared_ptr<OpenedWindow> takeOpenedWindow(const WKWebViewConfiguration& configuration);

}  // namespace webpage
