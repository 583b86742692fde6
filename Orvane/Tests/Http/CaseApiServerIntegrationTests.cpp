// The local server's case API module as the engine's HTTP client sees it: fixture documents that
// decode into the case API records, ETags and If-Match, scripted answers, recorded requests.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "LoopbackServer/CaseApiServerModule.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Http/HttpClientBuilder.h"
#include "Orvane/Model/Response/Responses.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

// Header names are compared without regard to case, and the first match wins. An absent header
// gives "", so a comparison with a real ETag fails as an ordinary expectation.
std::string findHeader(const HttpResponseData& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return "";
}

// Each test gets a fixture object of its own with a fresh server, case API module and client, so
// the answers, forms and listeners that a test sets on its module end with that test. A test
// builds a request with request(), adds headers or a body, and passes it to send(), which waits
// for the client's result.
class CaseApiServerIntegrationTest : public VeltraTest {
  protected:
    // The body runs after the member initializers, so caseApi already points to a module here
    // although it is declared below the constructor.
    CaseApiServerIntegrationTest() { server.install(caseApi); }

    // The path is taken below the module's API path and must already be percent-encoded, with %20
    // for a space, because the result of URL::make is dereferenced straight away.
    HttpRequest request(const std::string& method, const std::string& path) const {
        return HttpRequest(method, *URL::make(server.url(caseApi->apiPath() + path)));
    }
    // The request is taken by value, so a test can send the same object twice. An error status
    // does not come back as a response: the tests below catch it as ClientRequestException for 409
    // and as ServerResponseException for 503.
    HttpResponseData send(HttpRequest request) const {
        return test::awaitTask(client->executeText(std::move(request)));
    }

    // Members are destroyed in reverse order, so the fixture lets go of its client and module
    // before the server goes.
    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<HttpClient> client =
        HttpClientBuilderImpl(std::make_shared<testing::FakeAuthorizationHelper>(), "c", false)
            .invoke();
};

TEST_F(CaseApiServerIntegrationTest, TheFixturesDecodeAsTheCaseApiRecords) {
    const auto channel =
        decodeJson<ZTChannelResponse>(send(request("GET", "/channels/mobile")).body);
    EXPECT_EQ(channel.primaryNavigationItems.size(), 4u);
    EXPECT_EQ(channel.routingTable.applicationName, "OrderApp");
    // The key is the route's template as written, with the braces in it; no work ID is filled in
    // for the lookup.
    EXPECT_EQ(channel.routingTable.routes.get("case/{workID}")->routeKey, "openWorkByHandle");

    const HttpResponseData caseAnswer = send(request("GET", "/cases/O-1001"));
    const auto caseResponse = decodeJson<ZTCaseResponse>(caseAnswer.body);
    EXPECT_EQ(caseResponse.data.caseInfo.id, "O-1001");
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(caseResponse.data.caseInfo.assignments);
    EXPECT_FALSE(caseResponse.data.caseInfo.assignments->empty());
    EXPECT_EQ(findHeader(caseAnswer, "ETag"), caseApi->currentETag());

    const auto bootstrap = parseJson(send(request("GET", "/data_views/D_qxBootstrapConfig")).body);
    // The configuration is JSON held in a string inside the JSON answer, so it has to be parsed a
    // second time before its keys can be seen.
    const auto config = parseJson(bootstrap.asObject().find("qyConfigJSON")->asString());
    EXPECT_TRUE(config.asObject().contains("routingInfo"));
    EXPECT_TRUE(parseJson(send(request("POST", "/data_views/D_Orders")).body).isObject());
}

