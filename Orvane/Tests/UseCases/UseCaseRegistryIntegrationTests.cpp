// The use cases as the facade's registry makes them, against the local case API server: exact
// requests per server mode, environment properties from the bootstrap, failures as the server
// gave them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Application/StackBinderDoubles.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Model/Fixtures.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Orvane/Tests/UseCases/RegistryFixture.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/UseCases/CaseFetching.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/UseCases/FetchMetadataImpl.h"
#include "Orvane/UseCases/ServerUseCases.h"

namespace orvane {
namespace {

using testing::Started;
using testing::UseCaseRegistry;

// The same call with the same id is made in both modes. One mode asks for the case's details view
// by path, the other for the whole case with the view type in the query.
TEST_F(UseCaseRegistry, ACaseIsReadTheWayItsServerModeReadsIt) {
    struct Case {
        bool skyramp;
        std::string path;
        std::string query;
    };
    for (const Case& c : {Case{false, "/cases/C-7/views/qyDetails", ""},
                          Case{true, "/cases/C-7", "viewType=page"}}) {
        SCOPED_TRACE(c.path);
        // The server outlives a round of the loop, so its record is emptied for the count below to
        // cover this round's request alone.
        server.clearRequests();
        std::shared_ptr<UseCases> useCases = build(c.skyramp);
        ZTCaseResponse response = test::awaitTask(useCases->common().fetchCase()->invoke("C-7"));
        // The id comes from the server's answer, not from the requested "C-7", which shows that
        // the body was decoded rather than the argument echoed.
        EXPECT_EQ(response.data.caseInfo.id, "O-1001");
        auto requests = caseApiRequests();
        // Stops the test here on a wrong count, because the next lines index into the list.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(requests[0].query, c.query);
        // The round's facade is shut down and dropped before the next round builds one in the
        // other mode.
        facade->onDestroy();
        facade.reset();
    }
}

// A view's name becomes part of the path, while a page's class goes into the query and only the
// page's name into the path.
TEST_F(UseCaseRegistry, ACaseViewAndAPageSendTheirArgumentsWhereTheyBelong) {
    std::shared_ptr<UseCases> useCases = build(false);
    test::awaitTask(useCases->widget().fetchCaseView()->invoke("C-7", "qyAudit"));
    test::awaitTask(useCases->common().fetchPage()->invoke("Home", "Data-Portal"));
    auto requests = caseApiRequests();
    // Each call was awaited before the next began, so the requests stand in call order and can be
    // checked by index.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/cases/C-7/views/qyAudit");
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[1].path, "/pages/Home");
    EXPECT_EQ(requests[1].query, "pageClass=Data-Portal");
}

TEST_F(UseCaseRegistry, AMissingCaseFailsAsTheServersClientError) {
    std::shared_ptr<UseCases> useCases = build(false);
    // The answer is set for the exact path that this mode asks for. If fetchCase() used another
    // path, the 404 would not be met and the test would fail.
    caseApi->setAnswer("GET", "/cases/C-404/views/qyDetails", {404, "{}", {}});
    try {
        test::awaitTask(useCases->common().fetchCase()->invoke("C-404"));
        // Reached only if nothing was thrown. An exception of another type passes the catch below
        // and fails the test as well.
        FAIL() << "no failure";
    } catch (const ClientErrorException& e) {
        // std::get throws if the failure holds another alternative, so this line checks both that
        // it is an HTTP failure and that its code is 404.
        EXPECT_EQ(std::get<HttpFailure>(e.failure()).code, 404);
    }
}

TEST_F(UseCaseRegistry, EnvironmentPropertiesComeFromTheCurrentBootstrap) {
    std::shared_ptr<UseCases> useCases = build(false);
    // Taken before the bootstrap and used after it as well: the same instance must see the new
    // properties, so it may not keep a copy from the time it was made.
    std::shared_ptr<ResolveEnvProperty> resolve = useCases->common().resolveEnvProperty();
    // With no bootstrap yet there is nothing to look in, and this is a different exception from
    // the one for an unknown name further down.
    EXPECT_THROW(resolve->invoke("USER_ID"), IllegalStateException);
    bootstrap();
    struct Case {
        std::string name;
        std::string value;
    };
    // The "@ENV " prefix is optional, so both spellings of USER_NAME give "Operator". A known
    // property with an empty value, as USER_IMAGE here, gives an empty string and does not throw.
    for (const Case& c :
         {Case{"USER_NAME", "Operator"}, Case{"@ENV USER_NAME", "Operator"},
          Case{"USER_ID", "operator@example.com"}, Case{"WORK_GROUP", "Sales"},
          Case{"ACCESS_GROUP", "OrderApp:Users"}, Case{"APPLICATION_DESC", "Orders"},
          Case{"APPLICATION_NAME", "OrderApp"}, Case{"LOCALE", "en-GB"},
          Case{"TIMEZONE", "Europe/London"}, Case{"USER_IMAGE", ""}})
        EXPECT_EQ(resolve->invoke(c.name), c.value) << c.name;
    // `lookedUp` is the name left once the prefix has been taken off, as the error message quotes
    // it.
    struct Bad {
        std::string name;
        std::string lookedUp;
    };
    // Names and prefix are case-sensitive, and the prefix includes exactly one space. "@ENV
    // USER_NAME" with two spaces therefore loses five characters and leaves " USER_NAME", which is
    // unknown, while "@ENVUSER_NAME" has no prefix to lose and is looked up whole.
    for (const Bad& c : {Bad{"user_name", "user_name"}, Bad{"@env USER_NAME", "@env USER_NAME"},
                         Bad{"@ENV  USER_NAME", " USER_NAME"},
                         Bad{"@ENVUSER_NAME", "@ENVUSER_NAME"}, Bad{"", ""}}) {
        try {
            resolve->invoke(c.name);
            ADD_FAILURE() << "no failure for " << c.name;
        } catch (const IllegalArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid enum value name: " + c.lookedUp);
        }
    }
}

// The registry's tree builder: an "@ENV" data-source parameter goes as the signed-in operator's
// value, and a case's tabs link to the case's own URL.
TEST_F(UseCaseRegistry, TreesTakeEnvironmentValuesAndCaseLinksFromTheRegistry) {
    std::shared_ptr<UseCases> useCases = build(false);
    // Must come before the trees are built, since resolving an environment property without a
    // bootstrap throws.
    bootstrap();
    // Builds through the registry's own use case, not through TreeHarness, so the environment and
    // the routes are those that the facade wired up.
    const auto built = [&](const ZTCaseResponse& response) {
        return test::awaitTask(useCases->widgetHost().buildRootWidget()->invoke(
                                   ViewId::root(0, NavigationItemId{1}), response))
            .rootWidget;
    };

    // The list's parameters mix an environment reference with a plain value, so one build shows
    // the first replaced and the second passed on unchanged.
    WidgetPtr form = built(testing::formResponse(
        R"([{"type": "reference", "config": {"name": "qxOrders", "type": "view"}}])", "{}",
        R"("qxOrders": {"type": "View", "name": "qxOrders", "classID": "Qx-Work",
             "config": {"template": "ListView", "label": "@L Orders", "referenceList": "D_qxOrders",
               "parameters": {"qxOwner": "@ENV USER_ID", "qxLimit": "50"},
               "presets": [{"name": "qxDefault", "template": "Gallery", "children": [
                 {"type": "Region", "name": "Columns", "children": [
                   {"type": "TextInput", "config": {"value": "@P .qxOrderID",
                                                    "label": "@L Order"}}]}]}]}})"));
    // Finds the list by its data source definition, not by name or kind; the count of one then
    // proves that no other widget of the form carries such a definition.
    std::vector<WidgetPtr> lists = view::findAll(form, [](const view::Widget& widget) {
        return std::as_const(*widget.viewModel()).internalState().dataSourceDefinition.has_value();
    });
    ASSERT_EQ(lists.size(), 1u);
    // Both parameters are static after the build: "@ENV USER_ID" has already become the operator's
    // id, so a later fetch needs no environment lookup. Their order is that of the JSON.
    EXPECT_EQ(
        std::as_const(*lists[0]->viewModel()).internalState().dataSourceDefinition->parameters,
        (std::vector<widgets::DataSourceParameter>{
            widgets::StaticParameter{"qxOwner", "operator@example.com"},
            widgets::StaticParameter{"qxLimit", "50"}}));

    // The route "case/{workID}" opens "ORG-APP-WORK {workID}".
    auto claim = decodeJson<ZTCaseResponse>(test::readFile(
        test::sourceDirectory("Orvane/Tests/Widgets/Tree/fixtures") / "case_view.json"));
    // Replaces the fixture's id with one that fits the route. "ORG-APP-WORK O-7" matches
    // "ORG-APP-WORK {workID}" with workID "O-7", which gives the "case/O-7" at the end of the link
    // below.
    claim.data.caseInfo.id = "ORG-APP-WORK O-7";
    WidgetPtr screen = built(claim);
    std::vector<WidgetPtr> cases = view::findAll(screen, [](const view::Widget& widget) {
        return view::stateAs<view::CaseViewState>(widget.state().get()) != nullptr;
    });
    ASSERT_EQ(cases.size(), 1u);
    std::vector<std::optional<std::string>> urls;
    for (const auto& tab : view::stateAs<view::CaseViewState>(cases[0]->state().get())->tabs)
        urls.push_back(tab.url);
    // The expected link starts at the local server's own address, so it is put together at run
    // time and not written out as a constant.
    const std::string link = server.url("/kxweb/KXAuth/app/OrderApp/case/O-7");
    // The tabs share the case's link and differ only in the view named in the query, in the order
    // in which the case view lists them.
    EXPECT_EQ(urls,
              (std::vector<std::optional<std::string>>{link + "?view=qyDetailsTab&noPortal=true",
                                                       link + "?view=qyHistoryTab&noPortal=true",
                                                       link + "?view=qyUtilities&noPortal=true"}));
}

TEST_F(UseCaseRegistry, EveryMemberIsOneInstancePerRegistryAndTheModeChoosesThree) {
    for (bool skyramp : {false, true}) {
        SCOPED_TRACE(skyramp);
        std::shared_ptr<UseCases> useCases = build(skyramp);
// Asks for the member twice and compares the pointers. `first` stays alive during the second call,
// so a newly made instance could not turn up at the same address and pass as the same one.
#define ORVANE_EXPECT_MEMBER(group, Type, member)                 \
    {                                                             \
        std::shared_ptr<Type> first = useCases->group().member(); \
        EXPECT_NE(first, nullptr) << #member;                     \
        EXPECT_EQ(first, useCases->group().member()) << #member;  \
    }
// The use-case lists pass three arguments per entry. These adapters add the group's accessor name
// and drop `how`, which has no part in the check.
#define ORVANE_EXPECT_WIDGET_HOST(Type, member, how) ORVANE_EXPECT_MEMBER(widgetHost, Type, member)
#define ORVANE_EXPECT_WIDGET(Type, member, how) ORVANE_EXPECT_MEMBER(widget, Type, member)
#define ORVANE_EXPECT_COMMON(Type, member, how) ORVANE_EXPECT_MEMBER(common, Type, member)
#define ORVANE_EXPECT_FORM(Type, member, how) ORVANE_EXPECT_MEMBER(form, Type, member)
        // Each list expands to one checking block per entry, so a use case added to a list is
        // covered here without a change to this test.
        ORVANE_WIDGET_HOST_USE_CASES(ORVANE_EXPECT_WIDGET_HOST)
        ORVANE_WIDGET_USE_CASES(ORVANE_EXPECT_WIDGET)
        ORVANE_COMMON_USE_CASES(ORVANE_EXPECT_COMMON)
        ORVANE_FORM_USE_CASES(ORVANE_EXPECT_FORM)
#undef ORVANE_EXPECT_FORM
#undef ORVANE_EXPECT_COMMON
#undef ORVANE_EXPECT_WIDGET
#undef ORVANE_EXPECT_WIDGET_HOST
#undef ORVANE_EXPECT_MEMBER
        EXPECT_EQ(dynamic_cast<FetchCaseSkyramp*>(useCases->common().fetchCase().get()) != nullptr,
                  skyramp);
        // The cast gives null for any other implementation, so comparing with the flag covers both
        // directions: the type must be there in one mode and must not be in the other.
        EXPECT_EQ(
            dynamic_cast<ToggleFollowSkyramp*>(useCases->common().toggleFollow().get()) != nullptr,
            skyramp);
        EXPECT_EQ(dynamic_cast<FetchOperatorDetailsSkyramp*>(
                      useCases->widget().fetchOperatorDetails().get()) != nullptr,
                  skyramp);
        facade->onDestroy();
        facade.reset();
    }
}

using Rows = FetchDatapage::Rows;

TEST_F(UseCaseRegistry, EqualDataPageCallsThroughOneCacheShareOneRequest) {
    std::shared_ptr<FetchDatapage> fetch = build(false)->widget().fetchDatapage();
    auto cache = std::make_shared<FetchDatapage::Cache>();
    // Holds the answers back so that the calls below are in flight together; otherwise the first
    // could finish before the second starts, and sharing a running load would not be tested.
    std::shared_ptr<TestGate> gate = caseApi->hold("POST", "/data_views/D_qxOrders");
    const DataViewsRequest::Paging first{1, 50};

    // `a` and `b` have equal arguments and the same cache, so they wait on one load. `otherPage`
    // differs only in its page number, which is enough to make it a separate one.
    Started<Rows> a(fetch->invoke("D_qxOrders", nullptr, std::nullopt, first, cache));
    Started<Rows> b(fetch->invoke("D_qxOrders", nullptr, std::nullopt, first, cache));
    Started<Rows> otherPage(
        fetch->invoke("D_qxOrders", nullptr, std::nullopt, DataViewsRequest::Paging{2, 50}, cache));
    // Three calls but two requests: one for page 1, shared by `a` and `b`, and one for page 2.
    // Waiting for both makes sure that the load is under way before `a` is cancelled.
    ASSERT_TRUE(requestsReach("POST", "/data_views/D_qxOrders", 2));
    // The first caller leaves; the load goes on for the second.
    a.cancel();
    EXPECT_THROW(a.get(), CancellationException);
    // Opened only after the cancelled caller has ended, so the rows that `b` gets were answered
    // after `a` had left.
    gate->open();
    EXPECT_EQ(b.get().size(), 2u);
    EXPECT_EQ(otherPage.get().size(), 2u);
    // By now the load of page 1 has finished, and this call is served from the kept result: the
    // count below is still 2.
    EXPECT_EQ(
        test::awaitTask(fetch->invoke("D_qxOrders", nullptr, std::nullopt, first, cache)).size(),
        2u);
    EXPECT_EQ(requestCount("POST", "/data_views/D_qxOrders"), 2u);
    // The two pages are asked at once, so they may arrive in either order.
    std::vector<std::string> bodies;
    for (const auto& request :
         server.requests("POST", caseApi->apiPath() + "/data_views/D_qxOrders"))
        bodies.push_back(request.body);
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"paging":{"pageNumber":1,"pageSize":50}})",
                                                R"({"paging":{"pageNumber":2,"pageSize":50}})"}));

    // Without the cache, or after clearing it, each call asks the server.
    test::awaitTask(fetch->invoke("D_qxOrders", nullptr, std::nullopt, first));
    cache->clear();
    test::awaitTask(fetch->invoke("D_qxOrders", nullptr, std::nullopt, first, cache));
    // The two from before, one for the call without a cache and one for the call after clear().
    EXPECT_EQ(requestCount("POST", "/data_views/D_qxOrders"), 4u);
}

