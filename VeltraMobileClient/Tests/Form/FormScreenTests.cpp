/*
 * Checks form cells, the factory that chooses them and the presenter's secondary action on widgets
 * built in memory by a FormEngine, without a server. A test builds a widget tree, turns it into a
 * widget and a cell, and drains the engine so that the states reach the cell before anything is
 * compared. Later changes take the same path: a new state is published, or a key is typed and the
 * queues drained. The two death tests at the end pin down misuse that has to stop the process.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Widgets/Model/ContainerStates.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/SelectableStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTabbedContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerHeader.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

namespace {

using namespace form_test;
namespace view = orvane::view;

class FormScreenTest : public VeltraTest {
  protected:
    FormScreenTest() {
        // The form is put into a key window, so that its text fields can become first responder.
        // The window is declared last and so destroyed first, before the form and the engine it
        // depends on.
        window->setRootViewController(form.screen);
        window->makeKeyAndVisible();
    }

    FormEngine engine;
    FormScreenInDrawer form;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
};

TEST_F(FormScreenTest, ATabIsMarkedWhileAFieldInsideItHasAnError) {
    auto root = engine.makeWidget<view::ViewWidget>(engine.tabbedTree({"qxOne", "qxTwo"}));
    auto cell = FormTabbedContainerCell::make(root, form.screen->cellFactory());
    engine.drain();
    // The tabs are the strip's cells in view, which it makes as it lays out.
    cell->setFrame(CGRect::make(0, 0, 390, 300));
    cell->layoutIfNeeded();
    const auto tabs = cell->tabs();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_FALSE(tabs[1]->hasErrorMark());

    // The second tab's view reports an error of a field inside it.
    auto second = view::find(root, engine.id(4));
    // A changed copy is published and the current state is left untouched. The cast is valid
    // because the widget with id 4 is the second tab's view.
    auto failing = std::make_shared<view::ViewWidgetState>(
        static_cast<const view::ViewWidgetState&>(*second->state()));
    // The mark depends on the error map of the tab's own view; no field publishes anything here.
    // Emptying the map further down has to take the mark away again.
    failing->fieldErrors.insertOrAssign(engine.id(9), view::FieldStateError::required());
    engine.publish(second, failing);
    EXPECT_FALSE(cell->tabs()[0]->hasErrorMark());
    EXPECT_TRUE(cell->tabs()[1]->hasErrorMark());

    auto fixed = std::make_shared<view::ViewWidgetState>(*failing);
    fixed->fieldErrors.clear();
    engine.publish(second, fixed);
    EXPECT_FALSE(cell->tabs()[1]->hasErrorMark());
}

// The tabs are the visible children of the view's first region, in order.
TEST_F(FormScreenTest, OnlyTheVisibleChildrenOfTheRegionBecomeTabs) {
    auto hidden = std::make_shared<view::ViewWidgetState>(
        static_cast<const view::ViewWidgetState&>(*engine.viewState({}, "qxHidden", true)));
    hidden->visible = false;
    // Region 2 lists the children 3, 4 and 5, and 4 is invisible. The titles must therefore be
    // those of 3 and 5, with neither a gap nor a blank tab for the one left out.
    auto region =
        engine.nestedTree(2, engine.regionState({3, 4, 5}, "qxRegion"),
                          {engine.containerTree(3, engine.viewState({}, "qxOne", true), {}),
                           engine.containerTree(4, hidden, {}),
                           engine.containerTree(5, engine.viewState({}, "qxThree", true), {})});
    auto root =
        engine.makeWidget<view::ViewWidget>(engine.nestedTree(1, engine.viewState({2}), {region}));
    auto cell = FormTabbedContainerCell::make(root, form.screen->cellFactory());
    engine.drain();
    std::vector<std::string> titles;
    for (const auto& item : cell->tabSwitcher()->items())
        titles.push_back(item->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"qxOne", "qxThree"}));
}

// Which row of the factory's tables takes a widget, by its kind and the parts of its state that
// decide; kinds the client does not draw yet take the placeholder row.
TEST_F(FormScreenTest, TheFactoryChoosesACellByKindAndState) {
    using UserMode = view::UserReferenceState::RenderMode;
    const auto user = [&](UserMode mode) {
        return engine.spiedField<view::UserReferenceState>(
            1, "", [mode](view::UserReferenceState& state) { state.renderMode = mode; });
    };
    // The lambda shares its name with the namespace alias, yet view:: still means the namespace,
    // because a name in front of :: is looked up among namespaces and types alone.
    const auto view = [&](bool editable, std::optional<std::string> templateName) {
        // The engine hands out a pointer to const; the const is cast away to set the two deciding
        // properties before the state goes into a tree.
        auto state = std::static_pointer_cast<view::ViewWidgetState>(
            std::const_pointer_cast<view::WidgetState>(engine.viewState({})));
        state->editable = editable;
        state->templateName = std::move(templateName);
        return engine.containerTree(1, state, {});
    };
    struct Case {
        const char* name;
        // A function rather than a finished tree, so that each tree is built in its own turn,
        // under the trace that names the case.
        std::function<WidgetTreeRef()> tree;
        // The full name of the table row, which may carry a note after a space to tell apart two
        // rows that make the same kind of cell.
        const char* row;
    };
    const Case cases[] = {
        {"a text field", [&] { return engine.spiedField<view::TextState>(1); },
         "FormTextFieldCell"},
        {"a decimal", [&] { return engine.spiedField<view::DecimalState>(1); },
         "FormTextFieldCell"},
        {"a text area", [&] { return engine.spiedField<view::TextAreaState>(1); },
         "FormTextAreaCell"},
        {"a date", [&] { return engine.spiedField<view::DateState>(1); }, "FormPickerCell"},
        {"a time", [&] { return engine.spiedField<view::TimeState>(1); }, "FormPickerCell"},
        {"a drop-down", [&] { return engine.spiedField<view::DropDownState>(1); },
         "FormPickerCell"},
        {"a user as a drop-down", [&] { return user(UserMode::DROPDOWN); }, "FormPickerCell"},
        {"a user as a search box", [&] { return user(UserMode::SEARCH_BOX); },
         "FormAutocompleteCell (search box)"},
        {"an autocomplete", [&] { return engine.spiedField<view::AutoCompleteState>(1); },
         "FormAutocompleteCell"},
        {"a check box", [&] { return engine.spiedField<view::CheckboxState>(1); },
         "FormSwitchCell"},
        {"radio buttons", [&] { return engine.spiedField<view::RadioButtonsState>(1); },
         "FormRadioButtonCell"},
        {"rich text", [&] { return engine.spiedField<view::RichTextState>(1); },
         "FormRichTextCell"},
        {"a phone with its country code",
         [&] {
             // Both phone cases have the same widget kind; this flag alone decides between the two
             // cells.
             return engine.spiedField<view::PhoneState>(
                 1, "", [](view::PhoneState& state) { state.showCountryCode = true; });
         },
         "FormPhoneFieldCell"},
        {"a phone without",
         [&] {
             return engine.spiedField<view::PhoneState>(
                 1, "", [](view::PhoneState& state) { state.showCountryCode = false; });
         },
         "FormDomesticNumberCell"},
        {"a location", [&] { return engine.spiedField<view::LocationState>(1); },
         "FormLocationCell"},
        {"an attachment", [&] { return engine.spiedField<view::AttachmentState>(1); },
         "FormAttachmentCell"},
        {"a multi-record list edited in place",
         [&] { return engine.spiedField<view::MultiRecordListState>(1); }, "FormEmbeddedListCell"},
        {"a read-only multi-record list",
         [&] {
             return engine.spiedField<view::MultiRecordListState>(
                 1, "", [](view::MultiRecordListState& state) {
                     // The list case above leaves the render mode alone and gets the embedded
                     // list; read-only moves the same state type to the record list row.
                     state.renderMode = view::RecordListState::RenderMode::READ_ONLY;
                 });
         },
         "FormRecordListCell"},
        {"a table selection", [&] { return engine.spiedField<view::SimpleTableSelectState>(1); },
         "FormRecordListCell"},
        {"an editable view", [&] { return view(true, std::nullopt); }, "FormContainerCell"},
        {"a read-only view", [&] { return view(false, std::nullopt); }, "FormValueListCell"},
        {"a tabbed view", [&] { return view(true, "HierarchicalForm"); },
         "FormTabbedContainerCell"},
        // Editability is asked first.
        {"a read-only tabbed view", [&] { return view(false, "HierarchicalForm"); },
         "FormValueListCell"},
        {"a group", [&] { return engine.containerTree(1, engine.groupState({}, true, "qx"), {}); },
         "FormGroupCell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = engine.makeWidget<view::Widget>(c.tree());
        engine.drain();
        // The row is checked apart from the cell, because two rows can make the same cell: a user
        // search box and a plain autocomplete both give a FormAutocompleteCell.
        EXPECT_EQ(FormCellFactory::chosenRow(*widget), c.row);
        auto cell = form.screen->cellFactory()->createCell(widget);
        ASSERT_NE(cell, nullptr);
        const std::string row = c.row;
        // The kind is the row's name up to the first space, so "FormAutocompleteCell (search box)"
        // is compared as "FormAutocompleteCell". Without a space, find returns npos and substr
        // keeps the whole name.
        EXPECT_EQ(cell->kind(), row.substr(0, row.find(' ')));
    }
}

// A keystroke's state reaches the edited field's cell alone: one cell lays out again, inside
// the cells' 0.35 s animation.
TEST_F(FormScreenTest, AKeystrokeRedrawsOneCell) {
    // Twenty fields with ids 2 to 21, since 1 is the container. With this many, a keystroke that
    // laid out the whole form would record far more than one animation.
    std::vector<std::int64_t> fields;
    for (std::int64_t number = 2; number < 22; ++number)
        fields.push_back(number);
    auto root = engine.makeWidget<view::ViewWidget>(
        engine.containerTree(1, engine.viewState(fields), fields));
    auto cell = form.screen->cellFactory()->createCell(root);
    form.screen->view()->addSubview(cell);
    engine.drain();
    drainMainQueue();
    auto edited = std::dynamic_pointer_cast<FormTextFieldCell>(
        std::static_pointer_cast<FormContainerCell>(cell)->stackView()->arrangedSubviews()[5]);
    ASSERT_NE(edited, nullptr);
    // Focusing the field may animate by itself, so its effects are drained first and the record is
    // cleared afterwards. What is counted below then comes from the keystroke alone.
    ASSERT_TRUE(edited->textField()->becomeFirstResponder());
    drainMainQueue();
    engine.drain();
    UIView::clearRecordedAnimations();

    // Three drains follow the key: the main queue for what the field posts, the engine for the new
    // state, and the main queue again for the cell's update. Counting after fewer could miss the
    // animation.
    edited->textField()->insertText("x");
    drainMainQueue();
    engine.drain();
    drainMainQueue();
    const auto animations = UIView::recordedAnimations();
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations.front().duration, 0.35);
}

// The drawer's secondary button stands for the header's actions after the first, when all of them
// are icon actions: one runs at once, several are offered in an action sheet.
// Cancels what a queue holds, resumes it and waits until what it held has finished.
struct SheetsEnd {
    // The order matters: what is held is cancelled while the queue is still suspended, so that
    // resuming it finishes the sheet instead of presenting it. As a destructor it also runs when
    // an assertion leaves the test early.
    ~SheetsEnd() {
        queue->cancelAllOperations();
        queue->setSuspended(false);
        EXPECT_TRUE(pumpMainQueueUntil([this] { return queue->operationCount() == 0; }));
    }
    std::shared_ptr<VKTOperationQueue> queue;
};

TEST_F(FormScreenTest, ASingleSecondaryActionRunsAtOnceAndSeveralAreOffered) {
    using view::ActionFollow;
    using view::ActionIcon;
    struct Case {
        const char* name;
        std::vector<view::Action> actions;
        // The intents expected from the tap itself, where an action that runs at once shows up as
        // RunAction with its id.
        std::vector<std::string> ran;
        // How many operations the suspended queue should hold after the tap, which is one when a
        // sheet is offered and none otherwise.
        std::size_t sheets;
    };
    // With Save and Hold, Hold is the only action after the first and runs as id 2. With Drop
    // added there are two, so nothing runs and one sheet waits. Save alone leaves nothing to do,
    // and an ActionFollow among the actions rules out both, because not all of them are icons.
    const Case cases[] = {
        {"one after the first",
         {ActionIcon{1, "", "Save"}, ActionIcon{2, "", "Hold"}},
         {"RunAction(id=2)"},
         0},
        {"two after the first",
         {ActionIcon{1, "", "Save"}, ActionIcon{2, "", "Hold"}, ActionIcon{3, "", "Drop"}},
         {},
         1},
        {"only the first", {ActionIcon{1, "", "Save"}}, {}, 0},
        {"a follow among them",
         {ActionIcon{1, "", "Save"}, ActionFollow{2, false}, ActionIcon{3, "", "Drop"}},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_shared<view::HeaderState>();
        state->title = "qxTitle";
        state->actions = c.actions;
        auto tree = std::make_shared<WidgetTree>();
        tree->id = engine.harness.nextId();
        tree->state = std::move(state);
        // The spy writes into the engine's shared list of intents, where the test later reads what
        // the tap caused.
        tree->delegates = {
            {"IntentSpy", [seen = engine.intents] { return std::make_shared<IntentSpy>(seen); }}};
        auto header = std::dynamic_pointer_cast<view::HeaderWidget>(
            view::buildWidgetTree(*engine.harness.injector, *tree));
        ASSERT_TRUE(header);
        orvane::FormModelReady::Content content;
        content.caseId = "Q-1";
        content.header = header;
        auto presenter = FormViewPresenter::make();
        presenter->formViewController()->setDrawerViewController(DrawerViewController::shared());
        // A suspended queue keeps an offered sheet from starting, so it can be counted instead of
        // being shown.
        presenter->operationQueue()->setSuspended(true);
        // A sheet is an alert: left on the suspended queue it would hold the alerts' exclusivity
        // for the rest of the process, and every later alert or permission prompt would wait on
        // it. It is cancelled and the queue resumed, so that it finishes.
        const SheetsEnd sheetsEnd{presenter->operationQueue()};
        presenter->internalRender(std::make_shared<orvane::FormModelReady>(nullptr, content));
        // Building and rendering the header may already have sent intents; they are dropped so
        // that those left come from the tap.
        engine.intents->clear();

        DrawerActionButton button;
        presenter->formViewControllerDidTapSecondaryAction(*presenter->formViewController(),
                                                           button);
        // Moves no time forward and just runs what is already due, so an action that needed a
        // delay would not be seen as run at once.
        ASSERT_TRUE(engine.harness.dispatchers->fastForwardBy({}));
        std::vector<std::string> ran;
        for (const auto& intent : *engine.intents)
            if (intent.starts_with("RunAction"))
                ran.push_back(intent);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(presenter->operationQueue()->operationCount(), c.sheets);
        // The header was built by hand in this pass, so its view model is ended here, before the
        // next case builds its own.
        header->viewModel()->onDestroy();
    }
}

using FormScreenDeathTest = FormScreenTest;

TEST_F(FormScreenDeathTest, TheFormRendersOnTheMainThreadOnly) {
    // In this style the child process starts the test binary afresh and runs this test up to the
    // fatal statement, instead of forking a process that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const orvane::FormModelReady ready(nullptr, {});
    // The join keeps the child waiting for the render. Without it, destroying the running thread
    // object would end the process as well, but without the expected message.
    EXPECT_DEATH(std::thread([&] { form.screen->render(ready); }).join(),
                 "API called from a background thread");
}

TEST_F(FormScreenDeathTest, NoCellIsMadeForAGoneForm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto widget = engine.makeWidget<view::Widget>(engine.fieldTree(2));
    // The temporary pointer is the sole owner of this controller, so the form is gone when the
    // statement ends and the factory is left without one. The widget itself is valid, which leaves
    // the missing form as the cause of the failure.
    auto factory = FormCellFactory::make(FormViewController::make());
    EXPECT_DEATH(factory->createCell(widget),
                 "Tried to create cell, but formViewController already deallocated.");
}

}  // namespace
