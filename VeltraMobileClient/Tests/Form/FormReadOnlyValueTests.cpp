/*
 * Checks how read-only field values turn into rows, texts, links and colours. A typical test
 * builds a widget tree with `engine`, wraps it as a widget, drains the engine and passes the
 * widget to `FieldValueListItemModel::dispatch`; the row models that come back are read directly
 * or given to the views that draw them. Later changes reach a row through `engine.publish` with a
 * changed copy of the widget's state. Some tests touch process-wide objects (the server URL, the
 * drawer, the application's opened URLs), so they compare counts taken before and after an action
 * and clear the server URL when they end.
 */
#include <gtest/gtest.h>

#include "Orvane/Widgets/Model/ContainerStates.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/RecordListStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/UIKit/MFMailComposeViewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WindowTouches.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/UserDetailsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/PropertyObserver.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

using namespace form_test;
namespace view = orvane::view;

// "kind" for a field's item ("text", "valueList"...), "content" for a text-content row; a value
// list's rows follow in brackets.
std::string describe(const std::vector<FieldValueListItemModel>& items) {
    // Nested lists recurse, so brackets mirror the depth: "text=, valueList[text=]" is two sibling
    // rows, the second holding one text row. An absent text and an empty one both print as
    // "text=", so this notation cannot tell them apart.
    std::string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += ", ";
        if (const auto* field = item.field()) {
            text += valueKindName(field->value);
            if (const auto* list = std::get_if<FieldValueListViewConfig>(&field->value))
                text += "[" + describe(list->items) + "]";
            if (const auto* shown = std::get_if<TextValueViewConfig>(&field->value))
                text += "=" + shown->text.value_or("");
        } else {
            text += "content";
        }
    }
    return text;
}

// The texts of every label under a view, in order.
void labelTexts(const UIView& view, std::vector<std::string>& texts) {
    // Visits a view before its children, so the texts come out in subview order from the top. The
    // walk goes on below buttons and text views too, so a text could be met twice; callers should
    // look for presence, not count.
    if (const auto* label = dynamic_cast<const UILabel*>(&view); label && label->text())
        texts.push_back(*label->text());
    if (const auto* button = dynamic_cast<const UIButton*>(&view); button && button->currentTitle())
        texts.push_back(*button->currentTitle());
    if (const auto* text = dynamic_cast<const UITextView*>(&view))
        texts.push_back(text->text());
    for (const auto& child : view.subviews())
        labelTexts(*child, texts);
}

// The context of a field inside a form.
struct InForm : FormGadgetContext {};

// Gives each test its own engine, as gtest makes a new fixture object for every test: widget
// numbers and spied intents start afresh. The helpers build trees only; a test still has to call
// `makeWidget` and drain.
class FormReadOnlyValueTest : public VeltraTest {
  protected:
    // The field has a value but is not visible. Whether "qxValue" turns up in the rows therefore
    // depends on the `observes` argument of `dispatch` and not on a missing value.
    WidgetTreeRef hiddenField(std::int64_t number) {
        return engine.spiedField<view::TextState>(
            number, "qxValue", [](view::TextState& state) { state.visible = false; });
    }
    // Runs after `engine` is constructed, since members are initialised before the constructor's
    // body, but before the test's own body, which may need the client's resources.
    FormReadOnlyValueTest() { registerClientBundle(); }

    // Container 1 holds the one child field 2. An empty optional means that the address has no
    // line configuration at all, which is a different input from a word that is not recognised.
    WidgetTreeRef address(std::optional<std::string> lineConfig) {
        return engine.containerTree(
            1, engine.addressState({2}, true, lineConfig, "qxAddress", true, "Main St 1, Town"),
            {2});
    }

    // The intents spied so far whose text starts with `name`.
    std::size_t intentsNamed(const std::string& name) const {
        // `rfind` with position 0 can match only at the start, so this is a prefix test that
        // doesn't scan the rest of the text. The comparison adds 1 or 0 to the count.
        std::size_t count = 0;
        for (const auto& intent : *engine.intents)
            count += intent.rfind(name, 0) == 0;
        return count;
    }

    FormEngine engine;
};

