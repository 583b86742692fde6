// The engine's list view on the native list screen: 1,000 and 10,000 engine items (a region of
// a name, a city and a status each) turned into rows by OrvaneListItems, beside the same rows
// made by hand from the same widgets (the title, and the subtitle's labelled values as an
// attributed string in the theme's list styles); and the screen's reload with the layout of its
// visible rows in a phone-sized window, beside a plain table of the same row count whose cells
// hold two labels; and the 1,000-item reload beside an unused 10,000-item list. Prints the ratio
// of each pair in time and, counted by callgrind, in instructions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListItems.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListModel.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "bench/InstructionCounts.h"
#include "bench/Listing.h"
#include "bench/SideBySide.h"
#include "bench/SilentLogger.h"

namespace {

namespace view = orvane::view;
using orvane::widgets::WidgetTree;
using orvane::widgets::WidgetTreeRef;

// The client's resources (theme, fonts) beside the test executable of the client.
void registerClientResources() {
    static const bool registered = [] {
        const auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        Bundle::registerBundle(Bundle::make(self.parent_path() / "VeltraMobileClient" /
                                            "VeltraMobileClient.framework"));
        MobileTheme::apply(std::nullopt);
        return true;
    }();
    (void)registered;
}

// A list view of `count` items, every one shown, on the harness's screen.
struct EngineList {
    orvane::testing::WidgetHarness harness;
    std::shared_ptr<view::ListViewWidget> widget;

    template <class S>
    WidgetTreeRef column(const std::string& label, std::string value) {
        auto tree = harness.field<S>("qx" + label, value);
        auto state = std::make_shared<S>(static_cast<const S&>(*tree->state));
        state->label = label;
        tree->state = state;
        return tree;
    }

    explicit EngineList(std::size_t count) {
        std::vector<WidgetTreeRef> items;
        items.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto n = std::to_string(i);
            auto region = harness.container<view::RegionState>(
                {column<view::TextState>("Name", "qx case " + n),
                 column<view::TextState>("City", "qy city " + std::to_string(i % 97)),
                 column<view::TextState>("Status", i % 3 ? "Open" : "Resolved")},
                {}, "qxColumns");
            auto state = std::make_shared<view::ListItemState>();
            state->content = region->id;
            state->clickable = true;
            auto item = std::make_shared<WidgetTree>();
            item->id = harness.nextId();
            item->state = std::move(state);
            item->children = std::vector<WidgetTreeRef>{std::move(region)};
            items.push_back(std::move(item));
        }
        auto state = std::make_shared<view::ListViewState>();
        state->title = "qxCases";
        state->items = orvane::widgets::ids(items);
        auto tree = std::make_shared<WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        tree->children = std::move(items);
        widget = std::dynamic_pointer_cast<view::ListViewWidget>(harness.open(tree));
        drain();
    }
    void drain() {
        harness.dispatchers->drain();
        drainMainQueue();
    }
    // What the list model hands over for rows: each item's content.
    std::vector<view::WidgetPtr> contents() const {
        std::vector<view::WidgetPtr> result;
        for (const auto& item : widget->items())
            result.push_back(item->content());
        return result;
    }
};

void BM_ListItems(benchmark::State& state, std::size_t count) {
    registerClientResources();
    EngineList list(count);
    const auto items = list.contents();
    const auto& kind = list.widget->state()->templateKind;
    std::size_t rows = 0;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        auto made = OrvaneListItems::listItems(items, kind);
        rows = made.size();
        benchmark::DoNotOptimize(made);
    }
    if (rows != items.size())
        state.SkipWithError("an item gave no row");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
