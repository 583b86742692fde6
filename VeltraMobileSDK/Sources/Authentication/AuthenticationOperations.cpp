/*
 * Runs the OpenID Connect login, the anonymous login and the token refresh as chains of network
 * steps. Each group adds its first step in make() and picks the next in operationDidFinish() from
 * the type of the step that just ended. Tokens, claims and the ID token collect in the base class
 * under a mutex. The base class also checks ID tokens, which can add discovery and key-set steps
 * to the chain, so each group that checks them offers a finished step to handleKeyStep() before
 * looking at it itself.
 */
#include "VeltraMobileSDK/Sources/Authentication/AuthenticationOperations.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/TestingHook.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthorizationOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/ProviderDocumentCache.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

using Code = VKTAuthenticationError::Code;

constexpr const char* noIDToken = "The 'id_token' is not available.";
constexpr const char* noProviderKeys =
    "The provider's keys to verify its ID token cannot be had: the sign-in is refused.";

// The cast doubles as the test for the kind of step: null means it was another kind.
template <class T>
std::shared_ptr<T> as(const std::shared_ptr<Operation>& operation) {
    return std::dynamic_pointer_cast<T>(operation);
}

// A refused refresh ends the session when the token endpoint refused the request itself: a 400
// (invalid_grant, invalid_request, unauthorized_client, or no body at all) or a 401
// (invalid_client) is never transient, and asking again only repeats it. The network's and the
// server's troubles (no answer, a 5xx, a broken body) keep the session.
ErrorPtr refreshError(const ErrorPtr& error) {
    const auto http = std::dynamic_pointer_cast<const VKTHTTPError>(error);
    const bool refused = http && (http->statusCode() == VKTHTTPError::StatusCode::badRequest ||
                                  http->statusCode() == VKTHTTPError::StatusCode::unauthorized);
    // A 400 or 401 that wraps a URL-loading error is a broken transfer and not a clear refusal, so
    // it too keeps the session.
    if (refused && !(http->underlying() && http->underlying()->domain() == NSURLErrorDomain))
        return makeAuthenticationError(Code::sessionExpired,
                                       {{NSLocalizedDescriptionKey, http->localizedDescription()},
                                        {NSUnderlyingErrorKey, error}});
    return error;
}

// Looks at the error code in the answer and not at the status alone: a 400 with invalid_request
// does not count.
bool isInvalidGrant(const std::vector<ErrorPtr>& errors) {
    for (const auto& error : errors) {
        const auto http = std::dynamic_pointer_cast<const VKTHTTPError>(error);
        if (http && http->failureCode() == VKTHTTPError::FailureCode::invalidGrant)
            return true;
    }
    return false;
}

// Anonymous users get no user-info step, so their claims are built here, with the user name as the
// subject.
VKTAuthenticationClaimsPtr operatorClaims(const AnonymousUser& user) {
    return std::make_shared<const VKTAuthenticationClaims>(
        VKTAuthenticationClaims::Values{{VKTAuthenticationClaims::Key::sub, user.username}});
}

}  // namespace

VKTAuthenticationTokensPtr AuthenticationGroupOperation::currentTokens() const {
    veltra::MutexLock lock(mutex_);
    return tokens_;
}

VKTAuthenticationClaimsPtr AuthenticationGroupOperation::currentClaims() const {
    veltra::MutexLock lock(mutex_);
    return claims_;
}

void AuthenticationGroupOperation::setTokens(VKTAuthenticationTokensPtr tokens) {
    veltra::MutexLock lock(mutex_);
    tokens_ = std::move(tokens);
}

void AuthenticationGroupOperation::setClaims(VKTAuthenticationClaimsPtr claims) {
    veltra::MutexLock lock(mutex_);
    claims_ = std::move(claims);
}

namespace {
TestingHook<AuthenticationGroupOperation::StepEnd> stepEndForTesting;
}  // namespace

void AuthenticationGroupOperation::setStepEndForTesting(StepEnd stepEnd) {
    stepEndForTesting.set(std::move(stepEnd));
}

void AuthenticationGroupOperation::reportStepEnd(const Operation& step,
                                                 const std::vector<ErrorPtr>& errors) {
    // Read into a local once, so the hook that is tested is also the one that is called.
    if (const auto stepEnd = stepEndForTesting.get())
        stepEnd(*this, step, errors);
}

