#pragma once
// The one authentication session of the application (defaultSession()): it owns the OAuth
// configuration, the current tokens and the signed-in user's claims, runs the login, refresh and
// log-off flows one at a time on a private serial queue, persists their outcome in the keychain,
// and announces each step to its delegate and through six notifications, all on the main
// thread. Tokens and claims are immutable snapshots that any thread may read.
//
// It is also the HTTP session's authenticator: its access token goes on authenticated requests,
// a 401 joins one refresh, and a refresh that says the session expired invalidates it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionAuthenticating.h"

class VKTAuthenticationSession;
class VKTOperation;

enum class VKTAuthenticationStatus { unauthenticated = 0, authenticating = 1, authenticated = 2 };
std::string_view describe(VKTAuthenticationStatus status);

// Told about every step, on the main thread. The two questions default to yes.
class VKTAuthenticationSessionDelegate {
  public:
    using Session = VKTAuthenticationSession;
    using Answer = UniqueFunction<void(bool)>;
    virtual ~VKTAuthenticationSessionDelegate() = default;

    virtual void authenticationSessionWillBeginAuthenticating(Session&) {}
    virtual void shouldAllowAuthenticationWithClaims(Session&, const VKTAuthenticationClaimsPtr&,
                                                     Answer answer) {
        answer(true);
    }
    virtual void didFinishAuthenticating(Session&, const VKTAuthenticationClaimsPtr&,
                                         const VKTAuthenticationErrorPtr&) {}
    virtual void authenticationSessionWillBeginRefreshing(Session&) {}
    virtual void didFinishRefreshing(Session&, const VKTAuthenticationErrorPtr&) {}
    // The answer must come on the main thread.
    virtual void shouldInvalidateWithError(Session&, const ErrorPtr&, Answer answer) {
        answer(true);
    }
    virtual void authenticationSessionWillBecomeInvalid(Session&) {}
    virtual void didBecomeInvalid(Session&, const VKTAuthenticationErrorPtr&) {}
};

