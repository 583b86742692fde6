// Queries over widget trees: the full walk and flatten, the lazy searches and their misses, the
// lookup of an expression's argument, and the one-level lookups of the kinds.

#include <gtest/gtest.h>

#include "Orvane/Metadata/Views.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/Tree/Expression.h"

namespace orvane::view {
namespace {

using testing::WidgetHarness;

// Turns widgets into readable lists for comparison: the name where the state has one, else the
// class name of the kind. The state is held in a local because the raw pointer taken from it must
// stay valid until the name is copied.
std::vector<std::string> names(const std::vector<WidgetPtr>& widgets) {
    std::vector<std::string> out;
    for (const WidgetPtr& widget : widgets) {
        WidgetStatePtr state = widget->state();
        const auto* named = stateAs<NamedWidgetState>(state.get());
        out.push_back(named ? named->name : std::string(widgetClassName(widget->kind())));
    }
    return out;
}

// C holds the fields F1 and F2 and the record list R, whose row is the field X.
class ContainerWithList : public ::testing::Test {
  protected:
    // R is built as a field and then given a row and a record-list sub-state by hand, since the
    // field builder sets neither. Without the sub-state, the query for supported columns would
    // throw.
    ContainerWithList() {
        auto list = harness.field<MultiRecordListState>("R");
        list->children = std::vector<widgets::WidgetTreeRef>{harness.field<TextState>("X")};
        list->internalState.recordList = RecordListSubState{};
        root = harness.open(harness.container<RegionState>(
            {harness.field<TextState>("F1"), harness.field<TextState>("F2"), list}, {}, "C"));
        const auto children = *root->viewModel()->children();
        f1 = children[0];
        f2 = children[1];
        r = children[2];
        x = (*r->viewModel()->children())[0];
    }

    WidgetHarness harness;
    WidgetPtr root, f1, f2, r, x;
};

TEST_F(ContainerWithList, WalksFlattenAndSearchesFollowTheirRules) {
    // By default the walk lists R but does not enter its rows, so X is missing; passing true adds
    // it.
    EXPECT_EQ(names(flatten(root)), (std::vector<std::string>{"C", "F1", "F2", "R"}));
    EXPECT_EQ(names(flatten(root, true)), (std::vector<std::string>{"C", "F1", "F2", "R", "X"}));
    // The predicate refuses the root alone and would accept F1, F2 and R, yet the result is empty:
    // a refused widget takes its whole subtree with it.
    EXPECT_TRUE(flatten(root, false, [&](const Widget& w) { return &w != root.get(); }).empty());

    std::vector<std::string> visited;
    // Unlike flatten, forEach still visits a widget that the predicate refuses; the refusal only
    // keeps it from going on to the children. The variable is overwritten at each visit, so a
    // visit to a later widget would show here.
    forEach(
        root, [](const Widget&) { return false; },
        [&](const WidgetPtr& w) { visited = names({w}); });
    EXPECT_EQ(visited, std::vector<std::string>{"C"});
    std::vector<WidgetPtr> seen;
    // Refusing only the root gives the same single visit, this time with the visits collected, so
    // it is the root's answer that closes the way to the children.
    forEach(
        root, [&](const Widget& w) { return &w != root.get(); },
        [&](const WidgetPtr& w) { seen.push_back(w); });
    EXPECT_EQ(names(seen), std::vector<std::string>{"C"});

    EXPECT_FALSE(any(*x, [](const Widget&) { return false; }));
    EXPECT_TRUE(all(*x, [](const Widget&) { return true; }));
    std::vector<std::string> asked;
    // The log shows that this check does not stop at the first failure: C fails, F1 is still
    // asked, and the overall result is false.
    EXPECT_FALSE(all(*root, [&](const Widget& w) {
        asked.push_back(names({std::const_pointer_cast<Widget>(w.shared_from_this())})[0]);
        return &w != root.get();
    }));
    EXPECT_EQ(asked.front(), "C");
    EXPECT_EQ(asked.at(1), "F1");  // asked although C failed
    // A widget contains itself, whether asked by id or by reference. Rows of a record list count
    // too, so X is found under C although the default flatten leaves it out.
    EXPECT_TRUE(contains(*root, root->id()));
    EXPECT_TRUE(contains(*root, *root));
    EXPECT_TRUE(contains(*root, x->id()));
    EXPECT_FALSE(contains(*f1, f2->id()));

    const IdRef missing = harness.nextId();
    // The ids are asked as F2, missing, F1, but the result is F1, F2: matches come in walk order,
    // and an unknown id is dropped without an error.
    EXPECT_EQ(findAll(root, std::vector<IdRef>{f2->id(), missing, f1->id()}),
              (std::vector<WidgetPtr>{f1, f2}));
    EXPECT_EQ(find(root, x->id()), x);
    // A miss gives null here, while find throws for the same id. In the blocks below, ADD_FAILURE
    // stands after the call so that the test also fails when nothing is thrown.
    EXPECT_EQ(findOrNull(root, missing), nullptr);
    try {
        find(root, missing);
        ADD_FAILURE();
    } catch (const NoSuchElementException& e) {
        EXPECT_STREQ(e.what(), "Sequence is empty.");
    }
    EXPECT_THROW(first(root, [](const Widget&) { return false; }), NoSuchElementException);
    try {
        std::static_pointer_cast<ContainerWidget>(root)->child(missing);
        ADD_FAILURE();
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot find child with given id: " + missing.toString() +
                                             ". Use id that can be found within widget model.");
    }

