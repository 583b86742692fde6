/*
 * Checks the refresh after a 401 from end to end, with the SDK's own authentication session and
 * the local OAuth server. The fixture logs in, keeps the token and lets it expire on the server,
 * so the next request is refused although the client still holds a token. The tests then follow a
 * send and a download through the refresh to their 200.
 */
#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

// The HTTP session's 401 path against the SDK's own authentication session, signed in at the
// local OAuth server, whose access token has just expired.
class HTTPRefreshIntegrationTest : public AuthenticationIntegrationTest {
  protected:
    // A failed ASSERT in SetUp keeps the test body from running. The token is saved before it
    // expires, for comparison with its successor.
    void SetUp() override {
        const auto signedIn = login();
        ASSERT_TRUE(signedIn) << signedIn.error()->localizedDescription();
        expired_ = *session()->accessToken();
        oauth_->expireAccessTokens();
    }

    std::shared_ptr<VKTHTTPRequest> resource() const {
        return std::make_shared<VKTHTTPRequest>(
            VKTHTTPRequest::Method::get, *URL::make(server_.url(oauth_->resourcePath(1))), 30);
    }
    std::vector<std::string> authorizations() const {
        std::vector<std::string> values;
        for (const auto& request : server_.requests("GET", oauth_->resourcePath(1)))
            values.push_back(request.header("Authorization"));
        return values;
    }

    std::string expired_;
};

}  // namespace

TEST_F(HTTPRefreshIntegrationTest, ExpiredTokenIsRefreshedOnceAndTheRequestSentOnceMore) {
    Completion<VKTHTTPResponse> completion;
    auto task = VKTHTTPSession::shared()->send<VKTHTTPResponse>(resource(), completion.handler());
    task->resume();
    // settle() has to see the whole chain through: first attempt, refresh and second attempt.
    ASSERT_TRUE(settle([&] { return completion.calls() > 0; }));
    ASSERT_TRUE(completion.result()) << completion.result().error()->localizedDescription();
    EXPECT_EQ(completion.response()->statusCode(), 200);
    EXPECT_EQ(oauth_->count("token:refresh_token"), 1);
    ASSERT_NE(session()->accessToken(), expired_);
    // The first attempt carried the old token and the second the new one, with nothing before,
    // between or after.
    EXPECT_EQ(authorizations(), (std::vector<std::string>{"Bearer " + expired_,
                                                          "Bearer " + *session()->accessToken()}));
    // The task has used up its one retry, so the flag is now off and a further 401 would be
    // delivered.
    EXPECT_FALSE(task->shouldReauthenticateWhenUnauthorized());
    // The re-sent platform task's progress replaces the first one's.
    EXPECT_DOUBLE_EQ(task->progress()->fractionCompleted(), 1.0);
    // Nothing more happens later: the completion ran once.
    drainMainQueue();
    EXPECT_EQ(completion.calls(), 1);
}

TEST_F(HTTPRefreshIntegrationTest, ADownloadIsReauthenticatedToo) {
    Completion<VKTFileResponse> completion;
    VKTHTTPSession::shared()->download<VKTFileResponse>(resource(), completion.handler())->resume();
    ASSERT_TRUE(settle([&] { return completion.calls() > 0; }));
    ASSERT_TRUE(completion.result()) << completion.result().error()->localizedDescription();
    EXPECT_EQ(completion.response()->statusCode(), 200);
    EXPECT_EQ(oauth_->count("token:refresh_token"), 1);
}
