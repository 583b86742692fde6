/*
 * Lists are built from the inside out: a field goes into a region, the region or a bare field into
 * an item, and the items into a list that the harness opens as a widget. Opening keeps the widget
 * and the ids of its items in the fixture. Publishing or failing then copies the widget's current
 * state, changes the copy, hands it to the view model and drains the queues, so a list has to be
 * opened first. A model made over the widget adds its updates to one record, while intents
 * reaching the list or its items go to another.
 */
#pragma once
// The fixture of the native list's tests: a small engine whose list widget the tests feed with
// items, pages and errors, and the intents that reach it.

#include <gtest/gtest.h>
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListItems.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace orvane_list_testing {

namespace view = orvane::view;
using orvane::widgets::WidgetTree;
using orvane::widgets::WidgetTreeRef;
using Update = OrvaneListModel::Update;

// Records the intents that reach the list and its items, handling none of them.
class OrvaneListIntentSpy final : public view::WidgetViewModelDelegate {
  public:
    explicit OrvaneListIntentSpy(std::shared_ptr<std::vector<std::string>> seen)
        : seen_(std::move(seen)) {}
    // Answering false leaves the intent unclaimed after it is noted. The method is const yet can
    // append, because the constness covers the pointer and not the vector behind it.
    bool canHandle(const view::Intent& intent) const override {
        seen_->push_back(intent.toString());
        return false;
    }
    orvane::Task<void> handle(std::shared_ptr<view::WidgetViewModel>, view::IntentPtr,
                              view::StateUpdate) override {
        co_return;
    }

  private:
    // Shared with the fixture, so what a spy records stays readable after that spy is gone, and
    // several spies write to one log in order of arrival.
    std::shared_ptr<std::vector<std::string>> seen_;
};

inline const std::string dash = "\u2014\u2014";

class OrvaneListTest : public VeltraTest {
  protected:
    // The locale and time zone are fixed before the manager resets to them; expected texts such as
    // "$99.90" and "3/5/24" depend on en_US.
    OrvaneListTest() {
        registerClientBundle();
        DeviceLocale::setCurrent("en_US", "UTC");
        ApplicationLocaleManager::shared()->resetToDeviceSettings();
    }

    // S has to be the state type the harness really creates for the field, since the cast below is
    // unchecked. The label "City" gives the name "qxCity".
    template <class S>
    WidgetTreeRef field(const std::string& label, const std::string& value,
                        const std::function<void(S&)>& change = nullptr) {
        auto tree = harness.field<S>("qx" + label, value);
        // The tree holds its state as const, so a copy is edited and put back; the change callback
        // runs after the label is set and can therefore override it.
        auto state = std::make_shared<S>(static_cast<const S&>(*tree->state));
        state->label = label;
        if (change)
            change(*state);
        tree->state = state;
        return tree;
    }
    WidgetTreeRef region(std::vector<WidgetTreeRef> children) {
        return harness.container<view::RegionState>(std::move(children), {}, "qxColumns");
    }
    std::shared_ptr<WidgetTree> spied(std::shared_ptr<WidgetTree> tree) {
        // The factory captures the log's shared pointer by value and not the fixture, and makes a
        // new spy at each call.
        tree->delegates.push_back({"OrvaneListIntentSpy", [seen = intents] {
                                       return std::make_shared<OrvaneListIntentSpy>(seen);
                                   }});
        return tree;
    }
    // A list item over `content`, with swipe actions.
    WidgetTreeRef item(WidgetTreeRef content, std::vector<view::Action> right = {},
                       std::vector<view::Action> left = {}) {
        auto state = std::make_shared<view::ListItemState>();
        // The state names its content by id while the tree owns it as a child, so the id is read
        // before the content is moved away below.
        state->content = content->id;
        state->rightActions = std::move(right);
        state->leftActions = std::move(left);
        state->clickable = true;
        auto tree = std::make_shared<WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        tree->children = std::vector<WidgetTreeRef>{std::move(content)};
        return spied(tree);
    }
    // The list over all `items`, showing the first `shown` of them.
    std::shared_ptr<view::ListViewWidget> list(std::vector<WidgetTreeRef> items, std::size_t shown,
                                               bool loading,
                                               view::ListViewState::Template kind = {}) {
        auto state = std::make_shared<view::ListViewState>();
        state->title = "qxCases";
        state->loading = loading;
        state->templateKind = std::move(kind);
        // A count beyond the number of items is cut to that number here; the items not shown still
        // become children, so a later publish can reveal them.
        for (std::size_t i = 0; i < shown && i < items.size(); ++i)
            state->items.push_back(items[i]->id);
        // The ids are taken before the items are moved into the tree.
        allItems = orvane::widgets::ids(items);
        auto tree = std::make_shared<WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        tree->children = std::move(items);
        widget = std::dynamic_pointer_cast<view::ListViewWidget>(harness.open(spied(tree)));
        return widget;
    }
    // The engine publishing the list's next state; a load that ends has succeeded.
    void publish(std::size_t shown, bool loading, bool moreItems = false) {
        const auto current = widget->state();
        auto next = std::make_shared<view::ListViewState>(*current);
        // The count must not exceed the number of items given to the last opened list, as nothing
        // cuts it here. With three items, 2 shows the first two.
        next->items.assign(allItems.begin(), allItems.begin() + std::ptrdiff_t(shown));
        next->loading = loading;
        next->moreItemsAvailable = moreItems;
        // A state that is still loading keeps the earlier error; the one that ends the load drops
        // it.
        if (!loading)
            next->error.reset();
        widget->viewModel()->update(std::move(next));
        drain();
    }
    // The engine publishing a failed load: the items shown stay.
    void fail(orvane::OrvaneExceptionPtr error) {
        auto next = std::make_shared<view::ListViewState>(*widget->state());
        next->loading = false;
        next->error = view::ListViewState::LoadError{std::move(error)};
        widget->viewModel()->update(std::move(next));
        drain();
    }
    // The engine's dispatchers run first, so that what they pass to the main queue is run by the
    // second step within the same call.
    void drain() {
        harness.dispatchers->drain();
        drainMainQueue();
    }
    std::vector<WidgetTreeRef> names(std::size_t count) {
        std::vector<WidgetTreeRef> items;
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(item(field<view::TextState>("Name", "qx case " + std::to_string(i))));
        return items;
    }
    // The observer captures the fixture, so the model must not outlive it. Updates are appended to
    // those already there; a test that wants a fresh record clears it itself.
    std::shared_ptr<OrvaneListModel> model() {
        auto made = OrvaneListModel::make(widget);
        made->setModelDidChange([this](Update update) { updates.push_back(update); });
        drain();
        return made;
    }
    // Counts over the whole test so far, so a test interested in one step compares the numbers
    // before and after it.
    std::size_t count(const std::string& prefix) const {
        return std::size_t(std::count_if(intents->begin(), intents->end(), [&](const auto& text) {
            return text.starts_with(prefix);
        }));
    }

    // Declared first and so destroyed last, after the widget opened through it has been released.
    orvane::testing::WidgetHarness harness;
    std::shared_ptr<std::vector<std::string>> intents =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<view::ListViewWidget> widget;
    std::vector<view::IdRef> allItems;
    std::vector<Update> updates;
};

}  // namespace orvane_list_testing
