#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "Orvane/CaseAPI/CaseAPIExports.h"
#include "Orvane/CaseAPI/CommonSerializationStrategies.h"
#include "Orvane/CaseAPI/TODOZT.h"
#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/CaseAPI/ZT.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"

namespace orvane {
namespace {

using NoHeaders = HeadersContainer::Empty;
using NoParameters = URLParameters::Empty;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Records what the tree would send and answers with a scripted reply.
class RecordingTransport final : public ApiTransport {
  public:
    std::vector<ApiRequest> requests;
    // The 404 default lets the endpoint table check requests without a decodable body for each
    // response type: the calls simply end as "HTTP 404".
    ApiReply reply{404, "", {}};
    std::set<std::string> unserved;  // endpoint texts
    // When set, this takes precedence over reply and stays in force for later calls until a test
    // replaces it.
    std::exception_ptr failure;

    bool serves(const Endpoint& endpoint) const override {
        // The comparison uses the endpoint's template, such as "GET /cases/{ID}/stages", so one
        // entry covers whatever ids are used.
        return !unserved.contains(endpoint.text());
    }
    Task<ApiReply> send(ApiRequest request) override {
        // Recording comes before the failure check, so a request that ends in an exception is
        // still visible to the test.
        requests.push_back(std::move(request));
        if (failure) {
            // This function is not a coroutine, so the exception leaves the call to send() itself
            // and not a later await of its task. The tree has to handle a throw at that point too.
            std::rethrow_exception(failure);
        }
        return readyTask(reply);
    }
};

// Defines nothing but a content type, which is enough here because the tests look at whether raw
// content is passed on, not at its bytes.
class Upload final : public RawRequestContent {
  public:
    std::string contentType() const override { return "multipart/form-data; boundary=b"; }
};

// How a call ended, in one line: "200", "HTTP 404", or the internal failure's message.
template <class R, class H>
std::string outcome(Task<Response<R, H>> task) {
    // The three kinds of result are tried in turn. The last is dereferenced unchecked, which
    // relies on a response that is neither a success nor an HTTP failure being an internal
    // failure.
    auto response = test::awaitTask(std::move(task));
    if (const auto* success = response.success()) {
        return std::to_string(success->code);
    }
    if (const auto* http = response.httpFailure()) {
        return "HTTP " + std::to_string(http->code);
    }
    return response.internalFailure()->message.value_or("<no message>");
}

std::shared_ptr<ViewTypeParameter> viewType(ZTViewType value) {
    return std::make_shared<ViewTypeParameter>(value);
}

// Returns the shared instance and not a new one, because later tests compare these pointers by
// identity with the arguments a call has kept.
const std::shared_ptr<NoParameters>& noParameters() {
    return NoParameters::shared();
}
const std::shared_ptr<NoHeaders>& noHeaders() {
    return NoHeaders::shared();
}
// The quotes are part of the tag, so the expected header value is "7" including its quotes.
const auto ifMatch = std::make_shared<IfMatchContainer>("\"7\"");
const ZTAssignmentPatchRequest patchBody(SerializablePage::make());
// What patchBody serializes to: an empty page is still written as an empty content object, not
// left out.
const char* const kPatchJson = R"({"content":{}})";

struct EndpointRow {
    const char* text;  // the endpoint as the unserved answer names it
    const char* path;  // as sent
    StringMap query;
    StringMap headers;
    std::string body;
    std::function<std::string(const std::shared_ptr<ZT>&)> call;
};

// Every endpoint of the case API, reached by typed navigation.
std::vector<EndpointRow> endpointRows() {
    using Z = const std::shared_ptr<ZT>&;
    const StringMap form{{"viewType", "form"}};
    const StringMap page{{"viewType", "page"}};
    const StringMap none{{"viewType", "none"}};
    // Header names are expected in lower case, as IfMatchContainer writes them.
    const StringMap ifMatchHeader{{"if-match", "\"7\""}};
    return {
        {"POST /cases",
         "/cases",
         form,
         {},
         R"({"caseTypeID":"Work-A","content":{}})",
         [](Z z) {
             return outcome(z->cases()->post(viewType(ZTViewType::FORM),
                                             CreateCaseRequest{"Work-A", SerializablePage::make()},
                                             noHeaders()));
         }},
        {"GET /cases/{ID}",
         "/cases/C-1",
         page,
         {},
         "",
         [](Z z) { return outcome(z->cases()->id("C-1")->get(viewType(ZTViewType::PAGE))); }},
        {"DELETE /cases/{ID}",
         "/cases/C-1",
         {},
         {},
         "",
         [](Z z) { return outcome(z->cases()->id("C-1")->delete_()); }},
        {"GET /cases/{ID}/actions/{ID}",
         "/cases/C-1/actions/qyUpdateCaseDetails",
         form,
         {},
         "",
         [](Z z) {
             return outcome(z->cases()
                                ->id("C-1")
                                ->actions()
                                ->id("qyUpdateCaseDetails")
                                ->get(viewType(ZTViewType::FORM)));
         }},
        {"PATCH /cases/{ID}/actions/{ID}",
         "/cases/C-1/actions/qyUpdateCaseDetails",
         {{"viewType", "form"}, {"outcome", "Go"}},
         ifMatchHeader,
         kPatchJson,
         [](Z z) {
             // Both parameters are set, so the query holds viewType and then outcome; the table
             // test checks that order as well as the values.
             return outcome(z->cases()
                                ->id("C-1")
                                ->actions()
                                ->id("qyUpdateCaseDetails")
                                ->patch(std::make_shared<OutcomeParameter>(ZTViewType::FORM, "Go"),
                                        patchBody, ifMatch));
         }},
        {"PATCH /cases/{ID}/actions/{ID}/refresh", "/cases/C-1/actions/qyUpdateCaseDetails/refresh",
         none, ifMatchHeader, kPatchJson,
         [](Z z) {
             return outcome(z->cases()
                                ->id("C-1")
                                ->actions()
                                ->id("qyUpdateCaseDetails")
                                ->refresh()
                                ->patch(viewType(ZTViewType::NONE), patchBody, ifMatch));
         }},
        {"PATCH /cases/{ID}/actions/{ID}/save",
         "/cases/C-1/actions/qyUpdateCaseDetails/save",
         {},
         ifMatchHeader,
         kPatchJson,
         [](Z z) {
             // Saving is called without query parameters but still carries the If-Match header,
             // unlike the refresh above, which also sends a view type.
             return outcome(z->cases()
                                ->id("C-1")
                                ->actions()
                                ->id("qyUpdateCaseDetails")
                                ->save()
                                ->patch(noParameters(), patchBody, ifMatch));
         }},
        {"POST /cases/{ID}/processes/{ID}",
         "/cases/C-1/processes/P-2",
         form,
         {},
         "",
         [](Z z) {
             // Empty stands for a request that has no content: the body sent is an empty string,
             // not "{}".
             return outcome(z->cases()->id("C-1")->processes()->id("P-2")->post(
                 viewType(ZTViewType::FORM), Empty{}, noHeaders()));
         }},
        {"DELETE /cases/{ID}/updates",
         "/cases/C-1/updates",
         none,
         {},
         "",
         [](Z z) {
             // Discarding updates takes a view type because it answers with a case, whereas
             // deleting the case itself takes no argument.
             return outcome(z->cases()->id("C-1")->updates()->delete_(viewType(ZTViewType::NONE)));
         }},
        {"GET /cases/{ID}/views/{ID}",
         "/cases/C-1/views/V-3",
         {{"returnContentOnly", "true"}},
         {},
         "",
         [](Z z) {
             auto parameters = std::make_shared<ReturnContentOnlyParameter>();
             // The flag has to be set explicitly; a parameter object left at its default would add
             // nothing to the query.
             parameters->setReturnContentOnly(true);
             return outcome(z->cases()->id("C-1")->views()->id("V-3")->get(parameters));
         }},
        {"PATCH /cases/{ID}/views/{ID}/refresh",
         "/cases/C-1/views/V-3/refresh",
         {},
         {},
         kPatchJson,
         [](Z z) {
             // Refreshing a view goes out without If-Match, unlike refreshing an action, so this
             // row expects no headers.
             return outcome(z->cases()->id("C-1")->views()->id("V-3")->refresh()->patch(
                 noParameters(), patchBody, noHeaders()));
         }},
        {"GET /cases/{ID}/followers",
         "/cases/C-1/followers",
         {},
         {},
         "",
         [](Z z) { return outcome(z->cases()->id("C-1")->followers()->get()); }},
        {"POST /cases/{ID}/followers",
         "/cases/C-1/followers",
         {},
         {},
         R"({"users":[{"ID":"u-1"}]})",
         [](Z z) {
             // The single user id is wrapped in a list: "u-1" becomes one entry of the "users"
             // array.
             return outcome(z->cases()->id("C-1")->followers()->post(AddFollowerRequest("u-1")));
         }},
        {"DELETE /cases/{ID}/followers/{ID}",
         "/cases/C-1/followers/u-1",
         {},
         {},
         "",
         [](Z z) { return outcome(z->cases()->id("C-1")->followers()->id("u-1")->delete_()); }},
        {"GET /cases/{ID}/stages",
         "/cases/C-1/stages",
         {},
         {},
         "",
         [](Z z) { return outcome(z->cases()->id("C-1")->stages()->get()); }},
        {"POST /cases/{ID}/stages/next", "/cases/C-1/stages/next", form, ifMatchHeader, "",
         [](Z z) {
             // "next" is a named child with an endpoint of its own, so the template reads
             // /stages/next and not /stages/{ID}.
             return outcome(z->cases()->id("C-1")->stages()->next()->post(
                 viewType(ZTViewType::FORM), Empty{}, ifMatch));
         }},
        {"PUT /cases/{ID}/stages/{ID}", "/cases/C-1/stages/S-2", form, ifMatchHeader, "",
         [](Z z) {
             return outcome(z->cases()->id("C-1")->stages()->id("S-2")->put(
                 viewType(ZTViewType::FORM), Empty{}, ifMatch));
         }},
        {"GET /cases/{ID}/attachments",
         "/cases/C-1/attachments",
         {},
         {},
         "",
         [](Z z) { return outcome(z->cases()->id("C-1")->attachments()->get()); }},
        {"POST /cases/{ID}/attachments",
         "/cases/C-1/attachments",
         {},
         {},
         R"({"attachments":[{"type":"URL","url":"https://x"}]})",
         [](Z z) {
             // The three unset metadata fields are left out of the JSON and not written as null,
             // so just type and url remain.
             return outcome(z->cases()->id("C-1")->attachments()->post(
                 AddAttachmentRequest{{ZTAttachmentMetadata("URL", std::nullopt, std::nullopt,
                                                            std::nullopt, "https://x")}}));
         }},
        {"GET /channels/{ID}",
         "/channels/Mobile",
         {},
         {},
         "",
         [](Z z) { return outcome(z->channels()->id("Mobile")->get()); }},
        {"GET /data_views/{ID}?dataViewParameters={dataViewParameter}",
         "/data_views/D_Op",
         {{"dataViewParameters", R"({"opname":"u-1"})"}},
         {},
         "",
         [](Z z) {
             // This endpoint's template includes a query part, but the path that is sent does not;
             // the parameters travel in the query map as unencoded JSON.
             return outcome(z->dataViews()->id("D_Op")->get(
                 std::make_shared<DataViewParameter>(R"({"opname":"u-1"})")));
         }},
        {"POST /data_views/{ID}",
         "/data_views/D_Op",
         {},
         {},
         R"({"paging":{"pageNumber":1,"pageSize":20}})",
         [](Z z) {
             // The empty first argument leaves no trace in the JSON; Paging{1, 20} becomes
             // pageNumber 1 and pageSize 20.
             return outcome(z->dataViews()->id("D_Op")->post(
                 DataViewsRequest({}, DataViewsRequest::Paging{1, 20})));
         }},
        {"GET /data_views/{ID}/metadata",
         "/data_views/D_Op/metadata",
         {},
         {},
         "",
         [](Z z) { return outcome(z->dataViews()->id("D_Op")->metadata()->get()); }},
        {"POST /data_views/{ID}/count",
         "/data_views/D_Op/count",
         {},
         {},
         "{}",
         [](Z z) {
             // A request with nothing set is still written as "{}", in contrast to Empty, which
             // sends no text.
             return outcome(z->dataViews()->id("D_Op")->count()->post(DataViewsRequest()));
         }},
        {"GET /environmentInfo",
         "/environmentInfo",
         {{"portal", "Mobile"}},
         {},
         "",
         [](Z z) {
             return outcome(z->environmentInfo()->get(std::make_shared<PortalParameter>("Mobile")));
         }},
        {"GET /objects/{ID}/followers",
         "/objects/O-1/followers",
         {},
         {},
         "",
         [](Z z) { return outcome(z->objects()->id("O-1")->followers()->get()); }},
        {"POST /objects/{ID}/followers",
         "/objects/O-1/followers",
         {},
         {},
         R"({"users":[{"ID":"u-1"}]})",
         [](Z z) {
             return outcome(z->objects()->id("O-1")->followers()->post(AddFollowerRequest("u-1")));
         }},
        {"DELETE /objects/{ID}/followers/{ID}",
         "/objects/O-1/followers/u-1",
         {},
         {},
         "",
         [](Z z) { return outcome(z->objects()->id("O-1")->followers()->id("u-1")->delete_()); }},
        {"GET /pages/{ID}",
         "/pages/Home",
         {{"pageClass", "Data-Portal"}},
         {},
         "",
         [](Z z) {
             // ZTPageRequest serves as URL parameters despite its name, so "Data-Portal" ends up
             // in the query as pageClass and not in a body.
             return outcome(
                 z->pages()->id("Home")->get(std::make_shared<ZTPageRequest>("Data-Portal")));
         }},
        {"GET /assignments/next",
         "/assignments/next",
         form,
         {},
         "",
         [](Z z) { return outcome(z->assignments()->next()->get(viewType(ZTViewType::FORM))); }},
        {"GET /assignments/{ID}",
         "/assignments/A-1",
         form,
         {},
         "",
         [](Z z) { return outcome(z->assignments()->id("A-1")->get(viewType(ZTViewType::FORM))); }},
        {"GET /assignments/{ID}/actions/{ID}",
         "/assignments/A-1/actions/Review",
         form,
         {},
         "",
         [](Z z) {
             return outcome(z->assignments()->id("A-1")->actions()->id("Review")->get(
                 viewType(ZTViewType::FORM)));
         }},
        {"PATCH /assignments/{ID}/actions/{ID}",
         "/assignments/A-1/actions/Review",
         {{"viewType", "form"}},
         ifMatchHeader,
         kPatchJson,
         [](Z z) {
             // The unset outcome is dropped, leaving viewType alone in the query; the matching
             // case action above shows the form with an outcome.
             return outcome(z->assignments()->id("A-1")->actions()->id("Review")->patch(
                 std::make_shared<OutcomeParameter>(ZTViewType::FORM, std::nullopt), patchBody,
                 ifMatch));
         }},
        {"PATCH /assignments/{ID}/actions/{ID}/refresh", "/assignments/A-1/actions/Review/refresh",
         form, ifMatchHeader, kPatchJson,
         [](Z z) {
             return outcome(z->assignments()->id("A-1")->actions()->id("Review")->refresh()->patch(
                 viewType(ZTViewType::FORM), patchBody, ifMatch));
         }},
        {"PATCH /assignments/{ID}/actions/{ID}/save",
         "/assignments/A-1/actions/Review/save",
         {},
         ifMatchHeader,
         kPatchJson,
         [](Z z) {
             return outcome(z->assignments()->id("A-1")->actions()->id("Review")->save()->patch(
                 noParameters(), patchBody, ifMatch));
         }},
        {"PATCH /assignments/{ID}/navigation_steps/previous",
         "/assignments/A-1/navigation_steps/previous", form, ifMatchHeader, kPatchJson,
         [](Z z) {
             // "previous" is a named sibling of the step ids, with its own endpoint text but the
             // same kind of body and headers as a step reached by id.
             return outcome(z->assignments()->id("A-1")->navigation_steps()->previous()->patch(
                 viewType(ZTViewType::FORM), patchBody, ifMatch));
         }},
        {"PATCH /assignments/{ID}/navigation_steps/{ID}", "/assignments/A-1/navigation_steps/Step2",
         form, ifMatchHeader, kPatchJson,
         [](Z z) {
             return outcome(z->assignments()->id("A-1")->navigation_steps()->id("Step2")->patch(
                 viewType(ZTViewType::FORM), patchBody, ifMatch));
         }},
        {"POST /attachments/upload",
         "/attachments/upload",
         {},
         {},
         "",
         [](Z z) {
             // The upload travels as raw content beside the text body, which therefore stays
             // empty.
             return outcome(z->attachments()->upload()->post(
                 std::shared_ptr<const RawRequestContent>(std::make_shared<Upload>())));
         }},
        {"GET /attachments/{ID}",
         "/attachments/LINK-1",
         {{"modeType", "string"}},
         {},
         "",
         [](Z z) {
             return outcome(z->attachments()->id("LINK-1")->get(
                 std::make_shared<AttachmentModeParameter>(ZTModeType::STRING)));
         }},
        {"DELETE /attachments/{ID}",
         "/attachments/LINK-1",
         {},
         {},
         "",
         [](Z z) { return outcome(z->attachments()->id("LINK-1")->delete_()); }},
        {"GET /portals/{ID}",
         "/portals/Mobile",
         {},
         {},
         "",
         [](Z z) { return outcome(z->portals()->id("Mobile")->get()); }},
        {"GET /recents",
         "/recents",
         {},
         {},
         "",
         [](Z z) { return outcome(z->recents()->get(noParameters())); }},
        {"GET /casetypes/{casetypeID}",
         "/casetypes/Work-A",
         {},
         {},
         "",
         [](Z z) { return outcome(z->casetypes()->id("Work-A")->get()); }},
    };
}

// GoogleTest builds a new fixture for each test, so recorded requests and scripted replies do not
// leak from one test to the next.
class CaseAPITree : public ::testing::Test {
  protected:
    // Declared before zt because members are initialized in declaration order and the tree is
    // built from this pointer.
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::shared_ptr<ZT> zt = makeTransportZT(transport);

