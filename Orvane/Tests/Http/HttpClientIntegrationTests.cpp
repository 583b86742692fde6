// The engine's HTTP client against the local server: default headers, the bearer token with one
// refresh and one retry, strict status, and streamed bodies.

#include <gtest/gtest.h>

#include "LoopbackServer/LocalServer.h"
#include "Orvane/Http/AuthorizationFeature.h"
#include "Orvane/Http/HttpClientBuilder.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

using testing::FakeAuthorizationHelper;
using testing::InstalledLogger;

// GoogleTest builds a new fixture for each test, so the recorded requests, the refresh count and
// the token start afresh every time. Within one test they add up, which is why the tests that loop
// over cases reset them by hand.
class HttpClientIntegrationTest : public VeltraTest {
  protected:
    // Builds a new client on each call from whatever helper points to at that moment, so a test
    // that swaps or sets up the helper has to do so before calling this. An empty channelId stands
    // for a client without a channel.
    std::shared_ptr<HttpClient> client(std::optional<std::string> channelId = "channel-7",
                                       bool skyramp = false) {
        return HttpClientBuilderImpl(helper, std::move(channelId), skyramp).invoke();
    }
    // The result of URL::make is dereferenced at once, so path has to form a valid URL together
    // with the server's address.
    HttpRequest get(const std::string& path) const {
        return HttpRequest("GET", *URL::make(server.url(path)));
    }
    // The response failure of a request, or a test failure when it succeeds.
    static std::shared_ptr<const HttpResponseData> failureOf(const HttpClient& client,
                                                             HttpRequest request) {
        // The catch takes the response failures alone. An exception of another kind, such as a
        // refused connection, passes through and fails the test by itself.
        try {
            test::awaitTask(client.executeText(std::move(request)));
        } catch (const HttpResponseException& failure) {
            return failure.response();
        }
        // ADD_FAILURE records the failure but does not leave the function, so a null response
        // follows it. Callers can stop on that null with ASSERT_TRUE before they read the
        // response.
        ADD_FAILURE() << "the call succeeded";
        return nullptr;
    }

    LocalServer server;
    // Shared between the test and the clients it builds: the client asks it for tokens and
    // refreshes, and the test afterwards reads from the same object how many refreshes took place.
    std::shared_ptr<FakeAuthorizationHelper> helper = std::make_shared<FakeAuthorizationHelper>();
    InstalledLogger logger;
};

TEST_F(HttpClientIntegrationTest, EveryRequestCarriesTheDefaultHeadersAndTheBearerToken) {
    server.on("GET", "/data", LocalServer::reply(200, "{}", "application/json"));

    struct Case {
        std::optional<std::string> channelId;
        bool skyramp;
        bool hasToken;
    };
    // The three cases vary one thing after another: a channel with a token, no channel with a
    // token, and a skyramp client without a token.
    for (const Case& c : {Case{"channel-7", false, true}, Case{std::nullopt, false, true},
                          Case{"cloud-1", true, false}}) {
        // Emptied for each case, so that the last request read below can only be the one this case
        // sent.
        server.clearRequests();
        helper->setHasToken(c.hasToken);
        const HttpResponseData response =
            test::awaitTask(client(c.channelId, c.skyramp)->executeText(get("/data")));
        EXPECT_EQ(response.status, 200);
        const RecordedRequest sent = *server.lastRequest();
        EXPECT_EQ(sent.header("x-origin-channel"), "Mobile");
        EXPECT_EQ(sent.header("Accept-Language"), "en-us");
        EXPECT_EQ(sent.header("User-Agent"), "VeltraTest/1.0");
        // The count tells a header that was not sent from one sent empty. The value check after it
        // cannot do that, because it expects "" when the case has no channel.
        EXPECT_EQ(sent.headers.count("Veltra-Channel-Id"), c.channelId ? 1u : 0u);
        EXPECT_EQ(sent.header("Veltra-Channel-Id"), c.channelId.value_or(""));
        EXPECT_EQ(sent.header("Authorization"), c.hasToken ? "Bearer token-1" : "");
        // Comparing the two booleans checks both directions: the skyramp case must ask for the
        // connection to be closed, and the other two must not.
        EXPECT_EQ(sent.header("Connection") == "close", c.skyramp);
    }
}

