// The engine's native list over widgets of a small engine: rows from items (default and legacy
// templates, typed field texts), the model's updates for first data, paging, refresh and filter,
// the screen's intents, indicators, error view and empty views, swipe buttons from engine actions,
// and the collapsing bars outside and inside a tab bar.

#include <gtest/gtest.h>
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Lists/OrvaneListTestSupport.h"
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

namespace {

using namespace orvane_list_testing;

// The rows of one item each, in the default template.
TEST_F(OrvaneListTest, DefaultRowsTakeTheStatusTheTitleAndLabelledValues) {
    // Six items go in and the first, second, fourth and last come out as rows 0 to 3, which is how
    // the indices below map to them.
    list({item(region({field<view::TextState>("Priority", "High"),
                       field<view::StatusState>("Status", "Open"),
                       field<view::TextState>("Name", "qx roof"),
                       field<view::TextState>("City", "")})),
          item(region({field<view::TextState>("Name", "qx one")})),
          item(region({field<view::TextState>("Name", "qx gone"),
                       harness.container<view::RegionState>({}, {}, "qxInner")})),
          item(region({})),
          item(harness.container<view::GroupState>({field<view::TextState>("Name", "qx group")}, {},
                                                   "qxGroup")),
          item(field<view::StatusState>("Status", "Closed"))},
         6, false);
    const auto rows = OrvaneListItems::listItems(widget->records(), widget->state()->templateKind);
    ASSERT_EQ(rows.size(), 4u)
        << "a region with a non-field child gives no row, nor a container of another kind";
    // The status comes from the column with a status state, although it stands second. The title
    // is then the first remaining column, "High", and not the one labelled Name.
    EXPECT_EQ(rows[0].status, "Open");
    EXPECT_EQ(rows[0].title, "High");
    ASSERT_TRUE(rows[0].attributedSubtitle);
    // Columns left after status and title are joined in their order as "label: value" with a
    // middle dot between; the empty City keeps its place and shows the dash.
    EXPECT_EQ(rows[0].attributedSubtitle->string(), "Name: qx roof \u00B7 City: " + dash);
    EXPECT_FALSE(rows[0].subtitle);
    EXPECT_FALSE(rows[0].image);
    EXPECT_EQ(rows[1].title, "qx one");
    // The single column is used up by the title, so nothing is left for a subtitle.
    EXPECT_FALSE(rows[1].attributedSubtitle);
    EXPECT_FALSE(rows[1].status);
    EXPECT_EQ(rows[2].title, dash) << "no columns";
    EXPECT_FALSE(rows[2].attributedSubtitle);
    EXPECT_FALSE(rows[2].status);
    EXPECT_EQ(rows[3].status, "Closed") << "a field alone is the item's one column";
    // The only column went to the status, so the title falls back to the dash.
    EXPECT_EQ(rows[3].title, dash);
}

// The rows read their items some way ahead of each row: in a list longer than that, with items
// that give no row among them, each row still shows its own item's columns.
TEST_F(OrvaneListTest, EachRowOfALongListShowsItsOwnItem) {
    constexpr std::size_t count = 60;
    std::vector<WidgetTreeRef> items;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Items 3, 10, 17 and so on up to 59 give no row: nine of the 60, leaving 51. This test
        // comes first, so item 31, which also fits the next condition, is among the nine.
        if (i % 7 == 3) {
            items.push_back(item(region({field<view::TextState>("Name", "qx gone " + n),
                                         harness.container<view::RegionState>({}, {}, "qxIn")})));
        } else if (i % 5 == 1) {
            items.push_back(item(field<view::TextState>("Name", "qx alone " + n)));
            // The bar separates title from subtitle, and a lone field has no subtitle, so item 1
            // is expected as "qx alone 1|".
            expected.push_back("qx alone " + n + "|");
        } else {
            items.push_back(item(region({field<view::TextState>("Name", "qx " + n),
                                         field<view::TextState>("City", "qx city " + n)})));
            expected.push_back("qx " + n + "|City: qx city " + n);
        }
    }
    list(std::move(items), count, false);
    const auto rows = OrvaneListItems::listItems(widget->records(), widget->state()->templateKind);
    ASSERT_EQ(rows.size(), expected.size());
    // The index counts rows and not items: item 3 gives none, so row 3 has to show item 4, "qx
    // 4|City: qx city 4". A row that used its own index to look up an item would fail from there
    // on.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string subtitle =
            rows[i].attributedSubtitle ? rows[i].attributedSubtitle->string() : "";
        EXPECT_EQ(rows[i].title + "|" + subtitle, expected[i]) << "row " << i;
    }
}