// Besides real cancellations this covers a step that ended with neither an error nor an answer.
void AuthenticationGroupOperation::failCancelled() {
    fail(makeAuthenticationError(Code::cancelled));
}

// The checks go from local to remote: decoding, claims, issuer, subject, nonce and last the
// signature, so a token refused early costs no request. `verified` runs before this returns if the
// needed keys are cached. If a step has to fetch something, this function object is dropped, and
// the one the group passes to handleKeyStep() continues instead. The two must therefore do the
// same thing.
void AuthenticationGroupOperation::checkIDToken(const VKTAuthenticationConfiguration& configuration,
                                                const std::string& token,
                                                const IDTokenExpectations& expected,
                                                const std::function<void()>& verified) {
    auto decoded = VKTIDToken::decode(token);
    if (!decoded) {
        fail(decoded.error());
        return;
    }
    if (auto error = decoded.value().validateClaims(configuration, Clock::current()->date())) {
        fail(std::move(error));
        return;
    }
    // An expectation that was left empty is not compared. The login knows an issuer only if the
    // authorization answer named one.
    if (expected.issuer && decoded.value().issuer() != *expected.issuer) {
        fail(makeLocalizedAuthenticationError(Code::authorizationFailed,
                                              "The ID token was issued by another provider."));
        return;
    }
    // Set by the refresh alone, from the previous ID token; a login does not know its user
    // beforehand.
    if (expected.subject && decoded.value().subject() != *expected.subject) {
        fail(makeLocalizedAuthenticationError(Code::authorizationFailed,
                                              "The ID token names another user."));
        return;
    }
    // A token of another sign-in (replayed, or injected into this one) carries another nonce.
    const auto& nonce = decoded.value().nonce();
    // A login requires a nonce on both sides, and they must be equal. A refresh does not: a new
    // token without a nonce passes, but one with "b" is refused if the previous token had "a".
    if ((expected.nonceRequired && !nonce) ||
        (nonce && expected.nonce && *nonce != *expected.nonce) ||
        (expected.nonceRequired && !expected.nonce)) {
        fail(makeLocalizedAuthenticationError(Code::authorizationFailed,
                                              "The ID token does not answer this sign-in."));
        return;
    }
    // Taken out first, because the token is moved away just below.
    const auto issuer = decoded.value().issuer();
    {
        // Stored before its signature is checked, because the key steps end in a later callback
        // and read it from here. Its presence does not mean that it was verified.
        veltra::MutexLock lock(mutex_);
        idToken_ = std::move(decoded.value());
    }
    // An ID token is believed only once its signature verified: with the configured key set,
    // else with the one the provider publishes.
    if (const auto& keys = configuration.jwksURL())
        return verifyWithKeys(*keys, verified);
    // The configured issuer decides where the discovery document is; the token's own issuer is
    // used if none is configured.
    const auto discovery = DiscoveryAnswer::documentURL(configuration.issuer().value_or(issuer));
    if (!discovery) {
        fail(makeLocalizedAuthenticationError(Code::authorizationFailed, noProviderKeys));
        return;
    }
    // A cached document counts only if it names the token's issuer and a key-set URL. Otherwise it
    // is fetched again and not refused.
    if (const auto kept = ProviderDocumentCache::shared().find(*discovery)) {
        const auto document = DiscoveryAnswer::decode(*kept);
        if (document.issuer == issuer && document.jwksURI)
            return verifyWithKeys(*document.jwksURI, verified);
    }
    {
        // Remembers the cache key for the answer. It has to be set before the step is added, since
        // the step can end on another thread straight away.
        veltra::MutexLock lock(mutex_);
        fetchedDocument_ = discovery;
    }
    addOperation(DiscoveryOperation::make(*discovery, VKTHTTPSession::shared()));
}