TEST_F(FormReadOnlyValueTest, TheRowsOfReadOnlyWidgets) {
    // The trees are functions, so each is built when its case runs. `expected` uses the notation
    // of `describe`; an empty string means that no row is made at all, unlike "valueList[]", which
    // is one row holding an empty list.
    struct Case {
        const char* name;
        std::function<WidgetTreeRef()> tree;
        bool observes;
        const char* expected;
    };
    // Only the exact word "single" folds the address into one text row. "Single" and a missing
    // configuration both give the list of the address's child fields, here field 2 without a text.
    const Case cases[] = {
        {"a view without children",
         [&] { return engine.containerTree(1, engine.viewState({}), {}); }, false, "valueList[]"},
        {"an invisible field, not observed", [&] { return hiddenField(1); }, false, ""},
        {"an invisible field, observed", [&] { return hiddenField(1); }, true, "text=qxValue"},
        {"a single-line address", [&] { return address("single"); }, false, "text=Main St 1, Town"},
        {"the same word in other letter case", [&] { return address("Single"); }, false,
         "valueList[text=]"},
        {"an address without configuration", [&] { return address(std::nullopt); }, false,
         "valueList[text=]"},
        {"a region holding a field and a group",
         [&] {
             // The ids in a state must agree with the trees passed beside it: the region lists 2
             // and 3, the group lists 4. The region adds no list of its own, so field 2 and group
             // 3 become two rows side by side, and only the group puts brackets round its field.
             auto group = engine.containerTree(3, engine.groupState({4}, true, "qxGroup"), {4});
             return engine.nestedTree(1, engine.regionState({2, 3}, "qxRegion"),
                                      {engine.fieldTree(2), group});
         },
         false, "text=, valueList[text=]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = engine.makeWidget<view::Widget>(c.tree());
        // Pending engine work has to run before `dispatch` reads the widget; the rows are made
        // from the state the widget holds at that moment.
        engine.drain();
        EXPECT_EQ(describe(FieldValueListItemModel::dispatch(widget, c.observes, nullptr)),
                  c.expected);
    }
}

// With observation on, an invisible field still yields a row, and that row carries a source
// telling when to show it. The test follows that source from hidden to visible.
TEST_F(FormReadOnlyValueTest, AnObservedInvisibleFieldCarriesItsVisibility) {
    auto widget = engine.makeWidget<view::FieldWidget>(hiddenField(1));
    engine.drain();
    const auto items = FieldValueListItemModel::dispatch(widget, true, nullptr);
    engine.drain();
    ASSERT_EQ(items.size(), 1u);
    const auto& sources = changeSourcesOf(items.front().field()->value);
    ASSERT_TRUE(sources.has_value());
    ASSERT_NE(sources->visibilityChangedSource, nullptr);
    std::vector<bool> seen;
    // Subscribing reports the current value at once, which is why `seen` starts with false
    // although nothing has been published yet.
    sources->visibilityChangedSource->subscribeForPropertyChange(
        [&seen](const bool& visible) { seen.push_back(visible); });
    // The new state is a changed copy, leaving the widget's present state untouched until
    // `publish`. The static cast is valid because `hiddenField` made this field with a
    // `TextState`.
    auto shown =
        std::make_shared<view::TextState>(static_cast<const view::TextState&>(*widget->state()));
    shown->visible = true;
    engine.publish(widget, shown);
    // One entry comes from subscribing and one from the publish. A third entry would mean a
    // repeated notification, a missing false that the row never learnt its starting visibility.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// The subscriptions of read-only rows end with the rows: a rebuilt row list leaves no callback
// behind.
TEST_F(FormReadOnlyValueTest, AnObserverEndsItsSubscriptionWithItself) {
    auto widget = engine.makeWidget<view::FieldWidget>(engine.fieldTree(1));
    engine.drain();
    int calls = 0;
    auto observer = PropertyObserver<std::string>::make(
        widget, [](const view::Widget& w) { return std::optional(w.state()->toString()); },
        [&calls](const std::string&) { ++calls; });
    engine.drain();
    // The observer may already have reported the starting value, so the test compares with this
    // count and not with zero.
    const int before = calls;
    // Drops the reference the test holds while the widget lives on. The publish below therefore
    // still has a widget to go through, and a subscription left behind would raise `calls`.
    observer.reset();
    auto changed =
        std::make_shared<view::TextState>(static_cast<const view::TextState&>(*widget->state()));
    changed->value = "qxChanged";
    engine.publish(widget, changed);
    EXPECT_EQ(calls, before);
}

TEST_F(FormReadOnlyValueTest, ALongScalarListFoldsAt120UTF16Units) {
    // Eleven values take 11 * 9 + 10 * 2 = 119 units, and the twelfth would bring the text past
    // 120. Counted in UTF-8 bytes each value would be ten long, and the eleventh, number 20, would
    // already fold; finding it in the folded text proves that units are counted.
    std::vector<FieldValueListItemModel> items;
    // Twelve values of nine UTF-16 units ("é" is one): eleven with their separators take 119.
    for (int i = 10; i < 22; ++i)
        items.push_back({FieldViewField{
            "qxItem", TextValueViewConfig{"qxItem\u00e9" + std::to_string(i), {}, {}}}});
    auto list = FieldValueScalarListView::make(items);
    const auto folded = list->attributedText().string();
    EXPECT_NE(folded.find("qxItem\u00e920"), std::string::npos);
    EXPECT_EQ(folded.find("qxItem\u00e921"), std::string::npos);
    EXPECT_NE(folded.find("Show more"), std::string::npos);

    // The toggle is reached by the string of its link, the prefix followed by the handler's name,
    // so a change to either part breaks the fold. The same text then offers the way back, "Show
    // less".
    list->handleLink(std::string(FieldValueScalarListView::linkPrefix) + "-toggleHandler");
    EXPECT_TRUE(list->isExpanded());
    const auto expanded = list->attributedText().string();
    EXPECT_NE(expanded.find("qxItem\u00e921"), std::string::npos);
    EXPECT_NE(expanded.find("Show less"), std::string::npos);
}

// Absent and empty values both show the placeholder between their neighbours' separators.
TEST_F(FormReadOnlyValueTest, AnAbsentOrEmptyScalarValueShowsTwoDashes) {
    std::vector<FieldValueListItemModel> items;
    // The unit " kg" follows real values only: both the empty and the absent text give the bare
    // placeholder, without a unit, yet keep their place and separators in the list.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>("qx"), std::optional<std::string>(""),
          std::optional<std::string>(), std::optional<std::string>("qy")})
        items.push_back({FieldViewField{"qxItem", TextValueViewConfig{text, " kg", {}}}});
    const auto list = FieldValueScalarListView::make(items);
    EXPECT_EQ(list->attributedText().string(), "qx kg, \u2014\u2014, \u2014\u2014, qy kg");
}

