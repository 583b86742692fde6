#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISearchController.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// Ten thousand rows of 44 points, each cell a registered one the table queues and hands out again;
// the prefetched rows are recorded in the order the table announced them.
struct ManyRows : UITableViewDataSource, UITableViewDelegate, UITableViewDataSourcePrefetching {
    std::size_t rows = 10'000;
    std::vector<std::vector<IndexPath>> prefetches;
    std::vector<std::string> performed;
    std::optional<UISwipeActionsConfiguration> swipeActionsConfiguration(UITableView&,
                                                                         IndexPath path,
                                                                         bool trailing) override {
        UISwipeActionsConfiguration configuration;
        for (const char* title : trailing ? std::vector{"Mail", "Note"} : std::vector{"Call"}) {
            auto action = UIContextualAction::make(
                UIContextualAction::Style::normal, title,
                [this, path, title](UIContextualAction&, UIView&, std::function<void(bool)> done) {
                    performed.push_back(std::string(title) + " " + std::to_string(path.row));
                    done(true);
                });
            action->setBackgroundColor(UIColor::blackColor());
            configuration.actions.push_back(std::move(action));
        }
        return configuration;
    }
    std::size_t numberOfRows(UITableView&) override { return rows; }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, std::size_t row) override {
        auto cell = table.dequeueReusableCell("row");
        cell->setAccessibilityIdentifier("row " + std::to_string(row));
        return cell;
    }
    void prefetchRowsAt(UITableView&, const std::vector<IndexPath>& paths) override {
        prefetches.push_back(paths);
    }
};

