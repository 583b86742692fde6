#pragma once
// How the browser's protocol values and the platform's types map onto each other: schemes and
// origins, network errors, navigation reasons, window features, responses and exceptions.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/WebKit/WKFrameInfo.h"
#include "Platform/WebKit/WKNavigation.h"
#include "Platform/WebKit/WKUIDelegate.h"

namespace protocol {

// The URL's scheme in lower case, or empty.
std::string schemeOf(const std::optional<URL>& url);
bool isFetchScheme(const std::string& scheme);
// Schemes a page navigates to without asking anyone outside the browser.
bool isBrowserScheme(const std::string& scheme);
// Whether two URLs name the same document, as the browser canonicalises them.
bool sameDocument(const URL& a, const URL& b);
WKSecurityOrigin securityOrigin(const std::string& origin);

ErrorPtr urlErrorForNetError(const std::string& netError, const std::optional<URL>& url);
// How a failure of a sub-resource reaches the page.
std::string errorReason(const ErrorPtr& error);
WKNavigationType navigationTypeForReason(const std::string& reason);

WKWindowFeatures windowFeatures(const std::vector<std::string>& tokens);
std::vector<std::string> splitFeatures(const std::string& features);

// The address space of a host named by its address (or "localhost"); names that need a lookup
// count as public.
enum class AddressSpace { loopback, local, publicSpace };
AddressSpace addressSpaceOf(const std::string& host);

// The "Sec-Fetch-Dest" value of a request of the browser's `resourceType` ("Document", "XHR",
// ...); nothing for a type without one.
std::optional<std::string> fetchDestination(const std::string& resourceType, bool isMainFrame);

// The languages the device prefers, as the browser's preference lists them ("de-CH,de,en"):
// each language of a region is followed by the language alone, unless that comes later.
std::string preferredLanguages();
// The "Accept-Language" field the browser sends for such a list: "de-CH,de;q=0.9,en;q=0.8", the
// weight one tenth less for each, a tenth at least.
std::string acceptLanguageField(std::string_view languages);

// The status and header fields the browser gets for a response; the body is always whole and
// decoded, so fields that describe its framing on the wire are left out.
std::pair<int, boost::json::array> describeResponse(const URLResponsePtr& response);

// The length of the body the browser gets for a response, when its server announced it and
// sent it as it is (not content-coded, so the decoded body is that long).
std::optional<std::uint64_t> announcedBodyLength(const URLResponsePtr& response);

// The request as a browser engine hands it to its loader for a fetch() cache mode ("no-store",
// "reload", ...): with the cache policy of the mode and the header fields that tell caches on the
// way. Other modes leave it as it is.
void applyCacheMode(URLRequest& request, const std::string& mode);

// The error of a script that threw, from the protocol's exception details.
ErrorPtr exceptionError(const boost::json::object& details);

}  // namespace protocol