    // A child is found whatever was asked before it, also once the children changed.
    const auto container = std::static_pointer_cast<ContainerWidget>(root);
    // The sequence goes forwards, backwards and repeats an id, so a lookup that relied on the
    // position of the previous hit would be caught.
    for (const WidgetPtr& expected : {f1, f2, r, f2, f1, r, r, f1})
        EXPECT_EQ(container->child(expected->id()), expected);
    // So are several at once, in the order asked, whatever order and repeats they come in.
    const std::vector<std::vector<WidgetPtr>> orders{{},       {f1, f2, r},    {r, f2, f1},
                                                     {f2, f2}, {r, f1, r, f1}, {f2, r, f1, f2, r}};
    for (const auto& expected : orders) {
        std::vector<IdRef> ids;
        for (const WidgetPtr& widget : expected)
            ids.push_back(widget->id());
        EXPECT_EQ(root->viewModel()->children(ids), expected);
    }
    // One unknown id fails the whole call, even next to a valid one; findAll would skip it.
    EXPECT_THROW(root->viewModel()->children({f1->id(), missing}), IllegalArgumentException);
    // F2 moves from index 1 to index 0 while F1 and R disappear. Lookups must follow the new list:
    // F2 is still found, and R now throws although it was found a moment ago.
    harness.dispatchers->onMain([&] { root->viewModel()->setChildren({f2}); });
    EXPECT_EQ(container->child(f2->id()), f2);
    EXPECT_EQ(root->viewModel()->children({f2->id(), f2->id()}), (std::vector<WidgetPtr>{f2, f2}));
    EXPECT_THROW(root->viewModel()->children({r->id()}), IllegalArgumentException);
    EXPECT_THROW(container->child(r->id()), IllegalArgumentException);
    // Restores the three children, since the searches below count on F1 being the second widget of
    // the walk and on R being present.
    harness.dispatchers->onMain([&] { root->viewModel()->setChildren({f1, f2, r}); });

