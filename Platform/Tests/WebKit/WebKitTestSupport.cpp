/*
 * Serves a test's pages from a table of routes, records what a web view asks of its delegates, and
 * builds the fixture that joins the two. The fixture claims http and https for the stub handler,
 * so a load goes to its start(), which logs the task and answers at once or holds it. The
 * delegates write a record first and then call the completion handler before returning, with the
 * answer the test has set. The web views it makes report to the same navigation and UI delegates,
 * so records from several windows land in the same logs. Free functions at the end print property
 * lists and open a loopback listener.
 */
#include "Platform/Tests/WebKit/WebKitTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <sstream>

#include "Platform/Foundation/RunLoop.h"
#include "Platform/URLLoading/Stream.h"

void StubSchemeHandler::start(const std::shared_ptr<WKWebView>& webView,
                              const std::shared_ptr<WKURLSchemeTask>& task) {
    // Both lists grow together, so startedBy[1] is the web view behind startedURLs()[1]. The views
    // are held weakly and must be locked to be used: the record alone doesn't keep a closed window
    // alive.
    tasks.push_back(task);
    startedBy.push_back(webView);
    // A body that comes as the browser sends it is read here, whole.
    if (const auto& stream = task->request().httpBodyStream()) {
        stream->open();
        std::uint8_t buffer[64 * 1024];
        std::size_t size = 0;
        // A read may return less than the buffer holds, so the sizes are summed until a read gives
        // 0 or less. A read error therefore ends the count like the end of the body does.
        for (std::ptrdiff_t n; (n = stream->read(buffer, sizeof buffer)) > 0;)
            size += static_cast<std::size_t>(n);
        stream->close();
        // Added only for requests with a body stream, so an index here doesn't match the same
        // index in tasks.
        streamedBodySizes.push_back(size);
    }
    // The lookup takes the whole address, query included: a route for /popup.html doesn't answer
    // /popup.html?later, which gets the 404.
    const std::string url = task->request().url() ? task->request().url()->absoluteString() : "";
    auto found = routes_.find(url);
    StubResponse response =
        found != routes_.end()
            ? found->second
            : StubResponse{.status = 404, .body = "not found", .contentType = "text/plain"};
    if (response.hold) {
        // A held task hears nothing from here, so its load stays pending until the test answers
        // the task itself.
        heldTasks.push_back(task);
        return;
    }
    answer(task, response, routes_);
}

// Follows the route's redirects, then either fails the task or sends response, body and finish, in
// that order. It doesn't look at `hold`, so a held route reached through a redirect is answered at
// once.
void StubSchemeHandler::answer(const std::shared_ptr<WKURLSchemeTask>& task,
                               const StubResponse& first,
                               const std::map<std::string, StubResponse>& routes) {
    StubResponse response = first;
    URL url = *task->request().url();
    // The limit ends loops: a route that redirects to itself sends ten redirections, then its own
    // status and body as the final answer.
    for (int hops = 0; response.redirectTo && hops < 10; ++hops) {
        auto next = URL::make(*response.redirectTo, url);
        // A route left at status 200 redirects with 302; another status, such as 307, goes out as
        // it is.
        auto redirect =
            HTTPURLResponse::make(url, response.status == 200 ? 302 : response.status, "HTTP/1.1",
                                  HTTPHeaderFields{{"Location", next->absoluteString()}});
        task->didPerformRedirection(redirect, URLRequest(next));
        url = *next;
        auto found = routes.find(url.absoluteString());
        response = found != routes.end() ? found->second : StubResponse{.status = 404};
    }
    // Checked after the redirects, so a load can be redirected first and fail at its target.
    if (response.failure) {
        task->didFailWithError(response.failure);
        return;
    }
    HTTPHeaderFields headers = response.headers;
    headers.emplace("Content-Type", response.contentType);
    task->didReceiveResponse(HTTPURLResponse::make(url, response.status, "HTTP/1.1", headers));
    task->didReceiveData(Bytes(response.body.begin(), response.body.end()));
    task->didFinish();
}

void StubSchemeHandler::stop(const std::shared_ptr<WKWebView>&,
                             const std::shared_ptr<WKURLSchemeTask>& task) {
    // Only noted: a task that was held stays in heldTasks as well.
    stoppedTasks.push_back(task);
}

