#pragma once
// The cloud mode's login and refresh. The login asks the runtime where to sign in (its first
// redirect, not followed), shows that page in the login screen until the identity provider
// sends the browser back to the runtime's callback, and loads the callback natively so that the
// runtime sets its session cookie "Veltra-AAT", whose payload names the operator ("sub"). The
// refresh asks the runtime to renew the cookie session and succeeds only when it redirects back
// to the address it was given.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthenticationOperations.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class URLSession;

// GET of the runtime URL on a session that shares the platform's cookies; the first redirect's
// target is kept and the redirect not followed.
class ObtainSkyrampAuthorizationURLOperation : public VKTOperation {
  public:
    std::optional<URL> skyrampAuthorizationURL() const;

  protected:
    void execute() override;

  private:
    class Delegate;
    void redirected(const URL& url);
    void completed(const ErrorPtr& error);

    mutable veltra::Mutex mutex_;
    std::optional<URL> skyrampAuthorizationURL_ GUARDED_BY(mutex_);
    // Set and used by execute() alone: not guarded.
    std::shared_ptr<URLSession> session_;
};

// GET of the callback URL with the platform's cookies; reads the operator id from the
// "Veltra-AAT" cookie the runtime sets (or from its stored copy).
class GetVeltraAATCookieOperation : public VKTOperation {
  public:
    explicit GetVeltraAATCookieOperation(URL redirectWithCode)
        : redirectWithCode_(std::move(redirectWithCode)) {}

    const URL& redirectWithCode() const { return redirectWithCode_; }
    std::optional<std::string> operatorName() const;
    // True once the session cookie was found.
    bool hasCookie() const;

  protected:
    void execute() override;

  private:
    void completed(const ErrorPtr& error);

    const URL redirectWithCode_;
    mutable veltra::Mutex mutex_;
    std::optional<std::string> operatorName_ GUARDED_BY(mutex_);
    bool hasCookie_ GUARDED_BY(mutex_) = false;
};

class AuthenticateSkyrampOperation : public AuthenticationGroupOperation,
                                     public AuthenticateOperation {
  public:
    static std::shared_ptr<AuthenticateSkyrampOperation> make();

    // Always nothing: the cloud session lives in cookies.
    VKTAuthenticationTokensPtr tokens() const override { return nullptr; }
    VKTAuthenticationClaimsPtr claims() const override { return currentClaims(); }
    // True once the last step captured the session cookie; a login without it never succeeds.
    bool capturedSessionCookie() const;

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  private:
    AuthenticateSkyrampOperation() = default;

    mutable veltra::Mutex cookieMutex_;
    bool capturedSessionCookie_ GUARDED_BY(cookieMutex_) = false;
};

class RefreshOperationSkyramp : public VKTOperation, public RefreshOperation {
  public:
    // Nothing: a cloud refresh renews cookies, not tokens.
    VKTAuthenticationTokensPtr tokens() const override { return nullptr; }

    // The environment-information address the runtime must redirect back to, and the refresh
    // address that names it in "state".
    static URL targetURL(const URL& serviceURL);
    static URL refreshURL(const URL& serviceURL);

  protected:
    void execute() override;
};
