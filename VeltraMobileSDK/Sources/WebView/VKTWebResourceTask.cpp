/*
 * Cleans what passes between the page and the native handlers in both directions. The constructor
 * takes the client's action items off the request once, and the redirect and response overrides
 * send their response through normalized() before the guarded base class passes it to the
 * platform. The predicates read the cleaned request. A failure goes to the page first and is then,
 * for some AJAX requests, posted as a notification on the main queue.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

// Works on its own copy, so the caller's request keeps its items. Either URL may be absent and is
// then left so.
URLRequest removingActionMarkerQueryItems(URLRequest request) {
    if (request.url())
        request.setURL(removingActionQueryItems(*request.url()));
    if (request.mainDocumentURL())
        request.setMainDocumentURL(removingActionQueryItems(*request.mainDocumentURL()));
    return request;
}

// The base class is built first, so underlyingTask() is already usable when request_ is
// initialised. The platform's own request still carries the action items; only request() returns
// the cleaned one.
VKTWebResourceTask::VKTWebResourceTask(std::shared_ptr<WKURLSchemeTask> task)
    : VKTURLSchemeTask(std::move(task)),
      request_(removingActionMarkerQueryItems(underlyingTask()->request())) {}

bool VKTWebResourceTask::isZUVIThread() const {
    const auto& url = request_.url();
    if (!url)
        return false;
    // The marker is searched in the decoded text, so an escaped spelling such as "RADOVERO%64ozid"
    // is found too. A URL that cannot be decoded gives false.
    auto decoded = removingPercentEncoding(url->absoluteString());
    if (!decoded)
        return false;
    // A URL that the external-URL operation can open is never reported as true, whatever its text.
    if (VKTOpenExternalURLOperation::canOpen(*url, *VKTVeltra::shared()))
        return false;
    return decoded->find("RADOVEROdozid") == std::string::npos;
}

bool VKTWebResourceTask::isAJAXRequest() const {
    auto requestedWith = request_.value("X-Requested-With");
    return requestedWith && requestedWith->find("XMLHttpRequest") != std::string::npos;
}

// The comparison needs the exact value "empty"; a missing header compares unequal and gives false.
bool VKTWebResourceTask::isScriptRequest() const {
    return isAJAXRequest() || request_.value("Sec-Fetch-Dest") == "empty";
}

std::string VKTWebResourceTask::description() const {
    const auto& url = request_.url();
    return fmt::format("{} <{}>", url ? url->lastPathComponent() : std::string("unknown"),
                       static_cast<const void*>(this));
}

// A response that is not HTTP, or is null, fails the cast and is returned as it came. An HTTP
// response must have a URL, because the rebuilt one needs it.
URLResponsePtr VKTWebResourceTask::normalized(const URLResponsePtr& response) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    if (!http)
        return response;
    const URL& url = VKTRequireNotNull(http->url(), "a page response has a URL");
    HTTPHeaderFields fields = http->allHeaderFields();
    // Every spelling: the page's cookies live in the proxy's session, not in the browser.
    fields.erase("Set-Cookie");
    // The server's own value is replaced, not added to: a 404 with "max-age=600" leaves with the
    // no-store value, while a 304 keeps what it had.
    if (http->statusCode() > 399)
        fields.insert_or_assign("Cache-Control", "no-cache, no-store, must-revalidate");
    return HTTPURLResponse::make(url, http->statusCode(), "HTTP/1.1", fields);
}

// Cookies and caching are not touched here. If the result is then passed to didReceiveResponse(),
// normalized() judges the new status, so a 200 changed to 404 also gets the no-store header.
URLResponsePtr VKTWebResourceTask::withStatusCode(const URLResponsePtr& response, int statusCode) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    if (!http)
        return response;
    const URL& url = VKTRequireNotNull(http->url(), "a page response has a URL");
    return HTTPURLResponse::make(url, statusCode, "HTTP/1.1", http->allHeaderFields());
}

void VKTWebResourceTask::didPerformRedirection(URLResponsePtr response, URLRequest newRequest) {
    VKTURLSchemeTask::didPerformRedirection(normalized(response), std::move(newRequest));
}

void VKTWebResourceTask::willPerformRedirection(URLResponsePtr response, URLRequest proposedRequest,
                                                WKURLSchemeTask::RedirectDecision decision) {
    VKTURLSchemeTask::willPerformRedirection(normalized(response), std::move(proposedRequest),
                                             std::move(decision));
}

void VKTWebResourceTask::didReceiveResponse(URLResponsePtr response) {
    VKTURLSchemeTask::didReceiveResponse(normalized(response));
}

void VKTWebResourceTask::didFailWithError(ErrorPtr error) {
    // The error is copied, not moved, because the lines below still read it. They dereference it,
    // so it must not be null. A refusal by the platform is swallowed in the base class, so the
    // announcement can follow even then.
    VKTURLSchemeTask::didFailWithError(error);
    VKTLogDebug(*this, [&] {
        return "Web resource task did fail with error " + errorDescription(*error) + ".";
    });
    auto webView = webView_.lock();
    if (!webView || !isAJAXRequest())
        return;
    // These four kinds end here with a warning in the log; observers of the notification never
    // hear of them from this method.
    if (VKTHTTPError::isSessionExpiredError(*error) ||
        VKTHTTPError::isMobileAccessDisabledError(*error) ||
        VKTHTTPError::isInsufficientPermissionsError(*error) ||
        VKTHTTPError::isCancelledError(*error)) {
        VKTLogWarning(*this, [&] {
            return "Unexpected error detected for an AJAX call " + errorDescription(*error) +
                   ". Ignoring it.";
        });
        return;
    }
    // Posting on the main queue lets this method be called from another thread. The block holds
    // the web view strongly, so it is still alive when observers receive it.
    DispatchQueue::main()->async([webView, error] {
        NotificationCenter::defaultCenter()->post(
            VKTWebViewProxy::unableToLoadAJAXRequestNotification, nullptr,
            UserInfo{{"webView", webView}, {"error", error}});
    });
}