std::vector<std::string> StubSchemeHandler::startedURLs() const {
    std::vector<std::string> urls;
    for (const auto& task : tasks)
        urls.push_back(task->request().url()->absoluteString());
    return urls;
}

void RecordingNavigationDelegate::decidePolicyForNavigationAction(
    const WebViewPtr&, const WKNavigationAction& action,
    CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
    // Recorded before the decision is given, so whatever the decision sets off finds the action
    // already in the log. Without an actionPolicy every navigation is allowed.
    actions.push_back(action);
    decisionHandler(actionPolicy ? actionPolicy(action) : WKNavigationActionPolicy::allow);
}

void RecordingNavigationDelegate::decidePolicyForNavigationResponse(
    const WebViewPtr&, const WKNavigationResponse& response,
    CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) {
    responses.push_back(response);
    decisionHandler(responsePolicy ? responsePolicy(response) : WKNavigationResponsePolicy::allow);
}

// Empties the records but leaves actionPolicy and responsePolicy in force.
void RecordingNavigationDelegate::clear() {
    NavigationLog::clear();
    actions.clear();
    responses.clear();
}

std::shared_ptr<WKWebView> RecordingUIDelegate::createWebView(
    const WebViewPtr&, const std::shared_ptr<WKWebViewConfiguration>& configuration,
    const WKNavigationAction& action, const WKWindowFeatures& windowFeatures) {
    // The three lists get one entry per request, even when no window is made, so their indexes
    // agree.
    openedURLs.push_back(action.request().url() ? action.request().url()->absoluteString() : "");
    openedFeatures.push_back(windowFeatures);
    openedTypes.push_back(action.navigationType());
    return makeWebView ? makeWebView(configuration) : nullptr;
}

void RecordingUIDelegate::runJavaScriptAlertPanel(const WebViewPtr&, const std::string& message,
                                                  const WKFrameInfo& frame,
                                                  CompletionHandler<void()> completionHandler) {
    // Alerts, confirms and prompts share these two lists, in the order they came; entry n of one
    // belongs to entry n of the other.
    panels.push_back("alert:" + message);
    panelFromMainFrame.push_back(frame.isMainFrame());
    completionHandler();
}

void RecordingUIDelegate::runJavaScriptConfirmPanel(
    const WebViewPtr&, const std::string& message, const WKFrameInfo& frame,
    CompletionHandler<void(bool)> completionHandler) {
    panels.push_back("confirm:" + message);
    panelFromMainFrame.push_back(frame.isMainFrame());
    completionHandler(confirmAnswer);
}

void RecordingUIDelegate::runJavaScriptTextInputPanel(
    const WebViewPtr&, const std::string& prompt, const std::optional<std::string>& defaultText,
    const WKFrameInfo& frame,
    CompletionHandler<void(std::optional<std::string>)> completionHandler) {
    panels.push_back("prompt:" + prompt + "|" + defaultText.value_or("<none>"));
    panelFromMainFrame.push_back(frame.isMainFrame());
    // Without promptAnswer the page gets no text, as if the user had cancelled.
    completionHandler(promptAnswer ? promptAnswer(prompt) : std::nullopt);
}

void RecordingMessageHandler::userContentController(const std::shared_ptr<WKUserContentController>&,
                                                    const WKScriptMessage& message) {
    messages.push_back({message.name(), message.body(), message.frameInfo().isMainFrame(),
                        message.frameInfo().securityOrigin(),
                        message.frameInfo().request().url()
                            ? message.frameInfo().request().url()->absoluteString()
                            : ""});
}

WebKitBrowserTest::WebKitBrowserTest() {
    // The platform keeps http and https to itself unless asked, as the SDK's proxy does.
    WKWebView::setHandlesURLSchemeHook([](const std::string& scheme) -> std::optional<bool> {
        if (scheme == "http" || scheme == "https")
            return false;
        // No opinion on other schemes, which keep the platform's own answer.
        return std::nullopt;
    });
    configuration->setURLSchemeHandler(handler, "http");
    configuration->setURLSchemeHandler(handler, "https");
    webView = makeWebView(configuration);
}

