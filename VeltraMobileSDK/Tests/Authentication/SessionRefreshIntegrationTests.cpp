// The session's refresh on behalf of the HTTP session, counted at the token endpoint: 401s that
// arrive around one refresh share it, and a refresh that found the session expired is
// remembered by the requests that still come back with the expired token.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

using Code = VKTAuthenticationError::Code;
using HeldReply = Result<std::shared_ptr<VKTHTTPResponse>>;

// A protected resource whose answers wait, when asked to, until the test lets them go: 200 for a
// live access token, else 401.
class HeldResource {
  public:
    HeldResource(LocalServer& server, OAuthServerModule& oauth) {
        server.on(
            "GET", "/qx-held/*",
            [this, &oauth](const LocalServer::Request& request, LocalServer::Response& r) {
                std::unique_lock lock(mutex_);
                ++arrived_;
                if (request.path.ends_with("/held"))
                    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
                const std::string header = request.get_header_value("Authorization");
                if (header.rfind("Bearer ", 0) == 0 && oauth.isLiveAccessToken(header.substr(7))) {
                    r.set_content("qx item", "text/plain");
                    return;
                }
                r.status = 401;
                r.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
            });
    }
    ~HeldResource() { open(); }

    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    int arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrived_ = 0;
};

struct HeldFetch {
    std::shared_ptr<std::optional<HeldReply>> reply = std::make_shared<std::optional<HeldReply>>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();

    bool done() const {
        std::lock_guard lock(*mutex);
        return reply->has_value();
    }
    HeldReply result() const {
        std::lock_guard lock(*mutex);
        return **reply;
    }
};

HeldFetch fetchHeld(const std::string& url) {
    HeldFetch fetch;
    auto request =
        std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, *URL::make(url), 60);
    VKTHTTPSession::shared()
        ->send<VKTHTTPResponse>(request,
                                [fetch](HeldReply result) {
                                    std::lock_guard lock(*fetch.mutex);
                                    fetch.reply->emplace(std::move(result));
                                })
        ->resume();
    return fetch;
}

class SessionRefreshIntegrationTest : public AuthenticationIntegrationTest {
  protected:
    HeldResource held_{server_, *oauth_};
};

}  // namespace

// Two requests went out with the token that has just expired; the second one's 401 comes back
// only after the first one's refresh has finished. It is sent again with the new token at once,
// or (the refresh refused) fails as that refresh did: either way one token request in all.
TEST_F(SessionRefreshIntegrationTest, A401AfterARefreshSharesItsOutcome) {
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"the refresh replaced the token", false},
                 {"the refresh found the session expired", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (session()->authenticationStatus() == VKTAuthenticationStatus::authenticated) {
            ASSERT_FALSE(invalidate());
        }
        oauth_->setRefusesRefresh(false);
        ASSERT_TRUE(login());
        oauth_->expireAccessTokens();
        oauth_->setRefusesRefresh(c.refused);
        const int refreshes = oauth_->count("token:refresh_token");
        const int arrived = held_.arrived();
        held_.close();

        const auto late = fetchHeld(server_.url("/qx-held/held"));
        ASSERT_TRUE(settle([&] { return held_.arrived() == arrived + 1; }));
        const auto first = fetchHeld(server_.url("/qx-held/now"));
        ASSERT_TRUE(settle([&] { return first.done(); }));
        EXPECT_EQ(bool(first.result()), !c.refused);
        if (c.refused) {
            // The invalidation that followed has ended the session.
            ASSERT_TRUE(settle([this] {
                return session()->authenticationStatus() ==
                       VKTAuthenticationStatus::unauthenticated;
            }));
        }
        held_.open();
        ASSERT_TRUE(settle([&] { return late.done(); }));
        EXPECT_EQ(oauth_->count("token:refresh_token") - refreshes, 1);
        const auto reply = late.result();
        if (!c.refused) {
            EXPECT_TRUE(reply) << reply.error()->localizedDescription();
            continue;
        }
        ASSERT_FALSE(reply);
        const auto underlying = reply.error()->underlyingError();
        ASSERT_TRUE(underlying) << reply.error()->localizedDescription();
        EXPECT_EQ(codeOf(underlying), Code::sessionExpired) << underlying->localizedDescription();
    }
}

// A session set aside (for a sign-in elsewhere) stays in the keychain only until a login
// succeeds: a login that fails after that one clears what the successful one stored.
TEST_F(SessionRefreshIntegrationTest, ASuccessfulLoginEndsTheSetAsideSession) {
    ASSERT_TRUE(login());
    session()->setStoredSessionAside();
    ASSERT_FALSE(storedAccounts().empty());
    ASSERT_TRUE(login());
    oauth_->setAuthorizationError("access_denied");
    ASSERT_FALSE(login());
    EXPECT_TRUE(storedAccounts().empty());
    EXPECT_FALSE(session()->tokens());
}

// The sessions a failed sign-in elsewhere ends (as the login screen ends them after the failure)
// are this run's, not the one set aside: it stays stored for its own server, whether the login
// was still under way when they ended or had failed. In its completion the login is over: the
// session no longer counts as authenticating, however far the login's thread got.
TEST_F(SessionRefreshIntegrationTest, EndingTheSessionsAfterAFailedLoginKeepsTheSetAsideSession) {
    ASSERT_TRUE(login());
    const auto stored = storedAccounts();
    ASSERT_FALSE(stored.empty());
    session()->setStoredSessionAside();
    const auto reason = makeAuthenticationError(Code::internal);

    // The sessions end while the login is still under way.
    auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
    session()->authenticate(VKTAuthenticationSession::Mode::normal(),
                            [outcome](Result<VKTAuthenticationClaimsPtr> result) {
                                outcome->value.emplace(std::move(result));
                            });
    invalidate(reason);
    ASSERT_TRUE(settle([&] { return outcome->called(); }));
    EXPECT_FALSE(*outcome->value);
    EXPECT_EQ(storedAccounts(), stored);

    // And in the failed login's completion, as the login screen does.
    oauth_->setAuthorizationError("access_denied");
    auto ended = std::make_shared<bool>(false);
    session()->authenticate(VKTAuthenticationSession::Mode::normal(),
                            [this, reason, ended](Result<VKTAuthenticationClaimsPtr> result) {
                                EXPECT_FALSE(result);
                                // The login is over here, whatever its thread still does.
                                EXPECT_EQ(session()->authenticationStatus(),
                                          VKTAuthenticationStatus::unauthenticated);
                                session()->invalidate(reason, [ended](auto) { *ended = true; });
                            });
    ASSERT_TRUE(settle([&] { return *ended; }));
    EXPECT_EQ(storedAccounts(), stored);
    EXPECT_FALSE(session()->tokens());
    // The next start against its own server is signed in.
    EXPECT_EQ(VKTAuthenticationSession::restored()->authenticationStatus(),
              VKTAuthenticationStatus::authenticated);
}
