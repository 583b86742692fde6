// The bearer token of the online case API client against the local server: which answers mean an
// expired token, one refresh and one retry per call, one refresh for concurrent calls.

#include <gtest/gtest.h>

#include <future>

#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/Http/AuthorizationFeature.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane::testing {
namespace {

using CaseAnswer = Response<ZTCaseResponse, ETagContainer>;

class BearerTokenIntegrationTest : public CaseClientTest {
  protected:
    // Blocks until the call has ended, including a refresh and a retry if there are any, so tests
    // can look at the recorded requests right away.
    CaseAnswer getCase() const {
        return test::awaitTask(client->call2([](std::shared_ptr<ZT> zt) {
            return zt->cases()->id("O-1001")->get(viewType(std::nullopt));
        }));
    }
    // Has one entry per request sent, in order, so its size counts the attempts and its last entry
    // shows the token of the latest one.
    std::vector<std::string> authorizations() const {
        std::vector<std::string> sent;
        for (const auto& request : requests("GET", "/cases/O-1001"))
            sent.push_back(request.header("Authorization"));
        return sent;
    }
};

TEST_F(BearerTokenIntegrationTest, AnExpiredTokenIsRefreshedOnceAndTheCallRetriedWithTheNewOne) {
    // The queued answer serves the first request; the retry then gets the server's normal answer.
    caseApi->enqueueAnswer("GET", "/cases/O-1001", {401, "", {}});
    const CaseAnswer answer = getCase();
    ASSERT_TRUE(answer.isSuccess());
    EXPECT_EQ(answer.success()->headers->ETag(), caseApi->currentETag());
    EXPECT_EQ(answer.success()->value.data.caseInfo.id, "O-1001");
    EXPECT_EQ(helper->refreshes(), 1);
    EXPECT_EQ(authorizations(), (std::vector<std::string>{"Bearer token-1", "Bearer token-2"}));
}

TEST_F(BearerTokenIntegrationTest, ASecondExpiryIsReturnedAfterOneRefreshOnly) {
    // Two queued answers, one for the first attempt and one for the retry. A third attempt would
    // succeed and so reveal itself.
    caseApi->enqueueAnswer("GET", "/cases/O-1001", {401, "", {}});
    caseApi->enqueueAnswer("GET", "/cases/O-1001", {401, "", {}});
    const CaseAnswer answer = getCase();
    ASSERT_TRUE(answer.httpFailure());
    EXPECT_EQ(answer.httpFailure()->code, 401);
    EXPECT_EQ(helper->refreshes(), 1);
    EXPECT_EQ(authorizations().size(), 2u);
}

TEST_F(BearerTokenIntegrationTest, ExpirySignalsTable) {
    // Wraps the text the client looks for in a JSON member, so it is found inside a larger body.
    const std::string expired =
        std::string(R"({"localizedValue":")") + AuthorizationFeature::kExpiredTokenText + "\"}";
    // The added "?x" shows that a query after the authorize path doesn't prevent the match.
    const std::string authorize = caseApi->appPath() + "/oauth/authorize?x";
    struct Case {
        const char* name;
        CaseApiServerModule::Answer first;
        int refreshes;
    };
    // The status matters as well as the content: the same Location means expiry with 303 but not
    // with 302. The expiry text counts with 403 and 500 alike, and a 403 with another text is an
    // ordinary failure.
    const Case cases[] = {
        {"303 to the authorize URL", {303, "", {{"Location", authorize}}}, 1},
        {"302 to the authorize URL", {302, "", {{"Location", authorize}}}, 0},
        {"403 with the expiry text", {403, expired, {}}, 1},
        {"500 with the expiry text", {500, expired, {}}, 1},
        {"403 without it", {403, R"({"localizedValue":"Not yours"})", {}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new helper for each row starts again at token-1 with no refreshes counted. The client
        // is made after the swap so that it works with this helper.
        auto fresh = std::make_shared<FakeAuthorizationHelper>();
        helper = fresh;
        client = makeClient();
        caseApi->enqueueAnswer("GET", "/cases/O-1001", c.first);
        const CaseAnswer answer = getCase();
        EXPECT_EQ(fresh->refreshes(), c.refreshes);
        if (c.refreshes == 1) {
            EXPECT_TRUE(answer.isSuccess());
            EXPECT_EQ(authorizations().back(), "Bearer token-2");
        } else {
            ASSERT_TRUE(answer.httpFailure());
        }
    }
}

TEST_F(BearerTokenIntegrationTest, AForbiddenAnswerKeepsItsBodyForTheErrorMapping) {
    caseApi->enqueueAnswer("GET", "/cases/O-1001",
                           {403, R"({"localizedValue":"Not yours","errorDetails":[]})", {}});
    const CaseAnswer answer = getCase();
    ASSERT_TRUE(answer.httpFailure());
    EXPECT_EQ(answer.httpFailure()->code, 403);
    // The body has to be read to look for the expiry text; this checks that it still reaches the
    // caller parsed.
    ASSERT_TRUE(answer.httpFailure()->failureResponse);
    EXPECT_EQ(answer.httpFailure()->failureResponse->asObject().find("localizedValue")->asString(),
              "Not yours");
    EXPECT_EQ(helper->refreshes(), 0);
}

TEST_F(BearerTokenIntegrationTest, ConcurrentCallsWithAnExpiredTokenShareOneRefresh) {
    constexpr int kCalls = 4;
    // Holds back the 401 answers until all four calls have sent token-1. Without it an early call
    // could refresh first and the others would start with token-2, so a single refresh would prove
    // nothing.
    TestLatch allExpired(kCalls);
    server.on("GET", "/concurrent",
              [&](const LocalServer::Request& request, LocalServer::Response& response) {
                  if (request.get_header_value("Authorization") == "Bearer token-1") {
                      allExpired.arriveAndWait();  // every call has sent the old token
                      response.status = 401;
                      return;
                  }
                  response.set_content("{}", "application/json");
              });
    std::vector<std::future<HttpResponseData>> calls;
    for (int i = 0; i < kCalls; ++i) {
        // Real threads are needed, since the handler blocks the calls until all of them have
        // arrived.
        calls.push_back(std::async(std::launch::async, [&] {
            return test::awaitTask(client->httpClient()->executeText(
                HttpRequest("GET", *URL::make(server.url("/concurrent")))));
        }));
    }
    for (auto& call : calls) {
        ASSERT_TRUE(waitForReady(call));
        EXPECT_EQ(call.get().status, 200);
    }
    // Four expired answers lead to one refresh, and all four calls succeed with its token.
    EXPECT_EQ(helper->refreshes(), 1);
}

TEST_F(BearerTokenIntegrationTest, OneHttpClientServesEveryCall) {
    const auto first = client->getZTImplementation();
    const auto second = client->getZTImplementation();
    // The case API object is new on each request for it, while the HTTP client beneath stays the
    // same.
    EXPECT_NE(first, second);
    const auto clientBefore = client->httpClient();
    getCase();
    getCase();
    EXPECT_EQ(client->httpClient(), clientBefore);
    // Refreshed outside any call: the client must ask for the token per request and not keep the
    // one it started with.
    helper->refresh();  // the next request reads the new token
    getCase();
    EXPECT_EQ(authorizations().back(), "Bearer token-2");
}

TEST_F(BearerTokenIntegrationTest, AnOversizedBodyIsAnInternalFailure) {
    // Uses the client's HTTP client but a body limit of 64 bytes, which the normal case answer
    // exceeds.
    auto transport = std::make_shared<HttpApiTransport>(client->httpClient(), resolver(), 64);
    const auto zt = makeTransportZT(transport);
    const auto answer = test::awaitTask(zt->cases()->id("O-1001")->get(viewType(std::nullopt)));
    ASSERT_TRUE(answer.internalFailure());
    // With no message the search runs on an empty text, finds nothing and fails the check without
    // throwing.
    EXPECT_NE(answer.internalFailure()->message.value_or("").find("larger than 64 bytes"),
              std::string::npos);
}

}  // namespace
}  // namespace orvane::testing
