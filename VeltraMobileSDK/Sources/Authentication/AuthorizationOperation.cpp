/*
 * Runs the web page steps of a sign-in: the authorization page, and the password change page when
 * the provider asks for one. Each step's execute() moves to the main queue and calls present(),
 * which opens a web authentication session and hands its callback URL or error to evaluate(); that
 * checks the answer and finishes the operation. The authorization step makes its state and nonce
 * at construction, sends them in the request URL and accepts only a callback that carries the same
 * state. Results are stored under a lock before finish(), so whoever reacts to the end of the step
 * can read them.
 */
#include "VeltraMobileSDK/Sources/Authentication/AuthorizationOperation.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTDataAdditions.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

using ErrorCode = VKTAuthenticationError::Code;

// Used twice in a row when a password change follows: present() holds back the answer of the
// authorization page for 250 ms, then PasswordResetOperation::execute() waits 250 ms more, so at
// least 500 ms lie between the two pages.
constexpr auto evaluationDelay = std::chrono::milliseconds(250);
constexpr const char* unknownError = "Unknown error occurred.";

// The value of the first item named `name`, when that item has one.
std::optional<std::string> firstValue(const std::vector<URLQueryItem>& items,
                                      std::string_view name) {
    // With duplicates the first item decides, even when it has no value: "state&state=a" gives
    // nothing, not "a". Callers therefore cannot tell a missing item from one without a value, and
    // treat both as absent.
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const URLQueryItem& item) { return item.name == name; });
    if (found == items.end())
        return std::nullopt;
    return found->value;
}

// A URL without a query gives an empty list, so that callers need no case of their own for it:
// each lookup then simply finds nothing.
std::vector<URLQueryItem> queryItems(const URL& url) {
    return URLComponents(url).queryItems().value_or(std::vector<URLQueryItem>{});
}

bool isWebURL(const URL& url) {
    const auto scheme = asciiLowercase(url.scheme().value_or(""));
    return (scheme == "http" || scheme == "https") && url.host().has_value();
}

// Query parsing leaves a plus sign as it is, though form encoding uses it for a space. Each one
// becomes "%20" before decoding: "Access+denied" turns into "Access%20denied" and then "Access
// denied".
std::optional<std::string> serverDescription(const std::vector<URLQueryItem>& items) {
    auto text = firstValue(items, "error_description");
    if (!text)
        return std::nullopt;
    std::string spaced;
    for (const char c : *text)
        spaced += c == '+' ? std::string("%20") : std::string(1, c);
    return removingPercentEncoding(spaced);
}

// Turns the provider's error code into an error of the SDK. The code is matched in lower case, so
// "Access_Denied" gives applicationMisconfigured with the localized "Access denied."; an unlisted
// one, such as "server_error", gives authorizationFailed with the provider's own description, or
// the localized unknown error when it sent none.
VKTAuthenticationErrorPtr oauthError(const std::string& errorCode,
                                     const std::vector<URLQueryItem>& items) {
    const std::string description =
        serverDescription(items).value_or(VKTLocalizedString(unknownError));
    const std::string code = asciiLowercase(errorCode);
    // With a `message`, the user sees that localized text and the provider's description goes only
    // to the log; without one, the description itself is shown. A null `warning` logs nothing.
    const auto misconfigured = [&](std::optional<std::string> message, const char* warning) {
        if (warning)
            VKTLogWarning("AuthorizationResponse", [&] { return warning + description; });
        return std::make_shared<const VKTAuthenticationError>(
            ErrorCode::applicationMisconfigured,
            message ? VKTLocalizedString(*message) : description);
    };
    if (code == "unauthorized_client")
        return misconfigured(std::nullopt, "Client app authorization issue: ");
    if (code == "unsupported_response_type")
        return misconfigured("Requested unsupported response type.",
                             "Client app requested unsupported response type: ");
    if (code == "access_denied")
        return misconfigured("Access denied.", "Access is denied: ");
    if (code == "invalid_request")
        return misconfigured(std::nullopt, nullptr);
    return std::make_shared<const VKTAuthenticationError>(ErrorCode::authorizationFailed,
                                                          description);
}

}  // namespace

