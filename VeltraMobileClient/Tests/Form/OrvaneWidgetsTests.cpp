/*
 * Checks the form's widget model from state record to subscriber: state records made from a view
 * state, widgets made from a tree of nodes, and callbacks told of published states. A record's
 * kind decides which members it offers, so the tests probe it with casts to the member interfaces.
 * The subscription tests publish on a view widget and compare the lists of children each callback
 * saw, in order. Delivery has finished by the time publish returns, so nothing here waits.
 */
#include <gtest/gtest.h>

#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"

namespace {

using namespace form_test;
using IdLists = std::vector<std::vector<OrvaneWidgetId>>;

TEST(OrvaneWidgetStates, EachKindOffersTheMembersItsRecordHas) {
    const auto view = OrvaneWidgetState::make(viewState({4, 5}, "qxTitle", true, "qxHelp"), host);
    const auto* labeled = dynamic_cast<const OrvaneLabeledWidgetState*>(view.get());
    ASSERT_NE(labeled, nullptr);
    EXPECT_EQ(labeled->label(), "qxTitle");
    EXPECT_TRUE(labeled->showLabel());
    EXPECT_EQ(labeled->additionalInformation(), "qxHelp");
    EXPECT_NE(dynamic_cast<const OrvaneViewWidgetState*>(view.get()), nullptr);
    // Stops the test on a wrong kind, because the reference cast on the next line would throw
    // std::bad_cast instead of reporting a failure.
    ASSERT_NE(dynamic_cast<const OrvaneContainerWidgetState*>(view.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const OrvaneContainerWidgetState&>(*view).children(), widgetIds({4, 5}));

    // A group has no label; an absent text is absent, not the text "null".
    const auto group = OrvaneWidgetState::make(groupState({}, true, "qxHeading"), host);
    EXPECT_EQ(dynamic_cast<const OrvaneLabeledWidgetState*>(group.get()), nullptr);
    EXPECT_NE(dynamic_cast<const OrvaneGroupState*>(group.get()), nullptr);
    EXPECT_EQ(
        dynamic_cast<const OrvaneLabeledWidgetState&>(*OrvaneWidgetState::make(viewState({}), host))
            .additionalInformation(),
        std::nullopt);

    // The line config is given here as the four-letter text "null", which the record must turn
    // into an absent value.
    const auto address = std::dynamic_pointer_cast<const OrvaneAddressState>(
        OrvaneWidgetState::make(addressState({}, true, "null"), host));
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->readOnly());
    EXPECT_EQ(address->lineConfig(), std::nullopt);

    // A field's record carries the labelled members and no children.
    const auto field = OrvaneWidgetState::make(fieldTree(9)->state, host);
    EXPECT_NE(dynamic_cast<const OrvaneLabeledWidgetState*>(field.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const OrvaneContainerWidgetState*>(field.get()), nullptr);
}

TEST(OrvaneWidgetStates, ChildrenAreReadInOrderWithTheWidgetsHost) {
    auto state = viewState({});
    // Covers three rules of the list reader: spaces after a comma are skipped, the entry x that is
    // no number is dropped without ending the list, and 7 stays ahead of 3 because nothing is
    // sorted.
    state.set("children", "[7, 3,x,12]");
    const auto record = OrvaneWidgetState::make(state, "qy-other");
    const auto& children = dynamic_cast<const OrvaneContainerWidgetState&>(*record).children();
    EXPECT_EQ(children,
              (std::vector<OrvaneWidgetId>{{"qy-other", 7}, {"qy-other", 3}, {"qy-other", 12}}));
}

TEST(OrvaneWidgets, TheTreeGivesWidgetsOfEachKindWithTheirChildren) {
    auto tree = containerTree(1, viewState({2, 3}), "ViewWidget", {2, 3});
    auto group = containerTree(4, groupState({}, false, ""), "GroupWidget", {});
    // The view's own state still lists only 2 and 3. Finding child 4 below therefore shows that
    // childId looks through the tree's nodes and not through the ids in the state.
    std::const_pointer_cast<WidgetTree>(tree)->children->push_back(group);
    const auto view = makeWidget<OrvaneViewWidget>(tree);
    ASSERT_NE(view->state(), nullptr);
    EXPECT_EQ(view->childId({host, 3})->id(), (OrvaneWidgetId{host, 3}));
    EXPECT_EQ(dynamic_cast<OrvaneContainerWidget*>(view->childId({host, 2}).get()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OrvaneGroupWidget>(view->childId({host, 4})), nullptr);
}

TEST(OrvaneWidgetsDeathTest, AnIdThatIsNoChildStops) {
    const auto view =
        makeWidget<OrvaneViewWidget>(containerTree(1, viewState({2}), "ViewWidget", {2}));
    // The statement runs in a child process, and the text is a pattern matched against what that
    // process writes to stderr.
    EXPECT_DEATH(view->childId({host, 99}),
                 "Cannot find child with given id: 99. Use id that can be found within widget "
                 "model.");
}

TEST(OrvaneWidgets, ASubscriptionGetsTheCurrentStateAtOnceThenEachDifferentOne) {
    const auto view =
        makeWidget<OrvaneViewWidget>(containerTree(1, viewState({2}), "ViewWidget", {2}));
    IdLists first, second;
    auto subscriber = view->onContainerChangedCallback(
        [&](const auto& state) { first.push_back(state->children()); });
    // The returned handle is dropped on purpose: only cancel ends a subscription, so this callback
    // goes on receiving states to the end.
    view->onContainerChangedCallback(
        [&](const auto& state) { second.push_back(state->children()); });
    EXPECT_EQ(first, IdLists{widgetIds({2})});

    view->publish(viewState({2}));  // equal: not delivered
    view->publish(viewState({}));
    subscriber.cancel();
    // Cancelling twice must do no harm and must leave the other subscription alone.
    subscriber.cancel();
    // Equality is judged against the latest state only. {2} was delivered before, but {} came in
    // between, so it counts as a change for the callback that is still subscribed.
    view->publish(viewState({2}));
    EXPECT_EQ(first, (IdLists{widgetIds({2}), widgetIds({})}));
    EXPECT_EQ(second, (IdLists{widgetIds({2}), widgetIds({}), widgetIds({2})}));
}

TEST(OrvaneWidgets, ACallbackThatPublishesLeavesTheOthersWithTheLatestState) {
    const auto view =
        makeWidget<OrvaneViewWidget>(containerTree(1, viewState({2}), "ViewWidget", {2}));
    IdLists seen;
    // Publishes from within a delivery: {} makes it publish {2, 2}, whose own delivery does not
    // match {} and so ends the recursion.
    view->onContainerChangedCallback([&](const auto& state) {
        if (state->children() == widgetIds({}))
            view->publish(viewState({2, 2}));
    });
    view->onContainerChangedCallback([&](const auto& state) { seen.push_back(state->children()); });
    // The nested publish reaches the second callback with {2, 2} before the outer delivery gets to
    // it. Handing it {} afterwards would leave it with an outdated state as its last one.
    view->publish(viewState({}));
    // The record replaced within the first callback is skipped for the second.
    EXPECT_EQ(seen, (IdLists{widgetIds({2}), widgetIds({2, 2})}));
}

}  // namespace