// The template maps a column's index to a role, so neither the label nor the state type of a
// column decides where its text goes. All columns here are plain text fields, even the one
// labelled Status.
TEST_F(OrvaneListTest, LegacyRowsTakeTheirColumnsRolesByPosition) {
    using Type = view::ListTemplateLegacy::Type;
    struct Case {
        const char* name;
        // The position in this vector is the column index: 0 is Name, 1 City, 2 Status and 3 Icon.
        // Columns past its end have no role.
        std::vector<Type> roles;
        std::string title;
        std::optional<std::string> subtitle;
        std::optional<std::string> status;
        bool icon;
    };
    // In the third case columns 0 and 2 are both primary, and the title is "Open" from column 2
    // and not "qx roof" from column 0; column 1, the empty City, is the status there and shows the
    // dash. In the last case only Name has a role, so the other three columns leave no trace in
    // the row.
    const std::vector<Case> cases = {
        {"all roles",
         {Type::PRIMARY, Type::SECONDARY, Type::STATUS, Type::IMAGE},
         "qx roof",
         "City: " + dash,
         "Open",
         true},
        {"no primary",
         {Type::SECONDARY, Type::SECONDARY},
         dash,
         "Name: qx roof \u00B7 City: " + dash,
         std::nullopt,
         false},
        {"later primary wins",
         {Type::PRIMARY, Type::STATUS, Type::PRIMARY},
         "Open",
         std::nullopt,
         dash,
         false},
        {"unmapped columns", {Type::PRIMARY}, "qx roof", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view::ListTemplateLegacy legacy;
        for (std::size_t i = 0; i < c.roles.size(); ++i)
            legacy.columnIndexType.append(std::int32_t(i), c.roles[i]);
        // With one or two roles the Status column is unmapped and left blank; with three or four
        // it holds "Open".
        list({item(region({field<view::TextState>("Name", "qx roof"),
                           field<view::TextState>("City", ""),
                           field<view::TextState>("Status", c.roles.size() > 2 ? "Open" : ""),
                           field<view::TextState>("Icon", "pi pi-star")}))},
             1, false, legacy);
        const auto rows = OrvaneListItems::listItems(widget->records(), legacy);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.title);
        // The pointer is turned into an optional, so a missing subtitle and an empty one would
        // compare as different.
        EXPECT_EQ(rows[0].attributedSubtitle ? std::optional(rows[0].attributedSubtitle->string())
                                             : std::nullopt,
                  c.subtitle);
        EXPECT_EQ(rows[0].status, c.status);
        EXPECT_EQ(rows[0].image != nullptr, c.icon);
    }
}

// Typed columns show their list display texts; empty values show the dash.
TEST_F(OrvaneListTest, TypedColumnsShowTheirFormattedTexts) {
    struct Case {
        const char* name;
        WidgetTreeRef column;
        std::string title;
    };
    // Digits are grouped only where the state asks for it, so "1234567" stays as it is in the
    // second case and becomes "1,234,567" in the third. The currency case pads "99.9" to two
    // decimals and takes its sign from the ISO code.
    const std::vector<Case> cases = {
        {"text", field<view::TextState>("T", "qx plain"), "qx plain"},
        {"integer", field<view::IntegerState>("I", "1234567"), "1234567"},
        {"grouped integer",
         field<view::IntegerState>("Ig", "1234567",
                                   [](view::IntegerState& s) { s.groupSeparator = true; }),
         "1,234,567"},
        {"decimal",
         field<view::DecimalState>("D", "1234.5",
                                   [](view::DecimalState& s) { s.groupSeparator = true; }),
         "1,234.5"},
        {"currency",
         field<view::CurrencyState>("C", "99.9", [](view::CurrencyState& s) { s.isoCode = "USD"; }),
         "$99.90"},
        {"date", field<view::DateState>("Da", "2024-03-05"), "3/5/24"},
        {"empty date", field<view::DateState>("De", ""), dash},
        {"empty text", field<view::TextState>("Te", ""), dash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is the item's single column, so its formatted text lands in the title, where
        // it can be compared without a label.
        list({item(c.column)}, 1, false);
        const auto rows =
            OrvaneListItems::listItems(widget->records(), widget->state()->templateKind);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.title);
    }
}

