#include <gtest/gtest.h>

#include <chrono>

#include "Orvane/WidgetModel/FieldStates.h"
#include "Orvane/WidgetModel/SelectableStates.h"
#include "Orvane/WidgetModel/Widget.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAutocompleteCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPhoneFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickers.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextAreaCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"

namespace {

using namespace form_test;
using namespace std::chrono_literals;
namespace view = orvane::view;

// Cells made by the form screen's own factory, shown in a window so that their inputs take the
// keyboard; every intent their widgets receive is spied.
class FormFieldCellTest : public VeltraTest {
  protected:
    FormFieldCellTest() {
        window->setRootViewController(form.screen);
        window->makeKeyAndVisible();
        form.screen->view()->setFrame(window->bounds());
    }
    ~FormFieldCellTest() override {
        ApplicationLocaleManager::shared()->resetToDeviceSettings();
        drainMainQueue();
    }

    // The cell of the tree's widget, prepared and shown on the form screen.
    template <class Cell>
    std::shared_ptr<Cell> show(const WidgetTreeRef& tree) {
        auto widget = engine.makeWidget<view::Widget>(tree);
        widgets.push_back(widget);
        auto cell = std::dynamic_pointer_cast<Cell>(form.screen->cellFactory()->createCell(widget));
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return nullptr;
        cell->setFrame(CGRect::make(0, 0, 390, 120));
        form.screen->view()->addSubview(cell);
        engine.drain();
        drainMainQueue();
        return cell;
    }
    // Types each character as its own key press, each in its own turn of the main queue.
    void typeKeys(UITextField& field, const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            field.insertText(key);
            drainMainQueue();
            engine.drain();
        }
    }
    // The spied intents of a name ("SetValue"), in order.
    std::vector<std::string> intentsNamed(const std::string& name) const {
        std::vector<std::string> found;
        for (const auto& intent : *engine.intents)
            if (intent.rfind(name + "(", 0) == 0)
                found.push_back(intent);
        return found;
    }
    void useLocale(const std::string& identifier) {
        ApplicationLocaleManager::shared();  // observing from now on
        NotificationCenter::defaultCenter()->post(
            ApplicationLocaleManager::orvaneLocaleNotification, nullptr,
            {{ApplicationLocaleManager::orvaneLocaleKey, identifier}});
        drainMainQueue();
    }

    FormEngine engine;
    FormScreenInDrawer form;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::vector<std::shared_ptr<view::Widget>> widgets;
};

TEST_F(FormFieldCellTest, ADecimalTypedWithTheLocalesCommaIsSentInTheModelFormat) {
    useLocale("de-DE");
    ASSERT_EQ(ApplicationLocaleManager::shared()->preferedDecimalSeparator(), ",");
    auto cell = show<FormTextFieldCell>(engine.spiedField<view::DecimalState>(1));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    typeKeys(*cell->textField(), {"1", "2", "3", "4", ",", "5"});
    engine.drain();
    const auto values = intentsNamed("SetValue");
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), "SetValue(value=1234.5)");
    EXPECT_EQ(cell->textField()->text(), "1234,5");
}

TEST_F(FormFieldCellTest, ASwitchSendsTrueAndFalse) {
    auto cell = show<FormSwitchCell>(engine.spiedField<view::CheckboxState>(1, "true"));
    ASSERT_NE(cell, nullptr);
    const auto& toggle = cell->uiSwitch();
    EXPECT_TRUE(toggle->isOn());
    for (bool on : {false, true}) {
        toggle->setOn(on);
        toggle->sendActions(UIControlEvent::valueChanged);
    }
    engine.drain();
    EXPECT_EQ(intentsNamed("SetValue"),
              (std::vector<std::string>{"SetValue(value=false)", "SetValue(value=true)"}));
}

TEST_F(FormFieldCellTest, APickedDateTimeIsSentAsItsUTCMinute) {
    auto cell = show<FormPickerCell>(engine.spiedField<view::DateTimeState>(1));
    ASSERT_NE(cell, nullptr);
    cell->showPicker();
    const auto board = form.screen->pickerBoard();
    ASSERT_NE(board, nullptr);
    auto picker = std::dynamic_pointer_cast<FormDatePicker>(board->picker());
    ASSERT_NE(picker, nullptr);
    // 2026-12-24 09:30:42 UTC: the seconds go.
    picker->datePicker()->setDate(std::chrono::system_clock::time_point(1798104642s));
    board->select();
    engine.drain();
    const auto values = intentsNamed("SetValue");
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), "SetValue(value=2026-12-24T09:30:00.000Z)");
}

