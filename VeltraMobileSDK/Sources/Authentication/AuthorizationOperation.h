#pragma once
// The browser steps of the normal login: the OAuth authorization-code request with PKCE (S256)
// and a random state, shown in the web authentication session until the server redirects to
// the application's redirect URI, and the password-change page that the server may ask for
// instead. Both start and evaluate on the main queue; the result is read 250 ms after the page
// closed.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Result.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"

// An operation that shows one page in the web authentication session.
class AuthenticationSessionBasedOperation : public VKTOperation,
                                            public ASWebAuthenticationPresentationContextProviding {
  public:
    std::shared_ptr<ASWebAuthenticationSession> authorizationSession() const;
    // Closing the page ends the step as cancelled.
    void cancel() override;
    // Whether the step opened its page: the provider may then keep a sign-in in the browser.
    bool openedPage() const { return openedPage_; }

  protected:
    // Opens `url` (main thread); `evaluate` runs on the main queue 250 ms after the page closed,
    // while the operation still exists. An operation cancelled by then opens nothing, and
    // evaluates at once as a cancelled login.
    void present(const URL& url, const URL& redirectEndpoint, bool ephemeral,
                 UniqueFunction<void(std::optional<URL>, ErrorPtr)> evaluate);
    void finishWithWebLoginError(const ErrorPtr& error) {
        finishWithError(VKTAuthenticationError::convertingWebLoginError(error));
    }

  private:
    mutable veltra::Mutex mutex_;
    std::shared_ptr<ASWebAuthenticationSession> authorizationSession_ GUARDED_BY(mutex_);
    std::atomic<bool> openedPage_{false};
};

// GET of the authorization URL; only its URL is used. A `nonce` goes after the redirect URI (and
// before the service alias, which stays last).
struct AuthorizationRequest : VKTHTTPRequest {
    using VKTHTTPRequest::VKTHTTPRequest;
    static std::shared_ptr<AuthorizationRequest> make(
        const VKTAuthenticationConfiguration& configuration,
        const std::optional<std::string>& serviceAlias, const std::string& state,
        const std::string& codeChallenge, const std::optional<std::string>& nonce = std::nullopt);
};

struct AuthorizationResponse {
    struct Code {
        std::string code;
        std::string state;
        // The provider that answered ("iss", RFC 9207), when it said.
        std::optional<std::string> issuer;
        bool operator==(const Code&) const = default;
    };
    struct ChangePassword {
        URL url;
        bool operator==(const ChangePassword&) const = default;
    };
    std::variant<Code, ChangePassword> value;
    bool operator==(const AuthorizationResponse&) const = default;

    // Reads the redirect: a code with its state, a password change, or the authentication
    // error the server's answer stands for. A redirect whose state is not `expectedState` is
    // refused before anything else of it is read, and then, with a `provider`, one whose "iss"
    // names another issuer than the provider's (the mix-up defence of RFC 9207).
    static Result<AuthorizationResponse> read(
        const URL& callbackURL, const std::string& expectedState,
        const VKTAuthenticationConfiguration* provider = nullptr);
};

class AuthorizationOperation : public AuthenticationSessionBasedOperation {
  public:
    AuthorizationOperation(VKTAuthenticationConfigurationPtr configuration,
                           std::optional<std::string> serviceAlias, std::string codeChallenge);

    const std::string& state() const { return state_; }
    // Sent with the request; the sign-in's ID token must carry it back.
    const std::string& nonce() const { return nonce_; }
    const std::shared_ptr<AuthorizationRequest>& request() const { return request_; }
    // Read after the operation finished.
    std::optional<std::string> authorizationCode() const;
    std::optional<URL> changePasswordURL() const;
    // The issuer that the response named, when it named one.
    std::optional<std::string> responseIssuer() const;

  protected:
    void execute() override;

  private:
    void evaluate(std::optional<URL> callbackURL, ErrorPtr error);

    const std::string state_;
    const std::string nonce_;
    const VKTAuthenticationConfigurationPtr configuration_;
    const std::shared_ptr<AuthorizationRequest> request_;
    const URL redirectEndpoint_;
    mutable veltra::Mutex resultMutex_;
    std::optional<std::string> authorizationCode_ GUARDED_BY(resultMutex_);
    std::optional<std::string> responseIssuer_ GUARDED_BY(resultMutex_);
    std::optional<URL> changePasswordURL_ GUARDED_BY(resultMutex_);
};

class PasswordResetOperation : public AuthenticationSessionBasedOperation {
  public:
    static constexpr const char* unknownErrorMsg = "Unknown error occurred.";

    PasswordResetOperation(URL changePasswordURL, URL redirectEndpoint);

  protected:
    void execute() override;

  private:
    void evaluate(std::optional<URL> callbackURL, ErrorPtr error);

    URL changePasswordURL_;
    URL redirectEndpoint_;
};

// base64url of `count` secure random bytes.
std::string randomBase64URL(std::size_t count);
// The S256 challenge of a PKCE verifier.
std::string codeChallenge(const std::string& codeVerifier);
