#pragma once
// The login and refresh flows of the authentication session, each a group of steps that adds
// the next step when the previous one finished without errors: the OpenID Connect login (browser
// authorization with PKCE, token, user info, optional JWT-bearer exchange, or the password
// change), the anonymous login (client credentials, a new operator, password grant), and the
// refresh (refresh token, optional exchange, or a new anonymous login for an anonymous session).
// A step cancelled before it ran ends the flow as cancelled, never as a success without tokens.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthorizationOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTIDToken.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"

// What the session reads of a finished login.
class AuthenticateOperation {
  public:
    virtual ~AuthenticateOperation() = default;
    virtual VKTAuthenticationTokensPtr tokens() const = 0;
    virtual VKTAuthenticationClaimsPtr claims() const = 0;
};

// What the session reads of a finished refresh.
class RefreshOperation {
  public:
    virtual ~RefreshOperation() = default;
    virtual VKTAuthenticationTokensPtr tokens() const = 0;
};

// A group whose tokens and claims are written by its steps and read once it finished.
class AuthenticationGroupOperation : public VKTGroupResultOperation<void> {
  public:
    AuthenticationGroupOperation() : VKTGroupResultOperation<void>({}) {}

    // Tests only: hears each step of every login and refresh as it ends, on the step's thread,
    // its errors already collected by the group and before the group takes them in (it may add
    // a step of its own); empty to stop.
    using StepEnd = std::function<void(AuthenticationGroupOperation& group, const Operation& step,
                                       const std::vector<ErrorPtr>& errors)>;
    static void setStepEndForTesting(StepEnd stepEnd);

  protected:
    void reportStepEnd(const Operation& step, const std::vector<ErrorPtr>& errors);
    VKTAuthenticationTokensPtr currentTokens() const;
    VKTAuthenticationClaimsPtr currentClaims() const;
    void setTokens(VKTAuthenticationTokensPtr tokens);
    void setClaims(VKTAuthenticationClaimsPtr claims);
    // Ends the whole group with one error.
    void fail(ErrorPtr error) { VKTOperation::finish(std::vector<ErrorPtr>{std::move(error)}); }
    // A step that finished without errors and without its answer was cancelled before it ran.
    void failCancelled();
    // What an ID token must say besides what the configuration asks.
    struct IDTokenExpectations {
        // The user it must name.
        std::optional<std::string> subject;
        // The nonce it must carry: always at a sign-in, only when it carries one at a refresh.
        std::optional<std::string> nonce;
        bool nonceRequired = false;
        // The issuer the authorization response named.
        std::optional<std::string> issuer;
    };
    // Checks the ID token of a token answer against the configuration and `expected`, and then
    // verifies its signature with the provider's keys: the configured key set, or the one that
    // the provider's discovery document names, each as kept while its answer allows
    // (ProviderDocumentCache), else fetched (a DiscoveryOperation, then a KeySetOperation child);
    // a kept key set that lacks the token's key is fetched again. `verified` runs once the
    // signature verified, at once when the kept keys did it. Fails the group when it does not
    // hold.
    void checkIDToken(const VKTAuthenticationConfiguration& configuration, const std::string& token,
                      const IDTokenExpectations& expected, const std::function<void()>& verified);
    // The steps that fetch the provider's keys: true when `operation` was one, which this then
    // handled; `verified` runs once the pending ID token's signature verified. A provider whose
    // keys cannot be had ends the flow with a message that says so.
    bool handleKeyStep(const std::shared_ptr<Operation>& operation,
                       const std::vector<ErrorPtr>& errors, const std::function<void()>& verified);
    std::optional<VKTIDToken> idToken() const;

  private:
    // The pending ID token's signature with the keys of `keys`: the kept ones when they hold its
    // key, else fetched.
    void verifyWithKeys(const URL& keys, const std::function<void()>& verified);
    // The URL of the discovery document (or the key set) being fetched, whose answer came.
    std::optional<URL> takeFetched(bool document);