// Without a host token the request's own Authorization goes out as it was set.
TEST_F(HttpClientIntegrationTest, WithoutATokenTheRequestsOwnAuthorizationStays) {
    server.on("GET", "/data", LocalServer::reply(200, "{}", "application/json"));
    helper->setHasToken(false);
    HttpRequest request = get("/data");
    request.headers.insert_or_assign("Authorization", "Basic cXg6cXg=");
    EXPECT_EQ(test::awaitTask(client()->executeText(request)).status, 200);
    EXPECT_EQ(server.lastRequest()->header("Authorization"), "Basic cXg6cXg=");
}

// The exception type follows the class of the status: 404 gives ClientRequestException, 502 gives
// ServerResponseException and 300 gives RedirectResponseException.
TEST_F(HttpClientIntegrationTest, AFailureStatusFailsTheCallWithItsResponse) {
    server.on("GET", "/missing", LocalServer::reply(404, "{\"localizedValue\":\"gone\"}"));
    server.on("GET", "/broken", LocalServer::reply(502, "down"));
    // This redirect status comes without a Location, so there is nothing to follow and the 300
    // itself reaches the caller. A 303 with an ordinary Location is followed instead, as
    // OtherFailuresAreNotRefreshed shows.
    server.on("GET", "/moved", [](const LocalServer::Request&, LocalServer::Response& response) {
        response.status = 300;
    });

    const auto missing = failureOf(*client(), get("/missing"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "{\"localizedValue\":\"gone\"}");
    // The request is sent a second time because failureOf catches the common base type and so says
    // nothing about the concrete one.
    EXPECT_THROW(test::awaitTask(client()->executeText(get("/missing"))), ClientRequestException);
    EXPECT_THROW(test::awaitTask(client()->executeText(get("/broken"))), ServerResponseException);
    EXPECT_THROW(test::awaitTask(client()->executeText(get("/moved"))), RedirectResponseException);
}

// The token has expired: the server wants "token-2", which the first refresh gives.
TEST_F(HttpClientIntegrationTest, AnExpiredTokenIsRefreshedOnceAndTheRequestRetriedOnce) {
    struct Case {
        int status;
        std::string location;
        std::string body;
    };
    // Five answers that count as an expired token: a 401 whatever its body, a 303 to either oauth
    // path with or without a query, and a 403 or 500 whose body carries the expiry message. A 403
    // with another text does not count.
    const std::vector<Case> cases = {
        {401, "", ""},
        {303, "/kx/oauth/refresh?x=1", ""},
        {303, "/kx/oauth/authorize", ""},
        {403, "", "Error: The provided access token is expired."},
        {500, "", "The provided access token is expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A new helper sets the token back to "token-1" and the refresh count to 0. It must be in
        // place before client() runs below, since the client is built on the current helper.
        helper = std::make_shared<FakeAuthorizationHelper>();
        server.clearRequests();
        // The case is captured by value because the handler is kept by the server, a fixture
        // member that outlives the local vector.
        server.on("POST", "/case",
                  [c](const LocalServer::Request& request, LocalServer::Response& response) {
                      if (request.get_header_value("Authorization") == "Bearer token-2") {
                          response.set_content("{\"ok\":" + request.body + "}", "application/json");
                          return;
                      }
                      response.status = c.status;
                      if (!c.location.empty())
                          response.set_header("Location", c.location);
                      response.set_content(c.body, "text/plain");
                  });
        HttpRequest request("POST", *URL::make(server.url("/case")));
        // The handler puts the body into its answer, so the byte '1' comes back as {"ok":1}. That
        // answer is given to the second attempt, which proves that the body is sent again in full
        // and not used up by the first.
        request.body = std::make_shared<ByteArrayContent>(Bytes{'1'}, "application/json");

        const HttpResponseData response = test::awaitTask(client()->executeText(request));

        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "{\"ok\":1}");
        EXPECT_EQ(helper->refreshes(), 1);
        const auto sent = server.requests("POST", "/case");
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer token-1");
        EXPECT_EQ(sent[1].header("Authorization"), "Bearer token-2");
        EXPECT_EQ(sent[1].body, "1");
    }
}

// The server refuses every attempt: token-1 gets a 401, one refresh follows, the retry gets a 401
// too, and that answer goes to the caller. One refresh and two requests show that the cycle ends
// there.
TEST_F(HttpClientIntegrationTest, AStillRefusedRetryIsNotRefreshedAgain) {
    server.on("GET", "/case", LocalServer::reply(401, "no"));

    const auto failure = failureOf(*client(), get("/case"));

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, 401);
    EXPECT_EQ(helper->refreshes(), 1);
    EXPECT_EQ(server.requests("GET", "/case").size(), 2u);
}