// The rows and the labels by hand are repeated in random interleaving: ratio of the medians.
constexpr int kRowRepetitions = 9;
void rowSettings(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->Repetitions(kRowRepetitions);
}
BENCHMARK_CAPTURE(BM_ListItems, 1000, 1'000)->Apply(rowSettings);
BENCHMARK_CAPTURE(BM_ListItems, 10000, 10'000)->Apply(rowSettings);

// The same rows written by hand as an expert would for these items: the same widgets' labels and
// values read, the first column's value the title, and the subtitle an attributed string of the
// others' runs in the theme's two list styles, made once (a separator and the label after it in
// one run, then the value), as the list's rows are.
void BM_ItemTextsByHand(benchmark::State& state, std::size_t count) {
    registerClientResources();
    EngineList list(count);
    const auto items = list.contents();
    const auto theme = MobileTheme::current();
    const SharedTextAttributes labelStyle{
        {NSForegroundColorAttributeName, theme->lists.descriptionLabelColor},
        {NSFontAttributeName, theme->lists.descriptionLabelFont}};
    const SharedTextAttributes valueStyle{
        {NSForegroundColorAttributeName, theme->lists.descriptionColor},
        {NSFontAttributeName, theme->lists.descriptionFont}};
    struct Row {
        std::string title;
        NSAttributedString subtitle;
    };
    std::size_t rows = 0;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        std::vector<Row> made;
        made.reserve(items.size());
        for (const auto& content : items) {
            Row row;
            std::string label;
            const auto children =
                std::static_pointer_cast<view::ContainerWidget>(content)->children();
            for (std::size_t i = 0; i < children.size(); ++i) {
                const auto record = children[i]->state();
                const auto* field = view::stateAs<view::FieldState>(record.get());
                if (i == 0) {
                    row.title = field->value;
                    continue;
                }
                label.clear();
                if (row.subtitle.length() > 0)
                    label += " \u00B7 ";
                label += field->label;
                label += ": ";
                row.subtitle.append(NSAttributedString(label, labelStyle));
                row.subtitle.append(NSAttributedString(field->value, valueStyle));
            }
            made.push_back(std::move(row));
        }
        rows = made.size();
        benchmark::DoNotOptimize(made);
    }
    if (rows != items.size())
        state.SkipWithError("an item gave no row");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK_CAPTURE(BM_ItemTextsByHand, 1000, 1'000)->Apply(rowSettings);
BENCHMARK_CAPTURE(BM_ItemTextsByHand, 10000, 10'000)->Apply(rowSettings);

// The rows at most this many times the same rows by hand, at both sizes.
constexpr double kRowsGoal = 4;
// Rows of 10,000 items at most this many times those of 1,000: the work grows tenfold.
constexpr double kRowsGrowthGoal = 12;

void printRowsRatios(const TimeReporter& reporter) {
    const auto seconds = [&](const char* name, const char* count) {
        return sidebyside::seconds(reporter, std::string(name) + "/" + count);
    };
    for (const char* count : {"1000", "10000"})
        sidebyside::printRatio(
            std::string(count) + " items, rows against the rows by hand",
            seconds("BM_ListItems", count) / seconds("BM_ItemTextsByHand", count),
            sidebyside::Goal::atMost(kRowsGoal));
    sidebyside::printRatio("rows, 10000 items against 1000",
                           seconds("BM_ListItems", "10000") / seconds("BM_ListItems", "1000"),
                           sidebyside::Goal::atMost(kRowsGrowthGoal));
    std::printf("  the rows by hand, 10000 items against 1000: %s\n",
                sidebyside::times(seconds("BM_ItemTextsByHand", "10000") /
                                  seconds("BM_ItemTextsByHand", "1000"))
                    .c_str());
}

std::shared_ptr<UIWindow> phoneWindow() {
    return UIWindow::make(CGRect::make(0, 0, 390, 844));
}

// `beside`: an unused list of that many items is built first, leaving the heap as big and as
// holed as a big list's does, so that a reload's growth with the item count can be told apart
// from the heap's.
void BM_ListScreenReload(benchmark::State& state, std::size_t count, std::size_t beside = 0) {
    registerClientResources();
    std::optional<EngineList> unused;
    if (beside > 0)
        unused.emplace(beside);
    EngineList list(count);
    auto screen = OrvaneListController::make(OrvaneListModel::make(list.widget));
    list.drain();
    auto window = phoneWindow();
    window->setRootViewController(UINavigationController::make(screen));
    window->makeKeyAndVisible();
    list.drain();
    window->layoutIfNeeded();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        screen->tableView()->reloadData();
        window->layoutIfNeeded();
    }
    if (screen->tableView()->visibleCells().empty())
        state.SkipWithError("no row is visible");
    state.counters["visibleRows"] = static_cast<double>(screen->tableView()->visibleCells().size());
    window->setRootViewController(nullptr);
}
BENCHMARK_CAPTURE(BM_ListScreenReload, 1000, 1'000)->Apply(rowSettings);
BENCHMARK_CAPTURE(BM_ListScreenReload, 10000, 10'000)->Apply(rowSettings);
BENCHMARK_CAPTURE(BM_ListScreenReload, 1000BesideUnused10000, 1'000, 10'000)->Apply(rowSettings);

class TwoLabelCell final : public UITableViewCell {
  public:
    TwoLabelCell(Style style, std::string reuse) : UITableViewCell(style, std::move(reuse)) {
        ::addSubview(*contentView(), title, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top, 8),
                      Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16)});
        ::addSubview(*contentView(), subtitle, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top, title->bottomAnchor(), 4),
                      Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16),
                      Constraint::equal(NSLayoutAttribute::bottom, -8)});
    }
    std::shared_ptr<UILabel> title = UILabel::make();
    std::shared_ptr<UILabel> subtitle = UILabel::make();
};

