// Building a screen's widgets from a case response: the kinds and the value graph of a whole form
// against a golden dump, the first values of expression-driven properties, expressions over a
// tree, and what a build refuses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Orvane/Model/Record.h"
#include "Orvane/Tests/Model/Fixtures.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/UseCases/WidgetBuilding.h"
#include "Orvane/Widgets/Tree/Expression.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane {
namespace {

using testing::TreeHarness;
using widgets::PropertyName;

std::filesystem::path widgetFixtures() {
    return test::sourceDirectory("Orvane/Tests/Widgets/Tree/fixtures");
}

// Compares with fixtures/<name>; VELTRA_UPDATE_GOLDEN=1 rewrites the file instead.
void expectGraphGolden(const std::string& name, const std::string& dump) {
    const std::filesystem::path path = widgetFixtures() / name;
    // Only the presence of the variable counts, so a value of 0 rewrites the file too. Such a run
    // returns before the comparison and passes with whatever was dumped.
    if (std::getenv("VELTRA_UPDATE_GOLDEN")) {
        std::ofstream(path) << dump;
        return;
    }
    EXPECT_EQ(dump, test::readFile(path)) << "actual dump:\n" << dump;
}

// Reads the state anew on each call, so two calls on one widget can show a change between them.
// The widget's state must be a hideable one, as the cast is not checked.
bool visibleOf(const WidgetPtr& widget) {
    view::WidgetStatePtr state = widget->state();
    return view::stateAs<view::HideableWidgetState>(state.get())->visible;
}

TEST(WidgetBuilding, ACaseFormBuildsItsKindsAndItsValueGraph) {
    TreeHarness harness;
    auto response = decodeJson<ZTCaseResponse>(test::readFile(widgetFixtures() / "case_form.json"));
    BuildWidget::Result built = harness.build(response);
    expectGraphGolden("case_form.graph.golden.txt", testing::dumpBuild(built));

    // What the dump shows, read directly.
    const WidgetPtr& root = built.rootWidget;
    WidgetPtr name = testing::named(root, "qyName");
    // The form shows qyName twice, and this is the second widget of that name.
    WidgetPtr nameAgain = testing::named(root, "qyName", 1);
    WidgetPtr city = testing::named(root, "qyCity");
    ASSERT_TRUE(name && nameAgain && city);
    const view::ValueDependencies& graph = built.dependencies;
    // Duplicates are recorded in both directions, and a widget is not listed as a duplicate of
    // itself.
    EXPECT_EQ(*graph.duplicated.get(name->id()), view::IdSet{nameAgain->id()});
    EXPECT_EQ(*graph.duplicated.get(nameAgain->id()), view::IdSet{name->id()});
    // The key is the widget that affects and the set holds those affected: a change of the name
    // reaches the city.
    EXPECT_EQ(*graph.widgetAffectingWidgets.get(name->id()), view::IdSet{city->id()});
    // The city also depends on a field that the form does not have. This is kept as a dangling
    // entry and does not fail the build.
    EXPECT_TRUE(
        graph.dangling.contains(view::DanglingDependency{city->id(), "qyRegionMissing", false}));
    WidgetPtr address = testing::named(root, "qyHomeKind");
    ASSERT_TRUE(address);
    const WidgetPtr firstLine = address->viewModel()->children()->front();
    // The map leads from a line to the address that holds it, not the other way round.
    EXPECT_EQ(*graph.addresses.get(firstLine->id()), address->id());
    EXPECT_TRUE(built.refreshableWidgets.contains(city->id()));
}

TEST(WidgetBuilding, FirstExpressionValuesLandOnceMainDrains) {
    TreeHarness harness;
    // The target was built hidden by an expression over an age of 10; its field now holds 20.
    auto age = harness.field<view::IntegerState>("Age", "20");
    auto target = harness.field<view::TextState>("qxTarget");
    // The change is made on a copy that then replaces the field's state, so the state object made
    // by the harness stays as it was.
    auto hidden =
        std::make_shared<view::TextState>(static_cast<const view::TextState&>(*target->state));
    hidden->visible = false;
    target->state = hidden;
    // The last argument supplies an Age of 10, for which ".Age >= 18" is false, in line with the
    // hidden state set above. The Age field in the tree holds 20, for which it is true.
    target->expressions[PropertyName::VISIBLE] =
        widgets::toExpression(".Age >= 18", "", [](const auto&) {
            return widgets::ExpressionArguments{{"Age", "10"}};
        });
    auto form = harness.container<view::RegionState>({age, target}, {view::delegates::container()});

    std::shared_ptr<BuildWidget> build = harness.useCases()->common().buildWidget();
    std::optional<BuildWidget::Result> built;
    // Started by hand on the background queue, because harness.run() would run the main queue as
    // well and the moment in between could not be seen.
    detail::startDetached(
        build->invoke(form), TaskContext{harness.dispatchers->background, {}},
        [&](detail::Outcome<BuildWidget::Result> outcome) { built.emplace(outcome.take()); });
    // Runs the background queue alone. The build must finish without main, yet leave the new value
    // waiting there, so the target is still hidden.
    harness.dispatchers->background->runAll();
    ASSERT_TRUE(built);
    WidgetPtr shown = testing::named(built->rootWidget, "qxTarget");
    EXPECT_FALSE(visibleOf(shown));
    // Now main runs too, and the expression's value over the field, 20 >= 18, makes the target
    // visible.
    harness.dispatchers->drain();
    EXPECT_TRUE(visibleOf(shown));
    // Expressions are stored under the field they read, so the target's entry is found by the id
    // of the Age widget.
    const auto* dependents =
        built->dependencies.expressions.get(testing::named(built->rootWidget, "Age")->id());
    ASSERT_TRUE(dependents);
    EXPECT_EQ(dependents->size(), 1u);
    // This tree was never made the host's root, as harness.build() would have done, so the test
    // ends it itself.
    built->rootWidget->viewModel()->onDestroy();
}

TEST(WidgetBuilding, AnExpressionReadsSuppliedValuesThenTheFirstFieldInItsContext) {
    TreeHarness harness;
    // Two fields share the name "Items[0].Kind" with different values, so the result tells which
    // one was read: "car" stands first and wins over "bike".
    auto tree = harness.container<view::RegionState>(
        {harness.field<view::TextState>("Items[0].Kind", "car"),
         harness.field<view::TextState>("Kind", "boat"),
         harness.field<view::TextState>("Items[0].Kind", "bike")},
        {});
    WidgetPtr root = harness.open(tree);
    std::shared_ptr<ProcessExpression> process =
        harness.useCases()->widgetHost().processExpression();
    struct Case {
        std::string context;
        widgets::ExpressionArguments supplied;
        bool expected;
    };
    // In the context "Items[0]", ".Kind" means "Items[0].Kind", which is "car", so the result is
    // true. With no context it means "Kind", which is "boat". In the last case the supplied "boat"
    // is taken before the tree's "car", and its key carries no context.
    for (const Case& c : {Case{"Items[0]", {}, true}, Case{"", {}, false},
                          Case{"Items[0]", {{"Kind", "boat"}}, false}}) {
        SCOPED_TRACE(c.context);
        auto expression = widgets::toExpression(".Kind == 'car'", c.context);
        EXPECT_EQ(harness.run(process->invoke(root, expression, c.supplied)), c.expected);
    }
}

TEST(WidgetBuilding, ABuildRefusesWhatItCannotBuild) {
    TreeHarness harness;
    ZTCaseResponse withoutRoot;
    // The resources are there but name no root, so the failure concerns the missing root view and
    // not missing resources.
    withoutRoot.uiResources = Ref<UIResources>::make();
    try {
        harness.run(harness.useCases()->widgetHost().buildRootWidget()->invoke(harness.screen,
                                                                               withoutRoot));
        ADD_FAILURE() << "built without a root view";
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Required value was null.");
    }
    // An address is built over its lines.
    auto empty = std::make_shared<view::AddressState>();
    auto address = std::make_shared<widgets::WidgetTree>();
    address->id = harness.nextId();
    address->state = empty;
    // Makes a child list that is present but empty, which is not the same as having no list at
    // all.
    address->children.emplace();
    EXPECT_THROW(harness.run(harness.useCases()->common().buildWidget()->invoke(address)),
                 IllegalStateException);

    // Two builds of one response are two trees.
    ZTCaseResponse response =
        testing::formResponse(R"([{"type": "TextInput", "config": {"value": "@P .qxA"}}])");
    WidgetPtr first = harness.build(response).rootWidget;
    WidgetPtr second = harness.build(response).rootWidget;
    // Ids are given out per build and do not come from the response, so equal input still gives
    // different ids.
    EXPECT_NE(first->id(), second->id());
    EXPECT_NE(first->viewModel(), second->viewModel());
    // The second build took over as the host's root, so the first tree is ended here.
    first->viewModel()->onDestroy();
}

// A case that no route opens has no address of its own: its tabs open no view by URL (they
// show their content), rather than a relative "?view=…&noPortal=true".
TEST(WidgetBuilding, TabsOfACaseThatNoRouteOpensHaveNoURL) {
    // The harness has an empty routing table, so no route can match the case's id.
    TreeHarness harness;
    auto response = decodeJson<ZTCaseResponse>(test::readFile(widgetFixtures() / "case_view.json"));
    BuildWidget::Result built = harness.build(response);
    WidgetPtr screen = view::firstOrNull(built.rootWidget, [](const view::Widget& widget) {
        return widget.kind() == view::WidgetKind::CaseView;
    });
    ASSERT_TRUE(screen);
    view::WidgetStatePtr state = screen->state();
    const auto* caseView = dynamic_cast<const view::CaseViewState*>(state.get());
    ASSERT_TRUE(caseView);
    // Without a tab the loop below would check nothing and the test would pass for no reason.
    ASSERT_FALSE(caseView->tabs.empty());
    for (const view::CaseViewState::Tab& tab : caseView->tabs)
        EXPECT_EQ(tab.url, std::nullopt) << tab.title;
}

}  // namespace
}  // namespace orvane
