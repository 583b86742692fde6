/*
 * Holds the signed-in state (configuration, tokens, claims) and moves it through login, refresh
 * and log-off. Each flow queues an operation on a queue that runs one at a time, and its finish
 * handler updates the store and the memory before it posts the notification, tells the delegate
 * and calls the completion, in that order. The mutex guards the state that other threads read,
 * while the pending refresh and sign-out belong to the main thread. Refused or cancelled logins
 * also queue the revocation of their tokens and the provider's sign-out.
 */
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/URLLoading/URLSessionTask.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthenticationOperations.h"
#include "VeltraMobileSDK/Sources/Authentication/InvalidateOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/InvalidateSkyrampOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/ProviderSignOutOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/SkyrampLoginOperations.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTBlockOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTAnyHTTPSessionTask.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

using Code = VKTAuthenticationError::Code;
using Store = VKTAuthenticationSessionStore;

// An entry that cannot be read counts as absent, so a damaged store leads to a signed-out session
// and not to a failed start.
template <class T>
auto loadOrNothing(const char* account) -> decltype(Store::load<T>(account)) {
    try {
        return Store::load<T>(account);
    } catch (const Error&) {
        return {};
    }
}

// The pointer is handed on even when it is null, as the configuration can be in a cloud-mode
// login.
template <class T>
void saveIgnoringFailure(const T* value, const char* account) {
    try {
        Store::save(value, account);
    } catch (const Error&) {
        // The store logged it; the session goes on with what it holds in memory.
    }
}

void deleteStoredCookies() {
    try {
        VKTKeychain::remove(
            VKTKeychainQuery(VKTKeychainItem::Class::genericPassword,
                             {{VKTKeychainItem::Attribute::service, VKTStoredCookiesService}}));
    } catch (const Error&) {
        // None stored: nothing to delete.
    }
}

// Puts a completion behind a shared pointer, so that a copyable callback can hold a move-only
// handler and several lambdas can refer to the same one. Some paths move the handler out when they
// report, so it must not be used after that.
template <class F>
auto sharedHandler(F&& handler) {
    return std::make_shared<std::decay_t<F>>(std::forward<F>(handler));
}

}  // namespace

std::string_view describe(VKTAuthenticationStatus status) {
    switch (status) {
        case VKTAuthenticationStatus::unauthenticated:
            return "unauthenticated";
        case VKTAuthenticationStatus::authenticating:
            return "authenticating";
        case VKTAuthenticationStatus::authenticated:
            return "authenticated";
    }
    // Reached just by a value outside the enumeration; without a default label the compiler can
    // still point out a status missing from the switch.
    return "unauthenticated";
}

// --- Creation

VKTAuthenticationSession::VKTAuthenticationSession() {
    // The flows depend on this limit: a revocation or sign-out queued before a login is over
    // before that login starts, and a refresh does not overlap a login.
    operationQueue_->setMaxConcurrentOperationCount(1);
    operationQueue_->setName("com.veltra.VKTAuthenticationSession");
}

namespace {

// Created on first use and not destroyed at process exit, so code still running then can reach it.
ResettableShared<VKTAuthenticationSession>& defaultInstance() {
    static NoDestructor<ResettableShared<VKTAuthenticationSession>> instance;
    return *instance;
}

}  // namespace

// Making the session and registering it as the default authenticator happen together, so HTTP
// sessions that use the default ask this same instance to refresh after a 401.
const std::shared_ptr<VKTAuthenticationSession>& VKTAuthenticationSession::defaultSession() {
    return defaultInstance().get([] {
        auto made = restored();
        VKTHTTPSessionAuthenticating::setDefaultAuthenticator(made);
        return made;
    });
}

// Passes no factory, so asking here does not restore a session from the store.
std::shared_ptr<VKTAuthenticationSession> VKTAuthenticationSession::madeDefaultSession() {
    return defaultInstance().current();
}

void resetDefaultAuthenticationSessionForTesting() {
    defaultInstance().reset();
}

std::shared_ptr<VKTAuthenticationSession> VKTAuthenticationSession::restored() {
    std::shared_ptr<VKTAuthenticationSession> session(new VKTAuthenticationSession());
    session->restore();
    return session;
}