void AuthenticationGroupOperation::verifyWithKeys(const URL& keys,
                                                  const std::function<void()>& verified) {
    const auto token = idToken();
    // A cached set is used only if it holds the token's key. With "k1" cached and a token signed
    // by "k2", the set is fetched anew; if the key is there but the signature fails, that is
    // final.
    if (const auto kept = ProviderDocumentCache::shared().find(keys);
        kept && token && keySetHoldsKey(*kept, token->keyID())) {
        if (auto error = token->verifySignature(*kept))
            return fail(std::move(error));
        return verified();
    }
    // Not kept, or without the token's key (the provider turned to a new one): asked again.
    {
        veltra::MutexLock lock(mutex_);
        fetchedKeys_ = keys;
    }
    addOperation(KeySetOperation::make(keys, VKTHTTPSession::shared()));
}

bool AuthenticationGroupOperation::handleKeyStep(const std::shared_ptr<Operation>& operation,
                                                 const std::vector<ErrorPtr>& errors,
                                                 const std::function<void()>& verified) {
    // True means that the step was one of the two key steps, whether it succeeded or failed, and
    // that the caller must leave it alone. False hands the step back to the caller untouched.
    const auto discovery = as<DiscoveryOperation>(operation);
    const auto keySet = as<KeySetOperation>(operation);
    if (!discovery && !keySet)
        return false;
    const auto token = idToken();
    // Only the first error is kept, as the underlying one; the message is the general one about
    // the provider's keys.
    if (!errors.empty()) {
        fail(makeAuthenticationError(
            Code::authorizationFailed,
            {{NSLocalizedDescriptionKey, VKTLocalizedString(noProviderKeys)},
             {NSUnderlyingErrorKey, errors.front()}}));
    } else if (discovery) {
        // The document must be the issuer's own, and name its keys.
        const auto document = discovery->response();
        if (!document || !token) {
            failCancelled();
        } else if (document->issuer != token->issuer() || !document->jwksURI) {
            fail(makeLocalizedAuthenticationError(Code::authorizationFailed, noProviderKeys));
        } else {
            // Reached only after the issuer check, so a refused document never gets into the
            // cache.
            if (const auto fetched = takeFetched(true))
                ProviderDocumentCache::shared().keep(*fetched, document->encode(),
                                                     discovery->responseHeaderFields());
            // The second half of the chain: this either verifies with cached keys or adds the
            // key-set step, which comes back to this method.
            verifyWithKeys(*document->jwksURI, verified);
        }
    } else if (const auto keys = keySet->response(); !keys || !token) {
        failCancelled();
    } else {
        // The set is cached whether or not this token then verifies. It is checked directly and
        // not through verifyWithKeys(), so a set that still lacks the key cannot lead to a further
        // fetch.
        if (const auto fetched = takeFetched(false))
            ProviderDocumentCache::shared().keep(*fetched, keys->keys,
                                                 keySet->responseHeaderFields());
        if (auto error = token->verifySignature(keys->keys))
            fail(std::move(error));
        else
            verified();
    }
    return true;
}

std::optional<URL> AuthenticationGroupOperation::takeFetched(bool document) {
    veltra::MutexLock lock(mutex_);
    // Reads and clears in one go under the lock, so each fetch is cached at most once.
    return std::exchange(document ? fetchedDocument_ : fetchedKeys_, std::nullopt);
}

std::optional<VKTIDToken> AuthenticationGroupOperation::idToken() const {
    veltra::MutexLock lock(mutex_);
    return idToken_;
}

// --- OpenID Connect login

std::shared_ptr<OIDCAuthenticateOperation> OIDCAuthenticateOperation::make(
    VKTAuthenticationConfigurationPtr configuration, std::optional<std::string> serviceAlias) {
    std::shared_ptr<OIDCAuthenticateOperation> operation(
        new OIDCAuthenticateOperation(configuration));
    // The constructor has already made the verifier. The authorization request carries just the
    // challenge derived from it; the verifier itself follows with the token request, which ties
    // the code to this login.
    operation->authorization_ = std::make_shared<AuthorizationOperation>(
        std::move(configuration), std::move(serviceAlias), codeChallenge(operation->codeVerifier_));
    operation->addOperation(operation->authorization_);
    return operation;
}

OIDCAuthenticateOperation::OIDCAuthenticateOperation(
    VKTAuthenticationConfigurationPtr configuration)
    : configuration_(std::move(configuration)), codeVerifier_(randomBase64URL(64)) {
    // Each login sends its own nonce, so an ID token without one is refused.
    expected_.nonceRequired = true;
}

void OIDCAuthenticateOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                                   const std::vector<ErrorPtr>& errors) {
    reportStepEnd(*operation, errors);
    // Comes before the general error test, because a failed key step needs its own error message.
    if (handleKeyStep(operation, errors, [this] { requestUserInfo(); }))
        return;
    // No step is added after a failed one, so the chain stops here.
    if (!errors.empty())
        return;
    const auto& session = VKTHTTPSession::shared();
    if (auto authorization = as<AuthorizationOperation>(operation)) {
        // Both must be in place before the token step is added, since its answer is checked
        // against them.
        expected_.nonce = authorization->nonce();
        expected_.issuer = authorization->responseIssuer();
        // A code wins over a change-password URL. An answer with neither counts as cancelled.
        if (auto code = authorization->authorizationCode())
            return addOperation(TokenOperation::make(
                *configuration_, AuthorizationCodeGrant{*code, codeVerifier_}, session));
        if (auto url = authorization->changePasswordURL())
            return addOperation(std::make_shared<PasswordResetOperation>(
                *url, configuration_->redirectEndpointURL()));
        return failCancelled();
    }
    if (auto token = as<TokenOperation>(operation)) {
        const auto response = token->response();
        if (!response)
            return failCancelled();
        // Comes before the next step is chosen, because requestUserInfo() reads the access token
        // from here.
        setTokens(std::make_shared<const VKTAuthenticationTokens>(*response));
        if (response->idToken) {
            checkIDToken(*configuration_, *response->idToken, expected_,
                         [this] { requestUserInfo(); });
            return;
        }
        return requestUserInfo();
    }
    if (auto userInfo = as<UserInfoOperation>(operation)) {
        const auto response = userInfo->response();
        if (!response)
            return failCancelled();
        // The user info must describe the user the ID token signed in.
        if (const auto token = idToken();
            token && (!response->claims ||
                      response->claims->value<std::string>(VKTAuthenticationClaims::Key::sub) !=
                          token->subject()))
            return fail(makeLocalizedAuthenticationError(
                Code::authorizationFailed, "The user info names another user than the ID token."));
        // Set only after the subject matched, so the claims of another user are never stored.
        setClaims(response->claims);
        // Without an exchange the login is complete here and no step follows.
        if (!configuration_->shouldExchangeTokens())
            return;
        const auto tokens = currentTokens();
        if (!tokens->original().idToken)
            return fail(makeLocalizedAuthenticationError(Code::authorizationFailed, noIDToken));
        return addOperation(
            ExchangeTokenOperation::make(*configuration_, *tokens->original().idToken, session));
    }
    if (auto exchange = as<ExchangeTokenOperation>(operation)) {
        const auto response = exchange->response();
        if (!response)
            return failCancelled();
        // The exchanged tokens are added beside the original ones, which stay readable through
        // original().
        setTokens(std::make_shared<const VKTAuthenticationTokens>(currentTokens()->original(),
                                                                  *response));
        return;
    }
    // A successful password reset is still no login: it is reported as an error of its own, so the
    // caller can tell it from a failure and start again.
    if (as<PasswordResetOperation>(operation))
        return fail(makeAuthenticationError(Code::passwordHasBeenReset));
}

// Needs the tokens to be set already: currentTokens() is used without a null check.
void OIDCAuthenticateOperation::requestUserInfo() {
    if (!configuration_->userInfoEndpointURL())
        return fail(makeLocalizedAuthenticationError(Code::applicationMisconfigured,
                                                     "The user-info endpoint is not configured."));
    addOperation(UserInfoOperation::make(*configuration_, currentTokens()->original().accessToken,
                                         VKTHTTPSession::shared()));
}

// --- Anonymous login

std::shared_ptr<AnonymousAuthenticateOperation> AnonymousAuthenticateOperation::make(
    VKTAuthenticationConfigurationPtr configuration) {
    std::shared_ptr<AnonymousAuthenticateOperation> operation(
        new AnonymousAuthenticateOperation(std::move(configuration)));
    // A stored operator goes straight to the password grant. Without one the chain is longer:
    // client credentials, a new anonymous user, then the password grant with that user.
    if (auto stored = VKTAuthenticationSessionStore::anonymousUser()) {
        operation->usesStoredOperator_ = true;
        operation->useOperator(*stored);
    } else {
        operation->fetchNewOperator();
    }
    return operation;
}

