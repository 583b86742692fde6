// The dependency graph of a widget-host screen: unions that resolve dangling references, removal
// of widgets, and the two ways of renaming widget ids.

#include <gtest/gtest.h>

#include "Orvane/Widgets/View/ValueDependencies.h"

namespace orvane::view {
namespace {

IdRef widget(std::int64_t number) {
    return IdRef::make<WidgetId>(AdapterViewId(ViewId::root(1, NavigationItemId{1})), number);
}

const IdRef a = widget(1), b = widget(2), c = widget(3), d = widget(4), w = widget(9);

TEST(ValueDependencies, TheEmptyGraphIsTheNeutralElementOfPlus) {
    ValueDependencies g;
    g.widgetAffectingWidgets.append(a, {b, c});
    g.whenConditions.append("qxIsAdult", {WhenDependency{b, PropertyName::VISIBLE}});
    g.declarativeWidgets.insert(a);
    g.duplicated.append(a, {d});
    g.addresses.append(c, d);
    g.dangling.insert(DanglingDependency{w, ".qxName", false});
    const ValueDependencies empty;
    EXPECT_EQ(g.plus(empty), g);
    EXPECT_EQ(empty.plus(g), g);
    EXPECT_EQ(g.plus(empty).hashCode(), g.hashCode());
}

TEST(ValueDependencies, PlusKeepsADanglingReferenceOnlyWhileBothGraphsLeaveItUnresolved) {
    struct Case {
        const char* name;
        OrderedSet<DanglingDependency> mine;
        OrderedSet<DanglingDependency> theirs;
        bool theyAffectW;
        OrderedSet<DanglingDependency> expected;
    };
    const std::vector<Case> cases = {
        {"same path: the other's record, its flag included",
         {DanglingDependency{w, "p", false}},
         {DanglingDependency{w, "p", true}},
         false,
         {DanglingDependency{w, "p", true}}},
        {"different paths: nothing",
         {DanglingDependency{w, "p", false}},
         {DanglingDependency{w, "q", false}},
         false,
         {}},
        {"the other ties w to a field: nothing", {DanglingDependency{w, "p", false}}, {}, true, {}},
        {"the other knows nothing of w: mine stays",
         {DanglingDependency{w, "p", false}},
         {},
         false,
         {DanglingDependency{w, "p", false}}},
    };
    for (const Case& test : cases) {
        ValueDependencies mine, theirs;
        mine.dangling = test.mine;
        theirs.dangling = test.theirs;
        if (test.theyAffectW)
            theirs.widgetAffectingWidgets.append(a, {w});
        EXPECT_EQ(mine.plus(theirs).dangling, test.expected) << test.name;
    }
}

TEST(ValueDependencies, PlusUnitesAffectedWidgetsButTheOtherGraphsDuplicatesWin) {
    ValueDependencies mine, theirs;
    mine.widgetAffectingWidgets.append(a, {b});
    theirs.widgetAffectingWidgets.append(a, {c});
    mine.duplicated.append(a, {b});
    theirs.duplicated.append(a, {c});
    const ValueDependencies sum = mine.plus(theirs);
    EXPECT_EQ(*sum.widgetAffectingWidgets.get(a), (IdSet{b, c}));
    EXPECT_EQ(*sum.duplicated.get(a), IdSet{c});
}

TEST(ValueDependencies, MinusDropsEntriesLeftEmpty) {
    ValueDependencies g;
    g.widgetAffectingWidgets.append(a, {b});
    g.widgetAffectingWidgets.append(c, {b, d});
    g.whenConditions.append("qxIsAdult", {WhenDependency{b, PropertyName::REQUIRED}});
    g.addresses.append(c, b);
    g.addresses.append(d, a);
    const ValueDependencies rest = g.minus({b});
    EXPECT_FALSE(rest.widgetAffectingWidgets.contains(a));
    EXPECT_EQ(*rest.widgetAffectingWidgets.get(c), IdSet{d});
    EXPECT_TRUE(rest.whenConditions.empty());
    EXPECT_EQ(rest.addresses, (OrderedMap<IdRef, IdRef>{{d, a}}));
}

TEST(ValueDependencies, ReplaceKeyOnlyRenamesKeysAndDuplicatesButNotAffectedWidgets) {
    ValueDependencies g;
    g.widgetAffectingWidgets.append(c, {a});
    g.duplicated.append(c, {a});
    const ValueDependencies renamed = g.replaceKeyOnly({{a, b}});
    EXPECT_EQ(*renamed.widgetAffectingWidgets.get(c), IdSet{a});
    EXPECT_EQ(*renamed.duplicated.get(c), IdSet{b});
}

TEST(ValueDependencies, ReplaceAllAppliesTheMapsEntriesInTurnButLooksOtherIdsUpOnce) {
    ValueDependencies g;
    g.widgetAffectingWidgets.append(d, {a});
    g.declarativeWidgets.insert(a);
    const ValueDependencies renamed = g.replaceAll({{a, b}, {b, c}});
    EXPECT_EQ(*renamed.widgetAffectingWidgets.get(d), IdSet{c});
    EXPECT_EQ(renamed.declarativeWidgets, IdSet{b});
}

TEST(ValueDependencies, RenamingTwoKeysToOneKeepsTheLaterEntryWithoutUnion) {
    ValueDependencies g;
    g.widgetAffectingWidgets.append(a, {c});
    g.widgetAffectingWidgets.append(b, {d});
    const ValueDependencies renamed = g.replaceKeyOnly({{a, w}, {b, w}});
    EXPECT_EQ(renamed.widgetAffectingWidgets.size(), 1u);
    EXPECT_EQ(*renamed.widgetAffectingWidgets.get(w), IdSet{d});
}

TEST(ValueDependencies, TextFormNamesEveryField) {
    ValueDependencies g;
    g.dangling.insert(DanglingDependency{a, ".qxName", true});
    EXPECT_EQ(g.toString(),
              "ValueDependencies(widgetAffectingWidgets={}, expressions={}, whenConditions={}, "
              "declarativeWidgets=[], duplicated={}, addresses={}, dangling=[DanglingDependency("
              "widgetId=" +
                  a.toString() + ", referencedPropertyPath=.qxName, isDeclarative=true)])");
}

}  // namespace
}  // namespace orvane::view
