#pragma once
// Widget trees, a recording cell factory and a form screen in a drawer for the form's cell tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Engine/Contract/Export.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"

namespace form_test {

using orvane::view::WidgetStatePtr;
using orvane::widgets::WidgetTree;
using orvane::widgets::WidgetTreeRef;

using orvane::testing::IntentSpy;

// The engine the cells' widgets live in; widget ids are numbered on its one screen.
struct FormEngine {
    orvane::view::IdRef id(std::int64_t number) {
        return orvane::view::IdRef::make<orvane::view::WidgetId>(
            orvane::view::AdapterViewId(harness.screen), number);
    }
    std::vector<orvane::view::IdRef> ids(const std::vector<std::int64_t>& numbers) {
        std::vector<orvane::view::IdRef> result;
        for (auto number : numbers)
            result.push_back(id(number));
        return result;
    }

    WidgetStatePtr viewState(const std::vector<std::int64_t>& children, std::string label = "",
                             bool showLabel = false,
                             std::optional<std::string> info = std::nullopt) {
        auto state = std::make_shared<OrvaneViewWidgetState>();
        state->name = "qxView";
        state->label = std::move(label);
        state->showLabel = showLabel;
        state->additionalInformation = std::move(info);
        state->children = ids(children);
        state->editable = true;
        return state;
    }
    WidgetStatePtr regionState(const std::vector<std::int64_t>& children, std::string label) {
        auto state = std::make_shared<orvane::view::RegionState>();
        state->name = "qxRegion";
        state->label = std::move(label);
        state->showLabel = true;
        state->children = ids(children);
        return state;
    }
    WidgetStatePtr groupState(const std::vector<std::int64_t>& children, bool showHeading,
                              std::string heading, std::string instructions = "") {
        auto state = std::make_shared<OrvaneGroupState>();
        state->children = ids(children);
        state->showHeading = showHeading;
        state->heading = std::move(heading);
        state->instructions = std::move(instructions);
        return state;
    }
    WidgetStatePtr addressState(const std::vector<std::int64_t>& children, bool readOnly,
                                std::optional<std::string> lineConfig,
                                std::string label = "qxAddress", bool showLabel = true,
                                std::string commaSeparated = "") {
        auto state = std::make_shared<OrvaneAddressState>();
        state->name = "qxAddress";
        state->label = std::move(label);
        state->showLabel = showLabel;
        state->readOnly = readOnly;
        state->children = ids(children);
        state->lineConfig = std::move(lineConfig);
        state->commaSeparatedValue = std::move(commaSeparated);
        return state;
    }

    WidgetTreeRef fieldTree(std::int64_t number) {
        auto tree = harness.field<orvane::view::TextState>("qxField" + std::to_string(number));
        tree->id = id(number);
        return tree;
    }
    // A container node of `state` whose children are text fields with the listed ids.
    WidgetTreeRef containerTree(std::int64_t number, WidgetStatePtr state,
                                const std::vector<std::int64_t>& children) {
        auto tree = std::make_shared<WidgetTree>();
        tree->id = id(number);
        tree->state = std::move(state);
        tree->delegates = {orvane::view::delegates::container()};
        tree->children.emplace();
        for (auto child : children)
            tree->children->push_back(fieldTree(child));
        return tree;
    }

    // A field leaf of state S whose intents `intents` records (besides the field delegates).
    template <class S>
    WidgetTreeRef spiedField(std::int64_t number, std::string value = "",
                             const std::function<void(S&)>& change = nullptr) {
        auto tree = harness.field<S>("qxField" + std::to_string(number), value);
        tree->id = id(number);
        if (change) {
            auto state = std::make_shared<S>(static_cast<const S&>(*tree->state));
            change(*state);
            tree->state = state;
        }
        tree->delegates.push_back(
            {"IntentSpy", [seen = intents] { return std::make_shared<IntentSpy>(seen); }});
        return tree;
    }
    // The SetValue, Filter, Focus... intents spied so far, in order.
    std::shared_ptr<std::vector<std::string>> intents =
        std::make_shared<std::vector<std::string>>();

