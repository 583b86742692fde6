// Failed case API calls as the user sees them: the success check's exceptions, the error body's
// page and field errors, and the answers of the local server mapped end to end.

#include <gtest/gtest.h>

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane::testing {
namespace {

HttpFailure failure(int code, const std::string& body) {
    return HttpFailure(code, body.empty() ? std::nullopt : std::optional(parseJson(body)));
}

ZTProcessingError clientError(int code, const std::string& body) {
    return asError(ClientErrorException(failure(code, body)));
}

TEST(CaseApiErrorsTest, TheSuccessCheckRaisesByStatusRange) {
    struct Case {
        int code;
        const char* kind;
    };
    for (const Case& c :
         {Case{399, "HttpFailureResponseException"}, Case{400, "ClientErrorException"},
          Case{499, "ClientErrorException"}, Case{500, "ServerErrorException"},
          Case{599, "ServerErrorException"}, Case{600, "HttpFailureResponseException"}}) {
        try {
            throwResponseException(HttpFailure(c.code));
        } catch (const ResponseException& e) {
            EXPECT_STREQ(e.name(), c.kind) << c.code;
        }
    }
    try {
        throwResponseException(InternalFailure("boom", nullptr));
    } catch (const InternalFailureResponseException& e) {
        EXPECT_EQ(e.message(), "internal failure: boom");
    }
    try {
        throwResponseException(failure(409, R"({"a":1})"));
    } catch (const ClientErrorException& e) {
        EXPECT_EQ(e.message(), R"(http failure: 409, {"a":1})");
    }
}

TEST(CaseApiErrorsTest, ClientErrorsByStatus) {
    const auto invalid = clientError(
        400, R"({"localizedValue":"Tom &amp; Jerry","errorDetails":[{"localizedValue":"one"},
                 {"localizedValue":"  "},{"localizedValue":"two"}]})");
    ASSERT_TRUE(invalid.error.processing());
    EXPECT_EQ(invalid.kind, ZTProcessingError::Kind::InvalidInput);
    EXPECT_EQ(invalid.error.processing()->title, "Tom & Jerry");
    EXPECT_EQ(invalid.error.processing()->details, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(invalid.error.processing()->retry);

    const auto stale =
        clientError(409, R"({"errorClassification":"Stale","localizedValue":"Changed"})");
    ASSERT_TRUE(stale.error.processing());
    EXPECT_EQ(stale.kind, ZTProcessingError::Kind::ResourceStale);
    EXPECT_EQ(stale.error.processing()->title, "Stale");
    EXPECT_EQ(stale.error.processing()->details, std::vector<std::string>{"Changed"});

    EXPECT_EQ(clientError(423, R"({"localizedValue":"Locked"})").kind,
              ZTProcessingError::Kind::CaseLocked);
    EXPECT_TRUE(clientError(418, R"({"localizedValue":"Teapot"})").error.unexpected());
    EXPECT_TRUE(clientError(400, "[1,2]").error.unexpected());
    EXPECT_TRUE(clientError(400, "").error.unexpected());
}

TEST(CaseApiErrorsTest, ValidationDetailsBecomePageAndFieldErrors) {
    const auto error = clientError(422, R"({"localizedValue":"Check the form","errorDetails":[
        {"localizedValue":"Too large","erroneousInputOutputIdentifier":"content",
         "erroneousInputOutputFieldInPage":".qxAmount"},
        {"localizedValue":"Line one\nLine two","erroneousInputOutputIdentifier":"qyTotal",
         "erroneousInputOutputFieldInPage":"Order"},
        {"localizedValue":"Dropped","erroneousInputOutputIdentifier":"content"},
        {"localizedValue":"Null page","erroneousInputOutputIdentifier":".qzCode"}]})");
    ASSERT_TRUE(error.error.processing());
    EXPECT_EQ(error.kind, ZTProcessingError::Kind::ServerValidation);
    EXPECT_EQ(error.error.processing()->title, "Check the form");
    EXPECT_EQ(error.error.processing()->details,
              (std::vector<std::string>{"Line one", "Line two", "Null page"}));
    EXPECT_EQ(error.fieldErrors,
              (std::vector<ZTProcessingError::ValidationError>{{"qxAmount", "Too large"}}));
}

TEST(CaseApiErrorsTest, ServerErrorsCarryTheRetry) {
    class Retry final : public Clickable {
      public:
        void click() override {}
    };
    auto retry = std::make_shared<Retry>();
    const auto explained =
        asError(ServerErrorException(failure(503, R"({"localizedValue":"Busy"})")), retry);
    ASSERT_TRUE(explained.error.processing());
    EXPECT_EQ(explained.error.processing()->title, "Busy");
    EXPECT_EQ(explained.error.processing()->retry, retry);
    const auto bare = asError(ServerErrorException(failure(503, "")), retry);
    ASSERT_TRUE(bare.error.unexpected());
    EXPECT_EQ(bare.error.unexpected()->retry, retry);
}

