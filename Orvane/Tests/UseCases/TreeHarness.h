#pragma once
// Use cases over widget trees in the widget harness: responses written as a few view elements,
// tasks run to their end on the harness's manual main and background queues, and a text dump of
// a built tree with its value dependencies for golden files.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <source_location>
#include <string>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane::testing {

// The harness with an (empty) routing table, so that the URL resolver answers case links.
struct TreeHarness : WidgetHarness {
    // A case API at `serverUrl` (a local server's), or none.
    explicit TreeHarness(std::string serverUrl = "https://s.example/", std::string appName = "App")
        : WidgetHarness(std::move(serverUrl), std::move(appName)) {
        injector->routingInfoSource = [] { return std::make_shared<const RoutingInfo>(); };
    }

    std::shared_ptr<UseCases> useCases() { return injector->inject<UseCases>().get(); }

    template <class T>
    T run(Task<T> task, std::source_location where = std::source_location::current()) {
        return dispatchers->run(std::move(task), where);
    }

    // Drains both queues until `done` (bounded in real time; a wait that runs out fails the test
    // at the caller's line).
    [[nodiscard]] bool drainUntil(const std::function<bool()>& done,
                                  std::source_location where = std::source_location::current()) {
        return dispatchers->drainUntil(done, kTestWaitLimit, where);
    }

    // The root built from `response` for the harness's screen, made the screen's tree.
    BuildWidget::Result build(const ZTCaseResponse& response) {
        BuildWidget::Result result =
            run(useCases()->widgetHost().buildRootWidget()->invoke(screen, response));
        host->root = result.rootWidget;
        host->hostState = std::make_shared<view::WidgetHostState::Opened>(
            false, response.data.caseInfo.id, host->root);
        dispatchers->drain();
        return result;
    }
};

// A case response whose root view "qxForm" (class "Qx-Work") holds `elements` (a JSON array of
// view elements) in a region "Main". `extraViews` are more views by name (a JSON object's
// members), `fields` the field definitions, `content` the case content and `when` the server's
// when-condition results.
ZTCaseResponse formResponse(const std::string& elements, const std::string& content = "{}",
                            const std::string& extraViews = "", const std::string& fields = "{}",
                            const std::string& when = "{}", const std::string& rootView = "qxForm");
// The same response as JSON text, as the server sends it.
std::string formResponseText(const std::string& elements, const std::string& content = "{}",
                             const std::string& extraViews = "", const std::string& fields = "{}",
                             const std::string& when = "{}",
                             const std::string& rootView = "qxForm");

// A multi-record list "Items" over the content's "Items" rows with one text column "Name": the
// reference element to place in a form, and the view it names (for `extraViews`).
inline constexpr const char* kItemsReference =
    R"({"type": "reference", "config": {"name": "qxItems", "type": "view"}})";
inline constexpr const char* kItemsView = R"("qxItems": {"type": "View", "name": "qxItems",
    "classID": "Qx-Work", "config": {"type": "MultiRecordList", "template": "Table",
      "renderMode": "Editable", "referenceList": "@P .Items", "contextClass": "Qx-Item",
      "name": "Items", "label": "@L Items",
      "children": [{"type": "TextInput", "config": {"value": "@P .Name", "label": "@L Name"}}]},
    "children": []})";

// "#<id> <Kind> <name>" per widget, indented by depth; then each map and set of the graph, one
// entry a line, with widget ids as they are.
std::string dumpBuild(const BuildWidget::Result& result);

// The first widget of the tree whose state is named `name`.
WidgetPtr named(const WidgetPtr& root, const std::string& name, std::size_t occurrence = 0);

}  // namespace orvane::testing
