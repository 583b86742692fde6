#pragma once
// The one error value of the HTTP client: an error status from the server, a transport failure
// of the URL session, a cancellation. Domain "com.veltra.VKTHTTPErrorDomain", the HTTP status as
// code (0 for failures that did not come from a response), and user info carrying the
// description, the server's failure code and the response's header fields. The classifiers tell
// an expired session, disabled mobile access, missing permissions and cancellation apart.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"
#include "Platform/URLLoading/URLResponse.h"

class VKTHTTPError : public Error {
  public:
    static constexpr const char* errorDomain = "com.veltra.VKTHTTPErrorDomain";
    // A FailureCode.
    static constexpr const char* failureCodeKey = "VKTHTTPFailureCodeKey";
    // The response's header fields, a std::map<std::string, std::string>.
    static constexpr const char* headerFieldsKey = "VKTHTTPHeaderFieldsKey";
    // The start of the error response's body (Bytes, at most maximumResponseBodyCopy), for the
    // callers that report what the server said.
    static constexpr const char* responseBodyKey = "VKTHTTPResponseBodyKey";
    static constexpr std::size_t maximumResponseBodyCopy = 64 * 1024;
    // A response body seen in place; nothing when there was none.
    using BodyView = std::optional<std::span<const std::uint8_t>>;

    // An HTTP status; any number makes one.
    struct StatusCode {
        std::int64_t rawValue = 0;

        static const StatusCode unknown, badRequest, unauthorized, paymentRequired, forbidden,
            notFound, methodNotAllowed, notAcceptable, proxyAuthenticationRequired, requestTimeout,
            conflict, gone, lengthRequired, preconditionFailed, payloadTooLarge, uriTooLong,
            unsupportedMediaType, rangeNotSatisfiable, expectationFailed, misdirectedRequest,
            unprocessableEntity, locked, failedDependency, upgradeRequired, preconditionRequired,
            tooManyRequests, requestHeaderFieldsTooLarge, unavailableForLegalReasons,
            internalServerError, notImplemented, badGateway, serviceUnavailable, gatewayTimeout,
            httpVersionNotSupported, variantAlsoNegotiates, insufficientStorage, loopDetected,
            notExtended, networkAuthenticationRequired;

        auto operator<=>(const StatusCode&) const = default;
    };

    // The OAuth-style "error" text a server sends; any text makes one.
    struct FailureCode {
        std::string rawValue;

        static const FailureCode insufficientScope, insufficientPermissions, invalidClient,
            invalidGrant, invalidRequest, invalidScope, invalidToken, mobileAuthServiceDisabled,
            unauthorizedClient, unsupportedGrantType;

        auto operator<=>(const FailureCode&) const = default;
    };

    // The base of the others. Without a description the status's platform text is used; a
    // failure code also becomes the failure reason.
    VKTHTTPError(StatusCode statusCode, UserInfo userInfo);
    VKTHTTPError(StatusCode statusCode, std::string description);
    // The error's description, and the error as underlying error.
    VKTHTTPError(StatusCode statusCode, const ErrorPtr& error);
    explicit VKTHTTPError(const ErrorPtr& error);

    // Nothing for a status below 400.
    static std::optional<VKTHTTPError> make(const HTTPURLResponse& response, BodyView body);
    // The user info of an error response: failure code and description from a Bearer challenge
    // in "Www-Authenticate", else from a JSON error body; the header fields; the start of the
    // body.
    static UserInfo userInfo(const HTTPURLResponse& response, BodyView body);
    using Error::userInfo;

    std::int64_t errorCode() const { return code(); }
    const UserInfo& errorUserInfo() const { return userInfo(); }
    StatusCode statusCode() const { return StatusCode{code()}; }
    ErrorPtr underlying() const { return underlyingError(); }
    std::optional<FailureCode> failureCode() const;
    std::map<std::string, std::string> headerFields() const;
    // The start of the error response's body, when there was one.
    std::optional<Bytes> responseBody() const;
    // <VKTHTTPError StatusCode=401 FailureCode=invalid_token "text" UnderlyingError={...}>
    std::string description() const;

    // Same code and equal user info.
    bool operator==(const VKTHTTPError& other) const;

    static bool isSessionExpiredError(const Error& error);
    static bool isMobileAccessDisabledError(const Error& error);
    static bool isInsufficientPermissionsError(const Error& error);
    static bool isCancelledError(const Error& error);
};

// The text form of any error: a VKTHTTPError's description, else
// Error Domain=<domain> Code=<code> "<description>".
std::string errorDescription(const Error& error);
// Equality of user-info values of the types errors carry (texts, numbers, truth values, errors,
// failure codes, header maps); values of other types are equal only when both are empty.
bool userInfoEquals(const UserInfo& a, const UserInfo& b);

inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::unknown{0};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::badRequest{400};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::unauthorized{401};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::paymentRequired{402};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::forbidden{403};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::notFound{404};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::methodNotAllowed{405};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::notAcceptable{406};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::proxyAuthenticationRequired{
    407};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::requestTimeout{408};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::conflict{409};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::gone{410};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::lengthRequired{411};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::preconditionFailed{412};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::payloadTooLarge{413};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::uriTooLong{414};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::unsupportedMediaType{415};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::rangeNotSatisfiable{416};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::expectationFailed{417};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::misdirectedRequest{421};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::unprocessableEntity{422};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::locked{423};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::failedDependency{424};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::upgradeRequired{426};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::preconditionRequired{428};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::tooManyRequests{429};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::requestHeaderFieldsTooLarge{
    431};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::unavailableForLegalReasons{451};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::internalServerError{500};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::notImplemented{501};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::badGateway{502};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::serviceUnavailable{503};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::gatewayTimeout{504};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::httpVersionNotSupported{505};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::variantAlsoNegotiates{506};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::insufficientStorage{507};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::loopDetected{508};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::notExtended{510};
inline constexpr VKTHTTPError::StatusCode VKTHTTPError::StatusCode::networkAuthenticationRequired{
    511};

inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::insufficientScope{
    "insufficient_scope"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::insufficientPermissions{
    "insufficient_permissions"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::invalidClient{"invalid_client"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::invalidGrant{"invalid_grant"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::invalidRequest{"invalid_request"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::invalidScope{"invalid_scope"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::invalidToken{"invalid_token"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::mobileAuthServiceDisabled{
    "mobile_auth_service_disabled"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::unauthorizedClient{
    "unauthorized_client"};
inline const VKTHTTPError::FailureCode VKTHTTPError::FailureCode::unsupportedGrantType{
    "unsupported_grant_type"};