// Collapsed, a value whose length added to the text before it reaches 121 folds the rest behind
// "Show more": the separators already shown count, the one before the value does not.
TEST_F(FormReadOnlyValueTest, AScalarListFoldsAValueThatWouldReach121) {
    struct Case {
        std::vector<std::size_t> lengths;
        std::size_t shown;
    };
    // The test value is the text already shown plus the new value, without the separator between
    // them. {60, 60} gives 120 and fits, though the result is 122 long; {60, 61} gives 121 and
    // folds. For three values the first two take 40 + 2 + 40 = 82, so 38 more reach 120 and fit,
    // while 39 reach 121. A first value of 121 folds at once and nothing of it is shown.
    const Case cases[] = {
        {{60, 60}, 2}, {{60, 61}, 1}, {{40, 40, 38}, 3}, {{40, 40, 39}, 2}, {{120}, 1}, {{121}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lengths));
        std::vector<FieldValueListItemModel> items;
        std::string expected;
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            // Each value repeats a letter of its own, a, b or c, so a wrong value or order shows
            // up in the comparison as well as a wrong length.
            const std::string value(c.lengths[i], static_cast<char>('a' + i));
            items.push_back({FieldViewField{"qxItem", TextValueViewConfig{value, {}, {}}}});
            if (i < c.shown)
                expected += (i > 0 ? ", " : "") + value;
        }
        // The line break belongs to the link text, so it stands even when no value is shown: for
        // {121} the whole text is "\nShow more".
        if (c.shown < c.lengths.size())
            expected += "\nShow more";
        EXPECT_EQ(FieldValueScalarListView::make(items)->attributedText().string(), expected);
    }
}