TEST_F(HttpClientIntegrationTest, OtherFailuresAreNotRefreshed) {
    server.on("GET", "/forbidden", LocalServer::reply(403, "You may not."));
    server.on("GET", "/elsewhere",
              [](const LocalServer::Request&, LocalServer::Response& response) {
                  response.status = 303;
                  response.set_header("Location", "/login");
              });
    // Answers 200 with a body of its own, so reading "login page" proves that the redirect was
    // followed.
    server.on("GET", "/login", LocalServer::reply(200, "login page"));

    EXPECT_EQ(failureOf(*client(), get("/forbidden"))->body, "You may not.");
    // A redirect elsewhere is followed.
    EXPECT_EQ(test::awaitTask(client()->executeText(get("/elsewhere"))).body, "login page");
    // Both calls share the fixture's helper, so this one count covers the 403 and the redirect
    // together.
    EXPECT_EQ(helper->refreshes(), 0);
}

// Without a new token there is no point in a retry: the server sees a single request, and the
// caller gets the body of the 401 that set off the refresh.
TEST_F(HttpClientIntegrationTest, AFailedRefreshIsLoggedAndTheFirstResponseHandedOn) {
    server.on("GET", "/case", LocalServer::reply(401, "expired"));
    helper->setRefreshFailure(AuthorizationError::SERVER_ERROR);

    const auto failure = failureOf(*client(), get("/case"));

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->body, "expired");
    EXPECT_EQ(server.requests("GET", "/case").size(), 1u);
    EXPECT_EQ(logger->count("ERROR AuthorizationFeature: Failed to refresh token: SERVER_ERROR"),
              1u);
}

TEST_F(HttpClientIntegrationTest, ABodyArrivesAsAStreamInPieces) {
    // Larger than the channel holds before it pauses the load, so the load pauses and goes on.
    const std::string body(3 * ByteChannel::kPauseAbove, 'x');
    server.on("GET", "/large", LocalServer::reply(200, body, "application/octet-stream"));

    HttpResponse response = test::awaitTask(client()->execute(get("/large")));

    // The length is signed while size() is not, hence the cast.
    EXPECT_EQ(response.contentLength, static_cast<std::int64_t>(body.size()));
    std::size_t total = 0;
    // An empty piece marks the end of the body. Bytes are summed rather than pieces counted,
    // because the last piece may be shorter than 4096.
    for (;;) {
        const auto piece = test::awaitTask(response.body->readFully(4096));
        if (piece.empty())
            break;
        total += piece.size();
    }
    EXPECT_EQ(total, body.size());
    EXPECT_TRUE(response.body->isClosedForRead());
}

TEST_F(HttpClientIntegrationTest, ARefusedConnectionIsARequestFailureOfTheURLDomain) {
    // Starting a server and destroying it again yields an address that was just in use and now has
    // no listener. The URL has to be taken before the reset.
    auto closed = std::make_unique<LocalServer>();
    const std::string refused = closed->url("/gone");
    closed.reset();

    // A hand-written try block replaces EXPECT_THROW because the origin inside the exception is
    // examined too. No response exists here, so the failure is an HttpRequestFailure and not the
    // type failureOf catches.
    try {
        test::awaitTask(client()->executeText(HttpRequest("GET", *URL::make(refused))));
        ADD_FAILURE() << "the call succeeded";
    } catch (const HttpRequestFailure& failure) {
        // Read through a reference of our own: the thread that threw may release the exception
        // last, and the exception's own count lives where ThreadSanitizer cannot see it.
        const auto origin = failure.origin();
        ASSERT_TRUE(origin);
        EXPECT_EQ(origin->domain(), NSURLErrorDomain);
    }
}

}  // namespace
}  // namespace orvane