TEST_F(FormFieldCellTest, TheLengthLimitCountsAnEmojiWithItsModifierOnce) {
    auto cell = show<FormTextAreaCell>(engine.spiedField<view::TextAreaState>(
        1, "", [](view::TextAreaState& state) { state.maxLength = 10; }));
    ASSERT_NE(cell, nullptr);
    const auto& area = cell->textArea();
    ASSERT_TRUE(area->becomeFirstResponder());
    for (const char* key :
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "x"})
        area->insertText(key);
    EXPECT_EQ(area->typedText(), "123456789\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    EXPECT_EQ(cell->lengthLabel()->text(), "10 of 10");
}

TEST_F(FormFieldCellTest, TextTypedWhileAnOlderStateArrivesStays) {
    auto cell = show<FormTextFieldCell>(engine.spiedField<view::TextState>(1, "ab"));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    typeKeys(*cell->textField(), {"c", "d"});
    // The engine's echo of the first key press comes after the second one.
    auto echo = std::make_shared<view::TextState>(
        static_cast<const view::TextState&>(*widgets.back()->state()));
    echo->value = "abc";
    engine.publish(widgets.back(), echo);
    EXPECT_EQ(cell->textField()->text(), "abcd");
    // Away from the keyboard, the engine's value shows.
    cell->textField()->resignFirstResponder();
    echo = std::make_shared<view::TextState>(*echo);
    echo->value = "abcde";
    engine.publish(widgets.back(), echo);
    EXPECT_EQ(cell->textField()->text(), "abcde");
}

TEST_F(FormFieldCellTest, APhoneNumberTypedWhileAnOlderStateArrivesStays) {
    auto cell = show<FormPhoneFieldCell>(
        engine.spiedField<view::PhoneState>(1, "+3161", [](view::PhoneState& state) {
            state.countryCode = "+31";
            state.domesticNumber = "61";
        }));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->leftField()->text(), "+31");
    EXPECT_EQ(cell->rightField()->text(), "61");
    ASSERT_TRUE(cell->rightField()->becomeFirstResponder());
    typeKeys(*cell->rightField(), {"2", "3"});
    auto echo = std::make_shared<view::PhoneState>(
        static_cast<const view::PhoneState&>(*widgets.back()->state()));
    echo->value = "+44612";
    echo->countryCode = "+44";
    echo->domesticNumber = "612";
    engine.publish(widgets.back(), echo);
    // The field being edited keeps the newer input; the other one follows the engine.
    EXPECT_EQ(cell->rightField()->text(), "6123");
    EXPECT_EQ(cell->leftField()->text(), "+44");
}

TEST_F(FormFieldCellTest, TheAutocompleteFiltersOnceATenthOfASecondAfterTheLastKey) {
    auto cell = show<FormAutocompleteCell>(
        engine.spiedField<view::AutoCompleteState>(1, "", [](view::AutoCompleteState& state) {
            state.options = {{"AMS", "Amsterdam"}, {"BER", "Berlin"}};
        }));
    ASSERT_NE(cell, nullptr);
    auto source = cell->makeDataSource();
    for (const char* text : {"B", "Be", "Ber"}) {
        source->searchText.set(text);
        clock().advance(50ms);
        drainMainQueue();
    }
    engine.drain();
    EXPECT_TRUE(intentsNamed("Filter").empty());
    clock().advance(50ms);
    drainMainQueue();
    engine.drain();
    EXPECT_EQ(intentsNamed("Filter"), std::vector<std::string>{"Filter(filter=Ber)"});

    // A pick clears the filter and sends the option's key.
    engine.intents->clear();
    source->onClose({"Berlin", std::nullopt, "BER"});
    engine.drain();
    EXPECT_EQ(intentsNamed("Filter"), std::vector<std::string>{"Filter(filter=)"});
    EXPECT_EQ(intentsNamed("SetValue"), std::vector<std::string>{"SetValue(value=BER)"});
}