class CaseApiErrorsIntegrationTest : public CaseClientTest {
  protected:
    template <class Call>
    ZTProcessingError errorOf(Call call) const {
        auto response = test::awaitTask(client->call2(call));
        try {
            checkSuccess(response);
        } catch (const ClientErrorException& e) {
            return asError(e);
        } catch (const ServerErrorException& e) {
            return asError(e, nullptr);
        }
        throw std::logic_error("the call succeeded");
    }
    static auto patchReview(std::string ifMatch) {
        return [ifMatch](std::shared_ptr<ZT> zt) {
            return zt->assignments()->id("A-1")->actions()->id("Review")->patch(
                std::make_shared<OutcomeParameter>(ZTViewType::FORM, std::nullopt),
                ZTAssignmentPatchRequest(), std::make_shared<IfMatchContainer>(ifMatch));
        };
    }
};

TEST_F(CaseApiErrorsIntegrationTest, TheServersFailuresMapToTheirErrors) {
    const auto stale = errorOf(patchReview("\"stale\""));
    ASSERT_TRUE(stale.error.processing());
    EXPECT_EQ(stale.kind, ZTProcessingError::Kind::ResourceStale);
    EXPECT_EQ(stale.error.processing()->details,
              std::vector<std::string>{"The case has been changed by someone else."});

    caseApi->enqueueAnswer(
        "PATCH", "/assignments/A-1/actions/Review",
        {422,
         R"({"localizedValue":"Invalid","errorDetails":[{"localizedValue":"Required",)"
         R"("erroneousInputOutputIdentifier":"content","erroneousInputOutputFieldInPage":".qxName"}]})",
         {}});
    const auto invalid = errorOf(patchReview(caseApi->currentETag()));
    EXPECT_EQ(invalid.fieldErrors,
              (std::vector<ZTProcessingError::ValidationError>{{"qxName", "Required"}}));

    caseApi->enqueueAnswer("GET", "/cases/O-1001",
                           {503, R"({"localizedValue":"Try again later"})", {}});
    const auto busy = errorOf([](std::shared_ptr<ZT> zt) {
        return zt->cases()->id("O-1001")->get(viewType(std::nullopt));
    });
    ASSERT_TRUE(busy.error.processing());
    EXPECT_EQ(busy.kind, ZTProcessingError::Kind::Server);
    EXPECT_EQ(busy.error.processing()->title, "Try again later");
}

TEST_F(CaseApiErrorsIntegrationTest, EachFailedCallLogsOneLine) {
    InstalledLogger logger;
    caseApi->enqueueAnswer("GET", "/cases/O-404",
                           {404, R"({"localizedValue":"No such case"})", {}});
    caseApi->enqueueAnswer("GET", "/cases/O-500",
                           {500, "not json", {{"Content-Type", "text/plain"}}});
    caseApi->enqueueAnswer("GET", "/cases/O-bad", {200, R"(["not a case"])", {}});
    caseApi->enqueueAnswer("GET", "/cases/O-422",
                           {422, R"({"localizedValue":"Check the fields"})", {}});
    const auto read = [this](std::string id) {
        return test::awaitTask(client->call2([id](std::shared_ptr<ZT> zt) {
            return zt->cases()->id(id)->get(viewType(std::nullopt));
        }));
    };
    EXPECT_EQ(read("O-404").httpFailure()->code, 404);
    EXPECT_EQ(read("O-500").httpFailure()->code, 500);
    EXPECT_TRUE(read("O-bad").internalFailure());
    EXPECT_EQ(read("O-422").httpFailure()->code, 422);
    const std::string base = caseApi->apiPath();
    EXPECT_EQ(logger->lines(),
              (std::vector<std::string>{
                  "ERROR NZTHttpClientAdapter: GET call failed with HTTP 404\n path: " + base +
                      "/cases/O-404\n error: {\"localizedValue\":\"No such case\"}",
                  "ERROR NZTHttpClientAdapter: GET call failed with HTTP 500\n path: " + base +
                      "/cases/O-500\n error: null",
                  "ERROR NZTHttpClientAdapter: Internal error during API call",
                  // Refused input is the form's to show: said, no error.
                  "INFO NZTHttpClientAdapter: GET call failed with HTTP 422\n path: " + base +
                      "/cases/O-422\n error: {\"localizedValue\":\"Check the fields\"}"}));
}

TEST_F(CaseApiErrorsIntegrationTest, IdsTravelAsOneSegment) {
    for (const std::string id : {"a/b", "?x", "..", "ASSIGN-WORKLIST X!Y"}) {
        test::awaitTask(client->call2([id](std::shared_ptr<ZT> zt) {
            return zt->cases()->id(id)->get(viewType(std::nullopt));
        }));
        EXPECT_EQ(requests("GET", "/cases/" + id).size(), 1u) << id;
    }
}

}  // namespace
}  // namespace orvane::testing
