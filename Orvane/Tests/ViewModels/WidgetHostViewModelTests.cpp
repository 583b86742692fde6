// The widget host of one screen over the real use cases and the local case API server: builds and
// rebuilds, refreshes (also overtaken by a build), value changes with their duplicates,
// expressions, reloads and server refreshes, and the errors that reach the screen.

#include <gtest/gtest.h>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/Widgets/View/Intent.h"
#include "TestSupport/TestLabels.h"

namespace orvane::host_tests {
namespace {

using testing::formResponse;
using testing::HostHarness;

// The name is used for both the property and the label: input("qxNote") reads "@P .qxNote" with
// the label "@L qxNote". The extra text is pasted unchecked into the config object, so it must
// start with a comma and hold whole JSON members.
std::string input(const std::string& name, const std::string& extra = "") {
    return R"({"type": "TextInput", "config": {"value": "@P .)" + name + R"(", "label": "@L )" +
           name + "\"" + extra + "}}";
}

// A drop-down of cities fed by a data page whose parameter is the country field's value, hidden
// until "qxShow" is "yes".
constexpr const char* kCityField =
    R"({"qxCity": {"classID": "Qx-Work", "type": "Text", "datasource": {"tableType": "DataPage",
        "name": "D_qxCities", "propertyForValue": ".Code", "propertyForDisplayText": ".Label",
        "parameters": [{"name": "country", "value": "@P .qxCountry"}]}}})";
constexpr const char* kCityDropDown =
    R"({"type": "Dropdown", "config": {"value": "@P .qxCity", "label": "@L City",
        "datasource": "@ASSOCIATED .qxCity", "visibility": "@E .qxShow == 'yes'"}})";

class WidgetHostViewModelTest : public ::testing::Test {
  protected:
    // The data page is set up before any form is built. Its rows are the same for every country,
    // so the tests see a changed parameter in the request bodies and not in the options.
    WidgetHostViewModelTest() {
        server.install(caseApi);
        caseApi->dataViews().setMetadata(
            "D_qxCities",
            R"({"classID": "Qx-City", "className": "City", "structure": "list",
                "isQueryable": true, "isSearchable": false, "name": "D_qxCities",
                "fields": [{"fieldID": "Code", "name": "Code", "dataType": "Text", "category": "",
                            "isReadOnly": true}],
                "parameters": [{"name": "country", "dataType": "Text", "required": true}]})");
        // Code and Label are the names that kCityField reads for an option's value and its display
        // text.
        caseApi->dataViews().setRows("D_qxCities", R"([{"Code": "AMS", "Label": "Amsterdam"},
                                                       {"Code": "RTM", "Label": "Rotterdam"}])");
    }

    // One body for each load of the cities: the size tells how often the drop-down loaded, and the
    // body shows with which country.
    std::vector<std::string> cityQueries() const {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request :
             server.requests("POST", caseApi->apiPath() + "/data_views/D_qxCities"))
            bodies.push_back(request.body);
        return bodies;
    }
    // The when object holds the conditions that "@W" looks up by name, such as qxWhen. The
    // arguments left out stand for empty JSON objects, so a plain form needs only its elements.
    ZTCaseResponse form(const std::string& elements, const std::string& content = "{}",
                        const std::string& fields = "{}", const std::string& when = "{}") {
        return formResponse(elements, content, "", fields, when);
    }
    std::size_t count(const std::vector<std::string>& texts, const std::string& prefix) const {
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& text) { return text.starts_with(prefix); });
    }

    // The order matters: members are built from top to bottom, and the harness takes its address
    // from the server, which must exist by then. They are destroyed in reverse, so the harness
    // goes before the server.
    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    HostHarness harness{server.url("/kxweb"), "OrderApp"};
};
VELTRA_FIXTURE_STARTS_SERVERS(WidgetHostViewModelTest);

