// The search view and the case-operator field on a live screen over the local case API: a search
// shows it is loading, then its results, and a failed one stops loading; an operator's details
// are fetched once, and again after a failed fetch.

#include <gtest/gtest.h>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "TestSupport/TestLabels.h"

namespace orvane::host_tests {
namespace {

// Runs real widgets from `HostHarness` against a case API on a local server. Each test plants data
// or a failing answer in `caseApi`, triggers a widget, runs the harness queues until its work has
// ended, then checks the widget's state with the requests the server recorded or the errors the
// engine double noted. The constructor body runs after the members are built, so the harness has
// already started when the API module is installed.
class FeatureHostTest : public ::testing::Test {
  protected:
    FeatureHostTest() { server.install(caseApi); }

    // `path` is relative to the API root, as in `enqueueAnswer`. The count covers the whole test,
    // since nothing here resets it.
    std::size_t requests(const std::string& method, const std::string& path) const {
        return server.requests(method, caseApi->apiPath() + path).size();
    }
    // Runs the queues until `widget`'s tasks have ended.
    bool settled(const view::WidgetPtr& widget,
                 std::source_location where = std::source_location::current()) {
        // A widget that has started nothing meets this condition too, so the work must be under
        // way first. `where` makes a timeout fail at the test's own line.
        return harness.drainUntil(
            [&] { return widget->viewModel()->scope().activeTaskCount() == 0; }, where);
    }

    // Order matters: `harness` takes its URL from `server`, and as the last member it is destroyed
    // first, so its closing drain runs while the server still exists.
    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    testing::HostHarness harness{server.url("/kxweb"), "OrderApp"};
};
VELTRA_FIXTURE_STARTS_SERVERS(FeatureHostTest);

TEST_F(FeatureHostTest, ASearchShowsItIsLoadingThenItsResultsAndAFailureStopsLoading) {
    caseApi->dataViews().setMetadata(
        "D_qySearch",
        R"({"classID": "Qx-Search", "className": "Search", "structure": "list",
            "isQueryable": true, "isSearchable": true, "name": "D_qySearch", "fields": [],
            "parameters": []})");
    caseApi->dataViews().setRows("D_qySearch", R"([{"qzInsKey": "QX-WORK W-1"},
                                                   {"qzInsKey": "QX-WORK W-2"}])");
    auto search = std::dynamic_pointer_cast<view::SearchViewWidget>(harness.dispatchers->run(
        harness.useCases()->common().buildSearch()->invoke(harness.screen, {})));
    ASSERT_TRUE(search);
    std::vector<std::string> shown;
    auto model = std::dynamic_pointer_cast<view::WidgetViewModelImpl>(search->viewModel());
    // Each state becomes one entry, such as "loading 0" for a search under way with no results
    // yet.
    Subscription subscription =
        model->states().subscribe([&](const view::HeldState<view::WidgetState>& held) {
            const auto& state = static_cast<const view::SearchViewState&>(*held.state);
            shown.push_back((state.loading ? "loading " : "") +
                            std::to_string(state.results.size()));
        });
    // Delivers the initial state, so `shown` has an entry before the loop trims it.
    harness.dispatchers->drain();

    struct Case {
        int status;
        std::vector<std::string> shown;
        std::size_t errors;
    };
    // The cases depend on their order: the first leaves 2 results, which the failed search keeps,
    // giving "2", "loading 2", "2".
    for (const Case& c :
         {Case{200, {"0", "loading 0", "2"}, 0}, Case{500, {"2", "loading 2", "2"}, 1}}) {
        SCOPED_TRACE(c.status);
        // Keeps just the last entry, the state before this search, which is the first one
        // expected. An empty `shown` would make `end() - 1` invalid.
        shown.erase(shown.begin(), shown.end() - 1);
        harness.engine->calls.clear();
        // A 200 needs no queued answer: the module replies with the two rows planted above.
        if (c.status != 200)
            caseApi->enqueueAnswer("POST", "/data_views/D_qySearch", {c.status, "{}", {}});
        search->search("W-", {});
        ASSERT_TRUE(settled(search));
        // Compares the whole sequence, so an extra or missing state fails as well.
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(search->state()->loading);
        // A failure reaches the screen.
        EXPECT_EQ(std::count_if(harness.engine->calls.begin(), harness.engine->calls.end(),
                                [](const std::string& call) { return call.starts_with("error"); }),
                  static_cast<std::ptrdiff_t>(c.errors))
            << ::testing::PrintToString(harness.engine->calls);
    }
}

TEST_F(FeatureHostTest, OperatorDetailsAreFetchedOnceAndAgainAfterAFailure) {
    caseApi->dataViews().setOperator(
        "op-1", R"({"qyUserName": "Ann Lee", "qyTitle": "", "qyPosition": "Lead",
                   "qyOrganization": "Qx Org", "qyReportToUserName": "", "qyReportTo": "",
                   "qyTelephone": "", "qyEmailAddress": "ann@example.com"})");
    // The content's `qzCreateOperator` has to match the "op-1" planted above for the details to be
    // found.
    harness.build(testing::formResponse(
        R"([{"type": "CaseOperator", "config": {"label": "Create Operator",
            "createLabel": "@L Created by", "createOperator": "@USER .qzCreateOperator",
            "createDateTime": "@P .qzCreateDateTime", "updateLabel": "@L Updated by"}}])",
        R"({"qzCreateOperator": "op-1", "qzCreateDateTime": "2024-01-01T10:00:00.000Z"})"));
    auto field = std::dynamic_pointer_cast<view::CaseOperatorWidget>(
        view::firstOrNull(harness.host->rootWidget(), [](const view::Widget& widget) {
            return dynamic_cast<const view::CaseOperatorWidget*>(&widget) != nullptr;
        }));
    ASSERT_TRUE(field);
    const std::string profile = "/data_views/D_qyOperatorMiniProfile";

    // The first fetch fails: nothing is shown, and the next request asks again.
    caseApi->enqueueAnswer("GET", profile, {500, "{}", {}});
    view::fetchDetails(*field);
    // Waits for the request itself first, because `settled` could also hold before the fetch had
    // begun.
    ASSERT_TRUE(harness.drainUntil([&] { return requests("GET", profile) == 1; }));
    ASSERT_TRUE(settled(field));
    EXPECT_FALSE(field->operatorFieldState()->details);

    // Two requests while the fetch runs, and one after it: one fetch.
    view::fetchDetails(*field);
    view::fetchDetails(*field);
    // Waits for the details, not just the request, so that the next call comes after a completed
    // fetch.
    ASSERT_TRUE(
        harness.drainUntil([&] { return field->operatorFieldState()->details.has_value(); }));
    view::fetchDetails(*field);
    ASSERT_TRUE(settled(field));
    // One failed request plus one shared by the three later calls makes 2; a fetch for each call
    // would make 4.
    EXPECT_EQ(requests("GET", profile), 2u);
    EXPECT_EQ(field->operatorFieldState()->details->userName, "Ann Lee");
    EXPECT_EQ(field->operatorFieldState()->details->emailAddress, "ann@example.com");
}

}  // namespace
}  // namespace orvane::host_tests
