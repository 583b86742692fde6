/*
 * Turns failures of the HTTP, URL-loading, SQLite and file layers into client-store errors, and
 * gives both code enums their range checks and names. A caught exception first becomes an error
 * object of its own type in VKDErrorFromException; create(ErrorPtr) then passes a client-store
 * error through or lets mapError choose code, network code and text. mapError looks at an HTTP
 * error's underlying transport error before its status, and mapUnderlying sorts that one by its
 * URL error code. VKDThrowDatabaseFailure takes a shorter path: it keeps only the failure's text
 * and throws code 4.
 */
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

#include <any>

#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"

namespace {

// The stream error code of a lost connection whose socket is gone: the platform's ENOTCONN.
constexpr std::int32_t socketNotConnected = 57;

bool socketIsNotConnected(const Error& error) {
    const auto found = error.userInfo().find(kCFStreamErrorCodeKey);
    if (found == error.userInfo().end())
        return false;
    // The pointer form of any_cast gives null when another type is stored, even another integer
    // type, so such a value counts as "not this case" instead of throwing std::bad_any_cast.
    const auto* code = std::any_cast<std::int32_t>(&found->second);
    return code && *code == socketNotConnected;
}

// The outcome of the mapping before the error object exists. Where no transport error is involved,
// mapError passes `{}` as networkCode, which is value 0, general.
struct Mapping {
    VKDClientStoreErrorCode code = VKDClientStoreErrorCode::serverFailure;
    VKDClientStoreNetworkErrorCode networkCode = VKDClientStoreNetworkErrorCode::general;
    std::string message;
};

Mapping mapUnderlying(const Error& underlying) {
    using Network = VKDClientStoreNetworkErrorCode;
    const auto description = underlying.localizedDescription();
    switch (underlying.code()) {
        case URLError::notConnectedToInternet:
        case URLError::cannotConnectToHost:
        case URLError::cannotFindHost:
            return {VKDClientStoreErrorCode::networkFailure, Network::general,
                    "Network failure:" + description};
        case URLError::networkConnectionLost:
            // Both outcomes are networkFailure. Only the socket code in the user info earns the
            // finer networkConnectionLost; a lost connection without it stays general.
            if (socketIsNotConnected(underlying))
                return {VKDClientStoreErrorCode::networkFailure, Network::networkConnectionLost,
                        "Network failure: Lost network connection. Socket is not connected. " +
                            description};
            return {VKDClientStoreErrorCode::networkFailure, Network::general,
                    "Network failure: " + description};
        case URLError::timedOut:
            return {VKDClientStoreErrorCode::networkFailure, Network::timedOut,
                    "Timed out: " + description};
        case URLError::cancelled:
            return {VKDClientStoreErrorCode::networkFailure, Network::cancelled, "Cancelled"};
        // Codes not listed above are not treated as transport failures: the description stands
        // without a prefix and the code is serverFailure.
        default:
            return {VKDClientStoreErrorCode::serverFailure, Network::general, description};
    }
}

Mapping mapError(const Error& error) {
    if (const auto* http = dynamic_cast<const VKTHTTPError*>(&error)) {
        // The transport error decides when there is one; session and status are read only for an
        // HTTP error without it.
        if (auto underlying = http->underlying())
            return mapUnderlying(*underlying);
        // Tested before the status codes, so that an error that is both an expired session and a
        // 401 is reported as sessionExpired, not as authenticationError.
        if (VKTHTTPError::isSessionExpiredError(*http))
            return {VKDClientStoreErrorCode::sessionExpired, {}, "Session expired"};
        if (http->statusCode() == VKTHTTPError::StatusCode::unauthorized)
            return {VKDClientStoreErrorCode::authenticationError, {}, "Authentication error"};
        if (http->statusCode() == VKTHTTPError::StatusCode::forbidden)
            return {
                VKDClientStoreErrorCode::insufficientPermissions, {}, "Insufficient permissions"};
        return {VKDClientStoreErrorCode::serverFailure, {}, "Server failure"};
    }
    // The store's own files failing (a disk that refuses a write, a full one) are the store's
    // failure, not the server's.
    if (dynamic_cast<const VKTSQLiteError*>(&error) ||
        dynamic_cast<const VKDClientStoreFileSystemError*>(&error) ||
        error.domain() == CocoaError::errorDomain)
        return {VKDClientStoreErrorCode::clientDatabaseFailure,
                {},
                "clientDatabaseFailure: " + error.localizedDescription()};
    return {VKDClientStoreErrorCode::serverFailure, {}, "Server failure"};
}

}  // namespace

std::optional<VKDClientStoreErrorCode> VKDClientStoreErrorCodeFromRaw(std::int64_t rawValue) {
    // The check runs on the 64-bit number, before the cast to a 32-bit enum; a large value
    // therefore cannot be cut down to a valid code.
    if (rawValue < 1 || rawValue > 13)
        return std::nullopt;
    return static_cast<VKDClientStoreErrorCode>(rawValue);
}