TEST_F(WidgetHostViewModelTest, ABuildOpensItsTreeAndARebuildDestroysTheOldOne) {
    // A refresh before any tree only ends the form's refresh.
    harness.send(std::make_shared<view::widgethost::ApplyRefresh>(
        view::IdRef::make<view::AdapterViewId>(harness.screen), form("[" + input("qxNote") + "]")));
    harness.dispatchers->drain();
    EXPECT_EQ(harness.engine->calls, std::vector<std::string>{"refreshFinished"});
    EXPECT_EQ(harness.states, std::vector<std::string>{"Closed"});

    // The first build passes through Loading, because there is no tree to show yet.
    harness.build(form("[" + input("qxNote") + "]"));
    EXPECT_EQ(harness.states,
              (std::vector<std::string>{"Closed", "Loading", "Opened(false, Q-1)"}));
    // The test's own pointer keeps the old field alive after the rebuild drops it, so that its
    // view model can still be asked whether its scope was disposed.
    auto note = harness.field("qxNote");
    ASSERT_TRUE(note);
    std::shared_ptr<view::DataPageCache> cache = harness.host->dataPageCache();

    harness.build(form("[" + input("qxOther") + "]"));
    // A rebuild does not go back to Loading. The screen stays Opened, with the first value true
    // while the new tree is being made and false once it is there.
    EXPECT_EQ(harness.states,
              (std::vector<std::string>{"Closed", "Loading", "Opened(false, Q-1)",
                                        "Opened(true, Q-1)", "Opened(false, Q-1)"}));
    EXPECT_TRUE(note->viewModel()->scope().isDisposed());
    EXPECT_TRUE(harness.field("qxOther"));
    // The cache is emptied, not replaced.
    EXPECT_EQ(harness.host->dataPageCache(), cache);
}

TEST_F(WidgetHostViewModelTest, ARefreshOvertakenByABuildPublishesNothingOfTheOldTree) {
    const view::WidgetPtr old = harness.build(form("[" + input("qxNote") + "]"));
    harness.send(std::make_shared<view::widgethost::ApplyRefresh>(
        view::IdRef::make<view::AdapterViewId>(harness.screen), form("[" + input("qxNote") + "]")));
    // The refresh waits for its tree, built in the background; the build begins meanwhile.
    harness.dispatchers->queue->runAll();
    // This build is sent after the refresh has started but before it could finish. Sent after the
    // next drain, it would be an ordinary rebuild and the overlap would go untested.
    harness.send(std::make_shared<view::widgethost::BuildView>(
        view::IdRef::make<view::AdapterViewId>(harness.screen),
        form("[" + input("qxOther") + "]")));
    harness.dispatchers->drain();

    // The overtaken refresh still reports its end, exactly once, so whoever waits for it is not
    // left waiting.
    EXPECT_EQ(harness.engine->calls, std::vector<std::string>{"refreshFinished"});
    // Two roots were opened, the first build's and the second build's. A third would mean that the
    // refresh had published a tree of its own.
    ASSERT_EQ(harness.openedRoots.size(), 2u);
    EXPECT_EQ(harness.openedRoots[0], old);
    EXPECT_NE(harness.openedRoots[1], old);
    EXPECT_EQ(harness.host->rootWidget(), harness.openedRoots[1]);
    EXPECT_TRUE(harness.field("qxOther"));
}

