// The ID tokens of refreshes, against the local server's OAuth module: each new one is held to
// the sign-in's user and issuer; an answer without one keeps the sign-in's, which is neither
// checked again (it may have expired since) nor exchanged again.

#include <gtest/gtest.h>

#include <chrono>

#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

using Code = VKTAuthenticationError::Code;
using Store = VKTAuthenticationSessionStore;

class RefreshIDTokenIntegrationTest : public AuthenticationIntegrationTest {
  protected:
    int exchanges() const {
        return oauth_->count("token:urn:ietf:params:oauth:grant-type:jwt-bearer");
    }
};

// A refresh answer without an ID token (OpenID Connect leaves it to the provider) keeps the
// sign-in's, in memory and in the keychain: a later refreshed ID token is still held to its user,
// and the log-off's sign-out still carries it as the hint. (Without token exchange: see below.)
TEST_F(RefreshIDTokenIntegrationTest, TheSignInsIDTokenStaysUntilARefreshBringsANewOne) {
    oauth_->setNamesEndSessionEndpoint(true);
    configuration_->setExchangeTokenClientID("");
    ASSERT_TRUE(login());
    const auto signedIn = session()->tokens()->original().idToken;
    ASSERT_TRUE(signedIn);
    oauth_->setIssuesIDTokens(false);
    const auto before = session()->tokens()->accessToken();
    ASSERT_FALSE(refresh());
    EXPECT_NE(session()->tokens()->accessToken(), before);
    EXPECT_EQ(session()->tokens()->original().idToken, signedIn);
    EXPECT_EQ(Store::load<VKTAuthenticationTokens>(Store::tokensAccount)->original().idToken,
              signedIn);

    // A refreshed ID token of another user is refused, though the last answer had none.
    oauth_->setIssuesIDTokens(true);
    oauth_->setNextIDTokenClaims({{"sub", "\"mallory\""}});
    const auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "The ID token names another user.");
    EXPECT_EQ(session()->tokens()->original().idToken, signedIn);

    ASSERT_FALSE(invalidate());
    ASSERT_TRUE(settle([this] { return oauth_->count("end-session") == 1; }));
    EXPECT_EQ(oauth_->lastForm("end-session").at("id_token_hint"), *signedIn);
}

// With token exchange, a refresh answer without an ID token has nothing to exchange: the
// sign-in's ID token, however old, is no assertion to send again. The refresh fails, nothing is
// exchanged, and the answer's refresh token serves the next refresh, which exchanges the ID
// token it brings.
TEST_F(RefreshIDTokenIntegrationTest, ARefreshWithoutAnIDTokenExchangesNothing) {
    ASSERT_TRUE(login());
    const auto signedIn = session()->tokens();
    const auto exchanged = exchanges();
    oauth_->setIssuesIDTokens(false);
    const auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(codeOf(error), Code::authorizationFailed);
    EXPECT_EQ(error->localizedDescription(), "The 'id_token' is not available.");
    EXPECT_EQ(exchanges(), exchanged);
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_EQ(session()->tokens()->original().idToken, signedIn->original().idToken);

    oauth_->setIssuesIDTokens(true);
    ASSERT_FALSE(refresh());
    EXPECT_EQ(exchanges(), exchanged + 1);
    EXPECT_EQ(oauth_->count("token:refresh_token"), 2);
    EXPECT_NE(session()->tokens()->original().idToken, signedIn->original().idToken);
}

// A refreshed ID token must come from the issuer of the sign-in's, even one the configuration
// would take (another issuer at the provider's origin): the refresh fails, the session keeps its
// tokens.
TEST_F(RefreshIDTokenIntegrationTest, ARefreshedIDTokenOfAnotherIssuerIsRefused) {
    ASSERT_TRUE(login());
    const auto signedIn = session()->tokens()->original().idToken;
    oauth_->setNextIDTokenClaims({{"iss", "\"" + server_.url("/qx-another-issuer") + "\""}});
    const auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(codeOf(error), Code::authorizationFailed);
    EXPECT_EQ(error->localizedDescription(), "The ID token was issued by another provider.");
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_EQ(session()->tokens()->original().idToken, signedIn);
}

// The sign-in's ID token, kept by refreshes that bring none, expires long before the session
// does: it is not checked again, and refreshes without an ID token go on succeeding after it
// expired (without token exchange, which would need a fresh one).
TEST_F(RefreshIDTokenIntegrationTest, AKeptIDTokenThatExpiredDoesNotFailTheRefresh) {
    configuration_->setExchangeTokenClientID("");
    ASSERT_TRUE(login());
    const auto signedIn = session()->tokens()->original().idToken;
    oauth_->setIssuesIDTokens(false);
    ASSERT_FALSE(refresh());
    // Long past the ID token's expiry and the clock skew allowed.
    clock().advance(std::chrono::hours(2));
    const auto before = session()->tokens()->accessToken();
    const auto error = refresh();
    EXPECT_FALSE(error) << error->localizedDescription();
    EXPECT_NE(session()->tokens()->accessToken(), before);
    EXPECT_EQ(session()->tokens()->original().idToken, signedIn);
    EXPECT_EQ(oauth_->count("token:refresh_token"), 2);
}

}  // namespace
