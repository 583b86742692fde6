#include "TestSupport/WebViewDriver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Platform/Foundation/RunLoop.h"
#include "TestSupport/PumpMainQueue.h"

void NavigationLog::record(std::string event, const NavigationPtr& navigation) {
    events.push_back(std::move(event));
    navigations.push_back(navigation);
}

void NavigationLog::didStartProvisionalNavigation(const WebViewPtr&,
                                                  const NavigationPtr& navigation) {
    record("start", navigation);
}

void NavigationLog::didReceiveServerRedirectForProvisionalNavigation(
    const WebViewPtr&, const NavigationPtr& navigation) {
    record("redirect", navigation);
}

void NavigationLog::didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr& navigation,
                                                 ErrorPtr error) {
    errors.push_back(std::move(error));
    record("failProvisional", navigation);
}

void NavigationLog::didCommitNavigation(const WebViewPtr&, const NavigationPtr& navigation) {
    record("commit", navigation);
}

void NavigationLog::didFinishNavigation(const WebViewPtr&, const NavigationPtr& navigation) {
    record("finish", navigation);
}

void NavigationLog::didFailNavigation(const WebViewPtr&, const NavigationPtr& navigation,
                                      ErrorPtr error) {
    errors.push_back(std::move(error));
    record("fail", navigation);
}

void NavigationLog::webViewWebContentProcessDidTerminate(const WebViewPtr&) {
    record("terminate", nullptr);
}

bool NavigationLog::ended() const {
    return count("finish") + count("fail") + count("failProvisional") > 0;
}

std::size_t NavigationLog::count(const std::string& event) const {
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

void NavigationLog::clear() {
    events.clear();
    navigations.clear();
    errors.clear();
}

bool loadAndWait(WKWebView& webView, const URLRequest& request, NavigationLog& log,
                 std::chrono::seconds patience) {
    log.clear();
    webView.load(request);
    if (!pumpMainQueueUntil([&] { return log.ended(); }, patience))
        return false;
    return log.events.back() == "finish";
}

Result<WKWebView::JavaScriptResult> evaluateInPage(WKWebView& webView, const std::string& script) {
    std::optional<Result<WKWebView::JavaScriptResult>> result;
    webView.evaluateJavaScript(
        script, [&](Result<WKWebView::JavaScriptResult> r) { result.emplace(std::move(r)); });
    if (!pumpMainQueueUntil([&] { return result.has_value(); }, webviewdriver::patience))
        return makeError("test", 0, "no result");
    return std::move(*result);
}

void runInPage(WKWebView& webView, const std::string& script, std::source_location where) {
    // A trailing `undefined` keeps a returned promise or element from reading as a failure.
    if (auto result = evaluateInPage(webView, script + ";\nundefined"); !result) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "script failed: " << script << "\n  " << result.error()->localizedDescription();
    }
}

std::optional<std::string> evaluateText(WKWebView& webView, const std::string& script) {
    auto result = evaluateInPage(webView, script);
    if (!result || !result.value() || !result.value()->stringValue())
        return std::nullopt;
    return *result.value()->stringValue();
}

std::string pageText(WKWebView& webView, const std::string& script) {
    return evaluateText(webView, "String(" + script + ")").value_or("<error>");
}

void startPromise(WKWebView& webView, const std::string& call, std::source_location where) {
    runInPage(webView,
              "window.__outcome = undefined; Promise.resolve().then(() => " + call +
                  ").then(v => window.__outcome = 'ok:' + JSON.stringify(v),"
                  " e => window.__outcome = e.name + ':' + e.message)",
              where);
}

std::string promiseOutcome(WKWebView& webView) {
    if (!waitForScript(webView, "window.__outcome !== undefined"))
        return "<unsettled>";
    return pageText(webView, "window.__outcome");
}

std::string settlePromise(WKWebView& webView, const std::string& call, std::source_location where) {
    startPromise(webView, call, where);
    return promiseOutcome(webView);
}

bool waitForScript(WKWebView& webView, const std::string& condition,
                   std::chrono::seconds patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (evaluateText(webView, "String(!!(" + condition + "))") == "true")
            return true;
        RunLoop::main().runOnce(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "never true: " << condition;
    return false;
}

namespace {
// A process may end while its /proc file is read: what came, without the read's failure.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processes whose command line holds `argument` and for which `keeps` (given the process's
// /proc folder and command line) holds.
std::vector<pid_t> processesWith(
    std::string_view argument,
    const std::function<bool(const std::filesystem::path&, const std::string&)>& keeps) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string commandLine = fileText(entry.path() / "cmdline");
        if (commandLine.find(argument) != std::string::npos && keeps(entry.path(), commandLine))
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}
}  // namespace

std::vector<pid_t> browserProcessesOf(pid_t parent, std::string_view argument) {
    return processesWith(
        argument, [parent](const std::filesystem::path& folder, const std::string& commandLine) {
            // A helper names its type ("--type=renderer"); the browser itself does not.
            if (commandLine.find("--type=") != std::string::npos)
                return false;
            // "pid (command) state ppid ...": the command may hold spaces, not a ')'.
            const std::string stat = fileText(folder / "stat");
            std::istringstream rest(stat.substr(stat.rfind(')') + 1));
            std::string state;
            pid_t parentOfIt = 0;
            rest >> state >> parentOfIt;
            return parentOfIt == parent;
        });
}

namespace {
// The helpers of the browser (they run with its profile) whose command line holds `argument`.
std::vector<pid_t> helpersOf(const DevToolsConnection& browser, std::string_view argument) {
    const std::string profile = "--user-data-dir=" + browser.profileFolder().string();
    return processesWith(argument, [&](const std::filesystem::path&, const std::string& line) {
        return line.find(profile) != std::string::npos;
    });
}
}  // namespace

bool killNetworkService(const DevToolsConnection& browser) {
    constexpr std::string_view networkService = "--utility-sub-type=network.mojom.NetworkService";
    const auto found = helpersOf(browser, networkService);
    if (found.size() != 1 || ::kill(found.front(), SIGKILL) != 0)
        return false;
    return pumpMainQueueUntil([&] {
        const auto now = helpersOf(browser, networkService);
        return now.size() == 1 && now.front() != found.front();
    });
}

bool killBrowserProcess(const DevToolsConnection& browser) {
    const auto found =
        browserProcessesOf(::getpid(), "--user-data-dir=" + browser.profileFolder().string());
    return found.size() == 1 && ::kill(found.front(), SIGKILL) == 0;
}