// `count` is in bytes, not characters: Base64 writes four characters for three bytes, so the
// string is about a third longer than `count`.
std::string randomBase64URL(std::size_t count) {
    return base64URLEncodedString(randomBytesOfCount(count));
}

// The hash is taken over the characters of the verifier, not over the random bytes they encode,
// because the provider hashes the verifier string as it receives it. This must stay in step with
// the "S256" method that AuthorizationRequest::make() announces.
std::string codeChallenge(const std::string& codeVerifier) {
    return base64URLEncodedString(sha256Digest(bytesOf(codeVerifier)));
}

// Hands out a shared pointer, so that cancel() can use the session after the lock is released.
// Cancelling it under the lock could block, since the session's completion handler takes the same
// mutex.
std::shared_ptr<ASWebAuthenticationSession>
AuthenticationSessionBasedOperation::authorizationSession() const {
    veltra::MutexLock lock(mutex_);
    return authorizationSession_;
}

void AuthenticationSessionBasedOperation::cancel() {
    // Cancelled first: a page that present() has not stored yet is then never opened.
    VKTOperation::cancel();
    if (auto session = authorizationSession())
        session->cancel();
}

// Must be called on an operation owned by a shared pointer. `evaluate` gets a callback URL or an
// error, on the main queue after the delay when the session ended, but at once, within this call,
// when the operation was already cancelled.
void AuthenticationSessionBasedOperation::present(
    const URL& url, const URL& redirectEndpoint, bool ephemeral,
    UniqueFunction<void(std::optional<URL>, ErrorPtr)> evaluate) {
    // The session and its handlers hold the operation weakly: the operation owns the session, and
    // a strong reference back would keep both alive.
    std::weak_ptr<AuthenticationSessionBasedOperation> weak =
        std::static_pointer_cast<AuthenticationSessionBasedOperation>(shared_from_this());
    // The function can only be moved, yet the session's handler, its delayed block and the
    // cancelled path below all need it, so they share one.
    auto shared = std::make_shared<decltype(evaluate)>(std::move(evaluate));
    auto session = ASWebAuthenticationSession::make(
        url, redirectEndpoint.scheme(),
        [weak, shared](std::optional<URL> callbackURL, ErrorPtr error) {
            if (auto self = weak.lock()) {
                // The page has ended, so a later cancel() must find no session to cancel.
                veltra::MutexLock lock(self->mutex_);
                self->authorizationSession_.reset();
            }
            DispatchQueue::main()->asyncAfter(
                evaluationDelay, [weak, shared, callbackURL = std::move(callbackURL),
                                  error = std::move(error)]() mutable {
                    // When the operation is gone by now, nobody waits for the answer and it is
                    // dropped.
                    if (weak.lock())
                        (*shared)(std::move(callbackURL), std::move(error));
                });
        });
    bool cancelled = false;
    {
        // The check and the store share one lock. As cancel() marks the operation before it reads
        // the session under this mutex, either the mark is seen here or cancel() finds the stored
        // session; no cancellation falls between the two.
        veltra::MutexLock lock(mutex_);
        cancelled = isCancelled();
        if (!cancelled)
            authorizationSession_ = session;
    }
    // Cancelled while the page waited for the main queue: the login it belonged to has ended,
    // and a page opened now would sign in behind it.
    if (cancelled)
        return (*shared)(std::nullopt, makeWebAuthenticationSessionError(
                                           ASWebAuthenticationSessionErrorCode::canceledLogin));
    session->setPresentationContextProvider(weak);
    session->setPrefersEphemeralWebBrowserSession(ephemeral);
    // Set only past the cancellation check, so an operation cancelled before its page opened does
    // not report one.
    openedPage_ = true;
    session->start();
}