// Loading on show, expressions, parameter changes, duplicates: a form whose hidden drop-down of
// cities depends on the country.
TEST_F(WidgetHostViewModelTest, AScriptedFormLoadsShowsReloadsAndCopiesValues) {
    // The city has its value "AMS" from the start although qxShow is "no", so the later load has
    // to find the option for a value that is already there. The two qxNote inputs are the
    // duplicates used at the end.
    harness.build(form("[" + input("qxCountry") + "," + input("qxShow") + "," + kCityDropDown +
                           "," + input("qxNote") + "," + input("qxNote") + "]",
                       R"({"qxCountry": "NL", "qxShow": "no", "qxCity": "AMS"})", kCityField));
    auto city = std::dynamic_pointer_cast<view::SelectableWidget>(harness.named("qxCity"));
    ASSERT_TRUE(city);
    EXPECT_FALSE(city->state()->visible);
    // Work that is still waiting gets its turn first. Otherwise the empty list of queries could
    // just mean that the load had not begun.
    ASSERT_TRUE(harness.fastForwardBy());
    EXPECT_TRUE(cityQueries().empty()) << "hidden, it loads nothing";

    // The expression shows it: it loads once.
    harness.type("qxShow", "yes");
    // The options come from a real request to the local server, so the test drains until they have
    // arrived instead of draining once.
    ASSERT_TRUE(harness.drainUntil([&] { return !city->state()->options.empty(); }));
    EXPECT_TRUE(city->state()->visible);
    EXPECT_EQ(cityQueries().size(), 1u);
    EXPECT_EQ(city->state()->value, "AMS");
    ASSERT_TRUE(city->state()->selectedOption);
    EXPECT_EQ(city->state()->selectedOption->primaryDisplay, "Amsterdam");

    // Another country reloads the options; the server still has the city, which stays.
    harness.type("qxCountry", "BE");
    // There are two waits because the request reaches the server before its answer is handled.
    // Checking the value after the first wait alone could look at a load still under way.
    ASSERT_TRUE(harness.drainUntil([&] { return cityQueries().size() == 2; }));
    ASSERT_TRUE(harness.drainUntil([&] { return !city->state()->loading; }));
    EXPECT_NE(cityQueries()[1].find("\"BE\""), std::string::npos) << cityQueries()[1];
    EXPECT_EQ(city->state()->value, "AMS");
    EXPECT_TRUE(city->state()->error.isNone());

    // A reload that fails keeps the value for the submit and shows the failure.
    caseApi->setAnswer("POST", "/data_views/D_qxCities", {500, "{}", {}});
    harness.type("qxCountry", "DE");
    ASSERT_TRUE(harness.drainUntil([&] { return !city->state()->error.isNone(); }));
    EXPECT_EQ(city->state()->error, view::FieldStateError::dataLoading());
    EXPECT_EQ(city->state()->value, "AMS");
    EXPECT_FALSE(city->state()->loading);

    // A duplicate takes the value as if typed, without a change of its own.
    harness.engine->sent.clear();
    // The list was emptied just before, so it holds only what this one change sends: a single
    // ValueChanged that names the first input and none that names its duplicate.
    harness.type("qxNote", "copied");
    EXPECT_EQ(harness.field("qxNote", 1)->state()->value, "copied");
    EXPECT_EQ(harness.engine->sent,
              std::vector<std::string>{
                  "ValueChanged(widgetId=" + harness.named("qxNote")->id().toString() +
                  ", requireRefresh=false)"});
    // Nothing here needs the server to refresh the form.
    ASSERT_TRUE(harness.fastForwardBy());
    // The prefix "refresh" also matches "refreshFinished", so a count of zero rules out both
    // calls.
    EXPECT_EQ(count(harness.engine->calls, "refresh"), 0u);
}

// A location's duplicate takes its value and its coordinates, as if set there.
TEST_F(WidgetHostViewModelTest, ALocationsDuplicateTakesItsValueAndItsCoordinates) {
    const std::string site =
        R"({"type": "Location", "config": {"value": "@P .qxSite", "label": "@L Site",
             "coordinates": "@P .qxSitePoint"}})";
    // Both widgets are made from the same JSON and so share the value and the coordinates
    // property, which makes them duplicates of each other.
    harness.build(form("[" + site + "," + site + "]"));
    auto first = std::dynamic_pointer_cast<view::LocationWidget>(harness.named("qxSite"));
    auto second = std::dynamic_pointer_cast<view::LocationWidget>(harness.named("qxSite", 1));
    ASSERT_TRUE(first && second);
    // Value and coordinates are set between focus and unfocus, as a user's edit would be. The
    // change is reported when the field loses focus.
    first->focus();
    first->setValue("Dam 1, Amsterdam");
    first->setCoordinates("52.373,4.893");
    first->unfocus();
    ASSERT_TRUE(harness.fastForwardBy());
    EXPECT_EQ(second->state()->value, "Dam 1, Amsterdam");
    EXPECT_EQ(second->state()->coordinates, "52.373,4.893");
}

