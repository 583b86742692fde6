/*
 * Drives the form's two kinds of record list, embedded rows and a table selection, through the
 * running engine and the local case server. A test opens the form, finds a cell by its label, acts
 * on its controls and then pumps the main queue until the engine's answer shows in the views. Rows
 * and the form's counters change only with that answer, so they are polled, while the state a
 * screen holds itself is compared at once.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UISegmentedControl.h"
#include "Platform/UIKit/UIStackView.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormRecordListCells.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/EmbeddedList.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordLists.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"

namespace {

using namespace form_test;

// The lookups return null when nothing fits, so tests can use them as conditions while pumping the
// main queue.
class FormRecordListIntegrationTest : public FormScreenFixture {
  protected:
    // The headings of the embedded rows, in order, those leaving included.
    static std::vector<std::string> headings(const EmbeddedList& list) {
        std::vector<std::string> texts;
        for (const auto& record : list.records())
            texts.push_back(record->headingLabel()->text().value_or(""));
        return texts;
    }
    // The alert shown over the layout, once it is.
    std::shared_ptr<UIAlertController> shownAlert() {
        // Follows the chain of presented controllers from `root` and returns the first alert in
        // it. An alert presented from a controller outside that chain is not found.
        for (std::shared_ptr<UIViewController> shown = root; shown;
             shown = shown->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<UIAlertController>(shown))
                return alert;
        return nullptr;
    }
    static std::shared_ptr<RecordListController> shownRecordList() {
        // The drawer may have no child presenter yet, and its child may be another kind of screen;
        // both give null, which lets a test wait for the list to appear.
        const auto& presenter = DrawerViewController::shared()->childPresenter();
        return std::dynamic_pointer_cast<RecordListController>(
            presenter ? presenter->childController() : nullptr);
    }
    static std::string counters(const RecordListValueView& value) {
        return value.countersLabel()->text().value_or("");
    }
};

// The engine owns the rows: "Add item" and a confirmed delete only send intents, and the rows
// that come back are numbered anew.
TEST_F(FormRecordListIntegrationTest, EmbeddedRowsRenumberWhenTheEngineAddsAndDeletes) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    auto cell = cellLabelled<FormEmbeddedListCell>(form->rootCell(), "Line items");
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->list(), nullptr);
    const auto list = cell->list();
    // The cell can exist before its rows do, so the count is awaited before a row is indexed.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return list->records().size() == 2; }));
    EXPECT_EQ(headings(*list), (std::vector<std::string>{"1/2", "2/2"}));
    // A heading keeps its header's margins, clear of the box's border.
    const auto& heading = list->records()[0]->headingLabel();
    // Frames are only meaningful after layout, and it is the heading's superview that places it.
    heading->superview()->layoutIfNeeded();
    EXPECT_EQ(heading->frame().origin.x, 16);
    EXPECT_EQ(heading->frame().origin.y, 16);
    // Each row holds the row's own editable cells.
    EXPECT_EQ(list->records()[0]->editableCells().size(), 2u);
    EXPECT_EQ(list->addButton()->superview() != nullptr, true);

    list->addButton()->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return list->records().size() == 3; }));
    EXPECT_EQ(headings(*list), (std::vector<std::string>{"1/3", "2/3", "3/3"}));

    // Keeps the model of the row that should move up. After the delete the first row must be this
    // same model, which proves that the right row went: "2/3" has become "1/2".
    const auto second = list->records()[1]->model();
    // Cancelling sends nothing; "Delete" removes the first row.
    list->records()[0]->deleteButton()->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), "Are you sure you want to remove this element?");
    EXPECT_TRUE(shownAlert()->tapAction("Cancel"));
    // The alert has to be gone before the next delete, or the wait for a new alert would be met by
    // the old one. Draining then gives queued work its chance to run before the count of three is
    // checked.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownAlert() == nullptr; }));
    drainMainQueue();
    EXPECT_EQ(list->records().size(), 3u);

    // Same button as before, now confirmed. The row is not removed on the spot; the wait below
    // ends when the engine's new rows have arrived.
    list->records()[0]->deleteButton()->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownAlert() != nullptr; }));
    EXPECT_TRUE(shownAlert()->tapAction("Delete"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return list->records().size() == 2; }));
    EXPECT_EQ(list->records()[0]->model(), second);
    EXPECT_EQ(headings(*list), (std::vector<std::string>{"1/2", "2/2"}));
}

// The table selection with promoted filters loads once they are applied in the full list: its
// link opens the list in the drawer on the filters, Search brings the rows that pass them into
// "All", and ticks there reach the engine and come back to both counters. The case's own part
// ("Hinge") shows selected on that first, filtered load.
TEST_F(FormRecordListIntegrationTest, TheRecordListScreenKeepsItsCountersAndLooksAsDrawn) {
    ProgramIcons icons;
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    auto cell = cellLabelled<FormRecordListCell>(form->rootCell(), "Parts");
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->recordsView(), nullptr);
    const auto value = cell->recordsView();
    drainMainQueue();
    // Nothing is loaded before the filters are applied, so there is no number to show and the
    // counters stay hidden.
    EXPECT_TRUE(value->countersHidden());
    ASSERT_NE(value->linkButton(), nullptr);
    EXPECT_EQ(value->linkButton()->title(), "Select item");

    value->linkButton()->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownRecordList() != nullptr; }));
    const auto screen = shownRecordList();
    // Segment 0 holds the filters, 1 all the records found and 2 the selected ones; the taps
    // further down rely on these positions.
    ASSERT_EQ(screen->sectionSegment()->numberOfSegments(), 3u);
    EXPECT_EQ(screen->sectionSegment()->titleForSegment(0), "Filters");
    EXPECT_EQ(screen->mode(), RecordList::Mode::multiSelect);
    ASSERT_NE(screen->filtersView(), nullptr);
    EXPECT_FALSE(screen->filtersView()->isHidden());
    // Name and Maker; the parts of one maker, written in another case.
    ASSERT_EQ(screen->filtersView()->config().cells.size(), 2u);
    // The last cell is the filter for the maker. The cast gives null if it is no text field.
    auto filter =
        std::dynamic_pointer_cast<FormTextFieldCell>(screen->filtersView()->config().cells.back());
    ASSERT_NE(filter, nullptr);
    // The field must have the focus before text is inserted, as with a user's typing.
    ASSERT_TRUE(filter->textField()->becomeFirstResponder());
    filter->textField()->insertText("qz forge");
    drainMainQueue();
    // Typing reaches the field's state by way of the engine. Searching before it has arrived would
    // run with the old, empty filter.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return filter->fieldState()->value == "qz forge"; }));

    screen->filtersView()->searchButton()->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !screen->records().empty(); }));
    drainMainQueue();
    // Search itself moves the screen from the filters to "All"; no segment was tapped.
    EXPECT_EQ(screen->sectionSegment()->selectedSegmentIndex(), 1u);
    EXPECT_TRUE(screen->filtersView()->isHidden());
    const auto& records = screen->recordsView();
    const std::size_t found = screen->records().size();
    const std::string all = std::to_string(found) + " result(s)";
    // Two parts pass the filter and the case's own one is among them, so both counters should read
    // "2 result(s) (1 selected)".
    ASSERT_EQ(found, 2u);
    EXPECT_EQ(records->countersLabel()->text(), all + " (1 selected)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return counters(*value) == all + " (1 selected)"; }))
        << counters(*value);
    // Each record shows the table's columns.
    const auto& shown = screen->records().front()->model;
    // Checked before `fields[0]` is read here and in `nameOf`.
    ASSERT_EQ(shown.fields.size(), 2u);
    EXPECT_EQ(shown.fields[0].name, "Name");

    const auto nameOf = [&](std::size_t row) {
        const auto* text =
            std::get_if<TextValueViewConfig>(&screen->records()[row]->model.fields[0].value);
        return text ? text->text.value_or("") : std::string();
    };
    EXPECT_EQ(nameOf(0), "Hinge");
    EXPECT_EQ(nameOf(1), "Spring");

    // "Spring" joins the case's "Hinge".
    auto second =
        std::dynamic_pointer_cast<RecordListItemCell>(records->tableView()->cellForRow(1));
    // Stops when the row has no cell or no checkbox; the recognizer is taken from the checkbox in
    // the next statement.
    ASSERT_TRUE(second && second->checkbox());
    auto tap = std::dynamic_pointer_cast<UITapGestureRecognizer>(
        second->checkbox()->gestureRecognizers().front());
    ASSERT_TRUE(tap && tap->tap());
    // The screen counts the tick at once, while the form behind it follows when the engine has
    // taken the selection; hence a direct comparison here and a wait for `value`.
    EXPECT_EQ(records->countersLabel()->text(), all + " (2 selected)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return counters(*value) == all + " (2 selected)"; }))
        << counters(*value);

    // The selected segment lists two rows because both found parts are now ticked; the counters do
    // not depend on the segment shown.
    screen->sectionSegment()->tapSegment(2);
    EXPECT_EQ(records->tableView()->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(records->countersLabel()->text(), all + " (2 selected)");
    screen->sectionSegment()->tapSegment(1);
    drainMainQueue();
    // Back on "All", with queued work done and the layout settled, so that the picture does not
    // catch the screen halfway through a change.
    window->layoutIfNeeded();
    TestPictures::PictureOnFailure guard(*window, "record-list-screen");
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window), "VeltraMobileClient/Tests/Form/Pictures/record-list.png",
        {16, 0.003}));
}

}  // namespace