// A table selection's value lists its selected rows in the table's order, whatever the order in
// which they were selected.
TEST_F(FormReadOnlyValueTest, ATableSelectionShowsItsSelectedRowsInTableOrder) {
    // Each table row is a region with one text field. The row's number is its record id, and ten
    // times that number is the id of its field, so row 2 holds field 20 and the two ranges do not
    // meet.
    std::vector<WidgetTreeRef> rows;
    const std::pair<std::int64_t, const char*> parts[] = {{2, "Hinge"}, {3, "Spring"}, {4, "Bolt"}};
    for (const auto& [number, name] : parts) {
        auto field = engine.harness.field<view::TextState>("Name", name);
        // Replaces the id the harness gave the field. It must equal the id listed in the region's
        // state on the next line, or the row would name a child that its tree does not hold.
        field->id = engine.id(number * 10);
        rows.push_back(engine.nestedTree(number, engine.regionState({number * 10}, ""), {field}));
    }
    auto state = std::make_shared<view::SimpleTableSelectState>();
    state->name = "qxParts";
    state->label = "Parts";
    // Records 4 and 2 are selected in that order, but the table lists 2, 3, 4. Following the table
    // gives "Hinge", "Bolt"; following the selection would give them reversed.
    state->allRecords = engine.ids({2, 3, 4});
    state->selectedRecords = engine.ids({4, 2});
    auto table = engine.makeWidget<view::SimpleTableSelectWidget>(
        engine.nestedTree(1, state, std::move(rows)));
    engine.drain();

    const auto value =
        RecordListFieldValueBuilder::recordListValue(table, std::make_shared<InForm>(), {});
    std::vector<std::string> shown;
    // A record without fields ends the test here, since `front()` on an empty vector is undefined.
    // A first field that is not a text is noted as "?", which makes the comparison fail with a
    // readable list.
    for (const auto& record : value.records) {
        ASSERT_FALSE(record.fields.empty());
        const auto* text = std::get_if<TextValueViewConfig>(&record.fields.front().value);
        shown.push_back(text ? text->text.value_or("") : "?");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Hinge", "Bolt"}));
}

// A plain `TEST` has no fixture, so the client's resources are registered by hand first. The cases
// show that the first word alone does not decide: "Resolved-Completed" and "Resolved-Rejected" get
// different colours. "BLOCKED" shows that a status wholly in capitals is recognised too.
TEST(FormStatusTag, TheWordsOfAStatusChooseItsColours) {
    registerClientBundle();
    struct Case {
        const char* status;
        const char* background;
        const char* text;
    };
    const Case cases[] = {
        {"Resolved-Completed", "#D4F7D5", "#156F35"},
        {"Pending-Approval", "#F1E9FB", "#681FC3"},
        {"Resolved-Rejected", "#FEEDE2", "#B54703"},
        {"BLOCKED", "#FFDBDE", "#A6020D"},
        {"New", "#E9EEF3", "#4C5A67"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto [background, text] = TagView::colors(c.status);
        EXPECT_EQ(background, c.background);
        EXPECT_EQ(text, c.text);
    }
    // The German sharp s becomes two letters in capitals, so upper-casing has to work on whole
    // strings; a conversion of one character to one character cannot give this result.
    EXPECT_EQ(upperCased("straße"), "STRASSE");
}

// E-mail and phone values open as "mailto:" and "tel:" links (a number without the blanks that
// group its digits), URLs as they are; a value that is empty or makes no URL stays plain text.
TEST_F(FormReadOnlyValueTest, LinkValuesOpenTheirSchemesAndOtherwiseStayPlain) {
    struct Case {
        const char* name;
        std::function<WidgetTreeRef()> tree;
        const char* opens;  // nothing: plain text
    };
    const Case cases[] = {
        {"an e-mail address",
         [&] { return engine.spiedField<view::EmailState>(1, "qx@example.test"); },
         "mailto:qx@example.test"},
        {"a phone number", [&] { return engine.spiedField<view::PhoneState>(1, "+31612345678"); },
         "tel:+31612345678"},
        {"a phone number with blanks",
         [&] { return engine.spiedField<view::PhoneState>(1, "+31 20 555 0100"); },
         "tel:+31205550100"},
        {"a URL", [&] { return engine.spiedField<view::UrlState>(1, "https://qx.example.test/a"); },
         "https://qx.example.test/a"},
        {"an empty e-mail address", [&] { return engine.spiedField<view::EmailState>(1, ""); },
         nullptr},
        {"a URL with a space", [&] { return engine.spiedField<view::UrlState>(1, "qx qy"); },
         nullptr},
    };
    // Links that lead away from the server open outside; from the key window's screen.
    VKTVeltra::shared()->setServerURL(URL::make("https://qz.server.test/kx"));
    // The window has to be key and have a root controller before the first tap, because opening a
    // link starts from the key window's screen.
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    window->setRootViewController(UIViewController::make());
    window->makeKeyAndVisible();
    auto context = std::make_shared<InForm>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = engine.makeWidget<view::Widget>(c.tree());
        engine.drain();
        const auto items = FieldValueListItemModel::dispatch(widget, false, context);
        ASSERT_EQ(items.size(), 1u);
        // The row's view takes a tap on the value exactly when the value opens a link.
        const auto row = FieldView::make();
        // The order matters: the field is set, then the value view is brought up to date, and only
        // then is `valueView()` read.
        row->setField(*items.front().field());
        row->updateValueView();
        const auto link = std::dynamic_pointer_cast<LinkValueView>(row->valueView());
        // Plain and linked values share the one view class, so the cast succeeds for both. What
        // sets a plain value apart is its empty `linkHandler`, and an empty `std::function` must
        // not be called.
        ASSERT_NE(link, nullptr);
        if (!c.opens) {
            EXPECT_FALSE(link->linkHandler());
            continue;
        }
        ASSERT_TRUE(link->linkHandler());
        // The URL is opened by way of the main queue, not within `linkTapped`. Waiting for the
        // list to grow keeps `back()` from returning the URL that the previous case opened.
        const auto before = UIApplication::shared()->openedURLs().size();
        link->linkTapped();
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return UIApplication::shared()->openedURLs().size() > before; }));
        EXPECT_EQ(UIApplication::shared()->openedURLs().back().absoluteString(), c.opens);
    }
    // The shared object outlives this test, so the server URL is cleared for the tests that
    // follow.
    VKTVeltra::shared()->setServerURL(std::nullopt);
}