TEST_F(OrvaneListTest, AListFieldTypeDecodesFromItsFiveRawValuesOnly) {
    struct Case {
        const char* raw;
        std::optional<ListFieldContentType> type;
    };
    // Empty braces stand for no type. "Date" shows that the match is case-sensitive, and
    // "currency" that a field kind outside the five is not decoded.
    for (const auto& c : {Case{"datetime", ListFieldContentType::datetime},
                          Case{"date", ListFieldContentType::date},
                          Case{"timeofday", ListFieldContentType::timeofday},
                          Case{"integer", ListFieldContentType::integer},
                          Case{"decimal", ListFieldContentType::decimal}, Case{"Date", {}},
                          Case{"currency", {}}, Case{"", {}}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(listFieldContentType(c.raw), c.type);
        // The way back to the raw value is checked only for a decoded type, as dereferencing an
        // empty optional is undefined.
        if (c.type) {
            EXPECT_EQ(rawValue(*c.type), c.raw);
        }
    }
}

TEST_F(OrvaneListTest, TheFirstDataArrivesOnceWithItsItemsOrWithout) {
    for (const std::size_t shown : {std::size_t(2), std::size_t(0)}) {
        SCOPED_TRACE(shown);
        // The record belongs to the fixture and would otherwise carry the first pass into the
        // second.
        updates.clear();
        // Two items exist but none is shown, so the list starts out loading and empty, and
        // publishing 2 can reveal them later.
        list(names(2), 0, true);
        const auto listModel = model();
        EXPECT_TRUE(updates.empty()) << "a loading list reports nothing";
        EXPECT_TRUE(listModel->isWaitingForInitialData());
        publish(shown, false);
        // With two items the record is didLoadInitialData, didChangeItems; with none it is
        // didLoadInitialData, didStopLoading.
        const std::vector<Update> expected = {
            Update::didLoadInitialData, shown ? Update::didChangeItems : Update::didStopLoading};
        EXPECT_EQ(updates, expected);
        EXPECT_FALSE(listModel->isWaitingForInitialData());
        EXPECT_EQ(listModel->items().size(), shown);
        // No request is pending, so the start of this second load adds nothing. Its end, with the
        // same items, adds one didStopLoading, taking the record from two entries to three.
        publish(shown, true);
        publish(shown, false);
        EXPECT_EQ(updates.size(), 3u);
        EXPECT_EQ(updates.back(), Update::didStopLoading) << "never a second first load";
    }
}

// In a read-only view a list view is one row of a record-list value: its title, up to three of its
// items as records and their count; building the row reloads the list, and only an observed row
// follows the list's visibility.
TEST_F(OrvaneListTest, AReadOnlyListViewIsARecordListRowThatReloadsTheList) {
    for (const bool observes : {true, false}) {
        SCOPED_TRACE(observes);
        // Four items are one more than a row shows, so the limit of three checked below is really
        // reached.
        list(names(4), 4, false);
        // Intents sent by opening the list have to arrive before the baseline is taken, or they
        // would be counted as reloads. The baseline itself is needed because the log keeps the
        // first pass's entries.
        drain();
        const std::size_t refreshes = count("ParamChange");
        std::vector<FieldValueListItemModel> items;
        // On the engine's main queue, where the screens build their rows.
        harness.dispatchers->onMain(
            [&] { items = FieldValueListItemModel::dispatch(widget, observes, nullptr); });
        drain();
        ASSERT_EQ(items.size(), 1u);
        ASSERT_NE(items[0].field(), nullptr);
        EXPECT_EQ(items[0].field()->name, "qxCases");
        // Null when the field holds another kind of value, which the assertion after it turns into
        // a failure before the pointer is used.
        const auto* value = std::get_if<RecordListValueViewConfig>(&items[0].field()->value);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->showLabel);
        EXPECT_EQ(value->visibleRecordsCount, 3u);
        EXPECT_EQ(value->allChangedSource, nullptr);
        // The reload happens in both passes, so it does not depend on the row being observed.
        EXPECT_EQ(count("ParamChange"), refreshes + 1) << "reloaded once";
        EXPECT_EQ(value->changeSources.has_value(), observes);
        if (observes) {
            EXPECT_NE(value->changeSources->visibilityChangedSource, nullptr);
        }
    }
}