    // The search stops at its first match.
    int asks = 0;
    // The comma expression counts the question and then gives the answer. C is asked first and F1
    // second, so a search that stops at its match asks twice.
    EXPECT_EQ(firstOrNull(root, [&](const Widget& w) { return ++asks, &w == f1.get(); }), f1);
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(
        firstStateOrNull(
            root, [](const WidgetState& s) { return s.kind() == WidgetKind::MultiRecordList; }),
        r);
}

TEST_F(ContainerWithList, ArgumentsNameFieldsBehindTheExpressionsContextPath) {
    auto plain = widgets::toExpression("@E .F1 == 'x'");
    // The second argument is the context path. The same expression is used with and without it, so
    // the difference in the results comes from the path alone.
    auto nested = widgets::toExpression("@E .F1 == 'x'", "R");
    std::vector<WidgetPtr> found;
    WidgetSearch search = forArgument(root, *plain, "F1");
    // The search is lazy: each call to next moves on to the following match, and null marks the
    // end. Draining it proves that F1 is the only match.
    while (WidgetPtr next = search.next())
        found.push_back(next);
    EXPECT_EQ(found, std::vector<WidgetPtr>{f1});
    EXPECT_EQ(forArgument(root, *nested, "F1").next(), nullptr);
    EXPECT_EQ(forArgument(root, *nested, "X").next(), nullptr);  // named "X", not "R.X"
}

TEST_F(ContainerWithList, ColumnsAreSupportedUnlessOneIsOfAnUnknownKind) {
    auto list = std::static_pointer_cast<RecordListWidget>(r);
    EXPECT_TRUE(list->areColumnsSupported());
    auto unknown = std::make_shared<views::Unknown>();
    unknown->type = "Chart";
    // The unknown element sits inside a region, not directly among the columns, so the check has
    // to look into nested elements to find it.
    harness.dispatchers->onMain([&] {
        r->viewModel()->internalState().recordList->columns = {
            views::ElementRef(std::make_shared<views::Region>(
                std::vector<views::ElementRef>{views::ElementRef(unknown)}, "Columns"))};
    });
    EXPECT_FALSE(list->areColumnsSupported());
    // A list built without its record-list sub-state cannot answer.
    harness.dispatchers->onMain([&] {
        // The field builder sets no record-list sub-state, which is the case wanted here. The
        // exception is caught inside the task, so the check does not depend on how the dispatcher
        // treats one that escapes.
        try {
            std::static_pointer_cast<RecordListWidget>(
                buildWidgetTree(*harness.injector, *harness.field<MultiRecordListState>("M")))
                ->areColumnsSupported();
            ADD_FAILURE();
        } catch (const IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), "Required value was null.");
        }
    });
}

TEST(WidgetQueries, EmptyStructureDependsOnTheKind) {
    WidgetHarness harness;
    struct Case {
        std::shared_ptr<widgets::WidgetTree> tree;
        bool empty;
        const char* what;
    };
    auto unsupported = std::make_shared<widgets::WidgetTree>();
    unsupported->id = harness.nextId();
    unsupported->state = std::make_shared<UnsupportedState>();
    auto labeled = harness.container<ViewWidgetState>({}, {}, "v");
    // The result of with has to be stored back in the tree, because the widget is built from the
    // state that the tree holds.
    labeled->state = stateAs<ViewWidgetState>(labeled->state)->with([](ViewWidgetState& s) {
        s.label = "Shown";
    });
    // Having no children is not enough to decide. An empty region is empty but an empty data
    // reference is not, and a view without children depends on its label. Content that does not
    // count is looked through: a region holding only an empty group is empty too.
    const Case cases[] = {
        {harness.container<GroupState>({unsupported}, {}), true, "group of an unsupported widget"},
        {harness.container<GroupState>({harness.field<TextState>("f")}, {}), false,
         "group of a field"},
        {harness.container<RegionState>({}, {}), true, "empty region"},
        {harness.container<DataReferenceState>({}, {}), false, "empty data reference"},
        {harness.container<ViewWidgetState>({}, {}), true, "view without label"},
        {labeled, false, "view with a label"},
        {harness.container<RegionState>({harness.container<GroupState>({}, {})}, {}), true,
         "region of an empty group"},
    };
    for (const Case& c : cases) {
        auto widget =
            std::static_pointer_cast<ContainerWidget>(buildWidgetTree(*harness.injector, *c.tree));
        EXPECT_EQ(widget->hasEmptyStructure(), c.empty) << c.what;
        // These widgets are built directly and never become the host's root, so the harness will
        // not destroy them at its end and the test has to.
        widget->viewModel()->onDestroy();
    }
}

