/*
 * Answers the engine's questions about the signed-in session and turns the session's asynchronous
 * refresh into a blocking call. The lookups read the session's tokens and claims on each call and
 * cache nothing here. Refreshes meet in one in-flight record guarded by the mutex: the first
 * caller queues the work on the main thread, then it and later callers sleep on the condition
 * variable until the completion marks the record done.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/OrvaneAuthorizationHelper.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"

OrvaneAuthorizationHelper::OrvaneAuthorizationHelper(
    std::shared_ptr<VKTAuthenticationSession> session)
    : session_(std::move(session)) {}

// Resolved per call rather than at construction, so without a given session the helper follows
// whatever the default session is at that moment.
std::shared_ptr<VKTAuthenticationSession> OrvaneAuthorizationHelper::session() const {
    return session_ ? session_ : VKTAuthenticationSession::defaultSession();
}

std::string OrvaneAuthorizationHelper::getUserAgent() {
    return VKTVeltra::shared()->userAgent();
}

std::optional<std::string> OrvaneAuthorizationHelper::getAccessToken() {
    if (const auto tokens = session()->tokens())
        return tokens->accessToken();
    return std::nullopt;
}

std::optional<std::string> OrvaneAuthorizationHelper::getOperatorId() {
    // Missing claims and claims without a "sub" both fall through to the cookie.
    if (const auto claims = session()->claims())
        if (auto sub = claims->value<std::string>(VKTAuthenticationClaims::Key::sub))
            return sub;
    const auto& veltra = VKTVeltra::shared();
    // The cookie lookup needs the server (or runtime) URL; without one there is no session.
    if (!(veltra->skyrampMode() ? veltra->runtimeURL() : veltra->serverURL()))
        return std::nullopt;
    const auto cookie = veltraAATCookie(*HTTPCookieStorage::shared());
    if (!cookie)
        return std::nullopt;
    // A cookie value that yields no id counts as having none; the parsing exception stays out of
    // the engine.
    try {
        return retrieveOperatorId(cookie->value());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

orvane::AuthorizationResult OrvaneAuthorizationHelper::refresh() {
    // On the main thread the wait below would block the very queue that has to run the refresh.
    veltra::precondition(!Thread::isMainThread(),
                         "This function should never be invoked on iOS Main thread");
    veltra::MutexLock lock(mutex_);
    // The local pointer keeps this caller's record alive after the completion has cleared
    // inFlight_.
    auto refresh = inFlight_;
    if (!refresh) {
        refresh = inFlight_ = std::make_shared<Refresh>();
        DispatchQueue::main()->async([this, session = session(), refresh] {
            session->refresh([this, session, refresh](VKTAuthenticationErrorPtr error) {
                // Queued instead of called here, so that the invalidation is not nested inside the
                // session's own refresh completion.
                if (error && error->code() == VKTAuthenticationError::Code::sessionExpired)
                    DispatchQueue::main()->async(
                        [session, error] { session->invalidate(error, nullptr); });
                veltra::MutexLock guard(mutex_);
                refresh->error = std::move(error);
                refresh->done = true;
                // Cleared under the same lock that sets `done`, so a new caller cannot join a
                // finished refresh and starts its own.
                inFlight_.reset();
                finished_.notify_all();
            });
        });
    }
    // Tests the caller's own record, since inFlight_ may by now be empty or belong to a newer
    // refresh; the predicate also absorbs spurious wake-ups.
    lock.wait(finished_, [&]() REQUIRES(mutex_) { return refresh->done; });
    if (!refresh->error)
        return orvane::AuthorizationResultSuccess{};
    switch (refresh->error->code()) {
        case VKTAuthenticationError::Code::network:
            return orvane::AuthorizationResultFailure{orvane::AuthorizationError::NETWORK_ERROR};
        case VKTAuthenticationError::Code::sessionExpired:
            return orvane::AuthorizationResultFailure{
                orvane::AuthorizationError::REFRESH_TOKEN_EXPIRED};
        default:
            return orvane::AuthorizationResultFailure{orvane::AuthorizationError::INTERNAL};
    }
}