TEST_F(OrvaneListTest, ARequestIsEchoedWhenLoadingStartsAndEndsWithItsOutcome) {
    struct Case {
        Update request;
        // The number of items shown when the load ends; each case starts from two.
        std::size_t after;
        Update outcome;
    };
    // The outcome depends on whether the items changed and not on the request: a refresh from 2 to
    // 2 ends with didStopLoading, from 2 to 3 with didChangeItems. The filter goes from 2 to 1, so
    // a shorter list counts as a change as well.
    for (const auto& c : {Case{Update::refreshing, 2, Update::didStopLoading},
                          Case{Update::refreshing, 3, Update::didChangeItems},
                          Case{Update::loadingMore, 3, Update::didChangeItems},
                          Case{Update::filtering, 1, Update::didChangeItems}}) {
        SCOPED_TRACE(int(c.request));
        list(names(3), 2, false);
        const auto listModel = model();
        // Drops whatever the new model reported about the already loaded list, so that the record
        // starts with the request.
        updates.clear();
        // The request has to be pending before the loading state is published, because the start
        // of loading is what echoes it.
        listModel->setPendingUpdate(c.request);
        // The same two items stay, so loading is the only thing that changes and the echo is the
        // only update.
        publish(2, true);
        ASSERT_EQ(updates, std::vector<Update>{c.request});
        EXPECT_FALSE(listModel->pendingUpdate()) << "echoed once";
        publish(c.after, false);
        EXPECT_EQ(updates, (std::vector<Update>{c.request, c.outcome}));
        EXPECT_EQ(listModel->items().size(), c.after);
    }
}

TEST_F(OrvaneListTest, ARequestOvertakenByNewItemsIsClearedWithoutItsEcho) {
    list(names(3), 2, false);
    const auto listModel = model();
    updates.clear();
    listModel->setPendingUpdate(Update::loadingMore);
    // Here the third item arrives in the same state that starts the loading, so the change of
    // items is reported in place of the loadingMore echo.
    publish(3, true, true);
    EXPECT_EQ(updates, std::vector<Update>{Update::didChangeItems});
    // The request is dropped although it was not echoed, so it cannot be attributed to a later
    // load.
    EXPECT_FALSE(listModel->pendingUpdate());
}

TEST_F(OrvaneListTest, TheLayoutFollowsTheFirstRowOfTheFirstLoad) {
    // The first item has one column and so no subtitle; the second has one, but the layout is
    // chosen from the first row alone.
    list({item(field<view::TextState>("Name", "qx alone")),
          item(region({field<view::TextState>("Name", "qx with"),
                       field<view::TextState>("City", "qx city")}))},
         2, false);
    // Every call makes a new model over the list opened last, so each expectation sees the first
    // load of its own list.
    EXPECT_EQ(model()->cellLayout(), CellLayout::titleWithImage);
    list({item(region({field<view::TextState>("Name", "qx with"),
                       field<view::TextState>("City", "qx city")}))},
         1, false);
    EXPECT_EQ(model()->cellLayout(), CellLayout::titleAndSubtitleWithImage);
    view::ListTemplateLegacy legacy;
    legacy.columnIndexType.append(0, view::ListTemplateLegacy::Type::PRIMARY);
    // The image role is given to column 1, while the item below has only column 0. Space is still
    // expected to be reserved, so it follows from the template and not from a row having a
    // picture.
    legacy.columnIndexType.append(1, view::ListTemplateLegacy::Type::IMAGE);
    list({item(field<view::TextState>("Name", "qx plain"))}, 1, false, legacy);
    EXPECT_TRUE(model()->reserveSpaceForEmptyImage());
}

}  // namespace