// Builds the URL that the browser opens. "response_mode" must stay "query", since
// AuthorizationResponse::read() looks only at the query of the callback, and `state` must be the
// value later given to it as `expectedState`.
std::shared_ptr<AuthorizationRequest> AuthorizationRequest::make(
    const VKTAuthenticationConfiguration& configuration,
    const std::optional<std::string>& serviceAlias, const std::string& state,
    const std::string& codeChallenge, const std::optional<std::string>& nonce) {
    URLComponents components(configuration.authorizationEndpointURL());
    std::vector<URLQueryItem> items{
        {"response_type", "code"},
        {"response_mode", "query"},
        {"client_id", configuration.clientID()},
        {"scope", configuration.scope()},
        {"state", state},
        {"code_challenge_method", "S256"},
        {"code_challenge", codeChallenge},
        {"redirect_uri", configuration.redirectEndpointURL().absoluteString()}};
    // Binds the ID token to this request, so that a token of another sign-in is refused; a
    // provider may require it.
    if (nonce)
        items.push_back({"nonce", *nonce});
    if (serviceAlias)
        items.push_back({"authentication_service", *serviceAlias});
    components.setQueryItems(items);
    auto url = components.url().value_or(configuration.authorizationEndpointURL());
    auto request = std::make_shared<AuthorizationRequest>(Method::get, std::move(url), 60);
    request->setShouldAuthenticate(false);
    return request;
}

// The checks run in a fixed order: state, issuer, error, code. An error therefore wins over a
// code: with a matching state, "error=access_denied&code=x" fails and the code is never used. A
// null `provider` skips the issuer check, and a response without "iss" passes it, leaving the
// issuer of the result empty.
Result<AuthorizationResponse> AuthorizationResponse::read(
    const URL& callbackURL, const std::string& expectedState,
    const VKTAuthenticationConfiguration* provider) {
    const auto items = queryItems(callbackURL);
    // Nothing of a redirect is believed, not even its error, before it proves that it answers
    // this request. Neither state is logged or shown: the expected one guards the login.
    const auto state = firstValue(items, "state");
    if (!state)
        return ErrorPtr(makeLocalizedAuthenticationError(
            ErrorCode::authorizationFailed,
            "Authorization server did not return state parameter."));
    if (*state != expectedState)
        return ErrorPtr(makeLocalizedAuthenticationError(
            ErrorCode::authorizationFailed,
            "The state parameter does not match the one of the request."));
    // A response that another provider sent (an attacker's, at a client of several providers) is
    // refused, its error too.
    const auto issuer = firstValue(items, "iss");
    if (issuer && provider && !provider->isProviderIssuer(*issuer))
        return ErrorPtr(makeLocalizedAuthenticationError(
            ErrorCode::authorizationFailed,
            "The sign-in was answered by another provider than this application's."));
    const auto error = firstValue(items, "error");
    if (error && *error == "reset_password") {
        // Only a web page may be opened for the password change.
        const auto text = firstValue(items, "change_password_url");
        const auto url = text ? URL::make(*text) : std::nullopt;
        // A missing, unreadable or non-web address all end in the same internal error, so nothing
        // but a checked URL reaches the password change step.
        if (!url || !isWebURL(*url))
            return ErrorPtr(makeLocalizedAuthenticationError(ErrorCode::internal, unknownError));
        return AuthorizationResponse{ChangePassword{*url}};
    }
    if (error)
        return ErrorPtr(oauthError(*error, items));
    const auto code = firstValue(items, "code");
    if (!code)
        return ErrorPtr(makeLocalizedAuthenticationError(
            ErrorCode::authorizationFailed,
            "Authorization server did not return authorization code."));
    return AuthorizationResponse{Code{*code, *state, issuer}};
}

// The request takes in state_ and nonce_, so both must be declared before request_ in the class:
// members are initialized in the order of declaration. `configuration` is copied, not moved,
// because the later initializers still read it.
AuthorizationOperation::AuthorizationOperation(VKTAuthenticationConfigurationPtr configuration,
                                               std::optional<std::string> serviceAlias,
                                               std::string codeChallenge)
    : state_(randomBase64URL(32)),
      nonce_(randomBase64URL(32)),
      configuration_(configuration),
      request_(
          AuthorizationRequest::make(*configuration, serviceAlias, state_, codeChallenge, nonce_)),
      redirectEndpoint_(configuration->redirectEndpointURL()) {}