// The three entries load independently. Tokens can therefore come back without a configuration:
// the status then reads authenticated, but a refresh finds no operation to run and reports an
// expired session. Loading is done before the lock is taken, so readers do not wait for the store.
void VKTAuthenticationSession::restore() {
    auto configuration = loadOrNothing<VKTAuthenticationConfiguration>(Store::configurationAccount);
    auto tokens = loadOrNothing<VKTAuthenticationTokens>(Store::tokensAccount);
    auto claims = loadOrNothing<VKTAuthenticationClaims>(Store::claimsAccount);
    veltra::MutexLock lock(mutex_);
    configuration_ = std::move(configuration);
    tokens_ = std::move(tokens);
    claims_ = std::move(claims);
}

// --- State

std::shared_ptr<VKTAuthenticationSessionDelegate> VKTAuthenticationSession::delegate() const {
    // Returns a strong reference, so the delegate stays alive during the call that follows
    // although the mutex is already released. Null once the delegate is gone.
    veltra::MutexLock lock(mutex_);
    return delegate_.lock();
}

void VKTAuthenticationSession::setDelegate(
    std::weak_ptr<VKTAuthenticationSessionDelegate> delegate) {
    veltra::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

// Hands out the session's own object, not a copy: until a login freezes it, changes made through
// the setters take effect here.
VKTAuthenticationConfigurationPtr VKTAuthenticationSession::configuration() const {
    veltra::MutexLock lock(mutex_);
    return configuration_;
}

VKTAuthenticationClaimsPtr VKTAuthenticationSession::claims() const {
    veltra::MutexLock lock(mutex_);
    return claims_;
}

VKTAuthenticationTokensPtr VKTAuthenticationSession::tokens() const {
    veltra::MutexLock lock(mutex_);
    return tokens_;
}

// Collects the values a log has to mask: those the tokens name, and the longer cookies of the
// shared storage. A cookie of exactly 8 bytes is included, one of 7 is not.
std::vector<std::string> VKTAuthenticationSession::secrets() const {
    // Short values ("1", "en") would mask ordinary words of the log.
    constexpr std::size_t shortestSecretCookie = 8;
    std::vector<std::string> secrets;
    if (const auto current = tokens())
        secrets = current->secrets();
    for (const auto& cookie : HTTPCookieStorage::shared()->cookies())
        if (cookie->value().size() >= shortestSecretCookie)
            secrets.push_back(cookie->value());
    return secrets;
}

std::optional<std::string> VKTAuthenticationSession::accessToken() const {
    if (const auto current = tokens())
        return current->accessToken();
    return std::nullopt;
}

// The test is a plain function pointer, so a lambda passed here cannot capture anything.
bool VKTAuthenticationSession::hasOperation(
    bool (*matches)(const std::shared_ptr<Operation>&)) const {
    for (const auto& operation : operationQueue_->operations()) {
        // One whose finish has begun is over: its outcome is on its way to the main queue, however
        // far its own thread got since.
        const auto own = std::dynamic_pointer_cast<VKTOperation>(operation);
        const bool over = operation->isFinished() || (own && own->isFinishing());
        if (!over && matches(operation))
            return true;
    }
    return false;
}

// Derived afresh on each call, with no stored status. A held session outranks a running login, so
// the status stays authenticated while a new login runs beside existing tokens. In the cloud mode
// the cookie decides and tokens are ignored. Between a login's finish and the delegate's consent
// it reads unauthenticated, because the finished operation no longer counts and its tokens are not
// yet taken over.
VKTAuthenticationStatus VKTAuthenticationSession::authenticationStatus() const {
    if (VKTVeltra::shared()->skyrampMode()) {
        if (veltraAATCookie(*HTTPCookieStorage::shared()))
            return VKTAuthenticationStatus::authenticated;
    } else if (tokens()) {
        return VKTAuthenticationStatus::authenticated;
    }
    if (hasOperation([](const std::shared_ptr<Operation>& operation) {
            return std::dynamic_pointer_cast<AuthenticateOperation>(operation) != nullptr;
        }))
        return VKTAuthenticationStatus::authenticating;
    return VKTAuthenticationStatus::unauthenticated;
}

void VKTAuthenticationSession::setConfiguration(VKTAuthenticationConfigurationPtr configuration) {
    VKTPreconditionIsMainThread();
    VKTPrecondition(authenticationStatus() == VKTAuthenticationStatus::unauthenticated,
                    "Can't change configuration while authenticated.");
    // Locked after the status check, which takes the same mutex itself to read the tokens.
    veltra::MutexLock lock(mutex_);
    configuration_ = std::move(configuration);
}

// A stored anonymous user is not enough, since it can outlive its session and still be there while
// a person is signed in. The current claims must name it as their subject.
bool VKTAuthenticationSession::isAnonymousSession() const {
    const auto stored = Store::anonymousUser();
    const auto current = claims();
    return stored && current &&
           current->value<std::string>(VKTAuthenticationClaims::Key::sub) == stored->username;
}

void VKTAuthenticationSession::post(const char* name,
                                    std::optional<VKTAuthenticationErrorPtr> error) {
    UserInfo userInfo;
    // Three cases: no argument leaves the key out, a null error sets the key to null, and an error
    // sets it to that error.
    if (error)
        userInfo[errorUserInfoKey] = *error;
    NotificationCenter::defaultCenter()->post(name, this, std::move(userInfo));
}

// --- Login

void VKTAuthenticationSession::authenticate(std::optional<std::string> serviceAlias, bool anonymous,
                                            AuthenticateCompletion completion) {
    authenticate(anonymous ? Mode::anonymous() : Mode::normal(std::move(serviceAlias)),
                 std::move(completion));
}

// Announces the login, picks the operation for the mode and queues it. A login refused later still
// sends its finish notification through failAuthenticating(), so observers see begin and end in
// pairs as long as the session lives.
void VKTAuthenticationSession::authenticate(Mode mode, AuthenticateCompletion completion) {
    VKTPreconditionIsMainThread();
    if (auto observer = delegate())
        observer->authenticationSessionWillBeginAuthenticating(*this);
    post(willBeginAuthenticatingNotification);
    auto handler = sharedHandler(std::move(completion));
    std::shared_ptr<VKTOperation> operation;
    if (mode.kind == Mode::Kind::skyramp) {
        operation = AuthenticateSkyrampOperation::make();
    } else {
        // Just the cloud login does without a configuration.
        const auto configuration =
            VKTRequireNotNull(this->configuration(), "Authentication configuration is nil.");
        // Frozen before the operation is made, so the endpoints and the client cannot change
        // between the steps of one login.
        configuration->freeze();
        if (mode.kind == Mode::Kind::anonymous)
            operation = AnonymousAuthenticateOperation::make(configuration);
        else
            operation = OIDCAuthenticateOperation::make(configuration, mode.serviceAlias);
    }
    // The person asks to sign in: a provider's sign-out still under way keeps them waiting only
    // briefly (what it forgets still goes first).
    for (const auto& queued : operationQueue_->operations())
        if (const auto signOut = std::dynamic_pointer_cast<ProviderSignOutOperation>(queued))
            signOut->hasten();
    // A strong reference would let the queued operation keep the session alive. If the session
    // goes first, the completion is not called.
    std::weak_ptr<VKTAuthenticationSession> weak = shared_from_this();
    operation->addObserver(VKTAsyncBlockObserver<VKTOperation>::withFinishHandler(
        [weak, handler](const std::shared_ptr<VKTOperation>& finished,
                        const std::vector<ErrorPtr>& errors) {
            if (auto self = weak.lock())
                self->finishAuthenticating(finished, errors, handler);
        }));
    // Queued after the observer is attached, so that a quick finish cannot be missed.
    operationQueue_->addOperation(operation);
}

// Sorts the outcome into failed, cancelled, refused by the delegate, or accepted. In the first
// three the tokens, if the login got that far, are handed to refuseSignIn() before the failure is
// reported.
void VKTAuthenticationSession::finishAuthenticating(
    const std::shared_ptr<VKTOperation>& operation, const std::vector<ErrorPtr>& errors,
    std::shared_ptr<AuthenticateCompletion> completion) {
    // An operation of another type leaves tokens and claims null; for a login outside the cloud
    // mode that is treated as cancelled below.
    const auto* login = dynamic_cast<const AuthenticateOperation*>(operation.get());
    const auto tokens = login ? login->tokens() : nullptr;
    const auto claims = login ? login->claims() : nullptr;
    // A cancelled login says so, whatever its step in flight made of being cut short (a request
    // stopped midway fails as if the network had).
    if (!errors.empty() && !operation->isCancelled()) {
        refuseSignIn(operation, tokens);
        return failAuthenticating(VKTAuthenticationError::converting(errors.front()), completion);
    }
    // A login cancelled before its steps ran has no tokens (in the cloud mode, no session
    // cookie): it never counts as signed in. One cancelled after the provider issued its tokens
    // revokes them, since nobody will use them.
    const auto* cloud = dynamic_cast<const AuthenticateSkyrampOperation*>(operation.get());
    const bool signedIn = cloud ? cloud->capturedSessionCookie() : tokens != nullptr;
    if (!signedIn || operation->isCancelled()) {
        refuseSignIn(operation, tokens);
        return failAuthenticating(makeAuthenticationError(Code::cancelled), completion);
    }
    auto observer = delegate();
    // Without a delegate nobody can object, so the login is accepted at once.
    if (!observer)
        return succeedAuthenticating(tokens, claims, completion);
    std::weak_ptr<VKTAuthenticationSession> weak = shared_from_this();
    // The delegate may answer later, so the lambda carries the tokens and claims itself: the
    // session does not hold them until they are allowed. The operation goes along because
    // refuseSignIn() has to ask it whether a provider page was opened.
    observer->shouldAllowAuthenticationWithClaims(
        *this, claims, [weak, operation, tokens, claims, completion](bool allowed) {
            auto self = weak.lock();
            if (!self)
                return;
            if (allowed)
                return self->succeedAuthenticating(tokens, claims, completion);
            self->refuseSignIn(operation, tokens);
            self->failAuthenticating(makeAuthenticationError(Code::cancelled), completion);
        });
}

// Stores first, then takes the session into memory, then reports: whoever reacts to the
// notification already finds the new session in both places. A failed save does not undo the
// login, which then lasts as long as the process.
void VKTAuthenticationSession::succeedAuthenticating(
    const VKTAuthenticationTokensPtr& tokens, const VKTAuthenticationClaimsPtr& claims,
    std::shared_ptr<AuthenticateCompletion> completion) {
    const auto configuration = this->configuration();
    saveIgnoringFailure(configuration.get(), Store::configurationAccount);
    saveIgnoringFailure(tokens.get(), Store::tokensAccount);
    saveIgnoringFailure(claims.get(), Store::claimsAccount);
    {
        veltra::MutexLock lock(mutex_);
        tokens_ = tokens;
        claims_ = claims;
        // The saves above wrote over the session that was set aside, so there is nothing left to
        // protect.
        storedSessionSetAside_ = false;
    }
    post(didFinishAuthenticatingNotification);
    if (auto observer = delegate())
        observer->didFinishAuthenticating(*this, claims, nullptr);
    if (*completion)
        (*completion)(claims);
}

// Queues the revocation with the refused tokens passed in, so the later wiping of the session's
// state does not take them away. Does nothing when the login brought no tokens, or in the cloud
// mode.
void VKTAuthenticationSession::revokeRefused(const VKTAuthenticationTokensPtr& refused) {
    const auto configuration = this->configuration();
    if (!refused || !configuration || VKTVeltra::shared()->skyrampMode())
        return;
    operationQueue_->addOperation(
        std::make_shared<InvalidateOperation>(configuration, refused, false));
}

// The revocation is queued ahead of the sign-out, and the queue keeps that order. Tokens may be
// null here: a person who left on the provider's page has none, yet the sign-in there still needs
// ending.
void VKTAuthenticationSession::refuseSignIn(const std::shared_ptr<VKTOperation>& operation,
                                            const VKTAuthenticationTokensPtr& refused) {
    revokeRefused(refused);
    // The provider may have signed the person in before the client refused the answer, or before
    // the person left: the next person would find that sign-in in the browser.
    const auto login = std::dynamic_pointer_cast<const OIDCAuthenticateOperation>(operation);
    const auto configuration = this->configuration();
    if (!login || !configuration || !login->openedProviderPage() ||
        VKTVeltra::shared()->skyrampMode())
        return;
    // The issuer named by the authorization response is passed along because a login without
    // tokens has no ID token that could name one.
    operationQueue_->addOperation(std::make_shared<ProviderSignOutOperation>(
        configuration, refused, ProviderSignOutOperation::Reason::refusedSignIn,
        login->responseIssuer()));
}

// Saves what a refused refresh answer is still good for. If the session holds access token A1 with
// refresh token R1 and the refused answer carries A2 with R2, the session goes on with A1 and R2,
// and the answer is queued for invalidation.
void VKTAuthenticationSession::keepRefreshTokenOf(const VKTAuthenticationTokensPtr& refused) {
    const auto configuration = this->configuration();
    if (!configuration || VKTVeltra::shared()->skyrampMode())
        return;
    // A provider that rotates refresh tokens takes the spent one as stolen when it comes again
    // and ends the grant: the next refresh sends the one the answer carried.
    const auto& renewed = refused->refreshToken();
    // An answer without a refresh token, or with the same one, leaves the session's tokens as they
    // are.
    if (const auto current = tokens(); current && renewed && current->refreshToken() != renewed) {
        // Starts from a copy of the current answer and changes the refresh token alone; the access
        // token, the ID token and the exchanged tokens stay.
        TokenResponse original = current->original();
        original.refreshToken = renewed;
        const auto kept =
            std::make_shared<const VKTAuthenticationTokens>(original, current->exchanged());
        // Stored as well, because after a restart the session would otherwise send the spent
        // refresh token again.
        saveIgnoringFailure(kept.get(), Store::tokensAccount);
        veltra::MutexLock lock(mutex_);
        tokens_ = kept;
    }
    // The answer's other tokens are not believed, and go; the sign-in's ID token, which an
    // answer without one kept, stays.
    auto others = refused;
    if (const auto current = tokens(); current && current->original().idToken &&
                                       refused->original().idToken == current->original().idToken) {
        // Works on a copy without the ID token, since an invalidation that includes it would act
        // on the token the running session still uses.
        TokenResponse answer = refused->original();
        answer.idToken.reset();
        others = std::make_shared<const VKTAuthenticationTokens>(answer, refused->exchanged());
    }
    operationQueue_->addOperation(
        std::make_shared<InvalidateOperation>(configuration, others, false, false));
}

// Ends the session before anyone is told, so observers already see the signed-out state. That
// includes a session that was held before this login began, unless the stored one is set aside.
void VKTAuthenticationSession::failAuthenticating(
    const VKTAuthenticationErrorPtr& error, std::shared_ptr<AuthenticateCompletion> completion) {
    endCurrentSession();
    post(didFinishAuthenticatingNotification, error);
    if (auto observer = delegate())
        observer->didFinishAuthenticating(*this, nullptr, error);
    if (*completion)
        (*completion)(ErrorPtr(error));
}

// --- Refresh

std::shared_ptr<VKTOperation> VKTAuthenticationSession::runningRefresh() const {
    VKTPreconditionIsMainThread();
    return pendingRefresh_;
}

// Has three outcomes: an immediate report when there is nothing to refresh with, joining a refresh
// already under way, or starting a new operation. The begin notification goes out in each of them,
// and reportRefresh() sends the matching end.
void VKTAuthenticationSession::refresh(ErrorCompletion completion) {
    VKTPreconditionIsMainThread();
    if (auto observer = delegate())
        observer->authenticationSessionWillBeginRefreshing(*this);
    post(willBeginRefreshingNotification);
    if (authenticationStatus() != VKTAuthenticationStatus::authenticated)
        return reportRefresh(makeLocalizedAuthenticationError(Code::internal, "Not authenticated."),
                             false, std::move(completion));
    auto handler = sharedHandler(std::move(completion));
    std::weak_ptr<VKTAuthenticationSession> weak = shared_from_this();
    if (auto running = runningRefresh()) {
        // An empty operation that waits for the running refresh: the second caller gets the
        // outcome of the first request without sending another one, which could spend the same
        // refresh token twice.
        auto join = std::make_shared<VKTBlockOperation>(
            [](VKTBlockOperation::Continuation next) { next(); });
        join->addDependency(running);
        join->addObserver(VKTAsyncBlockObserver<VKTOperation>::withFinishHandler(
            [weak, running, handler](const std::shared_ptr<VKTOperation>&,
                                     const std::vector<ErrorPtr>&) {
                // The errors come from the refresh that was waited for; the empty operation has
                // none of its own.
                const auto errors = running->errors();
                if (auto self = weak.lock())
                    self->reportRefresh(errors.empty()
                                            ? nullptr
                                            : VKTAuthenticationError::converting(errors.front()),
                                        true, std::move(*handler));
            }));
        operationQueue_->addOperation(join);
        return;
    }
    const auto configuration = this->configuration();
    const bool cloud = VKTVeltra::shared()->skyrampMode();
    std::shared_ptr<VKTOperation> operation;
    if (cloud)
        operation = std::make_shared<RefreshOperationSkyramp>();
    else if (configuration)
        operation = RefreshOperationAurivo::make(configuration, tokens(), isAnonymousSession());
    // No operation means there is no configuration or make() returned none. It is reported as an
    // expired session, so callers treat it like a refresh token that was turned down.
    if (!operation)
        return reportRefresh(
            makeLocalizedAuthenticationError(Code::sessionExpired, "Refresh token not available."),
            false, std::move(*handler));
    // The access token is captured now, at the start: by the time the refresh ends, the session
    // may hold another, and an expiry must be tied to the token it was found for.
    operation->addObserver(VKTAsyncBlockObserver<VKTOperation>::withFinishHandler(
        [weak, handler, refreshed = accessToken()](const std::shared_ptr<VKTOperation>& finished,
                                                   const std::vector<ErrorPtr>& errors) {
            auto self = weak.lock();
            if (!self)
                return;
            VKTPreconditionIsMainThread();
            // Cleared before the outcome is reported, so a refresh called from a completion or
            // observer starts anew and does not join this finished one.
            if (self->pendingRefresh_ == finished)
                self->pendingRefresh_.reset();
            const auto* refresh =
                VKTRequireNotNull(dynamic_cast<const RefreshOperation*>(finished.get()),
                                  "Unexpected VKTOperation type received in finish handler.");
            if (!errors.empty()) {
                // An answer refused after it came (its ID token, its exchange): the provider
                // answered for the refresh token, which it may have spent.
                if (const auto refused = refresh->tokens(); refused && refused != self->tokens())
                    self->keepRefreshTokenOf(refused);
                const auto error = VKTAuthenticationError::converting(errors.front());
                // Only an expired session is remembered. After a network failure the next 401
                // tries a refresh again, since that may well succeed.
                if (refreshed && error->code() == Code::sessionExpired) {
                    veltra::MutexLock lock(self->mutex_);
                    self->expiredAccessToken_ = refreshed;
                    self->expiry_ = error;
                }
                // The tokens stay even when the session has expired: this path reports the error
                // and does not end the session itself.
                return self->reportRefresh(error, false, std::move(*handler));
            }
            const auto tokens = refresh->tokens();
            // Unlike in a login, errors come before cancellation: a cancelled refresh that also
            // has errors was already reported with the first of them.
            if (finished->isCancelled())
                return self->reportRefresh(makeAuthenticationError(Code::cancelled), false,
                                           std::move(*handler));
            // The cloud session lives in the renewed cookies.
            if (dynamic_cast<const RefreshOperationSkyramp*>(refresh))
                return self->reportRefresh(nullptr, false, std::move(*handler));
            if (!tokens)
                return self->reportRefresh(makeAuthenticationError(Code::cancelled), false,
                                           std::move(*handler));
            // Just the tokens are replaced; claims and configuration remain those of the login.
            saveIgnoringFailure(tokens.get(), Store::tokensAccount);
            {
                veltra::MutexLock lock(self->mutex_);
                self->tokens_ = tokens;
            }
            self->reportRefresh(nullptr, false, std::move(*handler));
        }));
    // Set before queueing, so a call that comes while this refresh still waits behind other
    // operations joins it.
    pendingRefresh_ = operation;
    operationQueue_->addOperation(operation);
}

// A refresh that succeeded on its own posts no error key, while a joined one posts the key with a
// null error. The delegate and the completion get null in both cases.
void VKTAuthenticationSession::reportRefresh(const VKTAuthenticationErrorPtr& error, bool joined,
                                             ErrorCompletion completion) {
    if (error || joined)
        post(didFinishRefreshingNotification, error);
    else
        post(didFinishRefreshingNotification);
    if (auto observer = delegate())
        observer->didFinishRefreshing(*this, error);
    if (completion)
        completion(error);
}

// Called for a request that was answered with 401. Compares the token it was sent with to what the
// session knows now, and either repeats the request, fails it with a known expiry, or starts a
// refresh and continues afterwards.
void VKTAuthenticationSession::refreshTokens(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                                             std::shared_ptr<VKTHTTPSession> session) {
    // A request sent with a token that a finished refresh has replaced goes out again at once.
    const auto current = accessToken();
    const auto underlying = task->underlyingTask();
    const auto sent = underlying && underlying->originalRequest()
                          ? underlying->originalRequest()->value("Authorization")
                          : std::nullopt;
    // If the request went out with "Bearer t1" and the session now holds t2, it is repeated
    // without a refresh. A request without an Authorization header cannot be compared and goes on
    // to the refresh below.
    if (current && sent && *sent != "Bearer " + *current)
        return session->continueAfterReauthentication(std::move(task), nullptr);
    // A 401 that comes in after a refresh found its token's session expired (while the session
    // is being invalidated, or after) shares that outcome instead of starting another refresh.
    VKTAuthenticationErrorPtr expiry;
    {
        // The lock ends with this block, so it is not held while the HTTP session continues and
        // perhaps calls back into this object.
        veltra::MutexLock lock(mutex_);
        if (sent && expiredAccessToken_ && *sent == "Bearer " + *expiredAccessToken_)
            expiry = expiry_;
    }
    if (expiry)
        return session->continueAfterReauthentication(std::move(task), expiry);
    // refresh() demands the main thread, so this has to be reached there. Simultaneous 401s share
    // one request, because the later calls join the pending refresh.
    refresh([task = std::move(task),
             session = std::move(session)](VKTAuthenticationErrorPtr error) mutable {
        session->continueAfterReauthentication(std::move(task), std::move(error));
    });
}

// Compares domain and code and not the class, so an error rebuilt with the same domain and code is
// recognised too.
bool VKTAuthenticationSession::isSessionExpiredError(const Error& error) const {
    return VKTAuthenticationError::isCode(error, Code::sessionExpired);
}

// --- Log-off

void VKTAuthenticationSession::invalidate(ErrorPtr reason, ErrorCompletion completion) {
    // The log-off proper is a continuation that runs once the delegate has agreed, or at once
    // without a delegate. A refusal gives the completion a cancelled error and leaves the session
    // untouched.
    VKTPreconditionIsMainThread();
    std::weak_ptr<VKTAuthenticationSession> weak = shared_from_this();
    auto handler = sharedHandler(std::move(completion));
    auto proceed = [weak, reason, handler](bool allowed) {
        VKTPreconditionIsMainThread();
        auto self = weak.lock();
        if (!self)
            return;
        if (!allowed) {
            if (*handler)
                (*handler)(makeAuthenticationError(Code::cancelled));
            return;
        }
        // Checked in here and not before asking, because the session may end while the delegate
        // decides. With nothing left to end, the completion gets null and no notification is sent.
        // A login still running is not unauthenticated, so it goes on to be cancelled below.
        if (self->authenticationStatus() == VKTAuthenticationStatus::unauthenticated) {
            if (*handler)
                (*handler)(nullptr);
            return;
        }
        if (auto observer = self->delegate())
            observer->authenticationSessionWillBecomeInvalid(*self);
        self->post(willBecomeInvalidNotification);
        // Must come before the log-off's own operations are queued, or they would be cancelled
        // with the rest. Logins caught by it end as cancelled through finishAuthenticating().
        self->operationQueue_->cancelAllOperations();
        if (VKTVeltra::shared()->skyrampMode()) {
            // The log-off ends once the runtime, the identity provider and the device are done.
            auto logoff = std::make_shared<InvalidateSkyrampOperation>();
            logoff->addObserver(VKTAsyncBlockObserver<VKTOperation>::withFinishHandler(
                [weak, reason, handler](const std::shared_ptr<VKTOperation>&,
                                        const std::vector<ErrorPtr>&) {
                    // Moved to the main queue because completeInvalidation() leads to
                    // forgetInMemory(), which clears the web view session's cookies just on the
                    // main thread.
                    DispatchQueue::main()->async([weak, reason, handler] {
                        if (auto self = weak.lock())
                            self->completeInvalidation(reason, std::move(*handler));
                    });
                }));
            self->operationQueue_->addOperation(logoff);
            return;
        }
        // The tokens are handed to the operations now, since completeInvalidation() below wipes
        // them from the session. In this mode the log-off does not wait for the network:
        // revocation and sign-out go on in the queue after the completion was called.
        if (const auto configuration = self->configuration()) {
            self->operationQueue_->addOperation(
                std::make_shared<InvalidateOperation>(configuration, self->tokens()));
            // The provider's remembered sign-in would sign the next person in as this user; an
            // anonymous operator never signed in there. Only a person who logged off (no reason)
            // is shown the provider's pages.
            using Reason = ProviderSignOutOperation::Reason;
            // Has to be asked before completeInvalidation(), which removes the claims it compares.
            if (!self->isAnonymousSession()) {
                auto signOut = std::make_shared<ProviderSignOutOperation>(
                    configuration, self->tokens(), reason ? Reason::ended : Reason::logOff);
                // Only a person's own log-off is tracked, so isSigningOutAtProvider() stays false
                // for sessions that ended for another reason.
                if (!reason)
                    self->awaitSignOut(signOut);
                self->operationQueue_->addOperation(std::move(signOut));
            }
        }
        self->completeInvalidation(reason, std::move(*handler));
    };
    if (auto observer = delegate())
        observer->shouldInvalidateWithError(*this, reason, std::move(proceed));
    else
        proceed(true);
}

bool VKTAuthenticationSession::isSigningOutAtProvider() const {
    VKTPreconditionIsMainThread();
    return pendingSignOut_ != nullptr;
}

// Registered before the operation is queued, so the finish handler finds it. The handler holds the
// session weakly, which avoids a cycle, as the session holds the operation.
void VKTAuthenticationSession::awaitSignOut(const std::shared_ptr<VKTOperation>& signOut) {
    pendingSignOut_ = signOut;
    std::weak_ptr<VKTAuthenticationSession> weak = shared_from_this();
    signOut->addObserver(VKTAsyncBlockObserver<VKTOperation>::withFinishHandler(
        [weak](const std::shared_ptr<VKTOperation>& finished, const std::vector<ErrorPtr>&) {
            DispatchQueue::main()->async([weak, finished] {
                auto self = weak.lock();
                // A later log-off may have put its own sign-out in place; then this one ends
                // silently and just the latest posts the notification.
                if (!self || self->pendingSignOut_ != finished)
                    return;
                // Reset before posting, so observers that ask isSigningOutAtProvider() already get
                // false.
                self->pendingSignOut_.reset();
                self->post(didFinishSigningOutAtProviderNotification);
            });
        }));
}

// Wipes the session first, so observers no longer find tokens. A log-off without a reason converts
// to null: the notification then carries its error key with a null value.
void VKTAuthenticationSession::completeInvalidation(const ErrorPtr& reason,
                                                    ErrorCompletion completion) {
    endCurrentSession();
    const auto error = VKTAuthenticationError::converting(reason);
    post(didBecomeInvalidNotification, error);
    if (auto observer = delegate())
        observer->didBecomeInvalid(*this, error);
    if (completion)
        completion(error);
}

// A store that fails to delete does not stop the memory and the cookies from being forgotten. The
// configuration in memory is kept, so a new login can use it.
void VKTAuthenticationSession::clear(bool includingAnonymousUser) {
    try {
        Store::clear(!includingAnonymousUser);
    } catch (const Error&) {
    }
    {
        // The session set aside is deleted from the store along with the rest, so the mark would
        // protect nothing.
        veltra::MutexLock lock(mutex_);
        storedSessionSetAside_ = false;
    }
    forgetInMemory();
}

// The flag is copied out under a short lock, because both branches lock the same mutex again.
void VKTAuthenticationSession::endCurrentSession() {
    bool setAside = false;
    {
        veltra::MutexLock lock(mutex_);
        setAside = storedSessionSetAside_;
    }
    // The stored session set aside is another server's (or way of signing in's), not this one:
    // it stays for its own until a login here succeeds, also when the sessions end while such a
    // login is under way.
    if (setAside)
        forgetInMemory();
    else
        clear(false);
}

// Leaves the stored configuration, tokens and claims where they are, and makes endCurrentSession()
// spare them until a login succeeds or clear() is called. The cookies kept in the keychain are
// deleted all the same.
void VKTAuthenticationSession::setStoredSessionAside() {
    VKTPreconditionIsMainThread();
    {
        veltra::MutexLock lock(mutex_);
        storedSessionSetAside_ = true;
    }
    forgetInMemory();
}

// Besides the tokens and claims it empties the cookie storages and deletes the cookies kept in the
// keychain. The cookies matter as much as the tokens: in the cloud mode the session cookie alone
// makes authenticationStatus() report a signed-in user.
void VKTAuthenticationSession::forgetInMemory() {
    {
        veltra::MutexLock lock(mutex_);
        tokens_.reset();
        claims_.reset();
    }
    // The web view's HTTP session is touched just on the main thread; a call from another thread
    // skips its cookies and clears the rest.
    if (Thread::isMainThread()) {
        // The configuration is a copy: hold it while its storage is used.
        const auto configuration = VKTWebViewProxy::shared()->httpSession()->configuration();
        if (const auto storage = configuration->httpCookieStorage())
            storage->removeAllCookies();
    }
    // Done on whatever thread this runs, after the mutex is released, so readers of the state do
    // not wait for the cookie storage or the keychain.
    HTTPCookieStorage::shared()->removeAllCookies();
    deleteStoredCookies();
}