AnonymousAuthenticateOperation::AnonymousAuthenticateOperation(
    VKTAuthenticationConfigurationPtr configuration)
    : configuration_(std::move(configuration)) {}

void AnonymousAuthenticateOperation::useOperator(const AnonymousUser& user) {
    // The operator id is the user name, also when the operator was stored earlier.
    setClaims(operatorClaims(user));
    addOperation(TokenOperation::make(*configuration_, PasswordGrant{user.username, user.password},
                                      VKTHTTPSession::shared()));
}

void AnonymousAuthenticateOperation::fetchNewOperator() {
    addOperation(
        TokenOperation::make(*configuration_, ClientCredentialsGrant{}, VKTHTTPSession::shared()));
}

void AnonymousAuthenticateOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                                        const std::vector<ErrorPtr>& errors) {
    reportStepEnd(*operation, errors);
    auto token = as<TokenOperation>(operation);
    // Two kinds of token step run in this group, and only the grant type tells them apart.
    const bool passwordGrant = token && std::holds_alternative<PasswordGrant>(token->grantType());
    if (!errors.empty()) {
        // A stored operator the server no longer knows is replaced by a new one, once; the
        // group then finishes on the new operator's outcome instead of this refusal.
        veltra::MutexLock lock(stepMutex_);
        // Only invalid_grant shows that the operator is unknown, so a network failure leaves the
        // stored one in place. The refetched_ flag prevents a loop if the new operator is refused
        // as well.
        if (passwordGrant && usesStoredOperator_ && !refetched_ && isInvalidGrant(errors)) {
            refetched_ = true;
            try {
                VKTAuthenticationSessionStore::save<AnonymousUser>(
                    nullptr, VKTAuthenticationSessionStore::anonymousUserAccount);
            } catch (const Error&) {
                // The store logged it; the new operator replaces the stale one when saved.
            }
            // These claims still name the stale operator; useOperator() sets new ones once the new
            // user is known.
            setClaims(nullptr);
            fetchNewOperator();
        } else if (refetched_) {
            // After a replacement the group's outcome has to be set explicitly, so an error in any
            // later step is reported here.
            fail(errors.front());
        }
        return;
    }
    // This token does not sign anybody in. It only authorizes the request for a new anonymous
    // user.
    if (token && std::holds_alternative<ClientCredentialsGrant>(token->grantType())) {
        const auto response = token->response();
        if (!response)
            return failCancelled();
        return addOperation(
            AnonymousUserOperation::make(response->accessToken, VKTHTTPSession::shared()));
    }
    if (auto user = as<AnonymousUserOperation>(operation)) {
        const auto response = user->response();
        if (!response)
            return failCancelled();
        try {
            VKTAuthenticationSessionStore::save(
                &*response, VKTAuthenticationSessionStore::anonymousUserAccount);
        } catch (const Error&) {
            // The store logged it; the sign-in goes on with the operator in memory.
        }
        return useOperator(*response);
    }
    // Client-credentials tokens have returned above, so this is the password grant's answer, and
    // its tokens are the session's.
    if (token) {
        const auto response = token->response();
        if (!response)
            return failCancelled();
        setTokens(std::make_shared<const VKTAuthenticationTokens>(*response));
        veltra::MutexLock lock(stepMutex_);
        // The counterpart of the explicit failure above: after a replacement a success is declared
        // here too, past the first refusal.
        if (refetched_)
            VKTOperation::finish();
    }
}

// --- Refresh

void RefreshOperationAurivo::exchangeIfConfigured(const std::optional<std::string>& idToken) {
    // Without an exchange the refreshed tokens are already the final ones.
    if (!configuration_->shouldExchangeTokens())
        return;
    if (!idToken)
        return fail(makeLocalizedAuthenticationError(Code::authorizationFailed, noIDToken));
    addOperation(ExchangeTokenOperation::make(*configuration_, *idToken, VKTHTTPSession::shared()));
}

