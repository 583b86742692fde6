// The log-off's revocations against providers of their own: what waits for a provider's discovery
// document goes out once the document answers, on the operation's session, which ends only after
// the last of them.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "LoopbackServer/LocalServer.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/Authentication/InvalidateOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/ProviderDocumentCache.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

class InvalidateOperationIntegrationTest : public VeltraTest {
  protected:
    InvalidateOperationIntegrationTest() {
        VKTVeltra::shared()->setServerURL(URL::make("https://kx.example/prweb"));
        ProviderDocumentCache::shared().clear();
    }
    ~InvalidateOperationIntegrationTest() override {
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    // A provider whose discovery document names its own revocation endpoint; the document is
    // answered once `answered` is ready.
    static void serveProvider(LocalServer& provider, std::shared_future<void> answered) {
        const std::string issuer = provider.baseURL();
        provider.on(
            "GET", "/.well-known/openid-configuration",
            [issuer, answered](const LocalServer::Request&, LocalServer::Response& response) {
                answered.wait_for(kTestWaitLimit);
                response.set_content(R"({"issuer":")" + issuer + R"(","revocation_endpoint":")" +
                                         issuer + R"(/revoke"})",
                                     "application/json");
            });
        provider.on("POST", "/revoke", LocalServer::reply(200, ""));
    }
};

// The sign-in's provider and the exchange's each publish where they revoke, and the exchange's
// document answers only after the sign-in provider's tokens were revoked: the exchange's tokens
// go out too, since the session ends once every document has answered, not at the first, and
// it does end then.
TEST_F(InvalidateOperationIntegrationTest, ADocumentThatAnswersLastStillHasItsTokensRevoked) {
    LocalServer signIn;
    LocalServer exchange;
    std::promise<void> now;
    std::promise<void> later;
    serveProvider(signIn, now.get_future().share());
    serveProvider(exchange, later.get_future().share());
    now.set_value();

    auto configuration = VKTAuthenticationConfiguration::make(
        *URL::make("https://kx.example/prweb/KXRestService/"), Bundle(std::filesystem::path("/")));
    configuration->setClientID("mobile client");
    configuration->setRedirectEndpointURL(*URL::make("com.veltra.test://redirect"));
    configuration->setAuthorizationEndpointURL(*URL::make(signIn.url("/auth")));
    configuration->setTokenEndpointURL(*URL::make(signIn.url("/token")));
    configuration->setExchangeTokenEndpointURL(*URL::make(exchange.url("/token")));
    configuration->setExchangeTokenClientID("exchange");
    configuration->setExchangeTokenClientSecret("exchange-secret");
    const auto tokens = std::make_shared<const VKTAuthenticationTokens>(
        TokenResponse{"id-1", "access-1", "refresh-1"},
        TokenResponse{"id-2", "access-2", "refresh-2"});
    auto operation = std::make_shared<InvalidateOperation>(configuration, tokens, false);
    // Both providers' tokens wait for their documents.
    ASSERT_TRUE(operation->tasks().empty());
    const auto queue = VKTOperationQueue::make();
    queue->addOperation(operation);

    const auto revoked = [](const LocalServer& provider) {
        return provider.requests("POST", "/revoke").size();
    };
    ASSERT_TRUE(pumpMainQueueUntil([&] { return revoked(signIn) == 3; }));
    later.set_value();
    // Both come in milliseconds when they come.
    constexpr auto bound = std::chrono::seconds(10);
    EXPECT_TRUE(pumpMainQueueUntil([&] { return revoked(exchange) == 3; }, bound))
        << revoked(exchange) << " of the exchange's tokens revoked";
    // Then the session ends: nothing but the operation keeps it.
    const std::weak_ptr<VKTHTTPSession> ended = operation->httpSession();
    operation.reset();
    EXPECT_TRUE(pumpMainQueueUntil([&] { return ended.expired(); }, bound))
        << "the session lives on";
}

}  // namespace