class TableReuse : public ::testing::Test {
  protected:
    TableReuse() {
        table->registerCell<UITableViewCell>("row");
        table->setFrame(CGRect::make(0, 0, 320, 440));
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->setPrefetchDataSource(rows);
        window->addSubview(table);
        table->reloadData();
        window->layoutIfNeeded();
    }
    std::vector<std::string> shownRows() const {
        std::vector<std::string> names;
        for (const auto& cell : table->visibleCells())
            names.push_back(cell->accessibilityIdentifier());
        return names;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    std::shared_ptr<UITableView> table = UITableView::make();
    std::shared_ptr<ManyRows> rows = std::make_shared<ManyRows>();
};

TEST_F(TableReuse, OnlyTheRowsInViewHaveCellsAndScrolledOutCellsServeTheRowsScrolledIn) {
    EXPECT_EQ(table->numberOfRowsInSection(0), 10'000u);
    EXPECT_EQ(table->contentSize().height, 10'000 * 44.0);
    // 440 points show ten rows of 44.
    ASSERT_EQ(table->visibleCells().size(), 10u);
    EXPECT_EQ(shownRows().front(), "row 0");
    EXPECT_EQ(table->cellsMade(), 10u);
    EXPECT_FALSE(table->cellForRow(10));

    // The offset moves by half a row: eleven rows show, one cell more.
    table->setContentOffset({0, 22});
    window->layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().size(), 11u);
    EXPECT_EQ(table->cellsMade(), 11u);
    // Far down, the same cells show other rows, at their places in the content.
    table->setContentOffset({0, 44 * 5000});
    window->layoutIfNeeded();
    EXPECT_EQ(shownRows().front(), "row 5000");
    EXPECT_EQ(table->cellForRow(5003)->frame().origin.y, 44 * 5003.0);
    EXPECT_FALSE(table->cellForRow(0));
    EXPECT_EQ(table->cellsMade(), 11u);
    EXPECT_EQ(table->subviews().size(), table->visibleCells().size());

    table->scrollToRowAt({0, 9999}, UITableView::ScrollPosition::none, false);
    EXPECT_EQ(shownRows().back(), "row 9999");
    EXPECT_EQ(table->contentOffset().y, 10'000 * 44.0 - 440);
    EXPECT_EQ(table->cellsMade(), 11u);
}

TEST_F(TableReuse, EachRowWithinAScreenOfTheViewIsAnnouncedOnceBeforeItShows) {
    ASSERT_EQ(rows->prefetches.size(), 1u);
    // The rows in view and the screen below.
    EXPECT_EQ(rows->prefetches[0].size(), 20u);
    std::set<IndexPath> announced;
    for (CGFloat y = 0; y < 44 * 200; y += 150) {
        table->setContentOffset({0, y});
        window->layoutIfNeeded();
        for (const auto& path : table->indexPathsForVisibleRows())
            EXPECT_TRUE(std::any_of(rows->prefetches.begin(), rows->prefetches.end(),
                                    [&](const auto& batch) {
                                        return std::find(batch.begin(), batch.end(), path) !=
                                               batch.end();
                                    }))
                << path.row;
    }
    for (const auto& batch : rows->prefetches) {
        for (const auto& path : batch)
            EXPECT_TRUE(announced.insert(path).second) << "row " << path.row << " twice";
    }
    // A reload forgets what was announced.
    const auto before = rows->prefetches.size();
    table->reloadData();
    EXPECT_EQ(rows->prefetches.size(), before + 1);
}

void drag(UIWindow& window, CGPoint from, CGPoint to) {
    auto touch = std::make_shared<UITouch>();
    const auto send = [&](UITouchPhase phase, CGPoint at, double time) {
        touch->setPhase(phase);
        touch->setLocationInWindow(at);
        touch->setTimestamp(time);
        window.sendEvent(UIEvent{{touch}});
    };
    send(UITouchPhase::began, from, 0);
    if (from.x != to.x || from.y != to.y)
        send(UITouchPhase::moved, to, 0.1);
    send(UITouchPhase::ended, to, 0.2);
}

TEST_F(TableReuse, AFingerSwipingARowRevealsItsButtonsAndATapOnOneRunsIt) {
    // Row 2 from its trailing edge: two buttons of 60 points at the cell's right end.
    drag(*window, {250, 2 * 44 + 20}, {100, 2 * 44 + 24});
    const auto revealed = table->revealedSwipeActions();
    ASSERT_TRUE(revealed);
    EXPECT_EQ(revealed->frame(), CGRect::make(200, 88, 120, 44));
    ASSERT_EQ(revealed->subviews().size(), 2u);
    const auto note = std::dynamic_pointer_cast<UISwipeActionButton>(revealed->subviews()[1]);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->accessibilityLabel(), "Note");
    EXPECT_EQ(note->backgroundColor(), UIColor::blackColor());
    // The row slid aside for them, and stays there when the table lays out again; the other
    // rows stay.
    window->layoutIfNeeded();
    EXPECT_EQ(table->cellForRow(2)->frame(), CGRect::make(-120, 88, 320, 44));
    EXPECT_EQ(table->cellForRow(1)->frame(), CGRect::make(0, 44, 320, 44));
    EXPECT_TRUE(rows->performed.empty());
    drag(*window, {290, 2 * 44 + 20}, {290, 2 * 44 + 20});
    EXPECT_EQ(rows->performed, std::vector<std::string>{"Note 2"});
    EXPECT_EQ(table->lastSwipeActionPerformed(), true);
    EXPECT_FALSE(table->revealedSwipeActions());
    EXPECT_EQ(table->cellForRow(2)->frame().origin.x, 0);

    // From the leading edge; a tap elsewhere only hides the buttons.
    drag(*window, {20, 44 + 20}, {120, 44 + 20});
    ASSERT_TRUE(table->revealedSwipeActions());
    EXPECT_EQ(table->revealedSwipeActions()->frame().origin.x, 0);
    EXPECT_EQ(table->cellForRow(1)->frame().origin.x, 60);
    drag(*window, {200, 300}, {200, 300});
    EXPECT_FALSE(table->revealedSwipeActions());
    EXPECT_EQ(table->cellForRow(1)->frame().origin.x, 0);
    EXPECT_EQ(rows->performed.size(), 1u);
    // A finger that travels down the rows scrolls, it does not swipe.
    drag(*window, {250, 100}, {200, 300});
    EXPECT_FALSE(table->revealedSwipeActions());
}

// A row shows that a finger presses it, in the platform's grey behind its content, until the
// finger lifts or travels on to scroll or swipe.
TEST_F(TableReuse, ARowIsHighlightedWhileAFingerPressesIt) {
    auto touch = std::make_shared<UITouch>();
    const auto send = [&](UITouchPhase phase, CGPoint at) {
        touch->setPhase(phase);
        touch->setLocationInWindow(at);
        window->sendEvent(UIEvent{{touch}});
    };
    struct Case {
        CGPoint lifted;
        const char* what;
    };
    for (const auto& c : {Case{{100, 3 * 44 + 20}, "a tap"}, Case{{100, 400}, "a drag"},
                          Case{{300, 3 * 44 + 20}, "a swipe"}}) {
        const auto cell = table->cellForRow(3);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->isHighlighted()) << c.what;
        send(UITouchPhase::began, {100, 3 * 44 + 20});
        EXPECT_TRUE(cell->isHighlighted()) << c.what;
        EXPECT_FALSE(table->cellForRow(2)->isHighlighted()) << c.what;
        ASSERT_FALSE(cell->subviews().empty());
        const auto grey = cell->subviews().front();
        EXPECT_FALSE(grey->isHidden()) << c.what;
        EXPECT_EQ(grey->frame(), cell->bounds()) << c.what;
        EXPECT_NE(grey, cell->contentView()) << "behind the content";
        send(UITouchPhase::moved, c.lifted);
        send(UITouchPhase::ended, c.lifted);
        EXPECT_FALSE(cell->isHighlighted()) << c.what;
        EXPECT_TRUE(grey->isHidden()) << c.what;
        table->hideSwipeActions();
        table->setContentOffset({0, 0});
        window->layoutIfNeeded();
    }
}

TEST_F(TableReuse, AReloadWithFewerRowsKeepsTheOffsetWithinTheContent) {
    table->setContentOffset({0, 44 * 3000});
    window->layoutIfNeeded();
    rows->rows = 12;
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 12 * 44.0 - 440);
    ASSERT_EQ(table->visibleCells().size(), 10u);
    EXPECT_EQ(shownRows().back(), "row 11");
}

