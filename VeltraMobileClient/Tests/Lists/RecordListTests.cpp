/*
 * Exercises record lists from several sides: the full list screen in its three modes, the value
 * shown inside a form, the row around that value, the content view on its own and the filters
 * pane. The screen tests build a controller over four fixed records, act on it through checkbox
 * taps, segment taps and search calls, and read the result back from the counters text and the
 * presented records. Selection changes come back through a callback into the fixture's `toggled`.
 * Tests with changing data keep the handlers that the sources hand over at subscription and call
 * them to play a load or a report.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISegmentedControl.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordLists.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"

namespace {

// Gives the record exactly one text field, in first place, which is the shape presentedNames
// relies on. An empty label leaves record.label unset instead of storing an empty string.
FieldValueListItemModel::Record textRecord(std::string name, std::string label = "") {
    FieldValueListItemModel::Record record;
    if (!label.empty())
        record.label = label;
    record.fields.push_back({"Name", TextValueViewConfig{std::move(name), {}, {}}});
    return record;
}

// The order matters, as the tests address records by index: 0 Bracket, 1 Hinge, 2 Spring, 3
// Washer. Only Bracket has a label, and its text occurs in no field, so a search for it can tell
// whether labels are searched.
RecordList::RecordModels parts() {
    return {textRecord("Bracket", "qx label"), textRecord("Hinge"), textRecord("Spring"),
            textRecord("Washer")};
}

// A radio box is round, a square one has small corners.
bool isRadio(const CheckboxView& box) {
    return box.layer().cornerRadius > 2;
}

// The toggle callback made in screen() captures this fixture by raw pointer, so a controller must
// not report a toggle after the fixture is gone. The tests meet this by holding their controllers
// in locals.
class RecordListTest : public VeltraTest {
  protected:
    RecordListTest() {
        // The bundle and the theme are set up before a test makes its first view.
        registerClientBundle();
        MobileTheme::apply(std::nullopt);
    }

    // A screen over the four parts, the first `selected` ticked, that records the toggles.
    std::shared_ptr<RecordListController> screen(RecordList::Mode mode,
                                                 std::vector<std::size_t> selected) {
        // `selected` holds record indices and not a number of records: {1} ticks Hinge alone.
        RecordListSetup setup{mode, "Parts", parts(), std::nullopt};
        // A read-only list gets no edit configuration, so `selected` has no effect in that mode.
        // In the other modes the first callback returns the starting indices at each call,
        // whatever was toggled since; later counters therefore depend on what the list itself
        // keeps.
        if (mode != RecordList::Mode::readOnly)
            setup.editConfig = RecordList::EditConfig{
                [selected] { return selected; },
                [this](std::size_t index) { toggled.push_back(index); }, std::nullopt};
        auto made = RecordListController::make(std::move(setup));
        // The view needs a size and a layout pass before the tests ask the table for its cells.
        made->view()->setFrame(CGRect::make(0, 0, 390, 700));
        made->view()->layoutIfNeeded();
        return made;
    }
    // An unset text reads as an empty string, so a comparison fails with a readable message
    // instead of dereferencing an empty optional.
    static std::string counters(const RecordListController& screen) {
        return screen.recordsView()->countersLabel()->text().value_or("");
    }
    // `index` is a position among the rows now presented, which differs from the record index in
    // the "Selected" section. The result is null when the cell is of another type.
    static std::shared_ptr<RecordListItemCell> row(const RecordListController& screen,
                                                   std::size_t index) {
        return std::dynamic_pointer_cast<RecordListItemCell>(
            screen.recordsView()->tableView()->cellForRow(index));
    }
    // Taps the box through its first gesture recognizer, which has to be the tap recognizer. A
    // failed ASSERT returns from this helper only, so the calling test still runs on.
    static void tick(const RecordListController& screen, std::size_t index) {
        auto cell = row(screen, index);
        ASSERT_TRUE(cell && cell->checkbox());
        auto tap = std::dynamic_pointer_cast<UITapGestureRecognizer>(
            cell->checkbox()->gestureRecognizers().front());
        ASSERT_TRUE(tap && tap->tap());
    }
    // Reads the first field of each presented record, in presented order. std::get throws if that
    // field holds something other than a text value.
    static std::vector<std::string> presentedNames(const RecordListController& screen) {
        std::vector<std::string> names;
        for (const auto& record : screen.recordsView()->model()->presentedRecords())
            names.push_back(
                *std::get<TextValueViewConfig>(record->model.fields.front().value).text);
        return names;
    }

    // Record indices in the order they were reported. Nothing clears it during a test, so
    // expectations list the whole sequence so far.
    std::vector<std::size_t> toggled;
};

TEST_F(RecordListTest, TheModesNameTheirRowsAndOnlyTheirOwnTexts) {
    struct Case {
        const char* raw;
        std::optional<RecordList::Mode> mode;
    };
    // The names are matched with case: "multiSelect" is a mode while "MultiSelect" is none, and
    // neither is the empty string.
    for (const auto& c : std::vector<Case>{{"readOnly", RecordList::Mode::readOnly},
                                           {"multiSelect", RecordList::Mode::multiSelect},
                                           {"singleSelect", RecordList::Mode::singleSelect},
                                           {"MultiSelect", std::nullopt},
                                           {"", std::nullopt}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(RecordList::mode(c.raw), c.mode);
        // A name without a mode has no model to build, and dereferencing the empty optional would
        // be undefined.
        if (c.mode) {
            EXPECT_EQ(RecordListModel(RecordListSetup{*c.mode}).cellReuseIdentifier(),
                      std::string(c.raw) + "RecordListItemCell");
        }
    }
    // With true as the third argument the selected count is left out, even though 1 is passed
    // here.
    EXPECT_EQ(recordListCountersText(4, 1, true), "4 result(s)");
    EXPECT_EQ(recordListCountersText(4, 1, false), "4 result(s) (1 selected)");
}

// Multiple selection: the counters follow every tick, and the "Selected" section counts all
// records as results while a record unticked there leaves it.
TEST_F(RecordListTest, MultipleSelectionKeepsItsCountersAndUntickedRecordsLeaveTheSelection) {
    auto list = screen(RecordList::Mode::multiSelect, {1});
    const auto& segment = list->sectionSegment();
    // Without filters there are two segments, "All" at 0 and the selection at 1. A filters
    // configuration puts one more in front and shifts both.
    ASSERT_EQ(segment->numberOfSegments(), 2u);
    EXPECT_EQ(segment->titleForSegment(0), "All");
    EXPECT_EQ(segment->selectedSegmentIndex(), 0u);
    EXPECT_EQ(counters(*list), "4 result(s) (1 selected)");
    EXPECT_TRUE(row(*list, 1)->checkbox()->isSelected());
    EXPECT_FALSE(isRadio(*row(*list, 1)->checkbox()));

    // In the "All" section the row position equals the record index, so row 2 is Spring and 2 is
    // reported.
    tick(*list, 2);
    EXPECT_EQ(toggled, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(row(*list, 2)->checkbox()->isSelected());
    EXPECT_EQ(counters(*list), "4 result(s) (2 selected)");

    segment->tapSegment(1);
    EXPECT_EQ(presentedNames(*list), (std::vector<std::string>{"Hinge", "Spring"}));
    // Two rows are presented, yet the result count stays 4, because without a search text it
    // counts all the records.
    EXPECT_EQ(counters(*list), "4 result(s) (2 selected)");
    const auto& table = list->recordsView()->tableView();
    // Taken after the section switch, so that only a reload caused by the untick below would
    // change it.
    const auto reloads = table->reloadCount();
    // Row 0 of this section is Hinge, whose record index is 1. The callback must receive 1, not
    // the row position, and so `toggled` becomes {2, 1}.
    tick(*list, 0);
    EXPECT_EQ(toggled, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(presentedNames(*list), (std::vector<std::string>{"Spring"}));
    EXPECT_EQ(list->recordsView()->tableView()->numberOfRowsInSection(0), 1u);
    // The unticked row leaves with the table's row animation instead of a reload.
    EXPECT_EQ(table->reloadCount(), reloads);
    ASSERT_EQ(table->deletedRows().size(), 1u);
    // The deleted path is the row's place in the presented section, {0, 0}, and not the record's
    // index 1.
    EXPECT_EQ(table->deletedRows().front().paths, (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(table->deletedRows().front().animation, UITableView::RowAnimation::automatic);
    EXPECT_EQ(counters(*list), "4 result(s) (1 selected)");

    // With a search text the results are the matching presented records.
    list->recordsView()->searchTextChanged("SPR");
    // "SPR" finds Spring, so case is ignored. The selected count does not depend on the search.
    EXPECT_EQ(counters(*list), "1 result(s) (1 selected)");
    segment->tapSegment(0);
    // The search outlives the section change: among all four records "SPR" still matches Spring
    // only.
    EXPECT_EQ(counters(*list), "1 result(s) (1 selected)");
    list->recordsView()->cancelButtonClicked();
    EXPECT_EQ(counters(*list), "4 result(s) (1 selected)");
}

// Single selection: ticking another record clears the one selected before, and the selected
// record's box does not untick.
TEST_F(RecordListTest, SingleSelectionMovesItsOneTickAndKeepsItsCounters) {
    auto list = screen(RecordList::Mode::singleSelect, {0});
    EXPECT_TRUE(isRadio(*row(*list, 0)->checkbox()));
    EXPECT_EQ(counters(*list), "4 result(s) (1 selected)");

    // Tapping the box that is already ticked is still recognized as a tap, but it reports nothing
    // and leaves the tick in place.
    tick(*list, 0);
    EXPECT_TRUE(toggled.empty());
    EXPECT_TRUE(row(*list, 0)->checkbox()->isSelected());

    tick(*list, 3);
    // Only the newly chosen index is reported. Bracket loses its tick without a callback of its
    // own, so the receiver has to replace its selection by itself.
    EXPECT_EQ(toggled, (std::vector<std::size_t>{3}));
    EXPECT_FALSE(row(*list, 0)->checkbox()->isSelected());
    EXPECT_TRUE(row(*list, 3)->checkbox()->isSelected());
    EXPECT_EQ(counters(*list), "4 result(s) (1 selected)");

    // The selection section now holds Washer alone, which shows that the list's own selection
    // moved along with the boxes.
    list->sectionSegment()->tapSegment(1);
    EXPECT_EQ(presentedNames(*list), (std::vector<std::string>{"Washer"}));
}

TEST_F(RecordListTest, AReadOnlyListHasNoSegmentNoBoxesAndCountsOnlyResults) {
    auto list = screen(RecordList::Mode::readOnly, {});
    // The segment control exists in this mode too but is in no view, hence the check on its
    // superview and not on null.
    EXPECT_EQ(list->sectionSegment()->superview(), nullptr);
    EXPECT_EQ(counters(*list), "4 result(s)");
    EXPECT_EQ(row(*list, 0)->checkbox(), nullptr);
    EXPECT_EQ(row(*list, 0)->fieldsView()->headingLabel()->text(), "qx label");
    // The records start 8 points below the safe area.
    EXPECT_EQ(list->recordsView()->frame().origin.y, 8);

    // The label is not searched; an empty result shows "No results found", none at all
    // "No items".
    list->recordsView()->searchBar()->searchTextField()->setText("qx label");
    // The text field and the search call get the same text, so the two agree whichever of them the
    // view reads.
    list->recordsView()->searchTextChanged("qx label");
    ASSERT_NE(list->recordsView()->emptyListView(), nullptr);
    EXPECT_EQ(list->recordsView()->emptyListView()->messageLabel()->text(), "No results found");
    EXPECT_EQ(counters(*list), "0 result(s)");
    // Cancelling the search brings the records back, and the view for an empty list goes away
    // entirely.
    list->recordsView()->cancelButtonClicked();
    EXPECT_EQ(list->recordsView()->emptyListView(), nullptr);

    // No records and no search text: this is the other reason for an empty list, and it has its
    // own message.
    auto empty = RecordListController::make(RecordListSetup{RecordList::Mode::readOnly, "Parts"});
    empty->view()->layoutIfNeeded();
    ASSERT_NE(empty->recordsView()->emptyListView(), nullptr);
    EXPECT_EQ(empty->recordsView()->emptyListView()->messageLabel()->text(), "No items");
}

// A list with promoted filters opens on them; its records come from the all-records source, and
// a load empties them under a spinner until the next report, which moves to "All".
TEST_F(RecordListTest, FiltersComeFirstAndALoadBringsTheNewRecordsIntoAll) {
    // Both are filled when the list subscribes to its sources. Calling them afterwards plays what
    // the app would report.
    PropertyChangedSource<bool>::Handler loading;
    PropertyChangedSource<RecordList::RecordModels>::Handler all;
    int applied = 0, cleared = 0;
    RecordList::FiltersConfig filters{
        {},
        std::make_shared<PropertyChangedSource<bool>>(
            [&](PropertyChangedSource<bool>::Handler handler) { loading = std::move(handler); }),
        std::make_shared<PropertyChangedSource<RecordList::RecordModels>>(
            [&](PropertyChangedSource<RecordList::RecordModels>::Handler handler) {
                // The handler is stored first and then called at once, so the list has four
                // records from the source as soon as it subscribes.
                all = std::move(handler);
                all(parts());
            }),
        [&] { ++applied; },
        [&] { ++cleared; }};
    // The single record "Other" given here is replaced by the source's first report, which is why
    // four records are expected below.
    RecordListSetup setup{RecordList::Mode::multiSelect,
                          "Parts",
                          {textRecord("Other")},
                          RecordList::EditConfig{[] { return std::vector<std::size_t>{}; },
                                                 [](std::size_t) {}, filters}};
    auto list = RecordListController::make(std::move(setup));
    list->view()->layoutIfNeeded();
    // The order is now "Filters", "All" and the selection, so "All" has index 1 in this test.
    ASSERT_EQ(list->sectionSegment()->numberOfSegments(), 3u);
    EXPECT_EQ(list->sectionSegment()->titleForSegment(0), "Filters");
    ASSERT_NE(list->filtersView(), nullptr);
    EXPECT_FALSE(list->filtersView()->isHidden());
    EXPECT_EQ(list->records().size(), 4u);

    // Each button reaches its own callback once; neither starts a load here, as the test's
    // callbacks only count.
    list->filtersView()->searchButton()->sendActions(UIControlEvent::touchUpInside);
    list->filtersView()->clearButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(cleared, 1);

    // The order is start, records, end. The old records go as soon as the load starts, and the
    // spinner is gone once its end is reported.
    loading(true);
    EXPECT_TRUE(list->records().empty());
    ASSERT_NE(list->spinner(), nullptr);
    all({textRecord("Bolt"), textRecord("Nut")});
    loading(false);
    EXPECT_EQ(list->spinner(), nullptr);
    // The new records move the screen from the filters to "All", and the filters view is hidden
    // rather than removed.
    EXPECT_EQ(list->sectionSegment()->selectedSegmentIndex(), 1u);
    EXPECT_TRUE(list->filtersView()->isHidden());
    EXPECT_EQ(presentedNames(*list), (std::vector<std::string>{"Bolt", "Nut"}));
}

// The value in a form: counters by what the sources report, the records and the link.
TEST_F(RecordListTest, TheValueCountsWhatItsSourcesReport) {
    // As above, these are captured at subscription. Unlike the previous test no source reports at
    // once, so the value starts from config.records alone.
    PropertyChangedSource<RecordList::RecordModels>::Handler selected, all;
    PropertyChangedSource<bool>::Handler loading;
    int opened = 0;
    RecordListValueViewConfig config;
    config.records = {textRecord("Hinge")};
    config.loadingChangedSource = std::make_shared<PropertyChangedSource<bool>>(
        [&](PropertyChangedSource<bool>::Handler handler) { loading = std::move(handler); });
    config.selectedChangedSource =
        std::make_shared<PropertyChangedSource<RecordList::RecordModels>>(
            [&](PropertyChangedSource<RecordList::RecordModels>::Handler handler) {
                selected = std::move(handler);
            });
    config.allChangedSource = std::make_shared<PropertyChangedSource<RecordList::RecordModels>>(
        [&](PropertyChangedSource<RecordList::RecordModels>::Handler handler) {
            all = std::move(handler);
        });
    config.primaryAction = [&] { ++opened; };
    auto value = RecordListValueView::make(config);
    // Until the source of all records has reported, the value's own record counts as the result
    // and no selection is named.
    EXPECT_EQ(value->countersLabel()->text(), "1 result(s)");
    ASSERT_NE(value->linkButton(), nullptr);
    EXPECT_EQ(value->linkButton()->title(), "Select item");
    value->linkButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(opened, 1);

    all(parts());
    // After that report the total comes from the source, 4, and the record from the configuration
    // counts as the one selected.
    EXPECT_EQ(value->countersLabel()->text(), "4 result(s) (1 selected)");
    selected({});
    // An empty selection is still counted, as "0 selected", because the total is known.
    EXPECT_EQ(value->countersLabel()->text(), "4 result(s) (0 selected)");
    EXPECT_FALSE(value->countersHidden());
    loading(true);
    EXPECT_NE(value->contentView()->spinner(), nullptr);
    loading(false);
    EXPECT_EQ(value->contentView()->spinner(), nullptr);

    // An empty full list without filters shows "No items"; a full one the link again.
    all({});
    // The label object is there in any case; whether it shows is told by its being a subview of
    // the content.
    EXPECT_EQ(value->contentView()->infoLabel()->superview(), value->contentView());
    EXPECT_EQ(value->contentView()->infoLabel()->text(), "No items");
    all(parts());
    EXPECT_EQ(value->contentView()->infoLabel()->superview(), nullptr);
    ASSERT_NE(value->linkButton(), nullptr);

    // Records without fields: no columns, and the counters collapse.
    selected({FieldValueListItemModel::Record{}});
    // This record exists but has no fields, which differs from having no records and gives a
    // message of its own.
    EXPECT_EQ(value->contentView()->infoLabel()->text(), "No columns defined for the field");
    EXPECT_TRUE(value->countersHidden());
}

// A read-only row of a record-list field: the value spans the row under the field's title, which
// shows only when the field shows its label.
TEST_F(RecordListTest, AFieldRowShowsTheRecordListAcrossItsWidth) {
    for (const bool showLabel : {true, false}) {
        SCOPED_TRACE(showLabel);
        RecordListValueViewConfig config;
        config.records = parts();
        config.showLabel = showLabel;
        auto row = FieldView::make();
        row->setField(FieldViewField{"Parts", config});
        // The value view is read only after the field is set and this update has run.
        row->updateValueView();
        auto value = std::dynamic_pointer_cast<RecordListValueView>(row->valueView());
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(row->isFullWidthValueView());
        EXPECT_EQ(value->superview(), row);
        // A value over the full width sits directly in the row, so the stack used for other values
        // is taken out.
        EXPECT_EQ(row->fieldStack()->superview(), nullptr);
        // The title is a direct subview exactly when showLabel is true, so one comparison covers
        // both passes of the loop.
        EXPECT_EQ(row->titleLabel()->superview() == row, showLabel);
        EXPECT_EQ(value->countersLabel()->text(), "4 result(s)");
        // The width is fixed at 390 and the height left at 0, so the constraints alone decide the
        // fitting height. The row then gets that height and is laid out, which gives the value its
        // final frame.
        row->setFrame(CGRect::make(0, 0, 390, 0));
        const auto fitting = row->systemLayoutSizeFitting({390, 0}, UILayoutPriorityRequired,
                                                          UILayoutPriorityFittingSizeLevel);
        row->setFrame(CGRect::make(0, 0, 390, fitting.height));
        row->layoutIfNeeded();
        EXPECT_EQ(value->frame().size.width, 390);
        EXPECT_GT(value->frame().size.height, 0);
    }
}

TEST_F(RecordListTest, TheContentShowsAtMostItsCountAndTheRightLink) {
    // `records` is the number given to the view and `lists` the number of record views expected;
    // an empty `link` or `info` means that element must not show.
    struct Case {
        const char* name;
        std::size_t records;
        bool editable;
        bool enabled;
        std::size_t lists;
        std::optional<std::string> link;
        std::optional<std::string> info;
    };
    // The limit is 3. Five records show three and a link to the rest, exactly three need no link,
    // and a disabled view drops the link even though two of its five records stay out of sight.
    const std::vector<Case> cases = {
        {"five of three", 5, false, true, 3, "View more", std::nullopt},
        {"exactly three", 3, false, true, 3, std::nullopt, std::nullopt},
        {"editable without records", 0, true, true, 0, "Select item", std::nullopt},
        {"disabled without records", 0, false, false, 0, std::nullopt, "No items"},
        {"disabled, five", 5, false, false, 3, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = std::make_shared<RecordListContentView>(
            3, c.editable, nullptr, std::weak_ptr<LayoutUpdateDelegate>{});
        content->setEnabled(c.enabled);
        RecordList::RecordModels records(c.records, textRecord("Hinge"));
        content->setRecords(records);
        std::size_t lists = 0;
        // The record views share their parent with other subviews, so they are counted by type.
        for (const auto& subview : content->subviews())
            lists += std::dynamic_pointer_cast<FieldValueListView>(subview) ? 1 : 0;
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(content->actionButton() ? content->actionButton()->title() : std::nullopt,
                  c.link);
        // The text counts only while the label is in a view, since a label taken out may still
        // hold an old one.
        EXPECT_EQ(content->infoLabel()->superview() ? content->infoLabel()->text() : std::nullopt,
                  c.info);
    }
}

// The filters stay above what covers the pane: the keyboard's height as the content's bottom
// inset, the picker board's too, and a hidden board returns both insets to 0; a board height
// that is no number changes nothing.
TEST_F(RecordListTest, TheFiltersPaneKeepsItsContentAboveTheKeyboardAndThePickerBoard) {
    auto keyboard = KeyboardHandler::make();
    auto pane = RecordListFiltersView::make({}, keyboard);
    // Calls the listeners that the pane registered when it was made, as a keyboard 300 points high
    // would.
    for (const auto& listener : keyboard->heightChangeListeners())
        listener(300);
    EXPECT_EQ(pane->scrollView()->contentInset().bottom, 300);
    const auto center = NotificationCenter::defaultCenter();
    // The board's notification clears an inset that came from the keyboard: both sources share one
    // bottom inset, and the last report wins.
    center->post(FormPickerBoard::willHideNotification);
    EXPECT_EQ(pane->scrollView()->contentInset().bottom, 0);
    EXPECT_EQ(pane->scrollView()->scrollIndicatorInsets().bottom, 0);
    center->post(FormPickerBoard::willShowNotification, nullptr,
                 {{FormViewController::pickerBoardHeightKey, 260.0}});
    EXPECT_EQ(pane->scrollView()->contentInset().bottom, 260);
    // The height arrives as text here. The inset stays at 260 from the notification before and
    // does not fall back to 0.
    center->post(FormPickerBoard::willShowNotification, nullptr,
                 {{FormViewController::pickerBoardHeightKey, std::string("tall")}});
    EXPECT_EQ(pane->scrollView()->contentInset().bottom, 260);
}

}  // namespace