    // Calls back() on the vector, so at least one request must have been recorded since the last
    // clear.
    const ApiRequest& sent() const { return transport->requests.back(); }
};

TEST_F(CaseAPITree, EveryEndpointSendsItsMethodPathQueryHeadersAndBody) {
    const auto rows = endpointRows();
    // The fixed count notices a row dropped from or added to the table; the set of texts checked
    // at the end notices two rows for the same endpoint.
    ASSERT_EQ(rows.size(), 43u);
    std::set<std::string> texts;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        texts.insert(row.text);
        EXPECT_EQ(row.call(zt), "HTTP 404");
        // Stops the test before sent() would read from an empty list.
        ASSERT_FALSE(transport->requests.empty());
        const ApiRequest& request = sent();
        EXPECT_EQ(request.endpoint.text(), row.text);
        // A reverse search starting at position 0 can match just at the beginning, so a result of
        // 0 means that the text starts with the method name, as "GET /recents" does with "GET".
        EXPECT_EQ(std::string(row.text).rfind(std::string(methodName(request.endpoint.method)), 0),
                  0u);
        EXPECT_EQ(request.path, row.path);
        EXPECT_EQ(request.query, row.query);
        // Keys are also compared as sequences, so a query with the right entries in the wrong
        // order fails even if map equality disregards order.
        std::vector<std::string> keys, expectedKeys;
        for (const auto& entry : request.query)
            keys.push_back(entry.first);
        for (const auto& entry : row.query)
            expectedKeys.push_back(entry.first);
        EXPECT_EQ(keys, expectedKeys) << "query order";
        EXPECT_EQ(request.headers, row.headers);
        EXPECT_EQ(request.body, row.body);
        EXPECT_EQ(request.rawBody != nullptr, std::string(row.text) == "POST /attachments/upload");
        // Without this, a later call that sent nothing could be checked against the previous row's
        // request.
        transport->requests.clear();
    }
    EXPECT_EQ(texts.size(), 43u);
}

TEST_F(CaseAPITree, TheUnservedTreeNamesEveryEndpoint) {
    for (const auto& row : endpointRows()) {
        // The message holds the template with {ID} in it, not the ids used in the call.
        EXPECT_EQ(row.call(TODOZT::shared()), "Not implemented path: " + std::string(row.text));
    }
}

TEST_F(CaseAPITree, SuccessDecodesTheValueAndTheTypedHeaders) {
    // The unknown field "extra" must not disturb decoding. Headers is a list of pairs, so both
    // spellings of the tag can be present at once.
    transport->reply = {200, R"({"ID":"C-1","stageID":"S1","extra":true})",
                        Headers{{"Etag", "\"1\""}, {"ETag", "\"2\""}, {"X-Other", "y"}}};
    auto response = test::awaitTask(zt->cases()->id("C-1")->get(viewType(ZTViewType::FORM)));
    ASSERT_TRUE(response.isSuccess()) << response.internalFailure()->message.value_or("");
    EXPECT_EQ(response.success()->value.id, "C-1");
    EXPECT_EQ(response.success()->value.stageID, "S1");
    EXPECT_EQ(response.headers()->ETag(), "\"1\"")
        << "header names that differ only in case are merged, the first one winning";

    // A code other than 200 in the success range is kept in the result, and the typed headers of a
    // creation include the optional location.
    transport->reply = {201, R"({"ID":"C-2"})", Headers{{"etag", "9"}, {"location", "/cases/C-2"}}};
    auto created = test::awaitTask(zt->cases()->post(
        viewType(ZTViewType::FORM), CreateCaseRequest{"T", SerializablePage::make()}, noHeaders()));
    ASSERT_TRUE(created.isSuccess());
    EXPECT_EQ(created.success()->code, 201);
    EXPECT_EQ(created.headers()->eTag(), "9");
    EXPECT_EQ(created.headers()->location(), "/cases/C-2");

    transport->reply = {204, "", {}};
    EXPECT_TRUE(test::awaitTask(zt->cases()->id("C-1")->delete_()).isSuccess())
        << "a response without value reads nothing";
}

TEST_F(CaseAPITree, FailuresOfTheExchangeBecomeResults) {
    // A JSON error body is parsed and attached to the HTTP failure, so a caller can read the
    // server's details along with the code.
    transport->reply = {409, R"({"errors":[{"message":"stale"}]})", {}};
    auto conflict = test::awaitTask(zt->assignments()->id("A-1")->actions()->id("Go")->patch(
        std::make_shared<OutcomeParameter>(), patchBody, ifMatch));
    ASSERT_NE(conflict.httpFailure(), nullptr);
    EXPECT_EQ(conflict.httpFailure()->code, 409);
    EXPECT_EQ(conflict.httpFailure()->failureResponse,
              parseJson(R"({"errors":[{"message":"stale"}]})"));

    // A body that is not JSON leaves failureResponse unset, and the result remains an HTTP
    // failure; the parse error does not replace it.
    transport->reply = {502, "<html>bad gateway</html>", {}};
    auto badGateway = test::awaitTask(zt->recents()->get(noParameters()));
    EXPECT_EQ(badGateway.httpFailure()->failureResponse, std::nullopt);

    // The body decodes, but the endpoint's typed headers require an ETag, so a 200 reply still
    // ends as an internal failure.
    transport->reply = {200, R"({"ID":"C-1"})", {}};
    auto noETag = test::awaitTask(zt->cases()->id("C-1")->get(viewType(ZTViewType::FORM)));
    ASSERT_NE(noETag.internalFailure(), nullptr);
    EXPECT_EQ(noETag.internalFailure()->message, "Missing required properties [ETag]");

    // Valid JSON of the wrong shape is reported as a result as well; no decoding exception reaches
    // the caller.
    transport->reply = {200, "[1]", {}};
    auto undecodable =
        test::awaitTask(zt->environmentInfo()->get(std::make_shared<PortalParameter>()));
    EXPECT_NE(undecodable.internalFailure(), nullptr);

    // An exception from the transport becomes an internal failure that keeps its message. It
    // overrides the reply for the rest of this test.
    transport->failure = std::make_exception_ptr(IllegalStateException("connection refused"));
    auto unreachable = test::awaitTask(zt->channels()->id("Mobile")->get());
    ASSERT_NE(unreachable.internalFailure(), nullptr);
    EXPECT_EQ(unreachable.internalFailure()->message, "connection refused");
}

TEST_F(CaseAPITree, ACancellationIsThrownAgain) {
    // Cancellation is the exception to the rule above: if it were turned into a result, the
    // awaiting code would carry on as though the call had merely failed.
    transport->failure = std::make_exception_ptr(CancellationException());
    EXPECT_THROW(test::awaitTask(zt->channels()->id("Mobile")->get()), CancellationException);
}

TEST_F(CaseAPITree, IdsAreEncodedAsOneSegment) {
    struct Row {
        const char* id;
        const char* path;
    };
    // An id must stay one path segment. "a/b" becomes "a%2Fb", and "." and ".." have their dots
    // encoded because a bare dot segment would be resolved as navigation. "../../x" keeps its
    // dots, since the encoded slashes already make it an ordinary segment. An existing escape is
    // not encoded twice, so "A%20B" is unchanged, while the lone percent sign of "50%" becomes
    // "%25". Characters outside ASCII are encoded as UTF-8 bytes.
    for (const Row& row :
         {Row{"a/b", "/cases/a%2Fb"}, Row{"..", "/cases/%2E%2E"}, Row{".", "/cases/%2E"},
          Row{"../../x", "/cases/..%2F..%2Fx"}, Row{"x y?z#w", "/cases/x%20y%3Fz%23w"},
          Row{"50%", "/cases/50%25"}, Row{"A%20B", "/cases/A%20B"},
          Row{"WORK V-1!FLOW", "/cases/WORK%20V-1!FLOW"}, Row{"é", "/cases/%C3%A9"}}) {
        test::awaitTask(zt->cases()->id(row.id)->get(viewType(ZTViewType::FORM)));
        EXPECT_EQ(sent().path, row.path) << row.id;
    }
    // The encoding applies to ids at both levels of the path, and the fixed segments between and
    // after them are untouched.
    test::awaitTask(zt->assignments()->id("A/1")->actions()->id("..")->refresh()->patch(
        viewType(ZTViewType::FORM), patchBody, ifMatch));
    EXPECT_EQ(sent().path, "/assignments/A%2F1/actions/%2E%2E/refresh");
}

TEST_F(CaseAPITree, AnEmptyIdIsNeverSent) {
    // The empty id sits in the middle of the path, where it would leave "/cases//actions/A". The
    // call ends as an internal failure before the transport is asked to send.
    auto response =
        test::awaitTask(zt->cases()->id("")->actions()->id("A")->get(viewType(ZTViewType::FORM)));
    ASSERT_NE(response.internalFailure(), nullptr);
    EXPECT_TRUE(transport->requests.empty());
}

TEST_F(CaseAPITree, AnUnservedEndpointIsAnsweredWithoutARequest) {
    transport->unserved = {"GET /cases/{ID}/stages", "PUT /cases/{ID}/stages/{ID}"};
    auto stages = test::awaitTask(zt->cases()->id("C-1")->stages()->get());
    ASSERT_NE(stages.internalFailure(), nullptr);
    EXPECT_EQ(stages.internalFailure()->message, "Not implemented path: GET /cases/{ID}/stages");
    // The failure's exception carries the arguments of the call. The cast gives null for another
    // exception type, hence the assertion before use.
    const auto* arguments =
        dynamic_cast<const TODOZT::ParameterContainer*>(stages.internalFailure()->exception.get());
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(arguments->endpoint(), "GET /cases/{ID}/stages");
    // The container has no message of its own; the "Not implemented path" text is found on the
    // failure.
    EXPECT_EQ(arguments->message(), std::nullopt);
    // These compare pointers: a call made without parameters or headers holds the shared empty
    // instances.
    EXPECT_EQ(arguments->urlParameters(), noParameters());
    EXPECT_EQ(arguments->headers(), noHeaders());
    EXPECT_FALSE(arguments->body().has_value());

    auto put = test::awaitTask(zt->cases()->id("C-1")->stages()->id("S")->put(
        viewType(ZTViewType::FORM), Empty{}, ifMatch));
    const auto* putArguments =
        dynamic_cast<const TODOZT::ParameterContainer*>(put.internalFailure()->exception.get());
    ASSERT_NE(putArguments, nullptr);
    // any_cast throws when the value is absent or of another type, so this tells an Empty body
    // apart from having no body, as in the GET above.
    EXPECT_NO_THROW(std::any_cast<Empty>(putArguments->body())) << "the empty body is kept";
    EXPECT_EQ(putArguments->headers(), ifMatch);
    EXPECT_TRUE(transport->requests.empty());
}

TEST_F(CaseAPITree, TasksDoNotNeedTheirNodes) {
    transport->reply = {200, "{}", {}};
    // The temporary tree and its nodes are released at the end of this statement, before the task
    // is awaited. The task must therefore keep whatever it needs alive by itself.
    auto task = makeTransportZT(transport)->cases()->id("C-1")->followers()->get();
    EXPECT_EQ(outcome(std::move(task)), "200");
    EXPECT_EQ(sent().path, "/cases/C-1/followers");
}

TEST_F(CaseAPITree, OperationsByPath) {
    transport->reply = {200, R"({"ID":"C-1"})", Headers{{"ETag", "e"}}};
    // Path text cannot tell the compiler the result types, so they are given as template
    // arguments. The query is split off and parsed into typed parameters before sending.
    auto response = test::awaitTask(
        zt->getByPath<ZTCaseResponse, ETagContainer>("cases/C-1?viewType=form", noHeaders()));
    ASSERT_TRUE(response.isSuccess());
    EXPECT_EQ(sent().path, "/cases/C-1");
    EXPECT_EQ(sent().query, (StringMap{{"viewType", "form"}}));

    // The scripted reply is still 200 here, so the 404 and 405 outcomes below come from the tree's
    // own lookup and not from the transport.
    auto outcomeOf = [&](const char* path) {
        return outcome(zt->getByPath<ZTCaseResponse, ETagContainer>(path, noHeaders()));
    };
    // metadata and count can be reached by typed calls, but a data view node lists no children, so
    // a lookup by path does not find them.
    EXPECT_EQ(outcomeOf("data_views/X/metadata"), "HTTP 404");
    EXPECT_EQ(outcomeOf("data_views/X/count"), "HTTP 404");
    // Segments must be spelled as in the URL: the accessor name "dataViews" does not match
    // "data_views", and the case of letters counts.
    EXPECT_EQ(outcomeOf("dataViews/X"), "HTTP 404");
    EXPECT_EQ(outcomeOf("environmentinfo"), "HTTP 404");
    EXPECT_EQ(outcomeOf("assignments/A/navigationSteps/x"), "HTTP 404");
    // These paths do lead to a node, but it has no GET operation, which gives 405 and not 404. An
    // empty path and "/" both lead to the root.
    EXPECT_EQ(outcomeOf("cases"), "HTTP 405");
    EXPECT_EQ(outcomeOf("objects/O-1"), "HTTP 405");
    EXPECT_EQ(outcomeOf(""), "HTTP 405");
    EXPECT_EQ(outcomeOf("/"), "HTTP 405");

    transport->reply = {200, "{}", Headers{{"ETag", "e"}}};
    // A leading slash is accepted as well as its absence in the GET above.
    test::awaitTask(zt->postByPath<ZTCaseResponse, ETagContainer>(
        "/cases/C-1/processes/P-1?viewType=form", Empty{}, noHeaders()));
    EXPECT_EQ(sent().endpoint.text(), "POST /cases/{ID}/processes/{ID}");
    // The expected headers are Empty here because refreshing an action reads no header from the
    // reply, so the ETag in it is not needed.
    test::awaitTask(zt->patchByPath<ZTCaseResponse, HeadersContainer::Empty>(
        "cases/C-1/actions/Go/refresh?viewType=none", patchBody, ifMatch));
    EXPECT_EQ(sent().path, "/cases/C-1/actions/Go/refresh");
    EXPECT_EQ(sent().query, (StringMap{{"viewType", "none"}}));
    EXPECT_EQ(sent().headers, (StringMap{{"if-match", "\"7\""}}));
}

TEST_F(CaseAPITree, NamedChildrenWinOverIds) {
    // "next" could also be read as an assignment id. The cast succeeds just when the lookup has
    // picked the node made for that name, and the same holds for the three checks that follow.
    EXPECT_NE(std::dynamic_pointer_cast<ZTNextAssignment>(zt->findPathLeaf("assignments/next")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZTUploadAttachment>(zt->findPathLeaf("attachments/upload")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZTCaseStageNext>(zt->findPathLeaf("cases/C/stages/next")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZTAssignmentNavigationStepPrevious>(
                  zt->findPathLeaf("assignments/A/navigation_steps/previous")),
              nullptr);
    auto caseRefresh = std::dynamic_pointer_cast<ZTAssignmentActionRefresh>(
        zt->findPathLeaf("cases/C/actions/X/refresh"));
    // A query at the end of the path does not hinder the lookup of the node.
    auto assignmentRefresh = std::dynamic_pointer_cast<ZTAssignmentActionRefresh>(
        zt->findPathLeaf("assignments/A/actions/X/refresh?viewType=form"));
    ASSERT_NE(caseRefresh, nullptr);
    ASSERT_NE(assignmentRefresh, nullptr);
    // Cases and assignments share one refresh class, and comparing addresses shows that they share
    // one descriptor too, not two equal copies.
    EXPECT_EQ(&caseRefresh->patchSerialization(), &assignmentRefresh->patchSerialization());
    EXPECT_EQ(&caseRefresh->patchSerialization(),
              &ZTAssignmentActionRefresh::PATCH_SERIALIZATION());
}

TEST_F(CaseAPITree, ChildrenMapsAreBuiltOnceInTreeOrder) {
    const auto& children = zt->children();
    // Equal addresses show that the map is kept by the node and not rebuilt on each read.
    EXPECT_EQ(&children, &zt->children());
    std::vector<std::string> segments;
    for (const auto& entry : children)
        segments.push_back(entry.first);
    // The order is that of the tree and not alphabetical: attachments comes before assignments,
    // and casetypes is last.
    EXPECT_EQ(segments, (std::vector<std::string>{"attachments", "assignments", "cases", "channels",
                                                  "data_views", "environmentInfo", "objects",
                                                  "pages", "portals", "recents", "casetypes"}));
    // The map holds the very node that the typed accessor returns, so navigation by path and by
    // method meet in the same object.
    EXPECT_EQ(children.get("cases")->get(), zt->cases().get());
    EXPECT_TRUE(zt->dataViews()->id("D")->children().empty());
}

TEST_F(CaseAPITree, FirstReadsFromManyThreadsBuildOneChildrenMap) {
    // An id node whose children have not been read yet, so the eight threads compete for the first
    // build.
    auto cases = zt->cases()->id("C-1");
    // Sized up front so that the vector never reallocates while threads write; each thread writes
    // its own element, which needs no lock.
    std::vector<const PathElement::Children*> seen(8);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&, i] { seen[i] = &cases->children(); });
    }
    // Joining first makes the threads' writes visible here and finishes them before the pointers
    // are compared.
    for (auto& reader : readers)
        reader.join();
    for (const auto* children : seen) {
        EXPECT_EQ(children, seen.front());
    }
    // The seven are actions, processes, updates, views, followers, stages and attachments.
    EXPECT_EQ(seen.front()->size(), 7u);
}

TEST_F(CaseAPITree, SharedDescriptorsAreOneInstance) {
    // Held as an untyped pointer so that addresses can be compared whatever the descriptor's type.
    // Endpoints that take a view type and return a case with an ETag all use this one object.
    const void* shared = &CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE_ETAG();
    EXPECT_EQ(&zt->assignments()->next()->getSerialization(), shared);
    EXPECT_EQ(&zt->assignments()->id("A")->getSerialization(), shared);
    EXPECT_EQ(&zt->assignments()->id("A")->actions()->id("B")->getSerialization(), shared);
    EXPECT_EQ(&zt->cases()->id("C")->getSerialization(), shared);
    EXPECT_EQ(&zt->cases()->id("C")->actions()->id("B")->getSerialization(), shared);
    EXPECT_EQ(&zt->assignments()->id("A")->navigation_steps()->previous()->patchSerialization(),
              &ZTAssignmentNavigationStep::PATCH_SERIALIZATION());
    const void* empty = &CommonSerializationStrategies::EMPTY();
    EXPECT_EQ(&zt->attachments()->id("L")->deleteSerialization(), empty);
    EXPECT_EQ(&zt->cases()->id("C")->deleteSerialization(), empty);
    EXPECT_EQ(&zt->cases()->id("C")->followers()->id("u")->deleteSerialization(), empty);
    EXPECT_EQ(&zt->objects()->id("O")->followers()->id("u")->deleteSerialization(), empty);
    // Deleting updates returns a case, so it uses a descriptor with a response and not the empty
    // one shared by the deletions above.
    EXPECT_EQ(&zt->cases()->id("C")->updates()->deleteSerialization(),
              &CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE());
    EXPECT_EQ(&zt->recents()->getSerialization(),
              &CommonSerializationStrategies::ZT_RECENT_RESPONSE());
    EXPECT_EQ(&zt->casetypes()->id("T")->getSerialization(),
              &CommonSerializationStrategies::ZT_CASETYPE_RESPONSE());
    EXPECT_FALSE(ZTUploadAttachment::POST_SERIALIZATION().body().has_value())
        << "the upload is sent as it is";
}

// Checked at compile time: the exported alias names must denote the same types as the plain ones,
// not merely convertible ones.
static_assert(std::is_same_v<OrvaneNzt_apiZT, ZT> &&
              std::is_same_v<OrvaneLurn_apiResponse<int, NoHeaders>, Response<int, NoHeaders>> &&
              std::is_same_v<OrvaneNzt_apiETagContainerFactory, ETagContainer::Factory>);

TEST(TODOZT, IsOneTreeWithKeptNamedChildrenAndFreshIdNodes) {
    const auto& todo = TODOZT::shared();
    EXPECT_EQ(todo, TODOZT::shared());
    EXPECT_EQ(todo->cases(), todo->cases());
    auto first = todo->cases()->id("C-1");
    auto second = todo->cases()->id("C-1");
    // Id nodes are created anew on each call, even for the same id, so code must not rely on their
    // identity; named children such as cases() are kept.
    EXPECT_NE(first, second);
    EXPECT_EQ(outcome(first->stages()->get()), outcome(second->stages()->get()));
}

TEST(TODOZT, KeepsTheArgumentsOfTheCall) {
    // Kept in a variable so that the pointer stored with the failure can be compared with the one
    // passed in.
    auto parameters = viewType(ZTViewType::FORM);
    auto response = test::awaitTask(
        TODOZT::shared()->cases()->id("C")->stages()->next()->post(parameters, Empty{}, ifMatch));
    const auto* arguments = dynamic_cast<const TODOZT::ParameterContainer*>(
        response.internalFailure()->exception.get());
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(arguments->endpoint(), "POST /cases/{ID}/stages/next");
    EXPECT_EQ(arguments->urlParameters(), parameters);
    EXPECT_EQ(arguments->headers(), ifMatch);
    // Headers exist just for a success; asking a failed response for them throws and does not
    // return null.
    EXPECT_THROW((void)response.headers(), IllegalStateException);

    auto upload = test::awaitTask(TODOZT::shared()->attachments()->upload()->post(
        std::shared_ptr<const RawRequestContent>(std::make_shared<Upload>())));
    const auto* uploadArguments =
        dynamic_cast<const TODOZT::ParameterContainer*>(upload.internalFailure()->exception.get());
    EXPECT_FALSE(uploadArguments->body().has_value()) << "the upload passes no body on";

    auto patch =
        test::awaitTask(TODOZT::shared()->cases()->id("C")->views()->id("V")->refresh()->patch(
            noParameters(), patchBody, noHeaders()));
    const auto* patchArguments =
        dynamic_cast<const TODOZT::ParameterContainer*>(patch.internalFailure()->exception.get());
    // The body is stored under its concrete request type, which any_cast has to name exactly, and
    // it is compared by value with the one passed in.
    EXPECT_EQ(std::any_cast<ZTAssignmentPatchRequest>(patchArguments->body()), patchBody);
}

TEST(TODOZT, OperationsByPathReachItsNodes) {
    EXPECT_NE(std::dynamic_pointer_cast<ZTCaseStageNext>(
                  TODOZT::shared()->findPathLeaf("cases/C-1/stages/next")),
              nullptr);
    // The path has no viewType and the lookup still reaches the node, whose failure names the
    // endpoint's template and not the concrete path.
    auto response = test::awaitTask(TODOZT::shared()->postByPath<ZTCaseResponse, ETagContainer>(
        "cases/C-1/stages/next", Empty{}, ifMatch));
    EXPECT_EQ(response.internalFailure()->message,
              "Not implemented path: POST /cases/{ID}/stages/next");
}

}  // namespace
}  // namespace orvane
