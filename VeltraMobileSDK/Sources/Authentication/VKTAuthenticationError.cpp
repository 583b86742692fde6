/*
 * Reduces the errors of the login, refresh and log-off flows to one authentication error with a
 * code from the closed list. converting() tries the most specific form first: an authentication
 * error, its domain, an HTTP error, then the HTTP domain, and anything else becomes internal. HTTP
 * errors get their code from the loading error beneath them, else from the OAuth failure code,
 * else from the status. Web login errors take a separate path, in which a closed page counts as
 * cancelled.
 */
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

using Code = VKTAuthenticationError::Code;

// An OAuth error answer names what went wrong in its "error" code; only the server's own
// trouble (5xx) counts as the network's, so that a refused request is never retried as if the
// server were unreachable.
Code codeForStatus(const VKTHTTPError& error) {
    const auto status = error.statusCode().rawValue;
    // The failure code is read before the bare status because it says more: a 400 with
    // invalidGrant means an expired session, while a 400 without a failure code is just a failed
    // authorization.
    if (const auto failure = error.failureCode()) {
        using Failure = VKTHTTPError::FailureCode;
        // Holds for whatever status came with it, so even a 403 with this code ends as an expired
        // session.
        if (*failure == Failure::invalidGrant)
            return Code::sessionExpired;
        // Stands before the client checks below, so invalidClient with a 403 reports missing
        // permissions, and with a 400 a misconfigured application.
        if (status == 403)
            return *failure == Failure::mobileAuthServiceDisabled ? Code::mobileAccessDisabled
                                                                  : Code::insufficientPermissions;
        if (*failure == Failure::invalidClient || *failure == Failure::unauthorizedClient ||
            *failure == Failure::unsupportedGrantType || *failure == Failure::invalidScope)
            return Code::applicationMisconfigured;
    }
    if (status == 401)
        return Code::authorizationFailed;
    if (status == 403)
        return Code::insufficientPermissions;
    if (status >= 400 && status < 500)
        return Code::authorizationFailed;
    // Reached by 5xx and also by any status outside 400 to 499, such as 0.
    return Code::network;
}

bool isURLLoadingError(const ErrorPtr& error) {
    return error && error->domain() == NSURLErrorDomain;
}

// A loading error underneath outranks the status, because the status then does not describe the
// server's verdict. The HTTP error itself is kept as the underlying error.
VKTAuthenticationErrorPtr convertingHTTPError(const std::shared_ptr<const VKTHTTPError>& error) {
    const Code code =
        isURLLoadingError(error->underlying()) ? Code::network : codeForStatus(*error);
    return makeAuthenticationError(code,
                                   {{NSLocalizedDescriptionKey, error->localizedDescription()},
                                    {NSUnderlyingErrorKey, ErrorPtr(error)}});
}

}  // namespace

// The range check keeps the cast within the named codes; a code added to the enumeration needs the
// upper bound raised too.
std::optional<VKTAuthenticationError::Code> VKTAuthenticationError::codeFromRawValue(
    std::int64_t rawValue) {
    if (rawValue < 1 || rawValue > 9)
        return std::nullopt;
    return static_cast<Code>(rawValue);
}

VKTAuthenticationError::VKTAuthenticationError(Code code, std::string message)
    : Error(errorDomain, static_cast<std::int64_t>(code),
            UserInfo{{NSLocalizedDescriptionKey, std::move(message)}}) {}

VKTAuthenticationError::VKTAuthenticationError(Code code, UserInfo userInfo)
    : Error(errorDomain, static_cast<std::int64_t>(code), std::move(userInfo)) {}

VKTAuthenticationErrorPtr VKTAuthenticationError::converting(const ErrorPtr& error) {
    if (!error)
        return nullptr;
    if (auto authentication = std::dynamic_pointer_cast<const VKTAuthenticationError>(error))
        return authentication;
    // An error of this domain but of another class is rebuilt with its user info. A code outside
    // the list, such as 12, becomes internal.
    if (error->domain() == errorDomain)
        return makeAuthenticationError(codeFromRawValue(error->code()).value_or(Code::internal),
                                       error->userInfo());
    if (auto http = std::dynamic_pointer_cast<const VKTHTTPError>(error))
        return convertingHTTPError(http);
    // Of a foreign error just the description survives; the error itself is not attached, unlike
    // in the web login conversion.
    if (error->domain() != VKTHTTPError::errorDomain)
        return makeAuthenticationError(
            Code::internal, {{NSLocalizedDescriptionKey, error->localizedDescription()}});
    if (isURLLoadingError(error->underlyingError()))
        return makeAuthenticationError(Code::network,
                                       {{NSLocalizedDescriptionKey, error->localizedDescription()},
                                        {NSUnderlyingErrorKey, error}});
    // In the HTTP domain the error's code is the status, so the error can be rebuilt and judged
    // like a real HTTP error: a 401 without a failure code becomes authorizationFailed.
    return convertingHTTPError(std::make_shared<const VKTHTTPError>(
        VKTHTTPError::StatusCode{error->code()}, error->userInfo()));
}

// Differs from converting() in two ways: no error at all still yields an internal error, since the
// web login ended without a result, and an HTTP error is not examined but wrapped as internal.
VKTAuthenticationErrorPtr VKTAuthenticationError::convertingWebLoginError(const ErrorPtr& error) {
    if (error && error->domain() == ASWebAuthenticationSessionErrorDomain &&
        error->code() ==
            static_cast<std::int64_t>(ASWebAuthenticationSessionErrorCode::canceledLogin))
        return makeAuthenticationError(Code::cancelled);
    if (auto authentication = std::dynamic_pointer_cast<const VKTAuthenticationError>(error))
        return authentication;
    if (!error)
        return makeLocalizedAuthenticationError(Code::internal, "Unknown error occurred.");
    return makeAuthenticationError(Code::internal,
                                   {{NSLocalizedDescriptionKey, error->localizedDescription()},
                                    {NSUnderlyingErrorKey, error}});
}

VKTAuthenticationErrorPtr makeLocalizedAuthenticationError(VKTAuthenticationError::Code code,
                                                           const std::string& message) {
    return std::make_shared<const VKTAuthenticationError>(code, VKTLocalizedString(message));
}
