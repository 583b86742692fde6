/*
 * Drives the search screens from outside, by tapping, typing, swiping and posting notifications,
 * then checks what is on screen and what the delegates heard. The smaller tests take one piece at
 * a time: category bar, pager, result list, history, spinner. The flow and component tests put a
 * whole search in a window and follow a phrase from the text field through the shared index
 * coordinator to result rows, a choice and the stored history. Time and the main queue move by
 * hand, so a step that finishes later shows its effect after the clock is advanced or the queue is
 * drained. Defaults, layout direction and recents are shared by the process, so fixtures that
 * change them put them back in their destructors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/CategoryBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchHistoryController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchLoadingIndicatorView.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchPhraseStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"

namespace {

// Each call makes a new object, so two categories with the same id are different pointers. The
// flow tests depend on this: the index answers with its own "qxTasks" object, and its result must
// still land on the page made from another one.
std::shared_ptr<SearchCategory> globalSearchCategory(const char* id, const char* title) {
    return std::make_shared<SearchCategory>(id, title, std::nullopt);
}

// Reads a row as a user would, whatever kind of cell fills it. Layout runs first so that the table
// has built its cells before one is asked for. A missing cell fails all three casts and gives
// nullopt, as does a cell of another kind, so comparing with a text fails instead of crashing.
std::optional<std::string> rowText(UITableView& table, IndexPath path) {
    table.layoutIfNeeded();
    const auto cell = table.cellForRowAt(path);
    if (auto result = std::dynamic_pointer_cast<SearchResultCell>(cell))
        return result->titleLabel()->text();
    if (auto phrase = std::dynamic_pointer_cast<SearchPhraseCell>(cell))
        return phrase->titleLabel()->text();
    if (auto empty = std::dynamic_pointer_cast<SearchEmptyCell>(cell))
        return empty->label()->text();
    return std::nullopt;
}

class GlobalSearchPagesTest : public VeltraTest {};

TEST_F(GlobalSearchPagesTest, PagesFollowTheCategoriesAndTheDefaultCategoryOpensItsPage) {
    const auto claims = globalSearchCategory("qxClaims", "Claims");
    const auto tasks = globalSearchCategory("qxTasks", "Tasks");
    const auto notes = globalSearchCategory("qxNotes", "Notes");
    // `selected` counts pages, not categories. Where an "All" page comes first, every category
    // sits one place further on.
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<SearchCategory>> categories;
        std::shared_ptr<SearchCategory> defaultCategory;
        std::vector<std::string> titles;
        bool barHidden;
        std::size_t selected;
        std::string placeholder;
    };
    // Two or more categories get a leading "All" page and a visible bar; a single one gets just
    // its own page, no bar, and its title in the placeholder. In the third case `tasks` is
    // category 1 but page 2, because "All" takes page 0. A default that is not among the
    // categories falls back to page 0.
    const Case cases[] = {
        {"no categories", {}, nullptr, {"All"}, true, 0, "Search..."},
        {"one category", {claims}, nullptr, {"Claims"}, true, 0, "Search Claims"},
        {"the second of three as default",
         {claims, tasks, notes},
         tasks,
         {"All", "Claims", "Tasks", "Notes"},
         false,
         2,
         "Search..."},
        {"a default not offered",
         {claims, tasks},
         globalSearchCategory("qxOther", "Other"),
         {"All", "Claims", "Tasks"},
         false,
         0,
         "Search..."},
    };
    for (const auto& c : cases) {
        auto search = GlobalSearchController::make({c.categories, c.defaultCategory}, {});
        EXPECT_EQ(search->searchBar()->placeholder(), c.placeholder) << c.name;
        const auto& screen = search->searchResultsController();
        screen->loadViewIfNeeded();
        const auto& container = screen->categoryController();
        container->loadViewIfNeeded();
        std::vector<std::string> titles;
        // An untitled page adds an empty string, so it shows up as a mismatch in the comparison
        // below.
        for (const auto& page : container->viewControllers())
            titles.push_back(page->title().value_or(""));
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(container->isCategoryBarHidden(), c.barHidden) << c.name;
        // Hiding must also give up the bar's height, 44 points down to 0; a hidden bar that kept
        // it would leave an empty strip above the pages.
        EXPECT_EQ(container->categoryBar()->frame().size.height, c.barHidden ? 0 : 44) << c.name;
        EXPECT_EQ(container->selectedIndex(), c.selected) << c.name;
        // The container's index, the pager's shown controller and the bar's selection are three
        // separate states. All have to agree at the start, before any tap or swipe has
        // synchronised them.
        EXPECT_EQ(container->pageViewController()->viewControllers().front(),
                  container->viewControllers()[c.selected])
            << c.name;
        EXPECT_EQ(container->categoryBar()->selectedIndex(), c.selected) << c.name;
    }
}

class CategoryBarTest : public VeltraTest {
  protected:
    // Asks the bar for its cell widths directly, with no layout pass, so the tests see the width
    // calculation apart from the placing of cells.
    std::vector<CGFloat> widths(CGFloat barWidth, const std::vector<std::string>& titles) {
        auto bar = CategoryBar::make();
        bar->setFrame(CGRect::make(0, 0, barWidth, 44));
        std::vector<std::shared_ptr<CategoryBarItem>> items;
        for (const auto& title : titles)
            items.push_back(std::make_shared<CategoryBarItem>(title));
        bar->setItems(std::move(items));
        return bar->computeCellWidths();
    }
    // The width a title needs by itself: its measured text plus 16 points. Measuring with a real
    // label keeps the expectations free of fixed text widths, which would change with the font.
    static CGFloat natural(const std::string& title) {
        auto label = UILabel::make();
        label->setText(title);
        return label->intrinsicContentSize().width + 16;
    }
};

// Covers the three outcomes of the width calculation: an equal share, a mix of natural and shared
// widths, and natural widths throughout. Gaps between cells are 10 points.
TEST_F(CategoryBarTest, TitlesThatFitSpreadOverTheBarAndOthersKeepTheirWidths) {
    // Three short titles share the bar equally.
    const auto even = widths(600, {"All", "Qx", "Qy"});
    ASSERT_EQ(even.size(), 3U);
    // Two gaps take 20 of the 600 points, which leaves 580 / 3, about 193.33, for each cell.
    EXPECT_DOUBLE_EQ(even[0], (600 - 2 * 10) / 3.0);
    EXPECT_DOUBLE_EQ(even[1], even[0]);
    EXPECT_DOUBLE_EQ(even[2], even[0]);

    // A long title keeps its width; the others share the rest, ten more points taken per gap.
    const std::string wide = "Qx a very long category title";
    const auto mixed = widths(420, {"All", wide, "Qy"});
    ASSERT_EQ(mixed.size(), 3U);
    // Guards the premise of this case. An equal share would be 400 / 3, about 133.33, and the
    // title has to be wider than that; otherwise all three would simply share the bar and the next
    // checks would test nothing new.
    ASSERT_GT(natural(wide), (420 - 20) / 3.0);
    EXPECT_DOUBLE_EQ(mixed[1], natural(wide));
    // The two gaps count 20 points each here, not 10. With a long title of 200 points, for
    // example, the others get (420 - 200 - 40) / 2 = 90 each; cells and 10-point gaps then add up
    // to 400, so 20 points of the bar stay free.
    EXPECT_DOUBLE_EQ(mixed[0], (420 - natural(wide) - 20 * 2) / 2);
    EXPECT_DOUBLE_EQ(mixed[2], mixed[0]);

    // Titles that do not fit keep their natural widths, and the strip scrolls.
    const std::vector<std::string> many = {"Qx claims", "Qx tasks", "Qx notes", "Qx orders"};
    // Three gaps alone use 30 of the 160 points, leaving 130 for four titles.
    const auto scrolled = widths(160, many);
    for (std::size_t index = 0; index < many.size(); ++index)
        EXPECT_DOUBLE_EQ(scrolled[index], natural(many[index])) << many[index];
}

// The layout direction belongs to the shared application object, so a value left at right to left
// would mirror the layouts of later tests. Restoring it in the destructor also covers a test body
// that an ASSERT ends early.
class CategoryBarDirectionTest : public CategoryBarTest {
  protected:
    ~CategoryBarDirectionTest() override {
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            UIUserInterfaceLayoutDirection::leftToRight);
    }
};

// Runs the same titles in both directions and compares cell positions, the selection bar and the
// scroll offset. Mirroring changes positions alone: `cells()[0]` is still the first title,
// wherever it is drawn.
TEST_F(CategoryBarDirectionTest, RightToLeftTheFirstTitleSitsAtTheRightAndTheSelectionFollows) {
    const CGFloat even = (600 - 2 * 10) / 3.0;
    const std::vector<std::string> many = {"Qx claims", "Qx tasks", "Qx notes", "Qx orders"};
    // The full length of the scrolling strip: three 10-point gaps to begin with, then each title's
    // natural width.
    CGFloat manyWidth = 10 * (many.size() - 1);
    for (const auto& title : many)
        manyWidth += natural(title);
    struct Case {
        const char* name;
        UIUserInterfaceLayoutDirection direction;
        CGFloat barWidth;
        std::vector<std::string> titles;
        std::size_t selected;
        // The cells' x, the selection bar's x, and the strip's offset.
        std::vector<CGFloat> cellXs;
        CGFloat barX, offset;
    };
    const auto rtl = UIUserInterfaceLayoutDirection::rightToLeft;
    const auto ltr = UIUserInterfaceLayoutDirection::leftToRight;
    const std::vector<std::string> three = {"All", "Qx", "Qy"};
    // With `even` at about 193.33, the cells start at 0, 203.33 and 406.67.
    const std::vector<CGFloat> leftFirst = {0, even + 10, 2 * even + 20};
    // The same three positions in reverse: the first title starts at 406.67 and ends at the bar's
    // right edge, 600, while the last starts at 0.
    const std::vector<CGFloat> rightFirst = {600 - even, 600 - 2 * even - 10, 0};
    // The first title ends where the strip ends, so it starts one title width before that. The
    // largest offset is the strip's length less the 160 points in view, which brings that right
    // end into sight.
    const CGFloat firstOfMany = manyWidth - natural(many[0]), lastOffset = manyWidth - 160;
    // The first two positions are counted from the right end and the last two from the left. Each
    // neighbour is one title width and a 10-point gap away.
    const std::vector<CGFloat> manyRightFirst = {firstOfMany, firstOfMany - natural(many[1]) - 10,
                                                 natural(many[3]) + 10, 0};
    // clang-format off
    const Case cases[] = {
        {"spread",                 ltr, 600, three, 0, leftFirst,  0,             0},
        {"spread, third chosen",   ltr, 600, three, 2, leftFirst,  2 * even + 20, 0},
        {"mirrored",               rtl, 600, three, 0, rightFirst, 600 - even,    0},
        {"mirrored, third chosen", rtl, 600, three, 2, rightFirst, 0,             0},
        // A strip that scrolls opens at its right end, where its first title is.
        {"mirrored, scrolling",    rtl, 160, many,  0, manyRightFirst, firstOfMany, lastOffset},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Set before the bar is made, so the bar is built and laid out in the direction under test
        // from the start.
        UIApplication::shared()->setUserInterfaceLayoutDirection(c.direction);
        auto bar = CategoryBar::make();
        bar->setFrame(CGRect::make(0, 0, c.barWidth, 44));
        std::vector<std::shared_ptr<CategoryBarItem>> items;
        for (const auto& title : c.titles)
            items.push_back(std::make_shared<CategoryBarItem>(title));
        // Passed without a move, because the selection below picks its item out of this same
        // vector; the bar is given the very object it already holds.
        bar->setItems(items);
        // The first pass gives the cells their frames, and the second lets the selection bar and
        // the offset settle on the newly chosen cell.
        bar->layoutIfNeeded();
        bar->setSelectedItem(items[c.selected]);
        bar->layoutIfNeeded();
        // Must stop the test on a mismatch, since the loop below indexes the cells by the expected
        // count.
        ASSERT_EQ(bar->cells().size(), c.cellXs.size()) << c.name;
        for (std::size_t index = 0; index < c.cellXs.size(); ++index)
            EXPECT_NEAR(bar->cells()[index]->frame().origin.x, c.cellXs[index], 1e-9)
                << c.name << " cell " << index;
        // The selection bar has to take both the position and the width of the chosen cell. In the
        // scrolling case widths differ from title to title, so a width left over from another cell
        // would show.
        EXPECT_NEAR(bar->selectedBar()->frame().origin.x, c.barX, 1e-9) << c.name;
        EXPECT_EQ(bar->selectedBar()->frame().size.width,
                  bar->cells()[c.selected]->frame().size.width)
            << c.name;
        EXPECT_NEAR(bar->scrollView()->contentOffset().x, c.offset, 1e-9) << c.name;
    }
}

// Puts three titled pages in a window and lays it out, so the bar has real cells to tap. The
// window and the container have default initialisers, which run before the constructor's body, so
// both exist when it uses them although they are declared further down.
class CategoryBarControllerTest : public VeltraTest {
  protected:
    CategoryBarControllerTest() {
        std::vector<std::shared_ptr<UIViewController>> pages;
        for (const char* title : {"All", "Claims", "Tasks"}) {
            auto page = UIViewController::make();
            page->setTitle(std::string(title));
            pages.push_back(std::move(page));
        }
        container->setViewControllers(pages);
        window->setRootViewController(container);
        window->layoutIfNeeded();
    }
    // Takes the container off the window before the members are destroyed, so the view hierarchy
    // is undone while both are still alive.
    ~CategoryBarControllerTest() override { window->setRootViewController(nullptr); }

    std::shared_ptr<UIViewController> shown() {
        return container->pageViewController()->viewControllers().front();
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 400, 600));
    std::shared_ptr<CategoryBarController> container = CategoryBarController::make();
};

// A change can start at either end. A tap goes from the bar through the container to the pager, a
// swipe from the pager back to the bar, and both routes must leave the same state behind.
TEST_F(CategoryBarControllerTest, ATappedTitlePagesToItsPageAndASwipeSelectsItsTitle) {
    const auto& bar = container->categoryBar();
    ASSERT_EQ(bar->cells().size(), 3U);
    EXPECT_EQ(bar->cells()[0]->label()->text(), std::optional<std::string>("All"));
    EXPECT_TRUE(bar->cells()[0]->isSelected());

    bar->cells()[2]->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(container->selectedIndex(), 2U);
    EXPECT_EQ(shown(), container->viewControllers()[2]);
    EXPECT_EQ(container->selectedViewController(), container->viewControllers()[2]);
    EXPECT_EQ(bar->selectedItem(), bar->items()[2]);
    EXPECT_TRUE(bar->cells()[2]->isSelected());
    EXPECT_FALSE(bar->cells()[0]->isSelected());
    EXPECT_EQ(bar->selectedBar()->frame().origin.x, bar->cells()[2]->frame().origin.x);
    EXPECT_EQ(bar->selectedBar()->frame().size.width, bar->cells()[2]->frame().size.width);

    // Tapping the current title shows it again, backwards.
    bar->cells()[2]->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(container->pageViewController()->lastDirection(),
              UIPageViewController::NavigationDirection::reverse);

    // No page past the last one, nor before the first.
    auto& pager = *container->pageViewController();
    // The pager stands on page 2 of 0 to 2, so forward is refused. The swipes back then go 2 to 1
    // and 1 to 0, and a third is refused at the first page. Refused swipes return false and leave
    // the selection alone.
    EXPECT_FALSE(pager.swipe(UIPageViewController::NavigationDirection::forward));
    EXPECT_TRUE(pager.swipe(UIPageViewController::NavigationDirection::reverse));
    EXPECT_EQ(container->selectedIndex(), 1U);
    EXPECT_EQ(bar->selectedItem(), bar->items()[1]);
    EXPECT_TRUE(pager.swipe(UIPageViewController::NavigationDirection::reverse));
    EXPECT_FALSE(pager.swipe(UIPageViewController::NavigationDirection::reverse));
    EXPECT_EQ(container->selectedIndex(), 0U);
    EXPECT_EQ(shown(), container->viewControllers()[0]);
}

// Keeps every fetch's completion, so a test decides when and in which order they answer.
// A result row starts its texts at the margin while it has no icon, and beside the icon once
// one comes; its subtitle is smaller than its title, grey until the skin colours it.
TEST(SearchResultCellLayout, TheTextsStartAtTheMarginWithoutAnIconAndTheSubtitleIsSmaller) {
    auto cell = SearchResultCell::make();
    cell->setFrame(CGRect::make(0, 0, 390, 66));
    cell->titleLabel()->setText("Qx claim");
    cell->subtitleLabel()->setText("QX-G1");
    cell->layoutIfNeeded();
    // Checked before any icon is set: the hidden icon view must not reserve room, so both texts
    // begin at 16.
    EXPECT_EQ(cell->titleLabel()->frame().origin.x, 16);
    EXPECT_EQ(cell->subtitleLabel()->frame().origin.x, 16);
    EXPECT_TRUE(cell->iconView()->isHidden());
    EXPECT_LT(cell->subtitleLabel()->font()->pointSize(), cell->titleLabel()->font()->pointSize());
    EXPECT_EQ(cell->subtitleLabel()->textColor(), SearchResultCell::defaultSubtitleColor());
    EXPECT_NE(cell->subtitleLabel()->textColor(), cell->titleLabel()->textColor());

    // The icon arrives after a first layout, as it would for a cell already on screen. A second
    // pass has to move the texts to the right of it.
    cell->setIcon(UIImage::make({24, 24}));
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->iconView()->isHidden());
    EXPECT_GE(cell->titleLabel()->frame().origin.x,
              cell->iconView()->frame().origin.x + cell->iconView()->frame().size.width);

    cell->setSubtitleColor(UIColor::rgba(0, 0, 0));
    EXPECT_EQ(cell->subtitleLabel()->textColor(), UIColor::rgba(0, 0, 0));
    // No colour means the default again, not the last one set, so a cell that is reused without a
    // skin colour does not keep the black from before.
    cell->setSubtitleColor(std::nullopt);
    EXPECT_EQ(cell->subtitleLabel()->textColor(), SearchResultCell::defaultSubtitleColor());
}

// Stores completions instead of calling them, which leaves each fetch open until the test answers
// it. One completion may be called several times: `false` announces more to come and `true` ends
// that fetch.
class HeldFetches final : public SearchResultsControllerDelegate {
  public:
    void searchResultsControllerFetchResults(SearchResultsController&,
                                             const std::shared_ptr<SearchCategory>&,
                                             Batch completion) override {
        fetches.push_back(std::move(completion));
    }
    void searchResultsControllerDidSelect(SearchResultsController&,
                                          const std::shared_ptr<SearchResult>& result) override {
        selected.push_back(result->id);
    }
    std::vector<Batch> fetches;
    std::vector<std::string> selected;
};

class SearchResultsControllerTest : public VeltraTest {};

// Each update starts a new fetch and makes the one before it stale. The two held completions are
// answered one after the other, and only what the second brings may reach the list.
TEST_F(SearchResultsControllerTest, ASlowAnswerToAnEarlierPhraseNeverJoinsTheNewList) {
    const auto claims = globalSearchCategory("qxClaims", "Claims");
    const auto tasks = globalSearchCategory("qxTasks", "Tasks");
    auto list = SearchResultsController::make(claims);
    EXPECT_EQ(list->title(), std::optional<std::string>("Claims"));
    auto fetches = std::make_shared<HeldFetches>();
    list->setDelegate(fetches);
    list->updateResults();
    const auto& table = list->tableView();
    table->setFrame(CGRect::make(0, 0, 320, 480));
    EXPECT_EQ(rowText(*table, {0, 0}), std::optional<std::string>("Fetching results..."));
    // Begins a second fetch while the first is still unanswered, so two completions are now held.
    list->updateResults();
    ASSERT_EQ(fetches->fetches.size(), 2U);

    // The first phrase's slow index answers after the second phrase's list began.
    fetches->fetches[0]({std::make_shared<SearchResult>("qx-old", claims, "Qx old", "QX-0")}, true);
    // The stale answer was marked as last. Its row must be dropped, and its end mark must not end
    // the newer fetch either, or the list would stop showing progress too early.
    EXPECT_TRUE(list->resultList().results().empty());
    EXPECT_TRUE(list->isUpdating());

    const auto repeated = std::make_shared<SearchResult>("qx-1", claims, "Qx one", "QX-1");
    // Four results arrive in two batches and one stays. "qx-2" belongs to another category, "qx-3"
    // has an empty last text, and the second "qx-1" repeats an id already listed. That repeat is a
    // separate object, so comparing pointers would not catch it.
    fetches->fetches[1]({repeated, std::make_shared<SearchResult>("qx-2", tasks, "Qx task", "QX-2"),
                         std::make_shared<SearchResult>("qx-3", claims, "Qx bare", "")},
                        false);
    fetches->fetches[1]({std::make_shared<SearchResult>("qx-1", claims, "Qx one", "QX-1")}, true);
    ASSERT_EQ(list->resultList().results().size(), 1U);
    EXPECT_EQ(list->resultList().results().front()->id, "qx-1");
    EXPECT_FALSE(list->isUpdating());
    EXPECT_EQ(rowText(*table, {0, 0}), std::optional<std::string>("Qx one"));
    table->tapRow(0);
    EXPECT_EQ(fetches->selected, std::vector<std::string>{"qx-1"});

    // Nothing found reads so once the last index has answered.
    list->updateResults();
    // The newest completion is the third one held. An empty last batch is what turns the waiting
    // text into the "No results found" row.
    fetches->fetches.back()({}, true);
    EXPECT_EQ(rowText(*table, {0, 0}), std::optional<std::string>("No results found"));
}

// Uses a list without a category. The pull itself starts the fetch, with no earlier call to
// update, so exactly one completion is held afterwards.
TEST_F(SearchResultsControllerTest, PullingRepeatsTheSearchAndTheKeyboardInsetsTheTable) {
    auto list = SearchResultsController::make(nullptr);
    auto fetches = std::make_shared<HeldFetches>();
    list->setDelegate(fetches);
    const auto& table = list->tableView();
    table->setFrame(CGRect::make(0, 0, 320, 480));
    const auto& refresh = table->refreshControl();
    ASSERT_TRUE(refresh);
    refresh->pullToRefresh();
    ASSERT_EQ(fetches->fetches.size(), 1U);
    fetches->fetches[0]({}, false);
    drainMainQueue();
    // A batch that is not the last keeps the refresh control turning; the final one stops it. The
    // queue is drained before each check so that work posted to it has already run.
    EXPECT_TRUE(refresh->isRefreshing());
    fetches->fetches[0]({}, true);
    drainMainQueue();
    EXPECT_FALSE(refresh->isRefreshing());

    auto center = NotificationCenter::defaultCenter();
    // The keyboard spans 144 to 480 and the table is 480 points high, so its lower 336 points are
    // covered and become the bottom inset.
    center->post(UIKeyboard::didShowNotification, nullptr,
                 {{UIKeyboard::frameEndUserInfoKey, CGRect::make(0, 144, 320, 336)}});
    EXPECT_EQ(table->contentInset().bottom, 336);
    center->post(UIKeyboard::didShowNotification, nullptr, {});
    // A notification without a frame leaves the inset as it was. Resetting it to 0 here would
    // slide the last rows under a keyboard that is still up.
    EXPECT_EQ(table->contentInset().bottom, 336);
    center->post(UIKeyboard::didHideNotification, nullptr, {});
    EXPECT_EQ(table->contentInset().bottom, 0);
}

// Both kinds of choice go into one list, each with a prefix, so a test sees which callback ran and
// in what order.
class HistoryChoices final : public SearchHistoryControllerDelegate {
  public:
    void searchHistoryControllerDidSelectPhrase(SearchHistoryController&,
                                                const std::string& phrase) override {
        chosen.push_back("phrase:" + phrase);
    }
    void searchHistoryControllerDidSelect(SearchHistoryController&,
                                          const std::shared_ptr<SearchResult>& result) override {
        chosen.push_back("item:" + result->id);
    }
    std::vector<std::string> chosen;
};

class SearchHistoryControllerTest : public VeltraTest {
  protected:
    // The standard defaults of this test's own home.
    SearchHistoryControllerTest() { UserDefaults::resetStandardUserDefaults(); }
    // Resetting on both sides keeps phrases stored by one test out of the next; the first check
    // here needs an empty history to begin with.
    ~SearchHistoryControllerTest() override { UserDefaults::resetStandardUserDefaults(); }
};

TEST_F(SearchHistoryControllerTest,
       ShowsStoredPhrasesTapsThemAndADeletedLastPhraseLeavesThePlaceholder) {
    auto history = SearchHistoryController::make();
    auto choices = std::make_shared<HistoryChoices>();
    history->setDelegate(choices);
    const auto& table = history->tableView();
    table->setFrame(CGRect::make(0, 0, 320, 480));
    history->reloadHistory();
    EXPECT_EQ(rowText(*table, {0, 0}), std::optional<std::string>("No history found"));
    EXPECT_EQ(rowText(*table, {1, 0}), std::optional<std::string>("No history found"));
    // The placeholder rows are ordinary table rows and can be tapped, so the controller has to
    // ignore them rather than look up a phrase that does not exist.
    table->tapRowAt({0, 0});
    table->tapRowAt({1, 0});
    EXPECT_TRUE(choices->chosen.empty());

    SearchPhraseStore::add("qx older");
    SearchPhraseStore::add("qx newer");
    SearchPhraseStore::add("qx older");
    // Newest first and without duplicates: adding "qx older" again moves it to the front, so three
    // calls leave two phrases.
    EXPECT_EQ(SearchPhraseStore::phrases(), (std::vector<std::string>{"qx older", "qx newer"}));
    history->reloadHistory();
    EXPECT_EQ(table->numberOfRowsInSection(0), 2U);
    EXPECT_EQ(rowText(*table, {0, 1}), std::optional<std::string>("qx newer"));
    table->tapRowAt({0, 1});
    EXPECT_EQ(choices->chosen, std::vector<std::string>{"phrase:qx newer"});

    // Both deletions name row 0. The first removes "qx older", which moves "qx newer" up into its
    // place for the second.
    ASSERT_TRUE(table->tapSwipeAction({0, 0}, true, "Delete"));
    ASSERT_TRUE(table->tapSwipeAction({0, 0}, true, "Delete"));
    EXPECT_TRUE(SearchPhraseStore::phrases().empty());
    // An empty section still has one row, the placeholder, and that row offers no swipe action
    // because there is nothing to delete.
    EXPECT_EQ(table->numberOfRowsInSection(0), 1U);
    EXPECT_EQ(rowText(*table, {0, 0}), std::optional<std::string>("No history found"));
    EXPECT_FALSE(table->swipeActions({0, 0}, true));
}

// Answers its own phrase with one claim and one task.
class GlobalFlowIndex final : public SearchIndex {
  public:
    static constexpr const char* phrase = "qxglobal";
    // Calls back at once, and also for phrases it does not know, with an empty list; a search
    // waiting for its indexes would otherwise not finish. It ignores the categories asked for and
    // returns both results, which leaves the filtering to the result list.
    void find(const std::string& asked, const std::vector<std::shared_ptr<SearchCategory>>&,
              Completion completion) override {
        Results results;
        if (asked == phrase) {
            results = {
                std::make_shared<SearchResult>("qx-g1", globalSearchCategory("qxClaims", "Claims"),
                                               "Qx claim", "QX-G1"),
                std::make_shared<SearchResult>("qx-g2", globalSearchCategory("qxTasks", "Tasks"),
                                               "Qx task", "QX-G2")};
        }
        completion(std::move(results), nullptr);
    }
    std::optional<PropertyList> userInfo(const SearchResult&) override { return std::nullopt; }
};

// Serves as delegate for choices and for dismissals, and writes both to one list. A test can
// therefore also see that a choice came without a dismissal.
class GlobalFlowListener final : public SearchViewControllerDelegate,
                                 public SearchControllerDelegate {
  public:
    void searchViewControllerDidSelect(SearchViewController&,
                                       const std::shared_ptr<SearchResult>& result) override {
        heard.push_back("select:" + result->id);
    }
    void willDismissSearchController(SearchController&) override { heard.push_back("willDismiss"); }
    void didDismissSearchController(SearchController&) override { heard.push_back("didDismiss"); }
    std::vector<std::string> heard;
};

class GlobalSearchFlowTest : public VeltraTest {
  protected:
    GlobalSearchFlowTest() {
        // The standard defaults of this test's own home.
        UserDefaults::resetStandardUserDefaults();
        SearchIndexCoordinator::shared()->registerIndex(std::make_shared<GlobalFlowIndex>());
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        // The listener was already given to `make`; this second registration is separate, as it
        // implements two delegate interfaces.
        search->setDelegate(listener);
        page->present(search, true);
        drainMainQueue();
        window->layoutIfNeeded();
    }
    // The drain comes last so that work still queued runs before the members it may refer to are
    // destroyed.
    ~GlobalSearchFlowTest() override {
        UserDefaults::resetStandardUserDefaults();
        window->setRootViewController(nullptr);
        drainMainQueue();
    }
    // The order matters: asking a controller for its view loads it, so the loaded check must come
    // first to keep this question free of side effects.
    bool shows(const std::shared_ptr<UIViewController>& content) {
        return content->isViewLoaded() && content->view()->window() != nullptr;
    }
    // Setting the text from code does not report an edit, so the event a keystroke would cause is
    // sent by hand.
    void type(const std::string& text) {
        const auto& field = search->searchBar()->searchTextField();
        field->setText(text);
        field->sendActions(UIControlEvent::editingChanged);
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 400, 640));
    std::shared_ptr<UIViewController> page = UIViewController::make();
    std::shared_ptr<GlobalFlowListener> listener = std::make_shared<GlobalFlowListener>();
    // Has to stay below `listener`, because members are initialised in the order of declaration
    // and this initialiser passes it on.
    std::shared_ptr<GlobalSearchController> search = GlobalSearchController::make(
        {{globalSearchCategory("qxClaims", "Claims"), globalSearchCategory("qxTasks", "Tasks")},
         nullptr},
        listener);
};

// Follows one search from end to end: history, typing, results, a category, a choice, and back to
// history. Each stage starts from the state the one before left behind, so the order of the steps
// cannot change.
TEST_F(GlobalSearchFlowTest, TypingPagesTheResultsByCategoryAndAChoiceBecomesARecentPhrase) {
    const auto& screen = search->searchResultsController();
    ASSERT_TRUE(shows(screen->historyController()));
    EXPECT_FALSE(shows(screen->categoryController()));

    type(GlobalFlowIndex::phrase);
    ASSERT_TRUE(shows(screen->categoryController()));
    EXPECT_FALSE(shows(screen->historyController()));
    const auto indicator = search->searchBar()->loadingIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_FALSE(indicator->isHidden());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return screen->resultList().results().size() == 2; }));
    drainMainQueue();
    std::vector<std::string> titles;
    for (const auto& cell : screen->categoryBar()->cells())
        titles.push_back(cell->label()->text().value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string>{"All", "Claims", "Tasks"}));

    // The spinner stays a moment after the last answer.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !screen->resultList().isUpdating(); }));
    drainMainQueue();
    EXPECT_FALSE(indicator->isHidden());
    // At 250 milliseconds the delay is over and the spinner goes. It also has to be gone for the
    // picture below, which would otherwise depend on the spinner's angle.
    clock().advance(std::chrono::milliseconds(250));
    drainMainQueue();
    EXPECT_TRUE(indicator->isHidden());
    window->layoutIfNeeded();
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window),
        "VeltraMobileClient/Tests/Search/Pictures/global-search-results.png", {16, 0.003}));

    // Cell 2 is "Tasks", after "All" and "Claims". The screen's result list then stands for the
    // chosen page, so the same call that gave two results now gives one.
    screen->categoryBar()->cells()[2]->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return screen->resultList().results().size() == 1 && !screen->resultList().isUpdating();
    }));
    EXPECT_EQ(screen->resultList().results().front()->id, "qx-g2");
    screen->tableView()->layoutIfNeeded();
    screen->tableView()->tapRow(0);
    // No dismissal follows the selection: a choice is reported, and the search itself stays open.
    EXPECT_EQ(listener->heard, std::vector<std::string>{"select:qx-g2"});
    EXPECT_EQ(SearchPhraseStore::phrases(), std::vector<std::string>{GlobalFlowIndex::phrase});

    // Cleared, the search shows the history, where the phrase searches again.
    type("");
    ASSERT_TRUE(shows(screen->historyController()));
    const auto& history = screen->historyController()->tableView();
    history->layoutIfNeeded();
    screen->historyController()->reloadHistory();
    EXPECT_EQ(rowText(*history, {0, 0}), std::optional<std::string>(GlobalFlowIndex::phrase));
    // Choosing a stored phrase does what typing it would: the field takes the text and the results
    // replace the history.
    history->tapRowAt({0, 0});
    EXPECT_EQ(search->searchBar()->searchTextField()->text(), GlobalFlowIndex::phrase);
    EXPECT_TRUE(shows(screen->categoryController()));
}

// The button must be in the window, visible and wider than 0 before it is tapped, since sending
// the action directly would work even on a button nobody can see.
TEST_F(GlobalSearchFlowTest, TheVisibleCancelButtonEndsTheSearch) {
    const auto& cancel = search->cancelButton();
    ASSERT_TRUE(cancel->window());
    EXPECT_FALSE(cancel->isHidden());
    EXPECT_EQ(cancel->title(), std::optional<std::string>("Cancel"));
    EXPECT_GT(cancel->frame().size.width, 0);
    cancel->sendActions(UIControlEvent::touchUpInside);
    drainMainQueue();
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"willDismiss", "didDismiss"}));
}

// Sets two ways of going away side by side. Taken down with the controller that presented it, the
// search reports both dismissal events; dismissed by a direct call on itself, it reports none.
TEST_F(GlobalSearchFlowTest, ASearchTakenAwayWithItsPresenterTellsItsDelegateItWent) {
    // The fixture has already presented a search from `page`, and that one has to go before `page`
    // can present another controller.
    page->dismiss(true);
    drainMainQueue();
    auto middle = UIViewController::make();
    page->present(middle, true);
    drainMainQueue();
    auto again = GlobalSearchController::make({}, listener);
    again->setDelegate(listener);
    middle->present(again, true);
    drainMainQueue();
    // Forgets the events of the preparation, so the list below holds those of the coming dismissal
    // alone.
    listener->heard.clear();

    page->dismiss(true);
    drainMainQueue();
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"willDismiss", "didDismiss"}));

    // Dismissed itself, as after a choice, it reports nothing of its own.
    auto chosen = GlobalSearchController::make({}, listener);
    chosen->setDelegate(listener);
    page->present(chosen, true);
    drainMainQueue();
    listener->heard.clear();
    chosen->dismiss(true);
    drainMainQueue();
    EXPECT_TRUE(listener->heard.empty());
}

class SearchComponentHistoryTest : public VeltraTest {
  protected:
    SearchComponentHistoryTest() { UserDefaults::resetStandardUserDefaults(); }
    // The recents belong to an index in the shared coordinator, so the rows a test put there are
    // replaced with none. An index of that type must already be registered, as the result is used
    // without a check.
    ~SearchComponentHistoryTest() override {
        UserDefaults::resetStandardUserDefaults();
        window->setRootViewController(nullptr);
        drainMainQueue();
        SearchIndexCoordinator::shared()->firstIndex<RecentsSearchIndex>()->replace({});
    }
    // The component in a navigation controller on screen; its "userselect" events go to `events`.
    std::shared_ptr<SearchViewComponent> showComponent() {
        // The listener captures the fixture and writes to its `events`. That is sound because the
        // destructor takes the component off the window while `events` still exists.
        auto component = SearchViewComponent::make("qxSearch");
        component->addListener(std::make_shared<VKTBlockComponentEventListener>(
                                   "qx",
                                   [this](const std::optional<VKTJSValue>& payload) {
                                       events.push_back(payload ? payload->jsonText() : "none");
                                   }),
                               SearchSelectEvent::eventName);
        window->setRootViewController(UINavigationController::make(component));
        window->makeKeyAndVisible();
        drainMainQueue();
        window->layoutIfNeeded();
        return component;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 400, 640));
    std::vector<std::string> events;
};

// The two history sections lead to different places: a recent item goes to the page as an event, a
// phrase goes into the search bar. Both are filled before the component is shown, so they must
// appear without a reload from the test.
TEST_F(SearchComponentHistoryTest, TheComponentsBodyIsTheHistoryWhoseChoicesReachThePageOrTheBar) {
    SearchPhraseStore::add("qx phrase");
    SearchIndexCoordinator::shared()->firstIndex<RecentsSearchIndex>()->replace(
        {{"qx-r1", "qxClaims", "Qx recent", "QX-R1", std::nullopt, R"({"qxCase":"QX-R1"})"}});
    const auto component = showComponent();

    const auto& history = component->historyController();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->parentViewController(), component);
    EXPECT_TRUE(history->view()->window());
    const auto& table = component->tableView();
    EXPECT_EQ(rowText(*table, {0, 0}), std::optional<std::string>("qx phrase"));
    EXPECT_EQ(rowText(*table, {1, 0}), std::optional<std::string>("Qx recent"));

    table->tapRowAt({1, 0});
    // The JSON stored with the recent row comes back twice in the payload, once as the category
    // and once as the item.
    EXPECT_EQ(events, std::vector<std::string>{
                          R"({"category":{"qxCase":"QX-R1"},"item":{"qxCase":"QX-R1"}})"});
    table->tapRowAt({0, 0});
    EXPECT_EQ(component->searchController()->searchBar()->searchTextField()->text(), "qx phrase");
    // Still the one event from before: a tapped phrase starts a search and tells the page nothing.
    EXPECT_EQ(events.size(), 1U);
}

TEST_F(SearchComponentHistoryTest, TypingInTheNavigationBarShowsTheResultsOverTheHistory) {
    SearchIndexCoordinator::shared()->registerIndex(std::make_shared<GlobalFlowIndex>());
    const auto component = showComponent();
    const auto search = component->searchController();
    const auto& screen = search->searchResultsController();
    // Unlike the flow fixture's check, this one also looks at the hidden flag, because results
    // that are merely hidden over the history can still be in the window.
    const auto shows = [](const std::shared_ptr<UIViewController>& content) {
        return content->isViewLoaded() && content->view()->window() && !content->view()->isHidden();
    };
    EXPECT_FALSE(shows(screen));
    // Without a skin, an opaque bar.
    const auto& navigationBar = component->navigationController()->navigationBar();
    EXPECT_FALSE(navigationBar->isTranslucent());
    const auto type = [&](const std::string& text) {
        const auto& field = search->searchBar()->searchTextField();
        field->setText(text);
        field->sendActions(UIControlEvent::editingChanged);
    };

    type(GlobalFlowIndex::phrase);
    ASSERT_TRUE(shows(screen));
    EXPECT_TRUE(navigationBar->isTranslucent());
    EXPECT_EQ(screen->parentViewController(), component);
    // Over the embedded history, below the bars.
    EXPECT_EQ(component->view()->subviews().back(), screen->view());
    const CGFloat top = component->view()->safeAreaInsets().top;
    EXPECT_GT(top, 0);
    // The results fill the component below its top inset. With an inset of 100 in a view 640 high,
    // for example, they would start at 100 and be 540 high.
    EXPECT_EQ(screen->view()->frame(),
              CGRect::make(0, top, 400, component->view()->bounds().size.height - top));
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return screen->resultList().results().size() == 2 && !screen->resultList().isUpdating();
    }));
    window->layoutIfNeeded();
    const CGRect row = screen->tableView()->rectForRowAt({0, 0});
    // Hit-tests the centre of the first row from the window. A view lying over the results, such
    // as the history or a bar, would be found instead and fail the check, which the direct
    // `tapRow` below would not notice.
    const auto hit = window->hitTest(screen->tableView()->convertPoint(
        {row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2}, window.get()));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendant(*screen->tableView()));
    screen->tableView()->tapRow(0);
    EXPECT_EQ(events.size(), 1U);
    EXPECT_TRUE(shows(screen)) << "the search stays open";

    // Cleared, the results uncover the history; ended, they leave the component.
    type("");
    EXPECT_FALSE(shows(screen));
    EXPECT_TRUE(component->historyController()->view()->window());
    // Stored while the search is still active. Nothing here reloads the history, so the cancelled
    // search has to do it for the phrase to show up in the first row.
    SearchPhraseStore::add("qx meanwhile");
    search->cancelSearch();
    EXPECT_FALSE(screen->parentViewController());
    EXPECT_FALSE(screen->view()->window());
    EXPECT_FALSE(navigationBar->isTranslucent());
    EXPECT_EQ(rowText(*component->tableView(), {0, 0}), std::optional<std::string>("qx meanwhile"));
    // Cancelling must leave the search usable: the results, just taken out of the component, have
    // to be put back in.
    type(GlobalFlowIndex::phrase);
    EXPECT_TRUE(shows(screen));
}

// While its search is active the component's navigation bar hides its title and buttons and
// keeps the search bar alone at the top, so the results take the room; cancelled, it comes back.
TEST_F(SearchComponentHistoryTest, WhileSearchingTheNavigationBarKeepsOnlyTheSearchBar) {
    SearchIndexCoordinator::shared()->registerIndex(std::make_shared<GlobalFlowIndex>());
    const auto component = showComponent();
    const auto search = component->searchController();
    const auto& navigation = component->navigationController();
    const auto& navigationBar = navigation->navigationBar();
    const auto bar = search->searchBar();
    ASSERT_EQ(bar->superview(), navigationBar);
    EXPECT_TRUE(navigationBar->showsItems());
    EXPECT_EQ(bar->frame().origin.y, UINavigationController::barHeight);
    // Kept as the reference for both later states: smaller by one bar height while searching,
    // exactly this again after cancelling.
    const CGFloat before = component->view()->safeAreaInsets().top;

    const auto& field = bar->searchTextField();
    field->setText(GlobalFlowIndex::phrase);
    field->sendActions(UIControlEvent::editingChanged);
    ASSERT_TRUE(search->isActive());
    window->layoutIfNeeded();
    EXPECT_FALSE(navigationBar->showsItems());
    EXPECT_TRUE(navigationBar->buttons().empty());
    EXPECT_EQ(bar->frame().origin.y, 0);
    EXPECT_EQ(navigationBar->frame().size.height, UISearchBar::barHeight);
    // The inset shrinks by the title row's height, and the results start at the new value. If the
    // bar shrank but the inset did not, an empty strip would be left above the results.
    EXPECT_EQ(component->view()->safeAreaInsets().top, before - UINavigationController::barHeight);
    const auto& results = search->searchResultsController();
    EXPECT_EQ(results->view()->frame().origin.y, before - UINavigationController::barHeight);

    search->cancelSearch();
    window->layoutIfNeeded();
    EXPECT_TRUE(navigationBar->showsItems());
    EXPECT_EQ(bar->frame().origin.y, UINavigationController::barHeight);
    EXPECT_EQ(component->view()->safeAreaInsets().top, before);
}

class SearchLoadingIndicatorTest : public VeltraTest {};

// Compares pictures at chosen moments of the test clock, which moves when told to, so the same
// angle gives the same picture. Black on white makes any change of angle visible.
TEST_F(SearchLoadingIndicatorTest, TheSpinnerIsDrawnTurnedAsTheClockRuns) {
    auto holder = UIView::make(CGRect::make(0, 0, 40, 40));
    holder->setBackgroundColor(UIColor::whiteColor());
    auto indicator = SearchLoadingIndicatorView::make(CGRect::make(10, 10, 20, 20));
    indicator->setIndicatorTint(UIColor::blackColor());
    holder->addSubview(indicator);
    const auto start = TestPictures::picture(*holder);
    clock().advance(std::chrono::milliseconds(250));
    // One turn takes a second, so 250 milliseconds are a quarter turn, pi / 2.
    EXPECT_NEAR(indicator->layer().presentedRotation(clock().now()), std::numbers::pi / 2, 1e-9);
    const auto quarter = TestPictures::picture(*holder);
    EXPECT_NE(quarter, start);
    // A whole turn a second, without end.
    clock().advance(std::chrono::milliseconds(750));
    EXPECT_EQ(TestPictures::picture(*holder), start);
    // An hour is 3600 whole turns, so just the extra 250 milliseconds count and the picture equals
    // the quarter turn. An animation that ended or drifted would differ.
    clock().advance(std::chrono::hours(1) + std::chrono::milliseconds(250));
    EXPECT_EQ(TestPictures::picture(*holder), quarter);
}

// Stopping hides the spinner after 250 milliseconds, and a new start within that time has to call
// the hiding off. Short searches in a row then show one steady spinner instead of a flicker.
TEST_F(SearchLoadingIndicatorTest, ANewSearchWithinAQuarterSecondKeepsTheSpinnerAndTintRecolours) {
    auto bar = SearchBar::make();
    bar->setFrame(CGRect::make(0, 0, 320, 52));
    bar->layoutIfNeeded();
    bar->startLoading();
    const auto indicator = bar->loadingIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->frame().size, bar->clearButton()->frame().size);
    // Three quarters of the circle are drawn; the open quarter is what makes the turning visible.
    EXPECT_DOUBLE_EQ(indicator->circleLayer().strokeEnd, 0.75);
    EXPECT_DOUBLE_EQ(indicator->circleLayer().lineWidth, 1.5);
    const auto* spin = indicator->layer().animation(SearchLoadingIndicatorView::rotationKey);
    ASSERT_TRUE(spin);
    EXPECT_DOUBLE_EQ(spin->duration, 1);
    EXPECT_TRUE(spin->staysAtEnd());

    bar->stopLoading();
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    bar->startLoading();
    // 400 milliseconds after the first stop, well past its 250. Had the restart at 200 not
    // cancelled that hiding, the spinner would be gone by now.
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    EXPECT_FALSE(indicator->isHidden());
    // The restart reuses the same indicator, so its animation runs on without a jump.
    EXPECT_EQ(bar->loadingIndicator(), indicator);

    bar->stopLoading();
    // One millisecond before the limit the spinner is still there, and the next one hides it,
    // which pins the delay to exactly 250.
    clock().advance(std::chrono::milliseconds(249));
    drainMainQueue();
    EXPECT_FALSE(indicator->isHidden());
    clock().advance(std::chrono::milliseconds(1));
    drainMainQueue();
    EXPECT_TRUE(indicator->isHidden());

    // A new tint reaches the drawn circle immediately, even while the indicator is hidden.
    indicator->setIndicatorTint(UIColor::rgba(1, 0, 0));
    EXPECT_EQ(indicator->circleLayer().strokeColor, std::optional<UIColor>(UIColor::rgba(1, 0, 0)));
}

}  // namespace
