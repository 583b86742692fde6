#pragma once
// What the HTTP session needs of the authentication session: the current access token, a token
// refresh after a request met 401, and ending the session when the refresh says it expired.
// The authentication session implements it and registers itself as the default; until one is
// registered, requests go out without a bearer token and a 401 is delivered as it is.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

class VKTAnyHTTPSessionTask;
class VKTHTTPSession;

class VKTHTTPSessionAuthenticating {
  public:
    virtual ~VKTHTTPSessionAuthenticating() = default;

    // The access token to send (the exchanged token's when there is one); nothing while nobody
    // is signed in. Any thread.
    virtual std::optional<std::string> accessToken() const = 0;

    // Main thread. Refreshes the tokens (or joins a refresh under way) and then calls
    // session->continueAfterReauthentication(task, error) exactly once, from any thread: with
    // no error once the tokens are new, else with the authentication error.
    virtual void refreshTokens(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                               std::shared_ptr<VKTHTTPSession> session) = 0;

    // Whether a refresh error means the session expired (the authentication error's
    // sessionExpired code).
    virtual bool isSessionExpiredError(const Error& error) const = 0;

    // Main thread. Ends the authentication session because of `error`.
    virtual void invalidate(ErrorPtr error) = 0;

    // The process-wide authentication session, or null.
    static std::shared_ptr<VKTHTTPSessionAuthenticating> defaultAuthenticator();
    static void setDefaultAuthenticator(
        std::shared_ptr<VKTHTTPSessionAuthenticating> authenticator);
};