std::string_view description(VKDClientStoreErrorCode code) {
    static constexpr std::string_view names[] = {
        "internalError",          "networkFailure", "serverFailure", "clientDatabaseFailure",
        "clientParsingFailure",   "alreadyStarted", "notConfigured", "authenticationError",
        "illegalArgumentsError",  "sessionExpired", "itemNotFound",  "protocolVersionTooHigh",
        "insufficientPermissions"};
    // Codes start at 1 and the table at 0: clientDatabaseFailure is 4 and reads names[3]. The
    // index is not checked, so `code` must be one of the declared cases, and a new case needs its
    // name at the matching place.
    return names[static_cast<int>(code) - 1];
}

std::optional<VKDClientStoreNetworkErrorCode> VKDClientStoreNetworkErrorCodeFromRaw(
    std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<VKDClientStoreNetworkErrorCode>(rawValue);
}

std::string_view description(VKDClientStoreNetworkErrorCode code) {
    static constexpr std::string_view names[] = {"internalError", "timedOut",
                                                 "networkConnectionLost", "cancelled"};
    // This enum starts at 0, so the value is the index itself, unlike the table for the main
    // codes.
    return names[static_cast<int>(code)];
}

// The base class receives the number as given, while errorCode_ holds a declared case: 42 is
// passed on as 42 and errorCode() says internalError.
VKDClientStoreError::VKDClientStoreError(std::string domain, std::int64_t code, UserInfo userInfo)
    : Error(std::move(domain), code, std::move(userInfo)),
      errorCode_(
          VKDClientStoreErrorCodeFromRaw(code).value_or(VKDClientStoreErrorCode::internalError)) {}

VKDClientStoreError VKDClientStoreError::create(const std::string& message,
                                                VKDClientStoreErrorCode code) {
    return create(message, static_cast<std::int64_t>(code));
}

VKDClientStoreError VKDClientStoreError::create(const std::string& message, std::int64_t code) {
    return VKDClientStoreError(errorDomain, code,
                               UserInfo{{NSLocalizedDescriptionKey, VKTLocalizedString(message)}});
}

std::shared_ptr<const VKDClientStoreError> VKDClientStoreError::create(const ErrorPtr& error) {
    // Shares ownership of the object passed in, so its code, network code and message survive.
    // Without this step mapError, which has no branch for client-store errors, would make it a
    // server failure.
    if (auto same = std::dynamic_pointer_cast<const VKDClientStoreError>(error))
        return same;
    const auto mapping = error ? mapError(*error) : Mapping{{}, {}, "Server failure"};
    // The mapped text goes in as the argument of a fixed format. Without a translation, an HTTP
    // 401 with no underlying error and no expired session reads "ClientStore HTTP request failed
    // with: Authentication error" and has code 8.
    auto made = std::make_shared<VKDClientStoreError>(
        errorDomain, static_cast<std::int64_t>(mapping.code),
        UserInfo{
            {NSLocalizedDescriptionKey,
             VKTLocalizedFormat("ClientStore HTTP request failed with: %@", {mapping.message})}});
    // The constructor takes no network code and leaves it at general, so it is set here, before
    // the object is handed out as const.
    made->setNetworkErrorCode(mapping.networkCode);
    made->setErrorCode(mapping.code);
    return made;
}

std::shared_ptr<const VKDClientStoreError> VKDClientStoreError::create(
    const std::exception_ptr& exception) {
    return create(VKDErrorFromException(exception));
}

// `exception` must not be null, as std::rethrow_exception requires. Each typed handler copies the
// error as its own class, which the dynamic_casts in create(ErrorPtr) and mapError depend on to
// recognise it.
ErrorPtr VKDErrorFromException(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const VKDClientStoreError& error) {
        return std::make_shared<const VKDClientStoreError>(error);
    } catch (const VKTSQLiteError& error) {
        return std::make_shared<const VKTSQLiteError>(error);
    } catch (const VKDClientStoreFileSystemError& error) {
        return std::make_shared<const VKDClientStoreFileSystemError>(error);
    } catch (...) {
        return errorFromException(std::current_exception());
    }
}

// Rethrows to find the type, so `exception` must not be null. Error is tried before
// std::exception, which lets the localised text win over what().
std::string VKDDescribe(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const Error& error) {
        return error.localizedDescription();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

// Only the text of `cause` is carried over; its type, code and user info are not. Prefix and
// description are joined before the lookup of a localised text, so a translation would have to
// match the whole string.
void VKDThrowDatabaseFailure(const std::string& prefix, const std::exception_ptr& cause) {
    throw VKDClientStoreError::create(prefix + VKDDescribe(cause),
                                      VKDClientStoreErrorCode::clientDatabaseFailure);
}