WebKitBrowserTest::~WebKitBrowserTest() {
    // Released by hand because members are destroyed only after this body, when the hook, shared
    // by all web views, is already gone.
    webView.reset();
    WKWebView::setHandlesURLSchemeHook(nullptr);
}

// A null config means the fixture's own. For a window a page opens, pass the configuration the
// delegate was given, or window.open returns null.
std::shared_ptr<WKWebView> WebKitBrowserTest::makeWebView(
    std::shared_ptr<WKWebViewConfiguration> config) {
    auto view = WKWebView::make(CGRect::make(0, 0, 320, 480), config ? config : configuration);
    view->setNavigationDelegate(navigation);
    view->setUIDelegate(ui);
    return view;
}

void WebKitBrowserTest::openWindowsInWebViews() {
    ui->makeWebView = [this](const std::shared_ptr<WKWebViewConfiguration>& configuration) {
        // This member keeps the new web view alive after the delegate returns; a second window
        // replaces the first here.
        opened = makeWebView(configuration);
        return opened;
    };
}

bool WebKitBrowserTest::loadAndWait(const std::string& url) {
    return loadAndWait(webView, URLRequest(URL::make(url)));
}

bool WebKitBrowserTest::loadAndWait(const std::shared_ptr<WKWebView>& view,
                                    const URLRequest& request) {
    // Waits on the fixture's navigation delegate, so the view must still report to it, as those
    // from makeWebView do.
    return ::loadAndWait(*view, request, *navigation);
}

Result<WKWebView::JavaScriptResult> WebKitBrowserTest::evaluate(const std::string& script) {
    return evaluateInPage(*webView, script);
}

Result<WKWebView::JavaScriptResult> WebKitBrowserTest::evaluate(
    const std::shared_ptr<WKWebView>& view, const std::string& script) {
    return evaluateInPage(*view, script);
}

void WebKitBrowserTest::run(const std::string& script, std::source_location where) {
    runInPage(*webView, script, where);
}

std::string WebKitBrowserTest::evaluateText(const std::string& script) {
    // A failed script becomes text, so a comparison fails with a readable value instead of
    // stopping on an empty optional.
    return ::evaluateText(*webView, script).value_or("<error>");
}

bool WebKitBrowserTest::waitForScript(const std::string& condition) {
    return ::waitForScript(*webView, condition);
}

// Writes a value as one line, nested values included, such as {a: [1, "x"], b: null}. Strings
// aren't escaped, and data shows no bytes.
std::string describe(const PropertyList& value) {
    std::ostringstream out;
    switch (value.type()) {
        case PropertyList::Type::null:
            return "null";
        case PropertyList::Type::boolean:
            return *value.boolValue() ? "true" : "false";
        case PropertyList::Type::integer:
            return std::to_string(*value.integerValue());
        case PropertyList::Type::real:
            // Stream formatting keeps six significant digits: 3.14159265 prints as 3.14159, and
            // 2.0 as 2, just like the integer.
            out << *value.realValue();
            return out.str();
        case PropertyList::Type::string:
            return "\"" + *value.stringValue() + "\"";
        case PropertyList::Type::data:
            return "data";
        case PropertyList::Type::date:
            return "date(" +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      value.dateValue()->time_since_epoch())
                                      .count()) +
                   ")";
        case PropertyList::Type::array: {
            std::string text = "[";
            for (const auto& item : *value.arrayValue()) {
                // Longer than the bracket alone means an item is already there, so the comma goes
                // only between items.
                text += (text.size() > 1 ? ", " : "") + describe(item);
            }
            return text + "]";
        }
        case PropertyList::Type::dictionary: {
            std::string text = "{";
            for (const auto& entry : *value.dictionaryValue()) {
                text += (text.size() > 1 ? ", " : "") + entry.key + ": " + describe(entry.value);
            }
            return text + "}";
        }
    }
    return "?";
}

FileDescriptor listenOnLoopback(int& port, int flags) {
    FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
    // Zeroed, so the port is 0 and the system picks one at bind; getsockname then writes the
    // chosen port back here.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener.get(), 64);
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    // The port is stored in network byte order: 8080 (0x1F90) would read as 36895 on a
    // little-endian machine without the conversion.
    port = ntohs(address.sin_port);
    return listener;
}