// A tap on a read-only operator shows the user sheet in the drawer, which asks the engine for the
// profile once and shows its rows when it comes; a later tap shows the fetched profile at once.
TEST_F(FormReadOnlyValueTest, TheUserSheetFetchesTheProfileOnce) {
    SharedDrawerShown shown;
    const auto& drawer = DrawerViewController::shared();

    auto widget = engine.makeWidget<view::Widget>(
        engine.spiedField<view::CaseOperatorState>(1, "Ada Lovelace"));
    engine.drain();
    auto context = std::make_shared<InForm>();
    // Makes the rows anew for each tap, so the second tap works from the widget's state of that
    // moment, with the profile already in it. The main queue is drained before the engine, so that
    // intents sent from queued work are spied before the test counts them.
    const auto tapUser = [&] {
        const auto items = FieldValueListItemModel::dispatch(widget, false, context);
        ASSERT_EQ(items.size(), 1u);
        const auto* user = std::get_if<UserValueViewConfig>(&items.front().field()->value);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->userName, "Ada Lovelace");
        user->linkHandler();
        drainMainQueue();
        engine.drain();
    };
    // Looks the sheet up on each call and keeps no pointer, because the sheet is popped and shown
    // again during the test. It gives null while the drawer shows something else.
    const auto sheet = [] { return SharedDrawerShown::child<UserDetailsController>(); };
    tapUser();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(std::holds_alternative<UserDetailsController::Loading>(sheet()->state()));
    EXPECT_EQ(intentsNamed("FetchDetails"), 1u);

    // Plays the engine's answer: the same operator, now with `details`. The sheet on screen has to
    // go from `Loading` to `Loaded` through this publish, with no further tap.
    auto fetched = std::make_shared<view::CaseOperatorState>(
        static_cast<const view::CaseOperatorState&>(*widget->state()));
    fetched->details = view::OperatorDetails{"Ada Lovelace", "ada@example.test"};
    engine.publish(widget, fetched);
    ASSERT_TRUE(std::holds_alternative<UserDetailsController::Loaded>(sheet()->state()));
    std::vector<std::string> texts;
    labelTexts(*sheet()->view(), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Email"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ada@example.test"), texts.end());
    // The profile was given a name and an e-mail address only. A detail without a value gets no
    // row, not even its label.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Position"), texts.end());
    EXPECT_EQ(drawer->title(), "Ada Lovelace");

    // Removes the first sheet, so that the one found after the next tap was put there by that tap
    // and its state is the one it starts with.
    drawer->popChild();
    tapUser();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(std::holds_alternative<UserDetailsController::Loaded>(sheet()->state()));
    // Still one intent after two taps: the second sheet took the details from the widget's state
    // and asked for nothing.
    EXPECT_EQ(intentsNamed("FetchDetails"), 1u);
}