    // A container node of `state` over the given subtrees.
    WidgetTreeRef nestedTree(std::int64_t number, WidgetStatePtr state,
                             std::vector<WidgetTreeRef> children) {
        auto tree = std::make_shared<WidgetTree>();
        tree->id = id(number);
        tree->state = std::move(state);
        tree->delegates = {orvane::view::delegates::container()};
        tree->children = std::move(children);
        return tree;
    }
    // A view (1) whose region (2) holds one labelled view per title (3, 4, ...): the tree of a
    // tabbed form.
    WidgetTreeRef tabbedTree(const std::vector<std::string>& titles) {
        std::vector<WidgetTreeRef> tabs;
        std::vector<std::int64_t> numbers;
        for (const auto& title : titles) {
            const auto number = static_cast<std::int64_t>(3 + tabs.size());
            numbers.push_back(number);
            tabs.push_back(containerTree(number, viewState({}, title, true), {}));
        }
        auto region = nestedTree(2, regionState(numbers, "qxRegion"), std::move(tabs));
        return nestedTree(1, viewState({2}), {region});
    }

    // The widget of the tree, built and opened on the screen; the current state has reached the
    // widget's subscribers when a cell subscribes and `drain` runs.
    template <class Widget>
    std::shared_ptr<Widget> makeWidget(const WidgetTreeRef& tree) {
        auto widget = std::dynamic_pointer_cast<Widget>(harness.open(tree));
        if (!widget)
            throw std::logic_error("the tree makes another kind of widget");
        return widget;
    }
    // The engine publishing a new state of the widget, delivered on the main queue.
    void publish(const std::shared_ptr<OrvaneWidget>& widget, WidgetStatePtr state) {
        widget->viewModel()->update(std::move(state));
        drain();
    }
    void drain() { harness.dispatchers->drain(); }

    orvane::testing::WidgetHarness harness;
};

// A plain cell with a name.
class NamedCell : public FormCell {
  public:
    explicit NamedCell(std::string name) : name(std::move(name)) {}
    const std::string name;
};

// Makes a plain cell per widget, named "qx-cell-<id>", and records the widgets it was asked for.
// Each cell holds two subviews, the lower one tied to the upper one by a constraint that the cell
// holds.
class RecordingFactory : public FormCellFactory {
  public:
    explicit RecordingFactory(std::weak_ptr<FormViewController> screen)
        : FormCellFactory(std::move(screen)) {}
    std::shared_ptr<FormCell> makeCell(const std::shared_ptr<OrvaneWidget>& widget) override {
        made.push_back(widget->id());
        auto cell = std::make_shared<NamedCell>("qx-cell-" + widget->id().toString());
        auto upper = UIView::make();
        auto lower = UIView::make();
        cell->addSubview(upper);
        cell->addSubview(lower);
        auto tie = lower->topAnchor().constraintEqualTo(upper->bottomAnchor());
        tie->setActive(true);
        ties.push_back(tie);
        return cell;
    }
    std::vector<OrvaneWidget::Id> made;
    std::vector<std::shared_ptr<NSLayoutConstraint>> ties;
};

// A form screen inside a drawer of its own, with a recording factory; the client's resources are
// registered first.
struct FormScreenInDrawer {
    FormScreenInDrawer() {
        registerClientBundle();
        drawer = DrawerViewController::make();
        screen = FormViewController::make();
        screen->setDrawerViewController(drawer);
        factory = std::make_shared<RecordingFactory>(screen);
    }
    std::shared_ptr<DrawerViewController> drawer;
    std::shared_ptr<FormViewController> screen;
    std::shared_ptr<RecordingFactory> factory;
};

// The application's shared drawer showing a plain screen over a native layout in a key window of
// its own, so that cells can push their child screens (option lists, user sheets) into it.
struct SharedDrawerShown {
    SharedDrawerShown() {
        layout->view()->setFrame(window->bounds());
        root->addChild(layout);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        DrawerViewController::shared()->requestPresentation(UIViewController::make(), false);
        drainMainQueue();
    }
    ~SharedDrawerShown() {
        DrawerViewController::shared()->close();
        drainMainQueue();
    }
    // The child screen the drawer shows now, if it is a C.
    template <class C>
    static std::shared_ptr<C> child() {
        const auto& presenter = DrawerViewController::shared()->childPresenter();
        return std::dynamic_pointer_cast<C>(presenter ? presenter->childController() : nullptr);
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<OrvaneLayout> layout =
        makeNativeLayout<OrvaneLayout>(std::make_shared<RecordingEngine>());
};

}  // namespace form_test