TEST_F(CaseApiServerIntegrationTest, AnActionNeedsTheCurrentETag) {
    // Kept as a copy from before the action: it is the current ETag for the first PATCH and the
    // stale one for the second.
    const std::string etag = caseApi->currentETag();
    EXPECT_EQ(findHeader(send(request("GET", "/assignments/A-1")), "ETag"), etag);

    HttpRequest advance = request("PATCH", "/assignments/A-1/actions/Review");
    advance.headers["If-Match"] = etag;
    advance.body = std::make_shared<ByteArrayContent>(Bytes{'{', '}'}, "application/json");
    // A copy is sent, so advance keeps its If-Match and body for the second attempt.
    const HttpResponseData advanced = send(advance);
    EXPECT_EQ(advanced.status, 200);
    // The accepted action has moved the server to a new ETag, which is what makes the repeat below
    // stale.
    EXPECT_NE(caseApi->currentETag(), etag);

    try {
        send(advance);
        // Reached when send() returns normally; without it a server that ignores If-Match would
        // pass the test, since the catch block would just be skipped.
        ADD_FAILURE() << "a stale ETag was accepted";
    } catch (const ClientRequestException& failure) {
        EXPECT_EQ(failure.status(), 409);
        // The engine's own mapping is run on the real answer: the status and the parsed body
        // become an HttpFailure, so the 409 body has to be valid JSON.
        const auto mapped = orvaneException(
            Failure(HttpFailure(failure.status(), parseJson(failure.response()->body))));
        // The pointer cast gives null for any other exception type, which fails the expectation.
        EXPECT_TRUE(dynamic_cast<const OrvaneException::Communication::Internal*>(mapped.get()));
    }
    const auto patches =
        server.requests("PATCH", caseApi->apiPath() + "/assignments/A-1/actions/Review");
    // The refused attempt is recorded like the accepted one. Exactly two also means that the
    // client did not repeat the PATCH by itself after the 409.
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].header("If-Match"), etag);
}

TEST_F(CaseApiServerIntegrationTest, ScriptedAnswersGoFirstThenTheFixtures) {
    // A queued answer is used up by one request: the first GET of this case gets the 503, the
    // second gets the fixture with 200.
    caseApi->enqueueAnswer("GET", "/cases/O-1001", {503, "{}", {}});
    // This answer takes the place of the fixture for the path, as the body compared below shows.
    caseApi->setAnswer("GET", "/environmentInfo", {200, "{\"custom\":true}", {}});

    EXPECT_THROW(send(request("GET", "/cases/O-1001")), ServerResponseException);
    EXPECT_EQ(send(request("GET", "/cases/O-1001")).status, 200);
    EXPECT_EQ(send(request("GET", "/environmentInfo")).body, "{\"custom\":true}");
    EXPECT_THROW(send(request("GET", "/unknown")), ClientRequestException);
    // Four sends make four requests, so the 503 was not retried, and the unknown path was counted
    // although it was refused.
    EXPECT_EQ(server.requestCount(), 4u);
}

