#pragma once
// The host's access to the signed-in session: the bearer token and user agent of every engine
// request, the operator id, and a blocking token refresh.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane {

enum class AuthorizationError {
    INTERNAL = 0,
    REFRESH_TOKEN_EXPIRED = 1,
    SERVER_ERROR = 2,
    NETWORK_ERROR = 3
};

// "INTERNAL", "REFRESH_TOKEN_EXPIRED", ...
std::string_view name(AuthorizationError error);

struct AuthorizationResultSuccess {
    bool operator==(const AuthorizationResultSuccess&) const = default;
};
struct AuthorizationResultFailure {
    AuthorizationError reason = AuthorizationError::INTERNAL;
    bool operator==(const AuthorizationResultFailure&) const = default;
};
using AuthorizationResult = std::variant<AuthorizationResultSuccess, AuthorizationResultFailure>;

class AuthorizationHelper {
  public:
    virtual ~AuthorizationHelper() = default;

    // The User-Agent of every engine HTTP client, read when the client is made.
    virtual std::string getUserAgent() = 0;
    // Nothing: requests go out without an Authorization header.
    virtual std::optional<std::string> getAccessToken() = 0;
    virtual std::optional<std::string> getOperatorId() = 0;
    // Blocks until the token is refreshed. Called on an engine background thread, never on the
    // main thread, at most once per request.
    virtual AuthorizationResult refresh() = 0;
};

// Base of the host's helper, with the operator id read from a signed token.
class AuthorizationHelperImpl : public AuthorizationHelper {
  public:
    // The "sub" claim of a signed token ("header.payload.signature"), or nothing for a malformed
    // token. A payload that decodes to text that is not JSON throws the parse error.
    static std::optional<std::string> retrieveOperatorId(std::string_view veltraAAT);
};

}  // namespace orvane