TEST_F(UseCaseRegistry, AFailedDataPageLoadIsNotKept) {
    std::shared_ptr<FetchDatapage> fetch = build(false)->widget().fetchDatapage();
    auto cache = std::make_shared<FetchDatapage::Cache>();
    // The queued 500 serves one request, so the second call below gets the server's usual two
    // rows.
    caseApi->enqueueAnswer("POST", "/data_views/D_qxOrders", {500, "{}", {}});
    EXPECT_THROW(
        test::awaitTask(fetch->invoke("D_qxOrders", nullptr, std::nullopt, std::nullopt, cache)),
        ServerErrorException);
    EXPECT_EQ(
        test::awaitTask(fetch->invoke("D_qxOrders", nullptr, std::nullopt, std::nullopt, cache))
            .size(),
        2u);
    // A kept failure would have thrown again without a second request, so the count shows that the
    // second call did go to the server.
    EXPECT_EQ(requestCount("POST", "/data_views/D_qxOrders"), 2u);
}

TEST_F(UseCaseRegistry, ADataSourcesParametersComeFromItsDefinitionOrNoRequestIsSent) {
    std::shared_ptr<UseCases> useCases = build(false);
    std::shared_ptr<FetchDatapage> fetch = useCases->widget().fetchDatapage();
    ZTCaseResponse response = test::awaitTask(useCases->common().fetchCase()->invoke("C-7"));
    // The fetch takes a widget tree because a referenced parameter is read from the field it
    // names; its default is used when the tree has no such field.
    WidgetPtr root = test::awaitTask(useCases->widgetHost().buildRootWidget()->invoke(
                                         ViewId::root(0, NavigationItemId{1}), response))
                         .rootWidget;
    using Parameter = ZTDataViewsMetadataResponse::Parameter;
    // `parameters` is what the definition asks to send and `metadata` is what the data page
    // declares. The two are matched by parameter name to decide whether an empty value may go out.
    struct Case {
        std::string what;
        std::vector<widgets::DataSourceParameter> parameters;
        std::vector<Parameter> metadata;
        std::optional<std::string> body;  // none: nothing sent
    };
    // With no parameters the body is "{}", without the dataViewParameters key; otherwise all
    // values share one object in a one-element array. An empty value is sent only if the metadata
    // declares the parameter and does not require it: qzRegion "" goes out with the flag false,
    // and is held back with the flag true or with no declaration.
    const std::vector<Case> cases = {
        {"none", {}, {}, "{}"},
        {"static and a field not on screen with its default",
         {widgets::StaticParameter{"qzRegion", "North"},
          widgets::ReferencedParameter{"qzStatus", ".qxStatus", "Open", false}},
         {},
         R"({"dataViewParameters":[{"qzRegion":"North","qzStatus":"Open"}]})"},
        {"an empty optional value is sent empty",
         {widgets::ReferencedParameter{"qzRegion", ".qxRegion", "", false}},
         {Parameter{"qzRegion", "Text", false}},
         R"({"dataViewParameters":[{"qzRegion":""}]})"},
        {"an empty required value",
         {widgets::ReferencedParameter{"qzRegion", ".qxRegion", "", false}},
         {Parameter{"qzRegion", "Text", true}},
         std::nullopt},
        {"an empty value the data page does not declare",
         {widgets::StaticParameter{"qzRegion", ""}},
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts with an empty record, so a request left from the round before cannot
        // pass for one of this round.
        server.clearRequests();
        widgets::DataSourceDefinition definition;
        definition.dataPageName = "D_qxOrders";
        definition.parameters = c.parameters;
        Rows rows = test::awaitTask(fetch->invoke(root, definition, c.metadata));
        auto sent = server.requests("POST", caseApi->apiPath() + "/data_views/D_qxOrders");
        // A request held back is not an error: the call completes normally with no rows.
        if (!c.body) {
            EXPECT_TRUE(rows.empty());
            EXPECT_TRUE(sent.empty());
            continue;
        }
        EXPECT_EQ(rows.size(), 2u);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, *c.body);
    }
}

