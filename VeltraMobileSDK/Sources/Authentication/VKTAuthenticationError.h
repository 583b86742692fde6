#pragma once
// The one error the authentication session reports to its completions, delegate and
// notifications: a code from a closed list and a user info with the user's message and, where
// there is one, the underlying error. Every failure of the login, refresh and log-off flows is
// converted to it.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

class VKTAuthenticationError final : public Error {
  public:
    static constexpr const char* errorDomain = "com.veltra.VKTAuthenticationErrorDomain";

    enum class Code : std::int64_t {
        internal = 1,
        cancelled = 2,
        mobileAccessDisabled = 3,
        network = 4,
        authorizationFailed = 5,
        sessionExpired = 6,
        insufficientPermissions = 7,
        passwordHasBeenReset = 8,
        applicationMisconfigured = 9,
    };
    // Nothing outside 1 ... 9.
    static std::optional<Code> codeFromRawValue(std::int64_t rawValue);

    // The message is stored as given (callers look it up first).
    VKTAuthenticationError(Code code, std::string message);
    VKTAuthenticationError(Code code, UserInfo userInfo = {});

    std::int64_t errorCode() const { return Error::code(); }
    const UserInfo& errorUserInfo() const { return userInfo(); }
    Code code() const { return static_cast<Code>(Error::code()); }
    ErrorPtr underlying() const { return underlyingError(); }

    // Any error of the flows to its authentication error; nothing stays nothing and an
    // authentication error is returned as it is.
    static std::shared_ptr<const VKTAuthenticationError> converting(const ErrorPtr& error);
    // The errors with which a web authentication session ends: a closed page is cancelled with
    // no user info, an authentication error stays, anything else is internal.
    static std::shared_ptr<const VKTAuthenticationError> convertingWebLoginError(
        const ErrorPtr& error);

    static bool isCode(const Error& error, Code code) {
        return error.domain() == errorDomain && error.code() == static_cast<std::int64_t>(code);
    }
};

using VKTAuthenticationErrorPtr = std::shared_ptr<const VKTAuthenticationError>;

inline VKTAuthenticationErrorPtr makeAuthenticationError(VKTAuthenticationError::Code code,
                                                         UserInfo userInfo = {}) {
    return std::make_shared<const VKTAuthenticationError>(code, std::move(userInfo));
}
// With the localised text of `message` as description.
VKTAuthenticationErrorPtr makeLocalizedAuthenticationError(VKTAuthenticationError::Code code,
                                                           const std::string& message);