// The user sheet's phone and e-mail rows open links that a dialler and a mail handler read: the
// number without its blanks, the address as the mail's recipient.
TEST_F(FormReadOnlyValueTest, TheUserSheetCallsTheNumberAndMailsTheAddress) {
    SharedDrawerShown shown;
    VKTVeltra::shared()->setServerURL(URL::make("https://qz.server.test/kx"));
    auto widget = engine.makeWidget<view::Widget>(
        engine.spiedField<view::CaseOperatorState>(1, "Ada Lovelace"));
    engine.drain();
    auto context = std::make_shared<InForm>();
    const auto items = FieldValueListItemModel::dispatch(widget, false, context);
    ASSERT_EQ(items.size(), 1u);
    // `std::get` throws if the row is not a user value, so a wrong kind fails the test here. The
    // handler is called directly; the tap on the drawn view is tested separately below.
    std::get<UserValueViewConfig>(items.front().field()->value).linkHandler();
    drainMainQueue();
    engine.drain();
    const auto sheet = SharedDrawerShown::child<UserDetailsController>();
    ASSERT_NE(sheet, nullptr);
    auto fetched = std::make_shared<view::CaseOperatorState>(
        static_cast<const view::CaseOperatorState&>(*widget->state()));
    fetched->details = view::OperatorDetails{"Ada Lovelace", "ada@example.test"};
    fetched->details->telephone = "+31 20 555 0100";
    engine.publish(widget, fetched);
    ASSERT_TRUE(std::holds_alternative<UserDetailsController::Loaded>(sheet->state()));
    std::vector<std::shared_ptr<LinkValueView>> links;
    // Held in a `std::function` so that the lambda can call itself by name. It collects depth
    // first, which fixes the order in which the links are compared later: telephone, then e-mail.
    std::function<void(const std::shared_ptr<UIView>&)> collect = [&](const auto& view) {
        if (auto link = std::dynamic_pointer_cast<LinkValueView>(view))
            links.push_back(link);
        for (const auto& child : view->subviews())
            collect(child);
    };
    collect(sheet->view());
    // Checked before any tap, since `opened[1]` is read further down and needs both links to have
    // been opened.
    ASSERT_EQ(links.size(), 2u);
    std::vector<std::string> opened;
    for (const auto& link : links) {
        ASSERT_TRUE(link->linkHandler());
        const auto before = UIApplication::shared()->openedURLs().size();
        link->linkTapped();
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return UIApplication::shared()->openedURLs().size() > before; }));
        opened.push_back(UIApplication::shared()->openedURLs().back().absoluteString());
    }
    VKTVeltra::shared()->setServerURL(std::nullopt);
    EXPECT_EQ(opened, (std::vector<std::string>{"tel:+31205550100", "mailto:ada@example.test"}));
    // Reads the opened URL back as a mail message: the recipient has to be the bare address,
    // without the scheme.
    const auto mail = MFMailComposeViewController::Message::fromMailtoURL(*URL::make(opened[1]));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->toRecipients, std::vector<std::string>{"ada@example.test"});
}

