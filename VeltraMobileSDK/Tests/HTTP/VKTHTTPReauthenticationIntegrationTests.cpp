/*
 * Drives a real HTTP session against a local server that answers 401, and checks when the session
 * refreshes the access token and sends the request again, and when it hands the 401 to the caller.
 * The fixture starts with a token the routes refuse and a fake authentication session whose
 * refresh yields the one they accept, so the usual path is request, 401, refresh, second request.
 * The tests then change one condition, such as the refresh result, the body, the host or the
 * session's state. They judge the outcome by three things: the error delivered, the number of
 * refreshes and the requests the server received.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <strings.h>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileRequest.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

using Method = VKTHTTPRequest::Method;

// Couples server and authenticator through two token texts: the routes accept "fresh" while the
// session starts with "expired". A request that carries the bearer is therefore refused at first
// and passes after one successful refresh, unless a test changes either side.
class HTTPReauthenticationIntegrationTest : public HTTPSessionIntegrationTest {
  protected:
    HTTPReauthenticationIntegrationTest() {
        // The authenticator is a static default, so it is put in place here, before a test body
        // makes its session.
        VKTHTTPSessionAuthenticating::setDefaultAuthenticator(auth_);
        routes_->setBearerToken("fresh");
        auth_->setAccessToken("expired");
        auth_->setRefreshedToken("fresh");
        // Echoes the body once the bearer token is the fresh one.
        server_.on("POST", "/protected/echo",
                   [](const LocalServer::Request& request, LocalServer::Response& response) {
                       // The first attempt, with "Bearer expired", ends here with a 401 that names
                       // invalid_token. Its body is not echoed, so an echoed body proves that the
                       // second attempt carried it.
                       if (request.get_header_value("Authorization") != "Bearer fresh") {
                           response.status = 401;
                           response.set_header("WWW-Authenticate",
                                               R"(Bearer error="invalid_token")");
                           return;
                       }
                       response.set_content(request.body, "application/octet-stream");
                   });
    }

    // A failed ASSERT leaves the test body early, possibly before its own release(). Releasing
    // here lets a refresh that is still held finish in that case too.
    ~HTTPReauthenticationIntegrationTest() override { auth_->release(); }

    // Gives the Authorization values in the order of the recorded requests, one entry per request,
    // so a comparison checks both the number of attempts and the token sent with them.
    std::vector<std::string> authorizations(const std::string& path) const {
        std::vector<std::string> values;
        for (const auto& request : received(path))
            values.push_back(request.header("Authorization"));
        return values;
    }

    // A double: these tests hold refreshes, script their failures or need a refresh to yield a
    // token the routes know (HTTPRefreshIntegrationTest covers the real session's refresh).
    std::shared_ptr<FakeAuthenticationSession> auth_ =
        std::make_shared<FakeAuthenticationSession>();
};

}  // namespace

TEST_F(HTTPReauthenticationIntegrationTest, ASecondUnauthorizedIsDeliveredAsA401) {
    // The refresh succeeds but yields a token the route refuses as well: "expired" gets a 401, one
    // refresh runs, "still-wrong" gets a 401, and that second answer is delivered. Two requests
    // with one refresh show that the retry does not loop.
    auth_->setRefreshedToken("still-wrong");
    auto session = makeSession();
    auto completion = fetch(session, get("/auth/bearer"));
    auto error = completion->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unauthorized);
    EXPECT_EQ(auth_->refreshCount(), 1);
    EXPECT_EQ(received("/auth/bearer").size(), 2u);
}

TEST_F(HTTPReauthenticationIntegrationTest,
       AChallengeRefusedAgainReportsTheUnauthorizedNotACancellation) {
    auto session = makeSession();
    auto completion = fetch(session, get("/auth/basic"));
    auto error = completion->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unauthorized);
    EXPECT_FALSE(VKTHTTPError::isCancelledError(*error));
    // A Basic challenge leads to a refresh too, because the refused request carried the bearer
    // token. The fresh token does not help on this route, so the second refusal is what the caller
    // sees.
    EXPECT_EQ(auth_->refreshCount(), 1);
    EXPECT_EQ(received("/auth/basic").size(), 2u);

    // Without the bearer token there is nothing to refresh: the challenge ends in a 401 at once.
    auto anonymous = get("/auth/basic");
    anonymous->setShouldAuthenticate(false);
    Completion<VKTHTTPResponse> second;
    session->send<VKTHTTPResponse>(anonymous, second.handler())->resume();
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.error()->statusCode(), VKTHTTPError::StatusCode::unauthorized);
    EXPECT_FALSE(VKTHTTPError::isCancelledError(*second.error()));
    // The count runs on through the whole test. It is still 1 from the first half, which means the
    // anonymous request added none.
    EXPECT_EQ(auth_->refreshCount(), 1);
}

TEST_F(HTTPReauthenticationIntegrationTest,
       OlderServersDeliverTheInvalidRequestChallengeWithItsBody) {
    // The target version belongs to the shared SDK object, so it is set before the session is made
    // and the request is sent.
    VKTVeltra::shared()->setTargetServerVersion(VKTVersion(8, 2, 0));
    server_.on("GET", "/old/api", [](const LocalServer::Request&, LocalServer::Response& response) {
        response.status = 401;
        // The reason stands in the realm of a Basic challenge here and again in the JSON body. The
        // test expects it to come out as the failure code invalidRequest, which also counts as an
        // expired session.
        response.set_header("WWW-Authenticate", R"(Basic realm="invalid_request")");
        response.set_content(
            R"({"error":"invalid_request","error_description":"The access token is not found in a request"})",
            "application/json");
    });
    auto session = makeSession();
    auto request = get("/old/api");
    // The request goes out without the bearer, so this 401 gives no cause for a refresh and the
    // count stays at 0.
    request->setShouldAuthenticate(false);
    auto completion = fetch(session, request);
    auto error = completion->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unauthorized);
    EXPECT_EQ(error->failureCode(), VKTHTTPError::FailureCode::invalidRequest);
    EXPECT_TRUE(VKTHTTPError::isSessionExpiredError(*error));
    EXPECT_EQ(auth_->refreshCount(), 0);
}

TEST_F(HTTPReauthenticationIntegrationTest,
       RefreshFailureWithSessionExpiredInvalidatesOnTheMainQueue) {
    // Without a token to hand out, the fake's refresh fails with its own error. That error must
    // arrive as the underlying one, while the status code is unknown instead of the 401 that
    // started the refresh.
    auth_->setRefreshedToken(std::nullopt);
    auto session = makeSession();
    auto completion = fetch(session, get("/auth/bearer"));
    auto error = completion->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unknown);
    ASSERT_TRUE(error->underlying());
    EXPECT_EQ(error->underlying()->domain(), FakeAuthenticationSession::errorDomain);
    EXPECT_EQ(error->underlying()->localizedDescription(), "Refresh token not available.");
    // The invalidation comes through the main queue and may follow the completion, so the queue is
    // pumped until it has been recorded. The ASSERT also guards the front() call below, which
    // needs a non-empty list.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return auth_->invalidations().size() == 1; }));
    EXPECT_EQ(auth_->invalidations().front(), error->underlying());
    EXPECT_TRUE(auth_->invalidatedOnMainThread());
    // A failed refresh leaves nothing to retry with, so the server has seen the first attempt and
    // no other.
    EXPECT_EQ(received("/auth/bearer").size(), 1u);
}

TEST_F(HTTPReauthenticationIntegrationTest, OtherRefreshFailuresOnlyFailTheTask) {
    auth_->setAuthenticated(false);
    auto session = makeSession();
    auto completion = fetch(session, get("/auth/bearer"));
    EXPECT_EQ(completion->error()->underlying()->localizedDescription(), "Not authenticated.");
    // An invalidation would be queued on the main queue. Draining it first makes the empty list
    // below meaningful, since a late one would otherwise go unnoticed.
    drainMainQueue();
    EXPECT_TRUE(auth_->invalidations().empty());
}

TEST_F(HTTPReauthenticationIntegrationTest, OnlyRequestsThatCarriedTheBearerAreReauthenticated) {
    auto session = makeSession();
    // The refreshes field is the running total after the case, not the number the case adds. The
    // order of the table therefore matters: 0 after the first case, 1 after the second, and still
    // 1 after the third because that one adds none.
    struct Case {
        std::string name;
        bool shouldAuthenticate;
        std::optional<std::string> ownAuthorization;
        bool reauthenticates;
        int refreshes;
    };
    const std::vector<Case> table{
        {"no bearer", false, std::nullopt, true, 0},
        {"the caller's own bearer", false, "Bearer mine", true, 1},
        {"re-authentication switched off", true, std::nullopt, false, 1},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        auto request = get("/auth/bearer");
        request->setShouldAuthenticate(c.shouldAuthenticate);
        // A nullopt removes the field, so the first and third cases have no Authorization value of
        // their own. The second supplies one itself, and it is refreshed although
        // shouldAuthenticate is false.
        request->setValue(c.ownAuthorization, "Authorization");
        Completion<VKTHTTPResponse> completion;
        auto task = session->send<VKTHTTPResponse>(request, completion.handler());
        // The switch sits on the task, not on the request, so it is set between creating the task
        // and resuming it, before a 401 can arrive.
        task->setShouldReauthenticateWhenUnauthorized(c.reauthenticates);
        task->resume();
        ASSERT_TRUE(completion.wait());
        EXPECT_EQ(auth_->refreshCount(), c.refreshes);
        // Puts the refused token back, so that a refresh in one case cannot let the next case pass
        // at its first attempt.
        auth_->setAccessToken("expired");
    }
}

TEST_F(HTTPReauthenticationIntegrationTest, AnUnauthorizedFromAnotherHostStartsNoRefresh) {
    auto session = makeSession();
    // The same local server under another host name: not the server the token is for.
    auto request = std::make_shared<VKTHTTPRequest>(
        Method::get,
        *URL::make("http://localhost:" + std::to_string(server_.port()) + "/auth/bearer"), 30);
    auto completion = fetch(session, request);
    ASSERT_TRUE(completion->error());
    EXPECT_EQ(completion->error()->statusCode(), VKTHTTPError::StatusCode::unauthorized);
    // Work started by the 401 could still be waiting on the main queue, so it is drained before
    // the refresh count is read.
    drainMainQueue();
    EXPECT_EQ(auth_->refreshCount(), 0);
    EXPECT_EQ(authorizations("/auth/bearer"), std::vector<std::string>{""});
}

TEST_F(HTTPReauthenticationIntegrationTest, AFileBodyIsSentAgainInFull) {
    const auto path = home().root() / "body.bin";
    const std::string content = HTTPTestRoutes::pattern(0, 100'000);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a request reads it.
    std::ofstream(path, std::ios::binary) << content;
    auto session = makeSession();
    // Sending and uploading are separate entry points of the session, and both have to open the
    // file from its start again for the second attempt.
    for (bool asUpload : {false, true}) {
        SCOPED_TRACE(asUpload ? "upload" : "send");
        // The first pass ends with a fresh token and two recorded requests. Both are reset so that
        // the upload pass is refused first as well and its count of 2 stands alone.
        auth_->setAccessToken("expired");
        server_.clearRequests();
        auto request = std::make_shared<VKTFileRequest>(Method::post, url("/protected/echo"),
                                                        URL::fileURL(path), 30);
        Completion<VKTHTTPResponse> completion;
        auto task = asUpload ? session->upload<VKTHTTPResponse>(request, completion.handler())
                             : session->send<VKTHTTPResponse>(request, completion.handler());
        task->resume();
        ASSERT_TRUE(completion.wait());
        ASSERT_TRUE(completion.result());
        EXPECT_EQ(text(*completion.response()->body()), content);
        EXPECT_EQ(received("/protected/echo").size(), 2u);
    }
    // One refresh per pass, so two passes give 2.
    EXPECT_EQ(auth_->refreshCount(), 2);
}

TEST_F(HTTPReauthenticationIntegrationTest, AStreamBodyIsNotSentAgainEmpty) {
    auto session = makeSession();
    auto request = std::make_shared<VKTBodyStreamRequest>(Method::post, url("/protected/echo"), 30);
    // A stream can be read once, and the first attempt uses it up. A retry would have no bytes
    // left to send, so the 401 is delivered straight away, with the failure code taken from its
    // challenge, and no refresh is started.
    request->setBodyStream(InputStream::make(bytes("read once")));
    auto completion = fetch(session, request);
    ASSERT_TRUE(completion->error());
    EXPECT_EQ(completion->error()->statusCode(), VKTHTTPError::StatusCode::unauthorized);
    EXPECT_EQ(completion->error()->failureCode(), VKTHTTPError::FailureCode::invalidToken);
    const auto requests = received("/protected/echo");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "read once");
    EXPECT_EQ(auth_->refreshCount(), 0);
}

TEST_F(HTTPReauthenticationIntegrationTest,
       InvalidationWhileRefreshingEndsTheTaskOnceTheRefreshAnswers) {
    auto sink = CapturingOSLogSink::install();
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::debug);
    // Keeps the refresh open until release(), which gives the test a stable moment, after the 401
    // and before the retry, in which to invalidate the session.
    auth_->holdRefreshes();
    auto session = makeSession();
    Completion<VKTHTTPResponse> completion;
    auto task = session->send<VKTHTTPResponse>(get("/auth/bearer"), completion.handler());
    task->resume();
    // The first 401 must have started the refresh before the session is invalidated; otherwise the
    // test would meet a task that is still loading.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return auth_->refreshCount() == 1; }));
    session->finishTasksAndInvalidate();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->invalidations() == 1; }));
    // Told after the tasks left in the table were dealt with: this one waits for its refresh.
    EXPECT_EQ(completion.calls(), 0);

    // The refresh now succeeds, but the retry finds the session invalidated. The task ends with an
    // unknown status and no underlying error, and it is not reported as cancelled, since nobody
    // cancelled it.
    auth_->release();
    ASSERT_TRUE(completion.wait());
    auto error = completion.error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unknown);
    EXPECT_FALSE(VKTHTTPError::isCancelledError(*error));
    EXPECT_FALSE(error->underlying());
    // Matches the beginning and end of the message and leaves the variable part between them open.
    // The level was raised to debug above so that this entry is written at all.
    EXPECT_TRUE(sink->waitForEntry([&](const OSLogEntry& entry) {
        return entry.message.ends_with(") Cannot retry task " + task->description() +
                                       " on invalidated session.") &&
               entry.message.starts_with("D:");
    }));
    EXPECT_EQ(completion.calls(), 1);
    EXPECT_EQ(received("/auth/bearer").size(), 1u);
    // Level and sink outlive this test, so both are put back for the ones that follow.
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    sink->uninstall();
}

TEST_F(HTTPReauthenticationIntegrationTest, A401FromAnotherOriginStartsNoRefresh) {
    // A second server on its own port is another origin, although it runs on the same machine.
    LocalServer elsewhere;
    struct Case {
        std::string name;
        std::optional<std::string> challenge;  // WWW-Authenticate of the other origin's 401
    };
    const std::vector<Case> table{
        {"bearer challenge (delivered 401)", R"(Bearer error="invalid_token")"},
        {"basic challenge", R"(Basic realm="elsewhere")"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The handlers are registered again on each pass, so that the refusal carries the
        // challenge of the current case.
        elsewhere.on("GET", "/refuses",
                     [&](const LocalServer::Request&, LocalServer::Response& response) {
                         response.status = 401;
                         response.set_header("WWW-Authenticate", *c.challenge);
                         response.set_content("qx refused here", "text/plain");
                     });
        server_.on("GET", "/moved",
                   [&](const LocalServer::Request&, LocalServer::Response& response) {
                       response.status = 302;
                       response.set_header("Location", elsewhere.url("/refuses"));
                   });
        auto session = makeSession();
        auto completion = fetch(session, get("/moved"));
        auto error = completion->error();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unauthorized);
        // The answer as the server sent it, whatever its challenge.
        ASSERT_TRUE(error->responseBody());
        EXPECT_EQ(text(*error->responseBody()), "qx refused here");
        std::string challenge;
        for (const auto& [name, value] : error->headerFields()) {
            // Header names ignore case and the table may hold another spelling, so the fields are
            // searched instead of looked up. The length test is needed because strncasecmp
            // compares just the first 16 characters, the length of "WWW-Authenticate", and would
            // accept a longer name.
            if (name.size() == 16 && strncasecmp(name.c_str(), "WWW-Authenticate", 16) == 0)
                challenge = value;
        }
        EXPECT_EQ(challenge, *c.challenge);
        EXPECT_EQ(auth_->refreshCount(), 0);
        // Sent once, and the token never left the server.
        EXPECT_EQ(received("/moved").size(), 1u);
        ASSERT_EQ(elsewhere.requests("GET", "/refuses").size(), 1u);
        EXPECT_EQ(elsewhere.requests("GET", "/refuses")[0].header("Authorization"), "");
        // Clears both servers, so that the expected single request holds for the next case too.
        server_.clearRequests();
        elsewhere.clearRequests();
    }
}

TEST_F(HTTPReauthenticationIntegrationTest, CancellingWhileRefreshingEndsTheTask) {
    auth_->holdRefreshes();
    auto session = makeSession();
    Completion<VKTHTTPResponse> completion;
    auto task = session->send<VKTHTTPResponse>(get("/auth/bearer"), completion.handler());
    task->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return auth_->refreshCount() == 1; }));
    // The cancel falls between the 401 and the answer of the refresh. Releasing afterwards offers
    // the task a usable token, and it must still end as cancelled without a second request.
    task->cancel();
    auth_->release();
    ASSERT_TRUE(completion.wait());
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*completion.error()));
    EXPECT_EQ(received("/auth/bearer").size(), 1u);
}

TEST_F(HTTPReauthenticationIntegrationTest, SkyrampModeDeliversThe401) {
    // In this mode the local server is reached as the runtime URL and no server URL is set. The
    // bearer 401 then goes to the caller without a refresh.
    VKTVeltra::shared()->setServerURL(std::nullopt);
    VKTVeltra::shared()->setSkyrampMode(true);
    VKTVeltra::shared()->setRuntimeURL(URL::make(server_.baseURL()));
    auto session = makeSession();
    auto completion = fetch(session, get("/auth/bearer"));
    EXPECT_EQ(completion->error()->statusCode(), VKTHTTPError::StatusCode::unauthorized);
    EXPECT_EQ(auth_->refreshCount(), 0);
    // These settings live in the shared SDK object, so they are undone for the tests that follow.
    VKTVeltra::shared()->setRuntimeURL(std::nullopt);
    VKTVeltra::shared()->setSkyrampMode(false);
}