TEST_F(UseCaseRegistry, MetadataIsAskedOncePerDataPageUntilTheNextBootstrap) {
    std::shared_ptr<FetchMetadata> fetch = build(false)->widget().fetchMetadata();
    bootstrap();
    widgets::DataSourceDefinition orders;
    orders.dataPageName = "D_qxOrders";
    // Remote filtering needs a field to filter by, so this definition names one; the second
    // definition below differs from it only in leaving this out.
    orders.fieldsForDynamicFiltering.insert("qyID");
    FetchMetadata::Result result = test::awaitTask(fetch->invoke(orders));
    EXPECT_TRUE(result.queryable);
    EXPECT_FALSE(result.searchable);
    EXPECT_TRUE(result.remoteFilteringPossible);
    ASSERT_EQ(result.parameters.size(), 1u);
    EXPECT_EQ(result.parameters[0].name, "qzRegion");

    // The stored answer serves another definition of the data page, computed for it.
    widgets::DataSourceDefinition unfiltered;
    unfiltered.dataPageName = "D_qxOrders";
    // The answer is no longer true although the metadata is the same, so the stored part is what
    // the server said, and the filtering flag is worked out per definition.
    EXPECT_FALSE(test::awaitTask(fetch->invoke(unfiltered)).remoteFilteringPossible);
    // Local metadata serves without a request and is not stored.
    widgets::DataSourceDefinition local;
    local.dataPageName = "D_qxLocal";
    local.localMetadata = DataPageMeta{};
    local.localMetadata->isQueryable = true;
    // The parameter is given by name alone, which shows the fallback: its data type comes out as
    // "string".
    local.localMetadata->parameters.push_back(
        serializablePage([](SerializablePageBuilder& b) { b.scalar("name", "qzKind"); }));
    FetchMetadata::Result fromLocal = test::awaitTask(fetch->invoke(local));
    ASSERT_EQ(fromLocal.parameters.size(), 1u);
    EXPECT_EQ(fromLocal.parameters[0].name, "qzKind");
    EXPECT_EQ(fromLocal.parameters[0].dataType, "string");
    // One request for the two definitions of D_qxOrders, and none for the data page that brought
    // its own metadata.
    EXPECT_EQ(requestCount("GET", "/data_views/D_qxOrders/metadata"), 1u);
    EXPECT_EQ(requestCount("GET", "/data_views/D_qxLocal/metadata"), 0u);

    // A new sign-in bootstraps again: nothing of the previous session is reused.
    bootstrap();
    // The same definition as in the first call, so only the new bootstrap can be the reason for
    // the second request.
    test::awaitTask(fetch->invoke(orders));
    EXPECT_EQ(requestCount("GET", "/data_views/D_qxOrders/metadata"), 2u);
}

