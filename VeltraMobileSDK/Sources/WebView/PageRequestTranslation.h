#pragma once
// What a page request becomes on its way to the server and what its answer becomes on its way
// back: the page's method and fields as an HTTP request, the answer as the web view receives it,
// and a redirect as the browser follows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"

namespace pagerequest {

// Every spelling goes: the page's own field and ours must not both reach the server.
void removeHeaderField(VKTHTTPRequest& request, std::string_view name);

// The platform's form of an answer, as the web view receives it.
URLResponsePtr platformResponse(const VKTHTTPResponse& typed);

// The page's method: the six that browsers normalise (DELETE, GET, HEAD, OPTIONS, POST, PUT) in
// any case, every other token exactly as given ("patch" stays lower case, as servers see it from
// a browser). False for a method that is not a token.
bool applyPageMethod(VKTHTTPRequest& request, const std::string& method);

// "a=1; b=2" as name and value pairs, in order.
std::vector<std::pair<std::string, std::string>> parseCookieHeader(std::string_view header);

// A request's field, in any spelling of its name.
std::optional<std::string> headerValue(const VKTHTTPRequest& request, std::string_view name);

// Whether the request goes with a bearer token of its own.
bool carriesBearerToken(const VKTHTTPRequest& request);

// A media player's request, any request for a range, and a document: each reads its answer as
// it arrives (a document of any size, which the web view shows as it comes).
bool isStreamedRequest(const URLRequest& request);

// Whether the page gets an error answer as it is, as a browser shows it: a script's request, a
// sub-resource (an image, a style sheet) and a frame's document do; the main document fails, so
// that the application shows its error view.
bool takesErrorAnswers(const VKTWebResourceTask& task, const URLRequest& request);

// An answer's field, in any spelling of its name.
std::optional<std::string> responseField(const VKTHTTPResponse& response, std::string_view name);

// Where a redirect answer sends the page; nothing for any other answer, or a place that is no
// http(s) address.
std::optional<URL> redirectTarget(const VKTHTTPResponse& response);

// The request a browser makes for the redirect: the same, to the new place, as a GET after a 303
// (and after a 301 or 302 to a POST). The web view makes its own; this is what it is offered.
URLRequest redirectedRequest(const URLRequest& request, std::int64_t status, const URL& target);

}  // namespace pagerequest