// Each assignment of the claim Q-9 (its own review, its child case's fix) answers with a form of
// its own in its own case, with its own action's link; its submit reaches that case, and the
// server's checks of the review's form check only that form, whose passing submit ends with a
// note naming the claim. Other assignments keep answering with the order O-1001.
TEST_F(CaseApiServerIntegrationTest, EachAssignmentOfTheClaimAnswersWithItsOwnFormAndCase) {
    const struct {
        const char* assignment;
        const char* form;
        const char* caseId;
        const char* businessId;
        const char* action;
        const char* formField;  // in the form's content
        const char* body;       // a submit that passes the checks
        // An empty optional means that the submit's answer must carry no confirmation note at all.
        std::optional<std::string> note;
    } cases[] = {
        {"ASSIGN-WORKLIST ORG-APP-WORK Q-9!REVIEW", "form_all_kinds.json", "ORG-APP-WORK Q-9",
         "Q-9", "Approve", "OrdName", R"({"content": {"OrdEmail": "ada@qx"}})",
         "Thank you! Claim Q-9 is on its way."},
        {"ASSIGN-WORKBASKET QX-APP-WORK-SUB S-3!FIX", "form_fix.json", "QX-APP-WORK-SUB S-3", "S-3",
         "Done", "qxFixNote", R"({"content": {}})", std::nullopt},
    };
    caseApi->useForm("form_all_kinds.json");
    // These checks go with form_all_kinds.json. The second case submits an empty content without
    // OrdEmail and still has to pass, because its assignment uses form_fix.json.
    caseApi->useSubmitChecks("form_all_kinds_checks.json");
    // Both assignments are registered before the first request, so an answer that mixed up the two
    // would show in either round.
    for (const auto& c : cases)
        caseApi->useAssignmentForm("case_view.json", c.assignment, c.form);
    // Replaces spaces and leaves other characters such as "!" alone: "Q-9 A!B" becomes
    // "Q-9%20A!B". The search resumes at the replaced position, and since "%20" holds no space the
    // loop ends.
    const auto encoded = [](std::string path) {
        for (auto at = path.find(' '); at != std::string::npos; at = path.find(' ', at))
            path.replace(at, 1, "%20");
        return path;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        // Kept unencoded because the link in the answer is compared with this plain form; the
        // encoding is applied just where a request is built.
        const std::string assignment = std::string("/assignments/") + c.assignment;
        const auto opened =
            decodeJson<ZTCaseResponse>(send(request("GET", encoded(assignment))).body);
        const CaseInfo& info = opened.data.caseInfo;
        EXPECT_EQ(info.id, c.caseId);
        EXPECT_EQ(info.businessID, c.businessId);
        ASSERT_TRUE(info.assignments);
        // The opened case lists the opened assignment alone, and the fatal check guards the
        // front() below.
        ASSERT_EQ(info.assignments->size(), 1u);
        const Assignment& own = info.assignments->front();
        EXPECT_EQ(own.id, c.assignment);
        ASSERT_FALSE(own.actions.empty());
        EXPECT_EQ(own.actions.front().id, c.action);
        // The lookup gives a pointer that is null for an absent link, hence the fatal check before
        // href is read.
        const Link* link = own.actions.front().links.get("open");
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->href, assignment + "/actions/" + c.action);
        ASSERT_NE(info.content, nullptr);
        EXPECT_TRUE(info.content->containsKey(c.formField));
        ASSERT_TRUE(opened.nextAssignmentInfo);
        EXPECT_EQ(opened.nextAssignmentInfo->id, c.assignment);

        HttpRequest submit = request("PATCH", encoded(assignment + "/actions/" + c.action));
        // Read anew in each round, because the first round's accepted submit changes the ETag and
        // the old value would be answered with 409.
        submit.headers["If-Match"] = caseApi->currentETag();
        // The range ends at strlen, so the literal's closing null byte is not sent as part of the
        // JSON.
        submit.body = std::make_shared<ByteArrayContent>(
            Bytes(c.body, c.body + std::strlen(c.body)), "application/json");
        const auto submitted = decodeJson<ZTCaseResponse>(send(submit).body);
        EXPECT_EQ(submitted.data.caseInfo.id, c.caseId);
        // Two optionals are compared: for the fix both must be empty, for the review both must
        // hold the same text.
        EXPECT_EQ(submitted.confirmationNote, c.note);
    }
    // This assignment was never registered above, so it shows that the claim's forms did not
    // spread to the order.
    const auto order = decodeJson<ZTCaseResponse>(
        send(request("GET", encoded("/assignments/ASSIGN-WORKLIST O-1001!REVIEW_FLOW"))).body);
    EXPECT_EQ(order.data.caseInfo.id, "O-1001");
}

