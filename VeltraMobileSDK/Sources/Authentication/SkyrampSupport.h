#pragma once
// Text and URL helpers of the cloud mode's login and logout: the exact callback match, the
// operator id inside the session cookie, and the identity provider's logout address inside the
// runtime's logout page.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"

namespace skyramp {

// True when `url` addresses `endpoint` itself: the same scheme and host (without regard to
// letter case), the same port (the scheme's default when none is written) and the same path.
// The query and fragment are not compared.
bool isEndpoint(const URL& url, const URL& endpoint);

// The value of the first query item named `name`; nothing when there is no such item or it has
// no "=".
std::optional<std::string> firstQueryValue(const URL& url, std::string_view name);

// The "sub" claim of a JSON-Web-Token-shaped cookie value: the second non-empty "."-separated
// piece, base64url-decoded (padded as needed), must be a JSON object whose "sub" is a string.
std::optional<std::string> subClaim(std::string_view cookieValue);

// The URL of the first `content="<seconds>;URL=<value>"` refresh instruction of an HTML page,
// with its character references decoded.
std::optional<URL> metaRefreshURL(std::string_view html);
// Decodes &amp; &lt; &gt; &quot; &apos; and numeric character references; others stay.
std::string decodingCharacterReferences(std::string_view text);

// The decoded "post_logout_redirect_uri" query item of the provider's logout URL.
std::optional<URL> postLogoutRedirectURI(const URL& logoutURL);

// A navigation that another navigation or a policy decision stopped: no failure of the page.
bool isSupersededNavigation(const ErrorPtr& error);

// authorizationFailed with the localised "Internal error".
VKTAuthenticationErrorPtr internalFailureError();

}  // namespace skyramp