// The option list opens inside the shared drawer; a tapped option clears the filter, sends its
// key and, as the list goes, unfocuses the field; the drawer's back button sends no value.
TEST_F(FormFieldCellTest, APickedOptionClearsTheFilterSendsItsKeyAndUnfocusesTheField) {
    auto cell = show<FormAutocompleteCell>(
        engine.spiedField<view::AutoCompleteState>(1, "", [](view::AutoCompleteState& state) {
            state.label = "City";
            state.options = {{"AMS", "Amsterdam"}, {"BER", "Berlin"}};
        }));
    ASSERT_NE(cell, nullptr);
    SharedDrawerShown shown;
    const auto& drawer = DrawerViewController::shared();
    const auto list = [] { return SharedDrawerShown::child<FormAutocompleteView>(); };
    const auto sent = [&] {
        std::vector<std::string> names;
        for (const auto& intent : *engine.intents)
            if (intent.rfind("Filter", 0) == 0 || intent.rfind("SetValue", 0) == 0 ||
                intent.rfind("Unfocus", 0) == 0)
                names.push_back(intent);
        return names;
    };

    cell->showAutocomplete();
    drainMainQueue();
    engine.drain();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->title(), "City");
    EXPECT_EQ(std::count(engine.intents->begin(), engine.intents->end(), "Focus"), 1);
    engine.intents->clear();
    list()->selectRow(1);
    drainMainQueue();
    engine.drain();
    const auto picked = sent();
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0], "Filter(filter=)");
    EXPECT_EQ(picked[1], "SetValue(value=BER)");
    EXPECT_EQ(picked[2].rfind("Unfocus", 0), 0u);
    EXPECT_EQ(list(), nullptr);

    // Back without a choice: only the unfocus.
    cell->showAutocomplete();
    drainMainQueue();
    engine.intents->clear();
    drawer->popChild();
    drainMainQueue();
    engine.drain();
    const auto back = sent();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].rfind("Unfocus", 0), 0u);
}

// Of 20 options, rows 19 and 20 ask for more as they come into view, unless a load runs; the
// rows before them never do.
TEST_F(FormFieldCellTest, TheLastTwoRowsOfTheOptionListAskForMore) {
    struct Case {
        std::size_t row;  // counted from 1
        bool loading;
        bool asks;
    };
    for (const Case& c : {Case{1, false, false}, Case{18, false, false}, Case{19, false, true},
                          Case{20, false, true}, Case{19, true, false}, Case{20, true, false}}) {
        SCOPED_TRACE(std::to_string(c.row) + (c.loading ? " loading" : ""));
        auto source = std::make_shared<FormAutocompleteDataSource>();
        std::vector<FormAutocompleteOption> options;
        for (int i = 1; i <= 20; ++i)
            options.push_back({"City " + std::to_string(i), std::nullopt, "C" + std::to_string(i)});
        source->options.set(options);
        source->isLoading.set(c.loading);
        int asked = 0;
        source->loadMoreDataCallback = [&asked] { ++asked; };
        auto list = FormAutocompleteView::make(source);
        list->rowDidAppear(c.row - 1);
        EXPECT_EQ(asked, c.asks ? 1 : 0);
    }
}

// The view under `view` (itself included) with the accessibility identifier; null when none.
std::shared_ptr<UIView> fieldCellViewWithIdentifier(const std::shared_ptr<UIView>& view,
                                                    const std::string& identifier) {
    if (view->accessibilityIdentifier() == identifier)
        return view;
    for (const auto& subview : view->subviews())
        if (auto found = fieldCellViewWithIdentifier(subview, identifier))
            return found;
    return nullptr;
}

// The option list spans the drawer: its search field, while the cancel button hides, and each
// option row are as wide as the screen less 16 points on either side.
TEST_F(FormFieldCellTest, TheOptionListAndItsSearchFieldSpanTheDrawer) {
    auto cell = show<FormAutocompleteCell>(
        engine.spiedField<view::AutoCompleteState>(1, "", [](view::AutoCompleteState& state) {
            state.label = "City";
            state.options = {{"AMS", "Amsterdam"}, {"BER", "Berlin"}};
        }));
    ASSERT_NE(cell, nullptr);
    SharedDrawerShown shown;
    cell->showAutocomplete();
    drainMainQueue();
    engine.drain();
    const auto list = SharedDrawerShown::child<FormAutocompleteView>();
    ASSERT_NE(list, nullptr);
    drainMainQueue();
    list->view()->layoutIfNeeded();
    const CGFloat width = list->view()->bounds().size.width;
    ASSERT_EQ(width, 390);
    const auto field = fieldCellViewWithIdentifier(list->view(), "vka_autocomplete_search");
    ASSERT_TRUE(field && field->superview());
    EXPECT_EQ(field->superview()->frame().size.width, width - 32);
    const auto rows = list->rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows)
        EXPECT_EQ(row->frame().size.width, width - 32);
}

}  // namespace
