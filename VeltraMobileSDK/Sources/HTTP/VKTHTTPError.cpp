/*
 * Turns a server's error response, or another error, into one value with a status code and user
 * info, and classifies such errors. For a response, make passes the body to userInfo, which reads
 * the failure code and description through errorParameters and adds headers and a bounded body
 * copy. The constructors then run completedUserInfo, which fills in what later readers expect,
 * above all the failure reason that isSessionExpiredError compares. Equality walks two user infos
 * in step and follows nested errors through errorEquals.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/WWWAuthenticateHeaderParser.h"

namespace {

using HeaderMap = std::map<std::string, std::string>;

// Runs before the Error base is built, so each constructor ends up with a description and, given a
// typed failure code, a failure reason. A description already present is kept, while an existing
// failure reason is overwritten by the code's text.
UserInfo completedUserInfo(VKTHTTPError::StatusCode statusCode, UserInfo userInfo) {
    if (!userInfo.contains(NSLocalizedDescriptionKey)) {
        userInfo[NSLocalizedDescriptionKey] =
            HTTPURLResponse::localizedString(static_cast<int>(statusCode.rawValue));
    }
    const auto found = userInfo.find(VKTHTTPError::failureCodeKey);
    if (found != userInfo.end()) {
        // The pointer form of any_cast yields null on another type, so a value under this key that
        // is not a FailureCode is passed over instead of throwing.
        if (const auto* code = std::any_cast<VKTHTTPError::FailureCode>(&found->second))
            userInfo[NSLocalizedFailureReasonErrorKey] = code->rawValue;
    }
    return userInfo;
}

// The description key is set even for a null error, so completedUserInfo will not put the status
// text there. The underlying key is left out for null, so readers never find a null pointer stored
// by this path.
UserInfo userInfoWithError(const ErrorPtr& error) {
    UserInfo userInfo;
    userInfo[NSLocalizedDescriptionKey] = error ? error->localizedDescription() : std::string();
    if (error)
        userInfo[NSUnderlyingErrorKey] = error;
    return userInfo;
}

// Parameters as text: "error" and "error_description" when they are texts.
struct ErrorParameters {
    std::optional<std::string> error;
    std::optional<std::string> errorDescription;
};

// A missing key and a value of another type look the same to the caller: {"error": 42} gives
// nothing, just as {} does.
std::optional<std::string> textOf(const boost::json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->as_string());
}

// Accepts two shapes. {"errors":[{"ID":"x","message":"m"}]} gives error "x" and description "m";
// {"error":"x","error_description":"m"} gives the same pair from the top level. Parse failures,
// nesting deeper than 64 and non-object roots give an empty result, not an exception.
ErrorParameters parametersFromBody(std::span<const std::uint8_t> body) {
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.max_depth = 64;
    const auto json = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), ec, {}, options);
    if (ec || !json.is_object())
        return {};
    const auto& object = json.as_object();
    if (const auto* errors = object.if_contains("errors"); errors && errors->is_array()) {
        const auto& array = errors->as_array();
        const bool allObjects = std::all_of(
            array.begin(), array.end(), [](const auto& element) { return element.is_object(); });
        // all_of is true for an empty array, so the emptiness test is what keeps front() valid. An
        // empty array, or one with any element that is not an object, falls through to the
        // top-level keys. Only the first entry is used.
        if (!array.empty() && allObjects) {
            const auto& first = array.front().as_object();
            return {textOf(first, "ID"), textOf(first, "message")};
        }
    }
    return {textOf(object, "error"), textOf(object, "error_description")};
}

// The Bearer challenge wins as a whole: once it has an error value, the body is not read, even
// when the challenge lacks a description. A challenge without an error value falls through to the
// body.
ErrorParameters errorParameters(const HTTPURLResponse& response, VKTHTTPError::BodyView body) {
    if (auto header = response.allHeaderFields().find("Www-Authenticate");
        header != response.allHeaderFields().end()) {
        const auto challenges = WWWAuthenticateHeaderParser::parse(header->second);
        if (auto bearer = challenges.find("Bearer"); bearer != challenges.end()) {
            const auto& parameters = bearer->second;
            if (auto error = parameters.find("error"); error != parameters.end() && error->second) {
                ErrorParameters result{error->second, std::nullopt};
                if (auto text = parameters.find("error_description"); text != parameters.end())
                    result.errorDescription = text->second;
                return result;
            }
        }
    }
    if (body)
        return parametersFromBody(*body);
    return {};
}

// The first test covers both the same object and two nulls, so after the second both pointers can
// be dereferenced.
bool errorEquals(const ErrorPtr& a, const ErrorPtr& b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Recurses through userInfoEquals and anyEquals, so a chain of underlying errors is compared
    // by content at each level.
    return a->domain() == b->domain() && a->code() == b->code() &&
           userInfoEquals(a->userInfo(), b->userInfo());
}

// Three outcomes: nothing when neither side holds T, so the caller tries the next type; false when
// just one does; otherwise the comparison of the values. A string against a bool is thus settled
// as unequal at the string step.
template <class T>
std::optional<bool> compareAs(const std::any& a, const std::any& b) {
    const auto* left = std::any_cast<T>(&a);
    const auto* right = std::any_cast<T>(&b);
    if (!left && !right)
        return std::nullopt;
    if (!left || !right)
        return false;
    return *left == *right;
}

bool anyEquals(const std::any& a, const std::any& b) {
    if (!a.has_value() || !b.has_value())
        return a.has_value() == b.has_value();
    if (auto r = compareAs<std::string>(a, b))
        return *r;
    if (auto r = compareAs<VKTHTTPError::FailureCode>(a, b))
        return *r;
    if (auto r = compareAs<HeaderMap>(a, b))
        return *r;
    if (auto r = compareAs<HTTPHeaderFields>(a, b))
        return *r;
    if (auto r = compareAs<std::int64_t>(a, b))
        return *r;
    if (auto r = compareAs<std::int32_t>(a, b))
        return *r;
    if (auto r = compareAs<int>(a, b))
        return *r;
    if (auto r = compareAs<bool>(a, b))
        return *r;
    if (auto r = compareAs<double>(a, b))
        return *r;
    if (auto r = compareAs<URL>(a, b))
        return *r;
    if (auto r = compareAs<Bytes>(a, b))
        return *r;
    // Errors are cast directly because compareAs would compare the pointers, and two separate
    // errors with equal content would then differ.
    const auto* left = std::any_cast<ErrorPtr>(&a);
    const auto* right = std::any_cast<ErrorPtr>(&b);
    if (left && right)
        return errorEquals(*left, *right);
    return false;
}

std::string failureReason(const Error& error) {
    return error.stringForKey(NSLocalizedFailureReasonErrorKey);
}

// Needs an actual VKTHTTPError, since the failure code is read through its method; another Error
// with the same code and reason gives false.
bool hasFailureCode(const Error& error, std::int64_t status,
                    const VKTHTTPError::FailureCode& code) {
    const auto* httpError = dynamic_cast<const VKTHTTPError*>(&error);
    if (!httpError || httpError->statusCode().rawValue != status)
        return false;
    const auto failure = httpError->failureCode();
    return failure && *failure == code;
}

}  // namespace

VKTHTTPError::VKTHTTPError(StatusCode statusCode, UserInfo userInfo)
    : Error(errorDomain, statusCode.rawValue, completedUserInfo(statusCode, std::move(userInfo))) {}

VKTHTTPError::VKTHTTPError(StatusCode statusCode, std::string description)
    : VKTHTTPError(statusCode, UserInfo{{NSLocalizedDescriptionKey, std::move(description)}}) {}

VKTHTTPError::VKTHTTPError(StatusCode statusCode, const ErrorPtr& error)
    : VKTHTTPError(statusCode, userInfoWithError(error)) {}

VKTHTTPError::VKTHTTPError(const ErrorPtr& error) : VKTHTTPError(StatusCode::unknown, error) {}

// The limit is inclusive: 399 gives nothing, 400 gives an error.
std::optional<VKTHTTPError> VKTHTTPError::make(const HTTPURLResponse& response, BodyView body) {
    if (response.statusCode() < 400)
        return std::nullopt;
    return VKTHTTPError(StatusCode{response.statusCode()}, userInfo(response, body));
}

// The whole body is searched for error parameters; only the stored copy is shortened.
UserInfo VKTHTTPError::userInfo(const HTTPURLResponse& response, BodyView body) {
    const ErrorParameters parameters = errorParameters(response, body);
    UserInfo userInfo;
    if (parameters.error)
        userInfo[failureCodeKey] = FailureCode{*parameters.error};
    if (parameters.errorDescription) {
        userInfo[NSLocalizedDescriptionKey] = VKTLocalizedString(*parameters.errorDescription);
    } else {
        userInfo[NSLocalizedDescriptionKey] =
            HTTPURLResponse::localizedString(response.statusCode());
    }
    HeaderMap headers;
    for (const auto& [name, value] : response.allHeaderFields())
        headers[name] = value;
    userInfo[headerFieldsKey] = std::move(headers);
    if (body) {
        // The minimum keeps first() within the span: a 200-byte body is kept whole, a 100000-byte
        // one is cut to 65536 bytes. The bytes are then copied, because the view does not own
        // them.
        const auto kept = body->first(std::min(body->size(), maximumResponseBodyCopy));
        userInfo[responseBodyKey] = Bytes(kept.begin(), kept.end());
    }
    return userInfo;
}

// The typed value is preferred; the failure reason text serves user info that carries no
// FailureCode under its own key.
std::optional<VKTHTTPError::FailureCode> VKTHTTPError::failureCode() const {
    if (auto found = userInfo().find(failureCodeKey); found != userInfo().end()) {
        if (const auto* code = std::any_cast<FailureCode>(&found->second))
            return *code;
    }
    if (auto found = userInfo().find(NSLocalizedFailureReasonErrorKey); found != userInfo().end()) {
        if (const auto* text = std::any_cast<std::string>(&found->second))
            return FailureCode{*text};
    }
    return std::nullopt;
}

// Either map type may be stored under the key, and both come back as a plain map. A missing key or
// another type gives an empty map.
std::map<std::string, std::string> VKTHTTPError::headerFields() const {
    const auto found = userInfo().find(headerFieldsKey);
    if (found == userInfo().end())
        return {};
    if (const auto* map = std::any_cast<HeaderMap>(&found->second))
        return *map;
    if (const auto* fields = std::any_cast<HTTPHeaderFields>(&found->second))
        return HeaderMap(fields->begin(), fields->end());
    return {};
}

std::optional<Bytes> VKTHTTPError::responseBody() const {
    const auto found = userInfo().find(responseBodyKey);
    if (found == userInfo().end())
        return std::nullopt;
    if (const auto* bytes = std::any_cast<Bytes>(&found->second))
        return *bytes;
    return std::nullopt;
}

std::string VKTHTTPError::description() const {
    std::string text = fmt::format("<VKTHTTPError StatusCode={} ", code());
    if (auto failure = failureCode())
        text += fmt::format("FailureCode={} ", failure->rawValue);
    text += fmt::format("\"{}\"", stringForKey(NSLocalizedDescriptionKey));
    // Goes through errorDescription, so a nested VKTHTTPError prints in its own format and its
    // underlying error is printed inside it in turn.
    if (auto underlying = underlyingError())
        text += " UnderlyingError={" + errorDescription(*underlying) + "}";
    return text + ">";
}

bool VKTHTTPError::operator==(const VKTHTTPError& other) const {
    return code() == other.code() && userInfoEquals(userInfo(), other.userInfo());
}

// Works on any Error, through its failure reason text. A 403 with "invalid_request" counts
// whatever the server version; the 401 form counts only below 8.3.0, and only with this exact
// description. Version 8.3.0 itself already returns false there.
bool VKTHTTPError::isSessionExpiredError(const Error& error) {
    if (error.code() == 403 && failureReason(error) == "invalid_request")
        return true;
    if (VKTVeltra::shared()->targetServerVersion() >= VKTVersion(8, 3, 0))
        return false;
    return error.code() == 401 && failureReason(error) == "invalid_request" &&
           error.stringForKey(NSLocalizedDescriptionKey) ==
               "The access token is not found in a request";
}

bool VKTHTTPError::isMobileAccessDisabledError(const Error& error) {
    return hasFailureCode(error, 403, FailureCode::mobileAuthServiceDisabled);
}

bool VKTHTTPError::isInsufficientPermissionsError(const Error& error) {
    return hasFailureCode(error, 403, FailureCode::insufficientPermissions);
}

bool VKTHTTPError::isCancelledError(const Error& error) {
    if (error.domain() == NSURLErrorDomain && error.code() == URLError::cancelled)
        return true;
    // Finds a cancellation wrapped by the constructors that take an ErrorPtr, which keep the
    // original as underlying error. Only one level is looked at.
    const auto underlying = error.underlyingError();
    return underlying && underlying->code() == URLError::cancelled;
}

std::string errorDescription(const Error& error) {
    if (const auto* httpError = dynamic_cast<const VKTHTTPError*>(&error))
        return httpError->description();
    return fmt::format("Error Domain={} Code={} \"{}\"", error.domain(), error.code(),
                       error.localizedDescription());
}

bool userInfoEquals(const UserInfo& a, const UserInfo& b) {
    if (a.size() != b.size())
        return false;
    // Walking both maps in step relies on equal sizes, checked above, and on both iterating in the
    // same key order; the first differing key or value ends it.
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first || !anyEquals(left->second, right->second))
            return false;
    }
    return true;
}