// With a content inset a bottom inset below the last row (a keyboard) is scrolled to, the rows
// that a top inset (a bar) covers are not.
TEST_F(TableReuse, AReloadWithFewerRowsKeepsTheLastRowAboveTheBottomInset) {
    table->setContentInset({44, 0, 216, 0});
    table->setContentOffset({0, 44 * 3000});
    window->layoutIfNeeded();
    rows->rows = 12;
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 12 * 44.0 + 216 - 440);
    EXPECT_EQ(table->contentOffset(), table->maximumContentOffset());
}

// A row scrolled to lies at the top, middle or bottom of the part of the bounds the content
// inset leaves uncovered, and the offset stays between the top inset above the first row and
// the bottom inset below the last, as a drag's does.
TEST(TableScrollToRow, PlacesTheRowWithinTheContentInset) {
    using Position = UITableView::ScrollPosition;
    const UIEdgeInsets none{}, bars{44, 0, 216, 0};  // a bar above, a keyboard below
    struct Case {
        std::size_t rows, row;
        Position position;
        UIEdgeInsets inset;
        CGFloat offset;
    };
    // Rows of 44 in 440 points; with the bars 180 points show, from 44 below the offset.
    const Case cases[] = {
        {100, 1, Position::top, none, 44},
        {100, 50, Position::top, none, 2200},
        {100, 98, Position::top, none, 3960},
        {100, 1, Position::middle, none, 0},
        {100, 50, Position::middle, none, 2002},
        {100, 98, Position::middle, none, 3960},
        {100, 1, Position::bottom, none, 0},
        {100, 50, Position::bottom, none, 1804},
        {100, 98, Position::bottom, none, 3916},
        {100, 1, Position::none, none, 0},
        {100, 50, Position::none, none, 1804},
        {100, 98, Position::none, none, 3916},
        {100, 1, Position::top, bars, 0},
        {100, 50, Position::top, bars, 2156},
        {100, 98, Position::top, bars, 4176},
        {100, 1, Position::middle, bars, -44},
        {100, 50, Position::middle, bars, 2088},
        {100, 98, Position::middle, bars, 4176},
        {100, 1, Position::bottom, bars, -44},
        {100, 50, Position::bottom, bars, 2020},
        {100, 98, Position::bottom, bars, 4132},
        {100, 99, Position::bottom, bars, 4176},
        {100, 1, Position::none, bars, -44},
        {100, 50, Position::none, bars, 2020},
        {100, 98, Position::none, bars, 4132},
        // Content shorter than the bounds: at the top whatever was asked.
        {3, 2, Position::top, none, 0},
        {3, 2, Position::bottom, none, 0},
        {3, 0, Position::top, bars, -44},
        {3, 2, Position::top, bars, -44},
        {3, 2, Position::middle, bars, -44},
        {3, 2, Position::bottom, bars, -44},
        {3, 2, Position::none, bars, -44},
    };
    for (const Case& c : cases) {
        const auto what = "row " + std::to_string(c.row) + " of " + std::to_string(c.rows) +
                          " at " + std::to_string(int(c.position)) + " inset " +
                          std::to_string(c.inset.top) + "/" + std::to_string(c.inset.bottom);
        auto window = UIWindow::make(CGRect::make(0, 0, 320, 480));
        auto table = UITableView::make();
        auto rows = std::make_shared<ManyRows>();
        rows->rows = c.rows;
        table->registerCell<UITableViewCell>("row");
        table->setFrame(CGRect::make(0, 0, 320, 440));
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->setContentInset(c.inset);
        window->addSubview(table);
        table->reloadData();
        // At rest at the top, as the screen first shows it.
        table->setContentOffset(table->minimumContentOffset());
        window->layoutIfNeeded();
        table->scrollToRowAt({0, c.row}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << what;
        EXPECT_TRUE(table->cellForRow(c.row)) << what;
        EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y) << what;
        EXPECT_GE(table->contentOffset().y, table->minimumContentOffset().y) << what;
    }
}