std::shared_ptr<RefreshOperationAurivo> RefreshOperationAurivo::make(
    VKTAuthenticationConfigurationPtr configuration, const VKTAuthenticationTokensPtr& tokens,
    bool anonymousSession) {
    // Null tells the caller that there is nothing to refresh with; no operation is created.
    if (!tokens || !tokens->refreshToken())
        return nullptr;
    std::shared_ptr<RefreshOperationAurivo> operation(
        new RefreshOperationAurivo(configuration, anonymousSession));
    operation->previousRefreshToken_ = *tokens->refreshToken();
    operation->previousIDToken_ = tokens->original().idToken;
    if (const auto& idToken = tokens->original().idToken) {
        // A refresh must not change the user or the issuer. If there is no previous ID token, or
        // it cannot be decoded, these expectations stay empty and are not compared.
        if (auto decoded = VKTIDToken::decode(*idToken)) {
            operation->expected_.subject = decoded.value().subject();
            operation->expected_.nonce = decoded.value().nonce();
            operation->expected_.issuer = decoded.value().issuer();
        }
    }
    // Added last, because the callback of this step relies on the previous tokens and expectations
    // set above.
    operation->addOperation(RefreshTokenOperation::make(*configuration, *tokens->refreshToken(),
                                                        VKTHTTPSession::shared()));
    return operation;
}

RefreshOperationAurivo::RefreshOperationAurivo(VKTAuthenticationConfigurationPtr configuration,
                                               bool anonymousSession)
    : configuration_(std::move(configuration)), anonymousSession_(anonymousSession) {}

void RefreshOperationAurivo::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                                const std::vector<ErrorPtr>& errors) {
    reportStepEnd(*operation, errors);
    // Key steps run only if the answer brought a new ID token, and by then the current tokens hold
    // that one.
    if (handleKeyStep(operation, errors,
                      [this] { exchangeIfConfigured(currentTokens()->original().idToken); }))
        return;
    if (!errors.empty()) {
        // Only an anonymous session may continue as the anonymous operator.
        if (as<RefreshTokenOperation>(operation) && anonymousSession_ &&
            VKTAuthenticationSessionStore::anonymousUser())
            return addOperation(AnonymousAuthenticateOperation::make(configuration_));
        // Only the refresh step's own refusal can turn into an expired session; an error from the
        // exchange or the anonymous login is passed on unchanged.
        if (as<RefreshTokenOperation>(operation))
            return fail(refreshError(errors.front()));
        return fail(errors.front());
    }
    if (auto refresh = as<RefreshTokenOperation>(operation)) {
        auto response = refresh->response();
        if (!response)
            return failCancelled();
        // A provider may leave the refresh token out of its answer: the one it did not replace
        // stays good. So does the sign-in's ID token, which an answer need not repeat: it names
        // the user every later one must name, and it is the hint of the log-off's sign-out.
        if (!response->refreshToken)
            response->refreshToken = previousRefreshToken_;
        // Noted before the gap is filled; afterwards a new ID token could not be told from the
        // previous one.
        const bool newIDToken = response->idToken.has_value();
        if (!newIDToken)
            response->idToken = previousIDToken_;
        setTokens(std::make_shared<const VKTAuthenticationTokens>(*response));
        if (newIDToken) {
            const auto idToken = response->idToken;
            checkIDToken(*configuration_, *idToken, expected_,
                         [this, idToken] { exchangeIfConfigured(idToken); });
            return;
        }
        // The ID token carried over is not offered for the exchange; that takes only one from this
        // very answer.
        return exchangeIfConfigured(std::nullopt);
    }
    if (auto exchange = as<ExchangeTokenOperation>(operation)) {
        const auto response = exchange->response();
        if (!response)
            return failCancelled();
        setTokens(std::make_shared<const VKTAuthenticationTokens>(currentTokens()->original(),
                                                                  *response));
        return VKTOperation::finish();
    }
    if (auto anonymous = as<AnonymousAuthenticateOperation>(operation)) {
        if (!anonymous->tokens())
            return failCancelled();
        // The nested login has done the whole anonymous chain, replacing a stale operator if
        // needed; just its tokens are taken over.
        setTokens(anonymous->tokens());
        return VKTOperation::finish();
    }
}