// Calls the deciding function directly with metadata made by hand, so no server answer is
// involved.
TEST_F(UseCaseRegistry, RemoteFilteringNeedsAQueryableViewAndATextFilterField) {
    ZTDataViewsMetadataResponse metadata;
    metadata.isQueryable = true;
    // One field of type Decimal and one of type Text, so that the type alone separates the cases
    // below.
    metadata.fields = {{"qyAmount", "Amount", "Decimal"}, {"qyName", "Name", "Text"}};
    struct Case {
        bool queryable;
        std::vector<std::string> filterFields;
        bool possible;
    };
    // One suitable field is enough: qyAmount alone gives false, and adding qyName gives true. A
    // field that the metadata does not list, as qyOther, counts as suitable too. With no filter
    // fields, or with a view that is not queryable, the answer is false.
    for (const Case& c : {Case{true, {}, false}, Case{true, {"qyAmount"}, false},
                          Case{true, {"qyAmount", "qyName"}, true}, Case{true, {"qyOther"}, true},
                          Case{false, {"qyName"}, false}}) {
        metadata.isQueryable = c.queryable;
        widgets::DataSourceDefinition definition;
        for (const std::string& field : c.filterFields)
            definition.fieldsForDynamicFiltering.insert(field);
        EXPECT_EQ(remoteFilteringPossible(metadata, definition), c.possible)
            << c.queryable << " " << c.filterFields.size();
    }
}