TEST_F(TableReuse, AnOffsetObserverHearsEachMove) {
    int moves = 0;
    const auto token = table->observeContentOffset([&] { ++moves; });
    table->setContentOffset({0, 10});
    table->setContentOffset({0, 10});
    table->scrollToRowAt({0, 100}, UITableView::ScrollPosition::top, false);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(table->contentOffset().y, 4400);
}

// A cell whose content is a block of 90 points, which an automatic row measures.
class BlockCell final : public UITableViewCell {
  public:
    BlockCell(Style style, std::string reuse) : UITableViewCell(style, std::move(reuse)) {
        auto block = UIView::make();
        block->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView()->addSubview(block);
        NSLayoutConstraint::activate({
            block->topAnchor().constraintEqualTo(contentView()->topAnchor()),
            block->bottomAnchor().constraintEqualTo(contentView()->bottomAnchor()),
            block->heightAnchor().constraintEqualToConstant(90),
        });
    }
};

// Rows of one height (automatic: measured from their cells), recording each row whose height the
// table asked for.
struct CountedRows : ManyRows {
    CGFloat height = 60;
    std::vector<std::size_t> asked;
    CGFloat heightForRowAt(UITableView&, IndexPath path) override {
        asked.push_back(path.row);
        return height;
    }
};