// Each case answers with its own document: the order, the claim and the claim's child case S-3
// (also for its views), each with its own ID, business ID, type and content and its assignments
// as it lists them, S-3's fix performable there. The fix's form opens in S-3 as S-3 answers.
TEST_F(CaseApiServerIntegrationTest, EachCaseAnswersWithItsOwnDocument) {
    // The path is percent-encoded while the IDs are the plain ones expected in the JSON. The last
    // two rows expect the same case from its own path and from the path of one of its views.
    const struct {
        const char* path;  // below /cases/
        const char* caseId;
        const char* businessId;
        const char* type;
        const char* contentField;
        const char* assignment;
    } cases[] = {
        {"O-1001", "O-1001", "O-1001", "Order", "qyID", "ASSIGN-WORKLIST O-1001!REVIEW_FLOW"},
        {"ORG-APP-WORK%20Q-9", "ORG-APP-WORK Q-9", "Q-9", "Claim", "qyParts",
         "ASSIGN-WORKLIST ORG-APP-WORK Q-9!REVIEW"},
        {"QX-APP-WORK-SUB%20S-3", "QX-APP-WORK-SUB S-3", "S-3", "Sub", "qyName",
         "ASSIGN-WORKBASKET QX-APP-WORK-SUB S-3!FIX"},
        {"QX-APP-WORK-SUB%20S-3/views/qySubCase", "QX-APP-WORK-SUB S-3", "S-3", "Sub", "qyName",
         "ASSIGN-WORKBASKET QX-APP-WORK-SUB S-3!FIX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponseData answer = send(request("GET", std::string("/cases/") + c.path));
        // The module has one current ETag, and the answers for all these cases and the view carry
        // it.
        EXPECT_EQ(findHeader(answer, "ETag"), caseApi->currentETag());
        const CaseInfo info = decodeJson<ZTCaseResponse>(answer.body).data.caseInfo;
        EXPECT_EQ(info.id, c.caseId);
        EXPECT_EQ(info.businessID, c.businessId);
        EXPECT_EQ(info.caseTypeName, c.type);
        ASSERT_NE(info.content, nullptr);
        EXPECT_TRUE(info.content->containsKey(c.contentField));
        ASSERT_TRUE(info.assignments);
        ASSERT_EQ(info.assignments->size(), 1u);
        EXPECT_EQ(info.assignments->front().id, c.assignment);
        EXPECT_TRUE(info.assignments->front().canPerform);
    }

    const std::string fix = "ASSIGN-WORKBASKET QX-APP-WORK-SUB S-3!FIX";
    // The assignment is registered under its plain ID with the child case's document as the base;
    // the request below reaches it through the encoded path.
    caseApi->useAssignmentForm("case_sub.json", fix, "form_fix.json");
    const auto opened = decodeJson<ZTCaseResponse>(
        send(request("GET", "/assignments/ASSIGN-WORKBASKET%20QX-APP-WORK-SUB%20S-3!FIX")).body);
    const CaseInfo& info = opened.data.caseInfo;
    EXPECT_EQ(info.id, "QX-APP-WORK-SUB S-3");
    EXPECT_EQ(info.caseTypeName, "Sub");
    ASSERT_NE(info.content, nullptr);
    // The case's own field and the form's field must both be there: the form's content is added to
    // the case's and does not replace it.
    EXPECT_TRUE(info.content->containsKey("qyName"));
    EXPECT_TRUE(info.content->containsKey("qxFixNote"));
    ASSERT_TRUE(info.assignments);
    ASSERT_EQ(info.assignments->size(), 1u);
    EXPECT_EQ(info.assignments->front().id, fix);
    EXPECT_TRUE(info.assignments->front().canPerform);
}

// A form built on another holds the base form's children and then its own, its own fields,
// content, referenced users and data views beside the base's, and meets the base form's checks;
// the claim's deferred Notes section answers with a view of its own; the listener hears every
// request first.
TEST_F(CaseApiServerIntegrationTest, AFormBuiltOnAnotherHoldsBothAndMeetsTheBasesChecks) {
    // The listener fills the list while the server handles requests and the test reads it at the
    // end, so both sides take this lock.
    std::mutex mutex;
    std::vector<std::string> heard;
    // The listener holds references to locals of this test, so no request may arrive after the
    // test body ends. Each send() is awaited, which keeps to that.
    caseApi->setRequestListener([&](const LocalServer::Request& request) {
        std::lock_guard lock(mutex);
        // Cuts off the API prefix, so the entries read like the paths that the test passes to
        // request().
        heard.push_back(request.method + " " + request.path.substr(caseApi->apiPath().size()));
    });
    const std::string review = "ASSIGN-WORKLIST ORG-APP-WORK Q-9!REVIEW";
    caseApi->useAssignmentForm("case_view.json", review, "form_claim_review.json");
    caseApi->useSubmitChecks("form_all_kinds_checks.json");
    const std::string path = "/assignments/ASSIGN-WORKLIST%20ORG-APP-WORK%20Q-9!REVIEW";

    // Left as raw JSON instead of decoded records, so that its views can be compared value for
    // value with the form fixtures.
    const auto document = boost::json::parse(send(request("GET", path)).body);
    const auto base = boost::json::parse(CaseApiServerModule::fixture("form_all_kinds.json"));
    const auto own = boost::json::parse(CaseApiServerModule::fixture("form_claim_review.json"));
    const auto& resources = document.at("uiResources").at("resources");
    const auto& children = resources.at("views").at("Review").at("children").as_array();
    const auto& baseChildren = base.at("children").as_array();
    const auto& ownChildren = own.at("children").as_array();
    // The total with the first and last child shows that the base's children come first and the
    // form's own follow; the children between are not compared.
    ASSERT_EQ(children.size(), baseChildren.size() + ownChildren.size());
    EXPECT_EQ(children.front(), baseChildren.front());
    EXPECT_EQ(children.back(), ownChildren.back());
    for (const char* field : {"OrdSize", "OrdGiftMessage"})
        EXPECT_TRUE(resources.at("fields").as_object().contains(field)) << field;
    for (const char* view : {"OrdLinesList", "qyAddressForm"})
        EXPECT_TRUE(resources.at("views").as_object().contains(view)) << view;
    const auto& content = document.at("data").at("caseInfo").at("content").as_object();
    for (const char* field : {"OrdName", "OrdGift", "qyName"})
        EXPECT_TRUE(content.contains(field)) << field;
    EXPECT_EQ(document.at("data").at("referencedUsers").at("op-grace").at("UserName"),
              "Grace Hopper");
    // These two queries are the second and third requests that the listener hears.
    for (const char* view : {"D_qxParts", "D_qxShelves"}) {
        HttpRequest query = request("POST", std::string("/data_views/") + view);
        const std::string body = "{}";
        query.body =
            std::make_shared<ByteArrayContent>(Bytes(body.begin(), body.end()), "application/json");
        EXPECT_FALSE(boost::json::parse(send(query).body).at("data").as_array().empty()) << view;
    }

    HttpRequest submit = request("PATCH", path + "/actions/Approve");
    submit.headers["If-Match"] = caseApi->currentETag();
    // The assignment's form is form_claim_review.json, yet OrdEmail is sent because the checks of
    // the base form apply to it too.
    const std::string body = R"({"content": {"OrdEmail": "ada@qx"}})";
    submit.body =
        std::make_shared<ByteArrayContent>(Bytes(body.begin(), body.end()), "application/json");
    EXPECT_EQ(decodeJson<ZTCaseResponse>(send(submit).body).confirmationNote,
              "Thank you! Claim Q-9 is on its way.");

    const auto notes = decodeJson<ZTCaseResponse>(
        send(request("GET", "/cases/ORG-APP-WORK%20Q-9/views/qyNotesSection")).body);
    ASSERT_NE(notes.data.caseInfo.content, nullptr);
    EXPECT_TRUE(notes.data.caseInfo.content->containsKey("qyLastNote"));

    std::lock_guard lock(mutex);
    // The assignment, two data views, the submit and the Notes view make five, which puts the
    // PATCH at index 3.
    ASSERT_EQ(heard.size(), 5u);
    // The request was sent with %20 but is heard with plain spaces: the listener gets the decoded
    // path.
    EXPECT_EQ(heard.front(), "GET /assignments/" + review);
    EXPECT_EQ(heard[3], "PATCH /assignments/" + review + "/actions/Approve");
}

}  // namespace
}  // namespace orvane