class VKTAuthenticationSession : public VKTHTTPSessionAuthenticating,
                                 public std::enable_shared_from_this<VKTAuthenticationSession> {
  public:
    static constexpr const char* willBeginAuthenticatingNotification =
        "VKTAuthenticationSessionWillBeginAuthenticatingNotification";
    static constexpr const char* didFinishAuthenticatingNotification =
        "VKTAuthenticationSessionDidFinishAuthenticatingNotification";
    static constexpr const char* willBeginRefreshingNotification =
        "VKTAuthenticationSessionWillBeginRefreshingNotification";
    static constexpr const char* didFinishRefreshingNotification =
        "VKTAuthenticationSessionDidFinishRefreshingNotification";
    static constexpr const char* willBecomeInvalidNotification =
        "VKTAuthenticationSessionWillBecomeInvalidNotification";
    static constexpr const char* didBecomeInvalidNotification =
        "VKTAuthenticationSessionDidBecomeInvalidNotification";
    // The provider's side of a log-off the person asked for has ended (isSigningOutAtProvider).
    static constexpr const char* didFinishSigningOutAtProviderNotification =
        "VKTAuthenticationSessionDidFinishSigningOutAtProviderNotification";
    // The VKTAuthenticationErrorPtr of a notification (null when there is none).
    static constexpr const char* errorUserInfoKey = "VKTAuthenticationError";

    struct Mode {
        enum class Kind { normal, anonymous, skyramp };
        Kind kind = Kind::normal;
        std::optional<std::string> serviceAlias;  // normal only

        static Mode normal(std::optional<std::string> alias = std::nullopt) {
            return {Kind::normal, std::move(alias)};
        }
        static Mode anonymous() { return {Kind::anonymous, std::nullopt}; }
        static Mode skyramp() { return {Kind::skyramp, std::nullopt}; }
    };

    using AuthenticateCompletion = UniqueFunction<void(Result<VKTAuthenticationClaimsPtr>)>;
    using ErrorCompletion = UniqueFunction<void(VKTAuthenticationErrorPtr)>;

    // Made on first use from the keychain; registers itself as the HTTP session's authenticator.
    static const std::shared_ptr<VKTAuthenticationSession>& defaultSession();
    // defaultSession() when it has been made, else nothing (nothing is read from the keychain).
    static std::shared_ptr<VKTAuthenticationSession> madeDefaultSession();
    // A session restored from the keychain as a new process makes it; defaultSession() is the
    // one the process uses.
    static std::shared_ptr<VKTAuthenticationSession> restored();

    std::shared_ptr<VKTAuthenticationSessionDelegate> delegate() const;
    void setDelegate(std::weak_ptr<VKTAuthenticationSessionDelegate> delegate);

    VKTAuthenticationStatus authenticationStatus() const;
    VKTAuthenticationConfigurationPtr configuration() const;
    // Main thread, unauthenticated only; kept in memory until the next successful login.
    void setConfiguration(VKTAuthenticationConfigurationPtr configuration);
    VKTAuthenticationClaimsPtr claims() const;
    VKTAuthenticationTokensPtr tokens() const;
    // Whether the session's user is the stored anonymous operator.
    bool isAnonymousSession() const;
    // What log text leaving the device must not hold (VKTRedactLogText): the tokens, and the
    // values of the stored cookies long enough to be credentials. Any thread.
    std::vector<std::string> secrets() const;

    // Main thread. A normal or anonymous login needs a configuration, which it freezes.
    void authenticate(Mode mode, AuthenticateCompletion completion);
    void authenticate(std::optional<std::string> serviceAlias, bool anonymous,
                      AuthenticateCompletion completion);
    // Main thread. Joins a refresh under way.
    void refresh(ErrorCompletion completion);
    // Main thread. Logs off: revocation and server log-off go out in the background.
    void invalidate(ErrorPtr reason, ErrorCompletion completion = nullptr);
    // Main thread. Whether the provider's side of the last log-off the person asked for (a
    // reason-less invalidation) is still under way: its sign-out page may yet come up for them,
    // over whatever the screen shows meanwhile.
    bool isSigningOutAtProvider() const;
    // Any thread. Forgets tokens and claims, deletes the stored session and the cookies.
    void clear(bool includingAnonymousUser);
    // Main thread. Leaves the stored session for a sign-in elsewhere (another server, another
    // way of signing in): its tokens, claims and cookies are forgotten here, while the keychain
    // keeps it until a login succeeds, which replaces it. A failed login leaves it in place, so
    // the next start against its own server is still signed in.
    void setStoredSessionAside();

    // --- VKTHTTPSessionAuthenticating
    std::optional<std::string> accessToken() const override;
    void refreshTokens(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                       std::shared_ptr<VKTHTTPSession> session) override;
    bool isSessionExpiredError(const Error& error) const override;
    void invalidate(ErrorPtr error) override { invalidate(std::move(error), nullptr); }

  private:
    VKTAuthenticationSession();
    void restore();
    bool hasOperation(bool (*matches)(const std::shared_ptr<Operation>&)) const;
    std::shared_ptr<VKTOperation> runningRefresh() const;
    void finishAuthenticating(const std::shared_ptr<VKTOperation>& operation,
                              const std::vector<ErrorPtr>& errors,
                              std::shared_ptr<AuthenticateCompletion> completion);
    void succeedAuthenticating(const VKTAuthenticationTokensPtr& tokens,
                               const VKTAuthenticationClaimsPtr& claims,
                               std::shared_ptr<AuthenticateCompletion> completion);
    // Revokes tokens that a provider issued in an answer the client then refused, so that none
    // stays live at the provider (main thread).
    void revokeRefused(const VKTAuthenticationTokensPtr& refused);
    // A sign-in that ends without a session: its tokens revoked, and what the provider's pages
    // left in the sign-in browser forgotten (main thread).
    void refuseSignIn(const std::shared_ptr<VKTOperation>& operation,
                      const VKTAuthenticationTokensPtr& refused);
    // A refresh answer the client refused after the provider gave it: its refresh token becomes
    // the session's, its other tokens are revoked (main thread).
    void keepRefreshTokenOf(const VKTAuthenticationTokensPtr& refused);
    void failAuthenticating(const VKTAuthenticationErrorPtr& error,
                            std::shared_ptr<AuthenticateCompletion> completion);
    void reportRefresh(const VKTAuthenticationErrorPtr& error, bool joined,
                       ErrorCompletion completion);
    // Keeps `signOut` as the person's log-off's until it finished, then says so (main thread).
    void awaitSignOut(const std::shared_ptr<VKTOperation>& signOut);
    void completeInvalidation(const ErrorPtr& reason, ErrorCompletion completion);
    void post(const char* name, std::optional<VKTAuthenticationErrorPtr> error = std::nullopt);
    // Forgets the tokens, the claims and the cookies, and leaves the keychain as it is.
    void forgetInMemory();
    // Forgets the session in memory, and in the keychain unless the stored one was set aside.
    void endCurrentSession();

    const std::shared_ptr<VKTOperationQueue> operationQueue_ = VKTOperationQueue::make();
    mutable veltra::Mutex mutex_;
    std::weak_ptr<VKTAuthenticationSessionDelegate> delegate_ GUARDED_BY(mutex_);
    VKTAuthenticationConfigurationPtr configuration_ GUARDED_BY(mutex_);
    VKTAuthenticationClaimsPtr claims_ GUARDED_BY(mutex_);
    VKTAuthenticationTokensPtr tokens_ GUARDED_BY(mutex_);
    // The keychain holds a session set aside: only a successful login replaces it.
    bool storedSessionSetAside_ GUARDED_BY(mutex_) = false;
    // The refresh whose outcome has not reached the main thread yet; main thread only. Later
    // refreshes join it until its tokens are in place, so that none reuses a rotated token.
    std::shared_ptr<VKTOperation> pendingRefresh_;
    // The provider's sign-out of the last log-off the person asked for, until it finished; main
    // thread only.
    std::shared_ptr<VKTOperation> pendingSignOut_;
    // The access token whose refresh said the session expired, and that error.
    std::optional<std::string> expiredAccessToken_ GUARDED_BY(mutex_);
    VKTAuthenticationErrorPtr expiry_ GUARDED_BY(mutex_);
};
