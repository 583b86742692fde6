#pragma once
// A page request as the native handlers see it: the request without the client's action query
// items, the web view that made it, and answers that are normalised before the page sees them
// (no "Set-Cookie"; error responses not cached; HTTP/1.1). A failed AJAX request is announced to
// the application.

#include <memory>
#include <string>

#include "VeltraMobileSDK/Sources/WebView/VKTURLSchemeTask.h"

class VKTWebView;

class VKTWebResourceTask final : public VKTURLSchemeTask {
  public:
    explicit VKTWebResourceTask(std::shared_ptr<WKURLSchemeTask> task);

    const URLRequest& request() const override { return request_; }
    std::shared_ptr<VKTWebView> webView() const { return webView_.lock(); }
    void setWebView(std::weak_ptr<VKTWebView> webView) { webView_ = std::move(webView); }

    // True when the request belongs to the connected (offline) application and does not carry
    // the "RADOVEROdozid" marker.
    bool isZUVIThread() const;
    // Whether the page marked the request as its AJAX call: "X-Requested-With" contains
    // "XMLHttpRequest". Only such a request's failure is announced to the application.
    bool isAJAXRequest() const;
    // Whether a script made the request: an AJAX call, or one the browser marked as having no
    // destination ("Sec-Fetch-Dest: empty": fetch(), XMLHttpRequest, EventSource). Such a request
    // gets its error answers as they are, as in a browser.
    bool isScriptRequest() const;
    // "<last path component> <0x...>", "unknown" without URL.
    std::string description() const;

    void didPerformRedirection(URLResponsePtr response, URLRequest newRequest) override;
    void willPerformRedirection(URLResponsePtr response, URLRequest proposedRequest,
                                WKURLSchemeTask::RedirectDecision decision) override;
    void didReceiveResponse(URLResponsePtr response) override;
    void didFailWithError(ErrorPtr error) override;

    // An HTTP response without "Set-Cookie", with "Cache-Control" forbidding storage when the
    // status is above 399, and version HTTP/1.1; any other response unchanged.
    static URLResponsePtr normalized(const URLResponsePtr& response);
    // The same response with another status and HTTP/1.1, every header field kept.
    static URLResponsePtr withStatusCode(const URLResponsePtr& response, int statusCode);

  private:
    URLRequest request_;
    std::weak_ptr<VKTWebView> webView_;
};

// The request with the action query items removed from its URL and main-document URL.
URLRequest removingActionMarkerQueryItems(URLRequest request);
