/*
 * Checks the helper that hands the session's token, operator and refresh to the engine, against
 * the local OAuth server. `refresh` blocks its caller while the work completes on the main queue,
 * so the fixture calls it from threads of its own and runs the queue until all have returned. The
 * tests cover success, refusal, server errors, a call on the main thread and, in cloud mode, the
 * operator read from a cookie.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LoopbackServer/BoundedWait.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/OrvaneAuthorizationHelper.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

class OrvaneAuthorizationHelperIntegrationTest : public AuthenticationIntegrationTest {
  protected:
    // `count` engine threads refresh at once; the results once all have returned.
    std::vector<orvane::AuthorizationResult> refreshFromEngineThreads(int count) {
        // Sized before any thread starts: each thread writes only its own element and the vector
        // never reallocates, so no lock is needed.
        std::vector<orvane::AuthorizationResult> results(static_cast<std::size_t>(count));
        TestLatch entered(count);
        std::atomic<int> returned = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                entered.countDown();
                results[static_cast<std::size_t>(i)] = helper.refresh();
                // Raised after the result is stored, so once the count is full every element has
                // been written.
                ++returned;
            });
        // The refresh can only complete on the main queue, which nothing runs before this.
        EXPECT_TRUE(entered.wait());
        EXPECT_TRUE(settle([&] { return returned == count; }));
        // The threads hold references to the locals above and must have ended before these go out
        // of scope.
        for (auto& thread : threads)
            thread.join();
        return results;
    }

    // All threads of a test call this one object, which is what lets their refreshes be shared.
    OrvaneAuthorizationHelper helper;
};

}  // namespace

TEST_F(OrvaneAuthorizationHelperIntegrationTest, AnswersFromTheSessionAndSharesOneRefresh) {
    EXPECT_EQ(helper.getAccessToken(), std::nullopt);
    EXPECT_EQ(helper.getOperatorId(), std::nullopt);
    EXPECT_EQ(helper.getUserAgent(), VKTVeltra::shared()->userAgent());

    ASSERT_TRUE(login());
    const auto before = helper.getAccessToken();
    ASSERT_TRUE(before);
    EXPECT_EQ(*before, session()->tokens()->accessToken());
    std::optional<std::string> fromEngine;
    // The main thread is blocked in `join` meanwhile, so the helper has to answer without the main
    // queue; needing it would hang the test.
    std::thread([&] { fromEngine = helper.getOperatorId(); }).join();
    EXPECT_EQ(fromEngine, "alice");

    for (const auto& result : refreshFromEngineThreads(3))
        EXPECT_EQ(result, orvane::AuthorizationResult(orvane::AuthorizationResultSuccess{}));
    // Three threads asked and all were told of success, yet the server saw a single refresh.
    EXPECT_EQ(oauth_->count("token:refresh_token"), 1);
    EXPECT_NE(helper.getAccessToken(), before);
}

TEST_F(OrvaneAuthorizationHelperIntegrationTest, ARefusedRefreshExpiresAndEndsTheSession) {
    ASSERT_TRUE(login());
    oauth_->setRefusesRefresh(true);
    const auto results = refreshFromEngineThreads(1);
    EXPECT_EQ(results.front(), orvane::AuthorizationResult(orvane::AuthorizationResultFailure{
                                   orvane::AuthorizationError::REFRESH_TOKEN_EXPIRED}));
    // The engine gets its answer before the session has necessarily ended, so the end is waited
    // for.
    EXPECT_TRUE(settle([&] {
        return session()->authenticationStatus() == VKTAuthenticationStatus::unauthenticated;
    }));
}

// A refresh that the server cannot serve is the engine's network error; any other failure but an
// expired session is internal, and the session goes on.
TEST_F(OrvaneAuthorizationHelperIntegrationTest, AFailedRefreshIsANetworkOrAnInternalError) {
    ASSERT_TRUE(login());
    struct Case {
        int status;
        orvane::AuthorizationError error;
    };
    for (const Case& c : {Case{503, orvane::AuthorizationError::NETWORK_ERROR},
                          Case{500, orvane::AuthorizationError::NETWORK_ERROR},
                          Case{403, orvane::AuthorizationError::INTERNAL}}) {
        SCOPED_TRACE(c.status);
        // Replaces the reply of the token endpoint only after the sign-in, which needs the real
        // one.
        server_.on("POST", configuration_->tokenEndpointURL().path(),
                   LocalServer::reply(c.status, "{}", "application/json"));
        EXPECT_EQ(refreshFromEngineThreads(1).front(),
                  orvane::AuthorizationResult(orvane::AuthorizationResultFailure{c.error}));
        // This also lets the next case start without a new sign-in.
        EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    }
}

// Without a session or a server, the thread check must come before anything else `refresh` does.
// Waiting on the main thread would block the very queue that completes the work.
TEST(OrvaneAuthorizationHelperDeathTest, RefreshOnTheMainThreadIsAProgrammingError) {
    OrvaneAuthorizationHelper helper;
    EXPECT_DEATH(helper.refresh(), "This function should never be invoked on iOS Main thread");
}

TEST_F(OrvaneAuthorizationHelperIntegrationTest, CloudModeTakesTheOperatorFromTheAccessCookie) {
    VKTVeltra::shared()->setChannelId(std::nullopt);
    VKTVeltra::shared()->setSkyrampMode(true);
    VKTVeltra::shared()->setRuntimeURL(URL::make("https://qx.example/app"));
    const auto storage = HTTPCookieStorage::shared();
    // The domain is the host of the runtime URL set above, so the cookie belongs to the
    // application.
    auto accessCookie = [](std::string value) {
        return HTTPCookie::make({{HTTPCookiePropertyKey::name, std::string("Veltra-AAT")},
                                 {HTTPCookiePropertyKey::value, std::move(value)},
                                 {HTTPCookiePropertyKey::domain, std::string("qx.example")},
                                 {HTTPCookiePropertyKey::path, std::string("/")}});
    };
    // {"sub":"qx-operator-9"} as the token's payload.
    storage->setCookie(accessCookie("eyJhbGciOiJub25lIn0.eyJzdWIiOiJxeC1vcGVyYXRvci05In0.c2ln"));
    EXPECT_EQ(helper.getOperatorId(), "qx-operator-9");
    // Same name, domain and path, so this replaces the cookie before it. A value that is no token
    // gives no operator, not an error.
    storage->setCookie(accessCookie("not-a-token"));
    EXPECT_EQ(helper.getOperatorId(), std::nullopt);

    // Cookie storage and VKTVeltra are shared by the process, so both are reset for the tests that
    // follow.
    for (const auto& cookie : storage->cookies())
        storage->deleteCookie(*cookie);
    VKTVeltra::shared()->setRuntimeURL(std::nullopt);
    VKTVeltra::shared()->setSkyrampMode(false);
}