TEST_F(UseCaseRegistry, ACaseWideRefreshGoesToItsLinkAndAStepRefreshSendsNothing) {
    std::shared_ptr<Refresh> refresh = build(false)->form().refresh();
    // Taken from the server before the call, as the refresh must send this same value back in
    // If-Match.
    const std::string eTag = caseApi->currentETag();
    FormTaskAdvance::BodyParams body;
    // This parameter does not show up in the expected body further down, which holds only the
    // empty content and the contextData flag.
    body.insertOrAssign("qxSubmitOnly", "1");
    test::awaitTask(refresh->invoke(
        FormTaskAdvance::Case{eTag, "/cases/Q-1/actions/qxEdit/refresh?viewType=form", body}, {}));
    auto requests = caseApiRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PATCH");
    EXPECT_EQ(requests[0].path, "/cases/Q-1/actions/qxEdit/refresh");
    // viewType=none is laid over the link's own.
    EXPECT_EQ(requests[0].query, "viewType=none");
    EXPECT_EQ(requests[0].header("If-Match"), eTag);
    EXPECT_EQ(requests[0].body, R"({"content":{},"contextData":false})");

    // Drops the case-wide refresh from the record, so that the check for no requests at the end
    // covers the step refresh alone.
    server.clearRequests();
    try {
        // A step is refused by an exception and not skipped in silence, so a caller cannot take it
        // for a finished refresh.
        test::awaitTask(
            refresh->invoke(FormTaskAdvance::NavigateToStep{eTag, "A-1", "previous", {}}, {}));
        ADD_FAILURE() << "refreshed a step";
    } catch (const IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Refresh is not currently supported for NavigateToStep");
    }
    // The refusal has to come before anything is sent, not after a request whose answer is then
    // dropped.
    EXPECT_TRUE(caseApiRequests().empty());
}

}  // namespace
}  // namespace orvane