// A read-only operator's row, as a case's details draw it in their list of values: the name and
// the date-time in its one text view, and a finger's tap on it runs the link to the user's
// details; without a user the link stays off.
TEST_F(FormReadOnlyValueTest, AUserValueShowsTheNameAndDateTimeAndATapLinksToTheUser) {
    struct Case {
        std::string userName;
        std::string shown;
        int taps;
    };
    // Without a user name the placeholder takes its place, while the separator and the date-time
    // stay. Only the name decides whether a tap does anything.
    for (const auto& c : {Case{"Ada Lovelace", "Ada Lovelace \u00B7 12/1/26", 1},
                          Case{"", std::string(emptyValuePlaceholder) + " \u00B7 12/1/26", 0}}) {
        SCOPED_TRACE(c.userName);
        int tapped = 0;
        auto list = FieldValueListView::make();
        // The handler is set in both cases, so a count of 0 for the empty name shows that the view
        // itself keeps the link off.
        list->add({FieldValueListItemModel{FieldViewField{
            "Created by", UserValueViewConfig{c.userName, [&] { ++tapped; }, std::nullopt, nullptr,
                                              std::string("12/1/26")}}}});
        auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
        ::addSubview(*window, list, {}, {},
                     {Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::top, 100)});
        window->makeKeyAndVisible();
        // Constraints become frames only at layout, and a touch is placed by frames; without this
        // the tap could miss the text view.
        window->layoutIfNeeded();
        const auto* row = dynamic_cast<FieldView*>(list->subviews().front().get());
        ASSERT_NE(row, nullptr);
        const auto user = std::dynamic_pointer_cast<UserValueView>(row->valueView());
        ASSERT_NE(user, nullptr);
        // One subview means that the name and the date-time share a single text view, so a tap on
        // the view lands on the text that carries the link.
        ASSERT_EQ(user->subviews().size(), 1u);
        EXPECT_EQ(user->subviews().front(), user->valueView());
        EXPECT_EQ(user->valueView()->text(), c.shown);
        tapView(*window, *user->valueView());
        // Runs whatever the tap queued before counting. This matters for the case that expects 0
        // too: a late call would otherwise go unseen.
        drainMainQueue();
        EXPECT_EQ(tapped, c.taps);
    }
}

// Returns the base type, so that `make<view::DateState>` can be named without calling it and
// stored in the table's `state` function, whatever the kind.
template <class S>
std::shared_ptr<view::WidgetState> make() {
    return std::make_shared<S>();
}

// Values the client cannot read as their kind show as the server sent them.
TEST(FormFieldTexts, UnreadableDatesAndNumbersShowAsSent) {
    registerClientBundle();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<view::WidgetState>()> state;
        const char* value;
        bool formatted;
    };
    // The unreadable values come close to valid ones: month 13 has the right shape but must not
    // roll over into January of the next year, and "2026-12-24T" breaks off after the separator.
    // The currency that should be formatted gets its ISO code first, which is why it needs a
    // lambda of its own.
    const Case cases[] = {
        {"a date", make<view::DateState>, "2026-12-24", true},
        {"a month past December", make<view::DateState>, "2026-13-01", false},
        {"a date in words", make<view::DateState>, "Christmas", false},
        {"a date-time", make<view::DateTimeState>, "2026-12-24T10:30:00.000Z", true},
        {"a date-time without its time", make<view::DateTimeState>, "2026-12-24T", false},
        {"an hour past 23", make<view::TimeState>, "25:00:00", false},
        {"an amount in euros",
         [] {
             auto state = std::make_shared<view::CurrencyState>();
             state->isoCode = "EUR";
             return std::static_pointer_cast<view::WidgetState>(state);
         },
         "1234.5", true},
        {"a decimal with two points", make<view::DecimalState>, "1.2.3", false},
        {"an integer with letters", make<view::IntegerState>, "12qx", false},
        {"a currency amount in words", make<view::CurrencyState>, "ten", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = c.state();
        // The value lives in `FieldState`, not in the base class. A cast to a reference throws
        // when a kind is no field, so a wrong entry in the table cannot pass unnoticed.
        dynamic_cast<view::FieldState&>(*state).value = c.value;
        const auto shown = field_texts::displayText(*state);
        if (c.formatted) {
            // Only asks that the text differs from what was sent, so the test does not depend on
            // the exact date or number format.
            EXPECT_NE(shown, c.value);
        } else {
            EXPECT_EQ(shown, c.value);
        }
    }
}

}  // namespace