TEST(WidgetQueries, KindLookupsResolveTheIdsOfTheirStates) {
    WidgetHarness harness;
    auto a = harness.field<TextState>("a");
    auto b = harness.field<TextState>("b");
    auto group = harness.container<GroupState>({a, b}, {});
    // The state lists the children in another order than the view model holds them.
    group->state = stateAs<GroupState>(group->state)->with([&](GroupState& s) {
        s.children = {b->id, a->id};
    });
    auto widget = std::static_pointer_cast<ContainerWidget>(harness.open(group));
    // The tree was built as a, b and its state lists b, a; the query follows the state and gives
    // b, a.
    EXPECT_EQ(names(widget->children()), (std::vector<std::string>{"b", "a"}));

    // A field state that is a container ends the field search without a result.
    auto address = harness.field<AddressState>("shared");
    address->children = std::vector<widgets::WidgetTreeRef>{};
    auto tree = harness.container<RegionState>({address, harness.field<TextState>("shared")}, {});
    WidgetPtr region = buildWidgetTree(*harness.injector, *tree);
    // Both children are named "shared". The address comes first and matches, but as a container it
    // yields no field, and the search does not go on to the text field behind it.
    EXPECT_EQ(firstFieldStateOrNull(region, [](const FieldState& s) { return s.name == "shared"; }),
              nullptr);
    region->viewModel()->onDestroy();

    auto caseView = std::make_shared<widgets::WidgetTree>();
    caseView->id = harness.nextId();
    caseView->state = std::make_shared<CaseViewState>();
    caseView->children = std::vector<widgets::WidgetTreeRef>{harness.field<TextState>("t")};
    auto view =
        std::static_pointer_cast<CaseViewWidget>(buildWidgetTree(*harness.injector, *caseView));
    EXPECT_EQ(view->todo(), nullptr);
    EXPECT_THROW(view->tabRoot(harness.nextId()), NoSuchElementException);
    EXPECT_EQ(view->tabRoot((*view->viewModel()->children())[0]->id()),
              (*view->viewModel()->children())[0]);
    view->viewModel()->onDestroy();
}

TEST(WidgetQueries, DeferredPartsStillEmptyAreListedInWalkOrder) {
    WidgetHarness harness;
    // Both kinds of section are built without children and differ only in contentLoaded, so the
    // query must go by that flag and not by whether children are present.
    auto section = [&](bool loaded) {
        auto tree = harness.container<DeferLoadState>({}, {}, loaded ? "loaded" : "empty");
        tree->state = stateAs<DeferLoadState>(tree->state)->with([&](DeferLoadState& s) {
            s.contentLoaded = loaded;
        });
        return tree;
    };
    auto root =
        harness.open(harness.container<ViewWidgetState>({section(true), section(false)}, {}));
    const auto pending = root->deferLoads();
    // The range is copied into a vector of plain widget pointers, the type that names takes.
    EXPECT_EQ(names({pending.begin(), pending.end()}), std::vector<std::string>{"empty"});
    auto empty = std::static_pointer_cast<DeferLoadWidget>((*root->viewModel()->children())[1]);
    // Asked directly, a section that is still empty lists itself.
    EXPECT_EQ(empty->deferLoads().size(), 1u);

    auto caseView = std::make_shared<widgets::WidgetTree>();
    caseView->id = harness.nextId();
    caseView->state = std::make_shared<CaseViewState>();
    // The same kind of empty section that was listed under the view above is not listed under a
    // case view, so the result depends on the widget that is asked.
    caseView->children = std::vector<widgets::WidgetTreeRef>{section(false)};
    WidgetPtr view = buildWidgetTree(*harness.injector, *caseView);
    EXPECT_TRUE(view->deferLoads().empty());
    view->viewModel()->onDestroy();
}

}  // namespace
}  // namespace orvane::view