TEST_F(WidgetHostViewModelTest, WithAWhenConditionAChangeRefreshesTheFormAndTheRefreshFinishes) {
    const std::string elements =
        "[" + input("Note") + "," + input("qxShown", R"(, "visibility": "@W qxWhen")") + "]";
    // Visibility hangs on the when condition qxWhen, which the server works out. A change
    // therefore asks for a refresh, unlike the "@E" expression of the drop-down above, which was
    // worked out without one.
    harness.build(form(elements, R"({"qxShown": "old"})", "{}", R"({"qxWhen": true})"));
    // A field the user edits keeps its typed value through the refresh.
    auto noteBefore = harness.field("Note");
    // The request for a refresh is only recorded by the engine here. No answer comes by itself, so
    // the test sends the refreshed form next.
    harness.type("Note", "typed");
    EXPECT_EQ(harness.engine->calls, std::vector<std::string>{"refresh"});

    // The refreshed form has a new value for both fields: the one the user edited must ignore its
    // "server", while the untouched one must take "new".
    harness.send(std::make_shared<view::widgethost::ApplyRefresh>(
        view::IdRef::make<view::AdapterViewId>(harness.screen),
        form(elements, R"({"Note": "server", "qxShown": "new"})", "{}", R"({"qxWhen": true})")));
    // The two calls are the "refresh" from typing and the "refreshFinished" from applying it.
    ASSERT_TRUE(harness.drainUntil([&] { return harness.engine->calls.size() == 2; }));
    EXPECT_EQ(harness.engine->calls.back(), "refreshFinished");
    EXPECT_EQ(harness.field("qxShown")->state()->value, "new");
    // The same widget object is still in the tree, so the refresh updated the form in place and
    // views bound to the field stay valid.
    EXPECT_EQ(harness.field("Note"), noteBefore);
    EXPECT_EQ(harness.field("Note")->state()->value, "typed");
    EXPECT_EQ(harness.states.back(), "Opened(false, Q-1)");
}

TEST_F(WidgetHostViewModelTest, FailuresReachTheScreenAndMisdirectedIntentsAreLogged) {
    testing::InstalledLogger logger;
    harness.build(form("[" + input("qxNote") + "]"));
    struct Case {
        view::IntentPtr intent;
        std::string reported;
    };
    // An empty text means that the engine hears nothing. The second case names a widget id, 999,
    // that is not in the tree, and the third an intent without an implementation. Both failures
    // come out as an error call on the engine and are not thrown at the sender.
    for (const Case& c :
         {Case{std::make_shared<view::widgethost::PropagateErrorToParent>(
                   harness.named("qxNote")->id(), harness.named("qxNote")->id(),
                   view::FieldStateError::required()),
               ""},
          Case{std::make_shared<view::widgethost::PropagateErrorToParent>(
                   view::IdRef::make<view::WidgetId>(view::AdapterViewId(harness.screen), 999),
                   harness.named("qxNote")->id(), view::FieldStateError::required()),
               "error NoSuchElementException: Sequence is empty."},
          Case{std::make_shared<view::widgethost::OpenAssignment>("assignments/A-1"),
               "error NotImplementedError: An operation is not implemented."}}) {
        SCOPED_TRACE(c.intent->toString());
        // The calls of the case before are dropped, so each comparison sees one intent's effect
        // only.
        harness.engine->calls.clear();
        harness.host->onIntent(c.intent);
        harness.dispatchers->drain();
        EXPECT_EQ(harness.engine->calls, c.reported.empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{c.reported});
    }
    // A click on a widget is no intent for the host. It is logged as a warning and dropped, and
    // rfind with position 0 checks that the line begins with that text.
    harness.host->onIntent(view::Click::instance());
    EXPECT_EQ(logger->lines().back().rfind(
                  "WARN WidgetParentViewModelImpl: Misdirect intent: Click (view model: ", 0),
              0u)
        << logger->lines().back();
}

}  // namespace
}  // namespace orvane::host_tests
