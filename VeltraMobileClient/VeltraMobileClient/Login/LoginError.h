#pragma once
// The closed set of sign-in failures the login screen shows, the rules that turn any error on the
// way to a signed-in, synchronised application into one of them, and the text of each.

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

class LoginError final : public Error {
  public:
    static constexpr const char* errorDomain = "VeltraMobileClient.LoginError";

    enum class Case : std::int64_t {
        applicationMisconfigured,
        internal,
        cancelled,
        insufficientPermissions,
        mobileAccessDisabled,
        networkFailure,
        passwordHasBeenReset,
        secureConnectionFailed,
        sessionExpired,
        synchronizationError,
        urlError,
        // The server was reached and answered the sign-in with an error of its own (a 5xx):
        // not a missing connection. Its detail names the answer.
        serverFailure,
    };

    explicit LoginError(Case value, std::string detail = {});
    // Any error (null included: internal).
    static LoginError from(const ErrorPtr& error);
    static LoginError from(const Error& error);

    Case value() const { return case_; }
    // The detail of applicationMisconfigured, serverFailure and networkFailure (the server that
    // could not be reached, when known).
    const std::string& detail() const { return detail_; }
    // Localised; applicationMisconfigured and serverFailure append their detail as it is, and
    // networkFailure names its server.
    std::string message() const;
    std::string localizedDescription() const override { return message(); }

    bool operator==(const LoginError& other) const {
        return case_ == other.case_ && detail_ == other.detail_;
    }

  private:
    Case case_;
    std::string detail_;
};