    mutable veltra::Mutex mutex_;
    VKTAuthenticationTokensPtr tokens_ GUARDED_BY(mutex_);
    VKTAuthenticationClaimsPtr claims_ GUARDED_BY(mutex_);
    std::optional<VKTIDToken> idToken_ GUARDED_BY(mutex_);
    // The discovery document and the key set being fetched, to keep their answers under.
    std::optional<URL> fetchedDocument_ GUARDED_BY(mutex_);
    std::optional<URL> fetchedKeys_ GUARDED_BY(mutex_);
};

class OIDCAuthenticateOperation : public AuthenticationGroupOperation,
                                  public AuthenticateOperation {
  public:
    static std::shared_ptr<OIDCAuthenticateOperation> make(
        VKTAuthenticationConfigurationPtr configuration, std::optional<std::string> serviceAlias);

    const std::string& codeVerifier() const { return codeVerifier_; }
    VKTAuthenticationTokensPtr tokens() const override { return currentTokens(); }
    VKTAuthenticationClaimsPtr claims() const override { return currentClaims(); }
    // Whether the sign-in opened the provider's page, which may have left a sign-in there.
    bool openedProviderPage() const { return authorization_->openedPage(); }
    // The issuer the authorization response named, when it brought a code.
    std::optional<std::string> responseIssuer() const { return authorization_->responseIssuer(); }

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  private:
    explicit OIDCAuthenticateOperation(VKTAuthenticationConfigurationPtr configuration);
    void requestUserInfo();

    VKTAuthenticationConfigurationPtr configuration_;
    std::string codeVerifier_;
    // Set by make() before the operation is shared.
    std::shared_ptr<AuthorizationOperation> authorization_;
    // What the authorization step sent and heard, for the ID token.
    IDTokenExpectations expected_;
};

class AnonymousAuthenticateOperation : public AuthenticationGroupOperation,
                                       public AuthenticateOperation {
  public:
    static std::shared_ptr<AnonymousAuthenticateOperation> make(
        VKTAuthenticationConfigurationPtr configuration);

    VKTAuthenticationTokensPtr tokens() const override { return currentTokens(); }
    VKTAuthenticationClaimsPtr claims() const override { return currentClaims(); }

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  private:
    explicit AnonymousAuthenticateOperation(VKTAuthenticationConfigurationPtr configuration);
    void useOperator(const AnonymousUser& user);
    void fetchNewOperator();

    const VKTAuthenticationConfigurationPtr configuration_;
    veltra::Mutex stepMutex_;
    // Set by make() before the operation is shared: not guarded.
    bool usesStoredOperator_ = false;
    bool refetched_ GUARDED_BY(stepMutex_) = false;
};

class RefreshOperationAurivo : public AuthenticationGroupOperation, public RefreshOperation {
  public:
    // Nothing when the tokens hold no refresh token. An anonymous session falls back to a new
    // anonymous login when its refresh token is refused.
    static std::shared_ptr<RefreshOperationAurivo> make(
        VKTAuthenticationConfigurationPtr configuration, const VKTAuthenticationTokensPtr& tokens,
        bool anonymousSession);

    VKTAuthenticationTokensPtr tokens() const override { return currentTokens(); }

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  private:
    RefreshOperationAurivo(VKTAuthenticationConfigurationPtr configuration, bool anonymousSession);
    // Exchanges the ID token the refresh answer brought; without one there is nothing to
    // exchange (the sign-in's is no assertion to send again) and the refresh fails.
    void exchangeIfConfigured(const std::optional<std::string>& idToken);

    VKTAuthenticationConfigurationPtr configuration_;
    bool anonymousSession_;
    std::string previousRefreshToken_;
    std::optional<std::string> previousIDToken_;
    // What the session's ID token says: a refreshed ID token must name the same user of the same
    // issuer and, when it carries a nonce, the same nonce.
    IDTokenExpectations expected_;
};