class PlainRows final : public UITableViewDataSource {
  public:
    explicit PlainRows(std::size_t count) : count_(count) {}
    std::size_t numberOfRows(UITableView&) override { return count_; }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, std::size_t row) override {
        auto cell = std::static_pointer_cast<TwoLabelCell>(table.dequeueReusableCell("plain"));
        const auto n = std::to_string(row);
        cell->title->setText("qx case " + n);
        cell->subtitle->setText("City: qy city " + std::to_string(row % 97) +
                                " \u00B7 Status: Open");
        return cell;
    }

  private:
    std::size_t count_;
};

void BM_PlainTableReload(benchmark::State& state, std::size_t count) {
    registerClientResources();
    auto rows = std::make_shared<PlainRows>(count);
    auto table = UITableView::make();
    table->registerCell<TwoLabelCell>("plain");
    // Ten rows show, as on the list screen.
    table->setRowHeight(90);
    table->setDataSource(rows);
    auto window = phoneWindow();
    auto root = UIViewController::make();
    ::addSubview(*root->view(), table, {}, {}, Constraint::allEdges());
    // Under a navigation bar, as the list screen is.
    window->setRootViewController(UINavigationController::make(root));
    window->makeKeyAndVisible();
    drainMainQueue();
    window->layoutIfNeeded();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        table->reloadData();
        window->layoutIfNeeded();
    }
    if (table->visibleCells().empty())
        state.SkipWithError("no row is visible");
    state.counters["visibleRows"] = static_cast<double>(table->visibleCells().size());
    window->setRootViewController(nullptr);
}
BENCHMARK_CAPTURE(BM_PlainTableReload, 1000, 1'000)->Apply(rowSettings);
BENCHMARK_CAPTURE(BM_PlainTableReload, 10000, 10'000)->Apply(rowSettings);

}  // namespace

int main(int argc, char** argv) {
    SilentLogger::install();
    const bool countInstructions = instructioncounts::wantedFromArguments(argc, argv);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    printRowsRatios(reporter);
    const auto reload = [&](const char* name, const char* count) {
        return sidebyside::seconds(reporter, std::string(name) + "/" + count);
    };
    for (const char* count : {"1000", "10000"}) {
        if (reload("BM_ListScreenReload", count) > 0 && reload("BM_PlainTableReload", count) > 0)
            std::printf("%s items, the list screen's reload against a plain table's: %s\n", count,
                        sidebyside::times(reload("BM_ListScreenReload", count) /
                                          reload("BM_PlainTableReload", count))
                            .c_str());
    }
    // Only ten rows show, so the item count should not matter.
    sidebyside::printRatio(
        "the list screen's reload, 10000 items against 1000",
        reload("BM_ListScreenReload", "10000") / reload("BM_ListScreenReload", "1000"),
        sidebyside::Goal::atMost(1.2));
    if (reload("BM_ListScreenReload", "1000") > 0 &&
        reload("BM_ListScreenReload", "1000BesideUnused10000") > 0)
        std::printf("a 1000-item reload beside an unused 10000-item list against one alone: %s\n",
                    sidebyside::times(reload("BM_ListScreenReload", "1000BesideUnused10000") /
                                      reload("BM_ListScreenReload", "1000"))
                        .c_str());
    if (countInstructions) {
        instructioncounts::printRatio("1000 items, rows against the rows by hand",
                                      "BM_ListItems/1000", "BM_ItemTextsByHand/1000",
                                      sidebyside::Goal::atMost(kRowsGoal));
        instructioncounts::printRatio("rows, 10000 items against 1000", "BM_ListItems/10000",
                                      "BM_ListItems/1000",
                                      sidebyside::Goal::atMost(kRowsGrowthGoal));
        instructioncounts::printRatio("the list screen's reload, 10000 items against 1000",
                                      "BM_ListScreenReload/10000", "BM_ListScreenReload/1000",
                                      sidebyside::Goal::atMost(1.2));
    }
    return 0;
}