// Ten thousand such rows in a table of 440 points, with the row estimate given (none: unset).
struct EstimatedTable {
    EstimatedTable(CGFloat height, std::optional<CGFloat> estimate) {
        rows->height = height;
        table->registerCell<BlockCell>("row");
        if (estimate)
            table->setEstimatedRowHeight(*estimate);
        table->setFrame(CGRect::make(0, 0, 320, 440));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        table->reloadData();
        window->layoutIfNeeded();
    }
    std::set<std::size_t> shownRows() const {
        std::set<std::size_t> shown;
        for (const auto& path : table->indexPathsForVisibleRows())
            shown.insert(path.row);
        return shown;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    std::shared_ptr<UITableView> table = UITableView::make();
    std::shared_ptr<CountedRows> rows = std::make_shared<CountedRows>();
};

struct RowsCase {
    CGFloat height;
    std::optional<CGFloat> estimate;
    CGFloat shownHeight;
    const char* what;
};
const RowsCase rowsCases[] = {
    {60, 44, 60, "rows of 60 estimated at 44"},
    {UITableViewAutomaticDimension, std::nullopt, 90, "rows measured at 90, no estimate set"},
    {UITableViewAutomaticDimension, 120, 90, "rows measured at 90 estimated at 120"},
};

TEST(TableEstimates, AReloadWithAnEstimateAsksTheHeightsOfTheRowsInViewOnly) {
    struct Case {
        std::optional<CGFloat> estimate;
        std::size_t asked;
        CGFloat content;
        const char* what;
    };
    for (const auto& c : {Case{std::nullopt, 10'000, 10'000 * 60.0, "no estimate set"},
                          Case{0.0, 10'000, 10'000 * 60.0, "estimates turned off"},
                          Case{44.0, 8, 8 * 60 + 9'992 * 44.0, "an estimate of 44"}}) {
        EstimatedTable shown(60, c.estimate);
        // 440 points show eight rows of 60, the last in part.
        ASSERT_EQ(shown.table->visibleCells().size(), 8u) << c.what;
        EXPECT_EQ(shown.rows->asked.size(), c.asked) << c.what;
        EXPECT_EQ(shown.table->contentSize().height, c.content) << c.what;
        EXPECT_EQ(shown.table->cellForRow(7)->frame(), CGRect::make(0, 420, 320, 60)) << c.what;
    }
}

TEST(TableEstimates, RowsAreAskedOnceAsTheyScrollIntoViewAndTheContentCountsTheirHeights) {
    EstimatedTable shown(60, 44);
    std::set<std::size_t> seen = shown.shownRows();
    for (CGFloat y = 0; y < 5'000; y += 150) {
        shown.table->setContentOffset({0, y});
        shown.window->layoutIfNeeded();
        const auto now = shown.shownRows();
        seen.insert(now.begin(), now.end());
    }
    const std::set<std::size_t> asked(shown.rows->asked.begin(), shown.rows->asked.end());
    EXPECT_EQ(asked.size(), shown.rows->asked.size()) << "a row asked twice";
    EXPECT_EQ(asked, seen);
    EXPECT_EQ(shown.table->contentSize().height,
              CGFloat(seen.size()) * 60 + CGFloat(10'000 - seen.size()) * 44);
    // A reload forgets the heights.
    shown.rows->asked.clear();
    shown.table->reloadData();
    EXPECT_EQ(shown.rows->asked.size(), shown.table->visibleCells().size());
}

// The row lies where it was asked to once the rows in view have their own heights, however far
// those are from the estimate.
TEST(TableEstimates, ScrollingToARowPlacesItWhereAskedWithTheRowsInViewMeasured) {
    using Position = UITableView::ScrollPosition;
    struct Target {
        std::size_t row;
        Position position;
    };
    for (const auto& rows : rowsCases) {
        for (const auto& target : {Target{5'000, Position::top}, Target{5'000, Position::middle},
                                   Target{5'000, Position::bottom}, Target{9'999, Position::none},
                                   Target{9'999, Position::bottom}}) {
            EstimatedTable shown(rows.height, rows.estimate);
            shown.table->scrollToRowAt({0, target.row}, target.position, false);
            const auto what = std::string(rows.what) + ", row " + std::to_string(target.row) +
                              " at " + std::to_string(int(target.position));
            const auto cell = shown.table->cellForRow(target.row);
            ASSERT_TRUE(cell) << what;
            const CGRect at = cell->frame();
            const CGFloat offset = shown.table->contentOffset().y;
            EXPECT_EQ(at, shown.table->rectForRowAt({0, target.row})) << what;
            EXPECT_EQ(at.size.height, rows.shownHeight) << what;
            switch (target.position) {
                case Position::top:
                    EXPECT_EQ(at.origin.y, offset) << what;
                    break;
                case Position::middle:
                    EXPECT_EQ(at.origin.y + at.size.height / 2, offset + 220) << what;
                    break;
                default:
                    EXPECT_EQ(at.origin.y + at.size.height, offset + 440) << what;
            }
            if (target.row == 9'999) {
                EXPECT_EQ(shown.table->contentSize().height, at.origin.y + at.size.height) << what;
            }
        }
    }
}

TEST(TableEstimates, ScrollingToTheEndShowsTheLastRowWhereTheContentEnds) {
    for (const auto& rows : rowsCases) {
        EstimatedTable shown(rows.height, rows.estimate);
        // As far as the content goes, again while measured rows make it longer or shorter.
        for (int fling = 0; fling < 20; ++fling) {
            const CGPoint end = shown.table->maximumContentOffset();
            if (end.y == shown.table->contentOffset().y)
                break;
            shown.table->setContentOffset(end);
            shown.window->layoutIfNeeded();
        }
        const auto last = shown.table->cellForRow(9'999);
        ASSERT_TRUE(last) << rows.what;
        const CGFloat bottom = last->frame().origin.y + last->frame().size.height;
        EXPECT_EQ(last->frame().size.height, rows.shownHeight) << rows.what;
        EXPECT_EQ(shown.table->contentSize().height, bottom) << rows.what;
        EXPECT_EQ(shown.table->contentOffset().y + 440, bottom) << rows.what;
    }
}

}  // namespace

namespace {

// The top item's search bar shows under the title inside the navigation bar, which grows by the
// bar's height and covers that much more of the screen; a popped item's bar leaves with it.
TEST(NavigationSearchBar, ShowsUnderTheTitleOfTheItemThatHasOne) {
    auto window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    auto root = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::make(root);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    const auto& bar = navigation->navigationBar();
    EXPECT_EQ(bar->frame().size.height, UINavigationController::barHeight);

    auto search = UISearchController::make();
    root->navigationItem()->setSearchController(search);
    navigation->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(search->searchBar()->superview(), bar);
    EXPECT_EQ(search->searchBar()->frame(), CGRect::make(0, 44, 320, 52));
    EXPECT_EQ(search->searchBar()->searchTextField()->frame(), CGRect::make(8, 8, 304, 36));
    EXPECT_EQ(bar->frame().size.height, 96);
    EXPECT_EQ(root->containerCoveredInsets().top, bar->frame().origin.y + 96);

    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    window->layoutIfNeeded();
    EXPECT_FALSE(search->searchBar()->superview());
    EXPECT_EQ(bar->frame().size.height, UINavigationController::barHeight);
}

}  // namespace
