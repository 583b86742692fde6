#pragma once

#include <set>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/ProviderPages.h"
#include "Platform/Foundation/Mutex.h"

// The cloud runtime and its identity provider, on a server (an origin) of their own. The runtime
// ("/rt/") redirects to the provider's authorization page ("/idp/authorize"), a login form that
// a browser fills (it also holds a sub-frame that answers 404); the provider remembers its
// sign-in in the cookie "qxIdPSession" and sends the browser to the runtime's callback with a
// code, which the runtime exchanges for its session cookie "Veltra-AAT" (a JWT-shaped value
// naming the operator). The ZT API ("/zt/v1") renews a live session by redirecting
// "/zt/oauth/refresh" to its "state", and logs off with a page whose meta refresh leads to the
// provider's logout, which redirects to "/rt/loggedout".
class CloudRuntimeModule : public LocalServerModule {
  public:
    static constexpr const char* sessionCookie = "Veltra-AAT";
    static constexpr const char* providerCookie = "qxIdPSession";

    explicit CloudRuntimeModule(std::string operatorName = "qx-operator-1",
                                std::string password = "qx-operator-password")
        : operator_(std::move(operatorName)), password_(std::move(password)) {}
    void install(LocalServer& server) override;

    std::string runtimeURL() const { return baseURL_ + "/rt/"; }
    std::string serviceURL() const { return baseURL_ + "/zt/v1"; }
    std::string callbackURL() const { return baseURL_ + "/rt/oauth/callback"; }
    std::string postLogoutURL() const { return baseURL_ + "/rt/loggedout"; }
    const std::string& operatorName() const { return operator_; }
    const std::string& password() const { return password_; }

    // A live runtime session for the operator: the value of its session cookie.
    std::string openSession();
    // A live provider sign-in: the value of its cookie.
    std::string openProviderSession();
    // The runtime forgets every session (refresh then leads to the login page).
    void expireSessions();

    // "runtime", "authorize", "login", "callback", "refresh", "logout" (with "+cookie" when the
    // session cookie came along), "provider-logout", "post-logout", in arrival order.
    std::vector<std::string> events() const;
    int count(const std::string& event) const;
    // Every code, session cookie and provider sign-in issued, and the operator's password.
    std::vector<std::string> secrets() const;

  private:
    void record(std::string event);
    std::string cookie(const LocalServer::Request& request, const std::string& name) const;
    std::string loginPage(const std::string& redirectURI, const std::string& state) const;
    // Issues a code for the callback; the caller holds the lock.
    std::string callbackWithCode(const std::string& redirectURI, const std::string& state)
        REQUIRES(mutex_);

    const std::string operator_;
    const std::string password_;
    // Set by install() before the server runs, read-only after: not guarded.
    std::string baseURL_;
    mutable veltra::Mutex mutex_;
    std::set<std::string> codes_ GUARDED_BY(mutex_);
    std::set<std::string> sessions_ GUARDED_BY(mutex_);
    std::set<std::string> providerSessions_ GUARDED_BY(mutex_);
    std::vector<std::string> issued_ GUARDED_BY(mutex_);
    int serial_ GUARDED_BY(mutex_) = 0;
    // Locks its own state: not guarded.
    providerpages::EventLog events_;
};