std::optional<std::string> AuthorizationOperation::authorizationCode() const {
    veltra::MutexLock lock(resultMutex_);
    return authorizationCode_;
}

// Tells the two good outcomes apart: evaluate() sets either this or the authorization code, and
// neither when the callback is refused.
std::optional<URL> AuthorizationOperation::changePasswordURL() const {
    veltra::MutexLock lock(resultMutex_);
    return changePasswordURL_;
}

std::optional<std::string> AuthorizationOperation::responseIssuer() const {
    veltra::MutexLock lock(resultMutex_);
    return responseIssuer_;
}

// The queued block holds the operation strongly, so it lives until its page is presented; from
// then on the answer reaches it through a weak pointer only. The page is not ephemeral, so it can
// use a sign-in that the browser already holds.
void AuthorizationOperation::execute() {
    auto self = std::static_pointer_cast<AuthorizationOperation>(shared_from_this());
    DispatchQueue::main()->async([self] {
        std::weak_ptr<AuthorizationOperation> weak = self;
        self->present(self->request_->url(), self->redirectEndpoint_, false,
                      [weak](std::optional<URL> url, ErrorPtr error) {
                          if (auto operation = weak.lock())
                              operation->evaluate(std::move(url), std::move(error));
                      });
    });
}

void AuthorizationOperation::evaluate(std::optional<URL> callbackURL, ErrorPtr error) {
    if (!callbackURL)
        return finishWithWebLoginError(error);
    auto response = AuthorizationResponse::read(*callbackURL, state_, configuration_.get());
    if (!response)
        return finishWithWebLoginError(response.error());
    if (const auto* change =
            std::get_if<AuthorizationResponse::ChangePassword>(&response.value().value)) {
        {
            // The lock ends before finish(), as code that reacts to the end may call the
            // accessors, which take the same mutex.
            veltra::MutexLock lock(resultMutex_);
            changePasswordURL_ = change->url;
        }
        return finish();
    }
    const auto& code = std::get<AuthorizationResponse::Code>(response.value().value);
    {
        veltra::MutexLock lock(resultMutex_);
        authorizationCode_ = code.code;
        responseIssuer_ = code.issuer;
    }
    finish();
}

PasswordResetOperation::PasswordResetOperation(URL changePasswordURL, URL redirectEndpoint)
    : changePasswordURL_(std::move(changePasswordURL)),
      redirectEndpoint_(std::move(redirectEndpoint)) {}

// Unlike the authorization page this one is ephemeral: it neither sees the browser's existing
// cookies nor leaves its own there.
void PasswordResetOperation::execute() {
    auto self = std::static_pointer_cast<PasswordResetOperation>(shared_from_this());
    // The authorization page has only just closed.
    DispatchQueue::main()->asyncAfter(evaluationDelay, [self] {
        std::weak_ptr<PasswordResetOperation> weak = self;
        self->present(self->changePasswordURL_, self->redirectEndpoint_, true,
                      [weak](std::optional<URL> url, ErrorPtr error) {
                          if (auto operation = weak.lock())
                              operation->evaluate(std::move(url), std::move(error));
                      });
    });
}

void PasswordResetOperation::evaluate(std::optional<URL> callbackURL, ErrorPtr error) {
    if (!callbackURL)
        return finishWithWebLoginError(error);
    const auto result = firstValue(queryItems(*callbackURL), "password_reset_successful");
    if (result && *result == "true")
        return finish();
    // A change that the page reports as not done ends the step with the cancelled code, not as an
    // authorization failure.
    if (result && *result == "false")
        return finishWithError(makeAuthenticationError(ErrorCode::cancelled));
    if (result && error)
        return finishWithWebLoginError(error);
    finishWithWebLoginError(makeLocalizedAuthenticationError(ErrorCode::internal, unknownErrorMsg));
}
