/*
 * Sorts whatever went wrong on the way to a signed-in application into one of a fixed set of cases
 * and produces the text for it. The conversion looks first at the error's type and domain, and
 * digs into wrapped errors where the outer code says too little, as with a network or an internal
 * failure. What it learns on the way, such as a server's name or an HTTP status, travels as the
 * detail, which the message later works into the text. Nothing here keeps state between calls.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginError.h"

#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

using Case = LoginError::Case;
using AuthCode = VKTAuthenticationError::Code;

// Gives the same case whether the offline error arrives bare or wrapped in an internal
// authentication error, since both paths in from() end here.
Case fromOfflineSync(OfflineSyncError::Code code) {
    switch (code) {
        case OfflineSyncError::Code::internal:
            return Case::synchronizationError;
        case OfflineSyncError::Code::userCancelled:
            return Case::cancelled;
        case OfflineSyncError::Code::insufficientPermissions:
            return Case::insufficientPermissions;
    }
    // Reached only when the code holds a number that is none of the enumerators.
    return Case::internal;
}

bool isSecureConnectionFailure(std::int64_t code) {
    switch (code) {
        case URLError::secureConnectionFailed:
        case URLError::appTransportSecurityRequiresSecureConnection:
        case URLError::serverCertificateUntrusted:
        case URLError::serverCertificateHasUnknownRoot:
        case URLError::serverCertificateNotYetValid:
        case URLError::serverCertificateHasBadDate:
        case URLError::clientCertificateRejected:
        case URLError::clientCertificateRequired:
            return true;
        default:
            return false;
    }
}

// A network failure is a secure-connection failure when the HTTP error under it wraps a TLS or
// certificate failure of URL loading, and the server's own failure when it is the status of an
// answer (5xx): a server that answered is not a missing connection.
LoginError fromNetworkError(const Error& error) {
    // Two layers are opened: the authentication error holds an HTTP error, which may in turn hold
    // a URL loading error. If the first layer is missing or of another domain, there is nothing to
    // tell apart and a plain networkFailure results.
    const auto http = error.underlyingError();
    if (!http || http->domain() != VKTHTTPError::errorDomain)
        return LoginError(Case::networkFailure);
    const auto loading = http->underlyingError();
    // The loading error is tested before the HTTP code is read as a status, because a request that
    // failed in loading is judged by its cause and leaves the function inside this block.
    if (loading && loading->domain() == NSURLErrorDomain) {
        if (isSecureConnectionFailure(loading->code()))
            return LoginError(Case::secureConnectionFailed);
        // The server that could not be reached, when the failure names it.
        const auto* failure = dynamic_cast<const URLError*>(loading.get());
        // Without a URLError or a failing URL the detail stays empty, and message() then falls
        // back to the text that names no server.
        const auto url = failure ? failure->failingURL() : std::nullopt;
        return LoginError(Case::networkFailure, url ? VKTServerName(*url) : std::string());
    }
    // A status of 503 gives serverFailure with the detail "It answered 503 (...)."; 404 lies
    // outside 500 to 599 and falls through to networkFailure without a detail.
    const auto status = http->code();
    if (status >= 500 && status < 600) {
        return LoginError(
            Case::serverFailure,
            VKTLocalizedFormat("It answered %d (%@).", {status, HTTPURLResponse::localizedString(
                                                                    static_cast<int>(status))}));
    }
    return LoginError(Case::networkFailure);
}

// The error's own description, when it was given one.
std::string statedDescription(const Error& error) {
    const auto found = error.userInfo().find(NSLocalizedDescriptionKey);
    if (found == error.userInfo().end())
        return {};
    // The pointer form of any_cast yields null for a value of another type instead of throwing, so
    // a description not stored as std::string counts as none.
    const auto* text = std::any_cast<std::string>(&found->second);
    return text ? *text : std::string();
}

}  // namespace

// The case's number doubles as the code of the base Error, so the order of the enumerators decides
// the codes: inserting one in the middle shifts those after it.
LoginError::LoginError(Case value, std::string detail)
    : Error(errorDomain, static_cast<std::int64_t>(value)),
      case_(value),
      detail_(std::move(detail)) {}

// The reference overload does the work; this one only gives null a meaning, so callers can pass on
// an error pointer unchecked.
LoginError LoginError::from(const ErrorPtr& error) {
    return error ? from(*error) : LoginError(Case::internal);
}

LoginError LoginError::from(const Error& error) {
    // An error that is already a LoginError is copied out unchanged, which keeps its detail and
    // makes a second conversion harmless.
    if (const auto* login = dynamic_cast<const LoginError*>(&error))
        return *login;
    // Codes are plain integers that mean something only within their domain, so the cast to
    // AuthCode has to stay behind this test.
    if (error.domain() == VKTAuthenticationError::errorDomain) {
        switch (static_cast<AuthCode>(error.code())) {
            case AuthCode::cancelled:
                return LoginError(Case::cancelled);
            case AuthCode::mobileAccessDisabled:
                return LoginError(Case::mobileAccessDisabled);
            case AuthCode::network:
                return fromNetworkError(error);
            case AuthCode::authorizationFailed:
                // What did not hold (an ID token of an algorithm the client cannot verify, a
                // response of another provider) is said, when the error says it.
                return LoginError(Case::internal, statedDescription(error));
            case AuthCode::sessionExpired:
                return LoginError(Case::sessionExpired);
            case AuthCode::insufficientPermissions:
                return LoginError(Case::insufficientPermissions);
            case AuthCode::passwordHasBeenReset:
                return LoginError(Case::passwordHasBeenReset);
            case AuthCode::applicationMisconfigured:
                return LoginError(Case::applicationMisconfigured, error.localizedDescription());
            case AuthCode::internal:
                // An internal authentication error can be a wrapper around an offline failure;
                // handleLoginError in the login screen builds such errors to end the session.
                // Looking inside recovers the more precise case, for example synchronizationError
                // instead of internal.
                if (const auto underlying = error.underlyingError())
                    if (const auto code = OfflineSyncError::codeOf(*underlying))
                        return LoginError(fromOfflineSync(*code));
                return LoginError(Case::internal);
        }
        return LoginError(Case::internal);
    }
    if (const auto code = OfflineSyncError::codeOf(error))
        return LoginError(fromOfflineSync(*code));
    // A refusal (a page load answered 401) says what the server answered.
    return LoginError(Case::internal,
                      VKTAnsweredMessage(error, VKTLocalizedString("The server")).value_or(""));
}

// Only the cases that use detail_ show it; for the others a detail is silently left out. An
// internal error without a detail reads "Authentication failed", and with the detail "X" it reads
// "Authentication failed: X".
std::string LoginError::message() const {
    switch (case_) {
        case Case::applicationMisconfigured:
            return VKTLocalizedString("Application misconfigured.") + " " + detail_;
        case Case::internal:
            return VKTLocalizedString("Authentication failed") +
                   (detail_.empty() ? "" : ": " + detail_);
        case Case::cancelled:
            return VKTLocalizedString("Operation cancelled by user");
        case Case::insufficientPermissions:
            return VKTLocalizedString("Insufficient permissions");
        case Case::mobileAccessDisabled:
            return VKTLocalizedString("Mobile access disabled");
        case Case::networkFailure:
            return detail_.empty()
                       ? VKTLocalizedString("No available connection")
                       : VKTLocalizedFormat("No available connection to %@.", {detail_});
        case Case::passwordHasBeenReset:
            return VKTLocalizedString("Your password has been changed successfully");
        case Case::secureConnectionFailed:
            return VKTLocalizedString("Couldn't establish secure connection");
        case Case::sessionExpired:
            return VKTLocalizedString("Session expired");
        case Case::synchronizationError:
            return VKTLocalizedString("Data synchronization failed");
        case Case::urlError:
            return VKTLocalizedString("The requested link couldn't be opened.");
        case Case::serverFailure:
            return VKTLocalizedString("The server could not sign you in.") +
                   (detail_.empty() ? "" : " " + detail_);
    }
    return VKTLocalizedString("Authentication failed");
}
