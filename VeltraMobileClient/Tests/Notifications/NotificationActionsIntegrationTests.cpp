/*
 * Sends a chosen notification action through the handler to real loopback HTTP servers and checks
 * what arrives there. The fixture starts two servers but configures only one, so a request to the
 * second can show up only if the origin check lets it through. Its constructor sets the
 * process-wide server URL and authenticator, and its destructor clears both. The first test takes
 * the whole path through plugin and notification centre, while the others call the handler
 * directly and pump the main queue until it completes.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "LoopbackServer/LocalServer.h"
#include "NotificationsTestSupport.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NativeHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionAuthenticating.h"

namespace {

// A signed-in user whose token never changes.
class FixedTokenAuthenticator : public VKTHTTPSessionAuthenticating {
  public:
    // The echo test expects this exact text after "Bearer " in the Authorization header, so the
    // two must change together.
    std::optional<std::string> accessToken() const override { return "qx-token"; }
    // Hands the task straight back with an error, so a request that asks for new tokens is
    // continued instead of left waiting.
    void refreshTokens(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                       std::shared_ptr<VKTHTTPSession> session) override {
        session->continueAfterReauthentication(std::move(task), makeError("test", 1, "no refresh"));
    }
    bool isSessionExpiredError(const Error&) const override { return false; }
    void invalidate(ErrorPtr) override {}
};

// Builds a payload with the single action "reply". The extra text is spliced in raw after the
// closing quote of the URL, so it must start with a comma: URL "u" with extra `, "method": "put"`
// gives {"url": "u", "method": "put"}.
std::string actionsPayload(const std::string& url, const std::string& extra = "") {
    return R"({"aps": {"category": "qyReply", "actions": {"reply": {"url": ")" + url + "\"" +
           extra + "}}}}";
}

class NotificationActionsIntegrationTest : public NotificationsTest {
  protected:
    // Both servers get the same routes, so they differ only in origin.
    NotificationActionsIntegrationTest() {
        server.install(std::make_shared<HTTPTestRoutes>());
        other.install(std::make_shared<HTTPTestRoutes>());
        VKTVeltra::shared()->setServerURL(URL::make(server.baseURL()));
        VKTHTTPSessionAuthenticating::setDefaultAuthenticator(authenticator);
    }
    ~NotificationActionsIntegrationTest() override {
        VKTHTTPSessionAuthenticating::setDefaultAuthenticator(nullptr);
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    // Handles the response and waits for the outcome.
    ErrorPtr handle(const UNNotificationResponse& response) {
        // The outcome is written before this flag, so once the flag reads true the outcome is
        // complete, even if the completion ran on another thread.
        std::atomic<bool> done = false;
        ErrorPtr outcome;
        handler.handle(response, [&](ErrorPtr error) {
            outcome = std::move(error);
            done = true;
        });
        // Null means success to the callers. If the completion never came, the result would be
        // null too, and this expectation is what marks the test as failed.
        EXPECT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
        return outcome;
    }

    LocalServer server;
    LocalServer other;
    std::shared_ptr<FixedTokenAuthenticator> authenticator =
        std::make_shared<FixedTokenAuthenticator>();
    NativeHandler handler;
};

TEST_F(NotificationActionsIntegrationTest, AChosenActionReachesTheEchoRouteAsAForm) {
    auto plugin = std::make_shared<NotificationsApplicationPlugin>();
    // Must come before the response is sent, because launching connects the plugin to the centre.
    plugin->applicationWillFinishLaunching(*UIApplication::shared(), std::nullopt);
    const auto push = center->deliverPushPayload(payload(actionsPayload(
        server.url("/echo"), R"(, "method": "put", "params": {"qxReason": "late"})")));
    center->respond(push, "reply", "On my way");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return center->completedResponseCount() == 1; }));

    const auto requests = server.requests("PUT", "/echo");
    // Stops the test here if nothing arrived, since the next lines index the first request.
    ASSERT_EQ(requests.size(), 1u);
    // The payload's params come first and the typed text follows as Message, with its spaces
    // encoded as plus signs.
    EXPECT_EQ(requests[0].body, "qxReason=late&Message=On+my+way");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer qx-token");
    EXPECT_TRUE(logged("Finished handling notification with error: nil"));
}

TEST_F(NotificationActionsIntegrationTest, AnActionURLOnAnotherOriginIsRefusedWithoutARequest) {
    const auto response = pushResponse(actionsPayload(other.url("/echo")), "reply", "secret");
    // The origin plays no part in canHandle: the handler accepts the response and refuses it only
    // in handle.
    ASSERT_TRUE(handler.canHandle(response));
    const auto error = handle(response);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), NativeHandler::errorDomain);
    EXPECT_EQ(error->localizedDescription(),
              "The notification action was not sent: " + other.baseURL() +
                  " is not the configured server.");
    // Work still queued gets its chance to run first, so the zero counts below mean that no
    // request was merely late.
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_EQ(server.requestCount(), 0u);

    // Another scheme on the server's host and port is another origin too.
    const auto https = "https://127.0.0.1:" + std::to_string(server.port()) + "/echo";
    EXPECT_NE(handle(pushResponse(actionsPayload(https), "reply")), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(NotificationActionsIntegrationTest, MethodsAndFailures) {
    // A method the handler does not support is no error: PROPFIND is sent as POST.
    EXPECT_EQ(handle(pushResponse(actionsPayload(server.url("/echo"), R"(, "method": "PROPFIND")"),
                                  "reply")),
              nullptr);
    EXPECT_EQ(server.requests("POST", "/echo").size(), 1u);

    const auto failed = handle(pushResponse(actionsPayload(server.url("/status/500")), "reply"));
    EXPECT_NE(failed, nullptr);

    // The body of the notification is not an action of the payload.
    EXPECT_FALSE(handler.canHandle(
        pushResponse(actionsPayload(server.url("/echo")), UNNotificationDefaultActionIdentifier)));
    // An empty payload has no actions, so looking up "reply" fails before there is any URL to send
    // to.
    const auto missing = handle(pushResponse("{}", "reply"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->code(), 1401);
    EXPECT_EQ(missing->localizedDescription(), "Could not find action matching reply.");
}

TEST(NativeHandlerTest, TheFormPutsMessageLastAndKeepsAParamOfTheSameName) {
    // Params are kept in a map sorted by key, so Message precedes qxA. The typed text is appended
    // rather than merged, which leaves two Message fields.
    InteractiveNotificationAction action{
        *URL::make("https://server.example/a"), "GET", {{"Message", "from payload"}, {"qxA", "1"}}};
    const auto request = NativeHandler::makeRequest(action, pushResponse("{}", "reply", "typed"));
    EXPECT_EQ(request->method(), VKTHTTPRequest::Method::get);
    EXPECT_EQ(request->timeoutInterval(), 60);
    EXPECT_EQ(request->htmlFormBody(),
              (std::vector<URLQueryItem>{
                  {"Message", "from payload"}, {"qxA", "1"}, {"Message", "typed"}}));
}

}  // namespace
