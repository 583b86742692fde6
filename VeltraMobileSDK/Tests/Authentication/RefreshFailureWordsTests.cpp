// What the screens say when a request needed a renewal of the sign-in and the renewal failed,
// against the local server's OAuth module answering each refresh as a failing provider does.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

using Code = VKTAuthenticationError::Code;
using Store = VKTAuthenticationSessionStore;

class RefreshFailureWordsIntegrationTest : public AuthenticationIntegrationTest {
  protected:
    // A protected resource asked for with an access token that ran out: its request's error.
    ErrorPtr requestAfterARefresh() {
        oauth_->expireAccessTokens();
        auto failed = std::make_shared<Outcome<ErrorPtr>>();
        auto request = std::make_shared<VKTHTTPRequest>(
            VKTHTTPRequest::Method::get, *URL::make(server_.url(oauth_->resourcePath(0))), 60);
        VKTHTTPSession::shared()
            ->send<VKTHTTPResponse>(request,
                                    [failed](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                                        failed->value.emplace(result ? nullptr : result.error());
                                    })
            ->resume();
        EXPECT_TRUE(settle([&] { return failed->called(); }));
        return failed->value.value_or(nullptr);
    }
    std::string provider() const { return VKTServerName(*URL::make(server_.url("/"))); }
};

// Each failure in its own words, naming the provider, a 4xx other than 400 and 401 by its status
// as a 5xx; none ends the session.
TEST_F(RefreshFailureWordsIntegrationTest, EachFailedRefreshSaysWhatHappened) {
    ASSERT_TRUE(login());
    using Answer = OAuthServerModule::Answer;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string words;
    };
    // The token endpoint answers every refresh with `answer`.
    const auto answering = [&](Answer answer) {
        return [this, answer] { oauth_->setRefreshAnswer(answer); };
    };
    const std::string server = "The sign-in server " + provider();
    const std::vector<Case> cases{
        {"a 500", answering({500, "<html>Internal</html>", "text/html"}),
         server + " answered 500 (internal server error)."},
        {"a proxy's 502", answering({502, "<html>Bad Gateway</html>", "text/html"}),
         server + " answered 502 (bad gateway)."},
        {"a 403", answering({403, "<html>Forbidden</html>", "text/html"}),
         server + " answered 403 (forbidden)."},
        {"a 429 with an OAuth error",
         answering({429, R"({"error":"slow_down","error_description":"Too many requests"})"}),
         server + " answered 429 (too many requests): Too many requests"},
        {"a 404 naming only its OAuth error", answering({404, R"({"error":"invalid_request"})"}),
         server + " answered 404 (not found): invalid_request"},
        {"an OAuth error",
         answering({503, R"({"error":"temporarily_unavailable","error_description":"Back soon"})"}),
         server + " answered 503 (service unavailable): Back soon"},
        {"broken JSON", answering({200, R"({"access_token": "qx", "token_type": )"}),
         server + " answered, but its answer could not be read: "},
        {"a forged ID token",
         [&] { oauth_->setIDTokenSigning(OAuthServerModule::Signing::foreign); },
         server + " answered, but its answer could not be verified: The ID token's signature is "
                  "not valid."},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.name);
        failing.arrange();
        const auto error = requestAfterARefresh();
        ASSERT_TRUE(error);
        const auto words = VKTRefreshFailureMessage(*error);
        ASSERT_TRUE(words) << error->localizedDescription();
        EXPECT_EQ(words->substr(0, failing.words.size()), failing.words);
        EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
        oauth_->setRefreshAnswer(std::nullopt);
        oauth_->setIDTokenSigning(OAuthServerModule::Signing::own);
    }
    // The provider out of reach: the stored session, restored as a new process would, with a
    // token endpoint on a port nobody listens on.
    const int port = LocalServer::unusedPort();
    auto json = configuration_->encode();
    json.as_object()["_tokenEndpointURL"] = "http://127.0.0.1:" + std::to_string(port) + "/token";
    Store::save(VKTAuthenticationConfiguration::decode(json).get(), Store::configurationAccount);
    const auto restored = VKTAuthenticationSession::restored();
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(restored);
    const auto error = requestAfterARefresh();
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(session());
    ASSERT_TRUE(error);
    const auto words = VKTRefreshFailureMessage(*error, std::nullopt);
    ASSERT_TRUE(words) << error->localizedDescription();
    EXPECT_EQ(
        words->rfind(
            "The sign-in server 127.0.0.1:" + std::to_string(port) + " cannot be reached: ", 0),
        0u)
        << *words;
}

// A refresh the provider refuses with a bare 400 (no body) will be refused again: the session
// ends as expired, and no words of a failure that a retry could mend are shown.
TEST_F(RefreshFailureWordsIntegrationTest, ABare400EndsTheSession) {
    ASSERT_TRUE(login());
    oauth_->setRefreshAnswer(OAuthServerModule::Answer{400, "", "text/plain"});
    const auto refused = refresh();
    ASSERT_TRUE(refused);
    EXPECT_EQ(codeOf(refused), Code::sessionExpired) << refused->localizedDescription();
    const auto error = requestAfterARefresh();
    ASSERT_TRUE(error);
    EXPECT_FALSE(VKTRefreshFailureMessage(*error));
    EXPECT_TRUE(settle([&] {
        return session()->authenticationStatus() == VKTAuthenticationStatus::unauthenticated;
    }));
    EXPECT_TRUE(storedAccounts().empty());
}

// A server out of reach is named.
TEST_F(RefreshFailureWordsIntegrationTest, NoAvailableConnectionNamesTheServer) {
    const auto unreachable = std::make_shared<URLError>(
        URLError::cannotConnectToHost,
        UserInfo{{NSURLErrorFailingURLErrorKey, *URL::make("https://qx.example:8443/kxweb/x")}});
    const ErrorPtr request =
        std::make_shared<VKTHTTPError>(VKTHTTPError::StatusCode::unknown, unreachable);
    EXPECT_EQ(VKTNoConnectionMessage(request.get(), std::nullopt),
              "No available connection to qx.example:8443.");
    EXPECT_EQ(VKTNoConnectionMessage(nullptr, URL::make("https://qy.example/kxweb")),
              "No available connection to qy.example.");
    EXPECT_EQ(VKTNoConnectionMessage(nullptr, std::nullopt), "No available connection");
    EXPECT_FALSE(VKTRefreshFailureMessage(*request, std::nullopt));
}

}  // namespace
