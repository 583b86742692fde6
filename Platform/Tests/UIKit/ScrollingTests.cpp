// Scroll views moved by a finger's drag within their content, the status bar's scroll to the top,
// and the rows a table deletes with an animation.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/UIKit/UIPageViewController.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"

namespace {

using namespace std::chrono_literals;

// Named rows of 44 points; the delegate records what it heard of the scrolling.
struct ScrollingRows : UITableViewDataSource, UITableViewDelegate {
    std::vector<std::string> names;
    std::vector<std::string> heard;
    bool allowsScrollToTop = true;
    std::size_t numberOfRows(UITableView&) override { return names.size(); }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, std::size_t row) override {
        auto cell = table.dequeueReusableCell("row");
        cell->setAccessibilityIdentifier(names[row]);
        return cell;
    }
    void scrollViewWillBeginDragging(UIScrollView& view) override {
        heard.push_back("begin " + std::to_string(int(view.contentOffset().y)));
    }
    void scrollViewDidEndDragging(UIScrollView& view) override {
        heard.push_back("end " + std::to_string(int(view.contentOffset().y)));
    }
    bool scrollViewShouldScrollToTop(UIScrollView&) override { return allowsScrollToTop; }
};

class ScrollingTest : public VeltraTest {
  protected:
    ScrollingTest() {
        for (int i = 0; i < 20; ++i)
            rows->names.push_back("row " + std::to_string(i));
        table->registerCell<UITableViewCell>("row");
        table->setFrame(CGRect::make(0, 0, 320, 440));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        table->reloadData();
        window->layoutIfNeeded();
    }
    ~ScrollingTest() override {
        UIView::setCompletesAnimationsOnClock(false);
        UIView::clearRecordedAnimations();
    }
    // A finger that lands at `from`, passes through each of `through` and lifts at the last.
    void fingerDrag(CGPoint from, std::vector<CGPoint> through) {
        auto touch = std::make_shared<UITouch>();
        const auto send = [&](UITouchPhase phase, CGPoint at) {
            touch->setPhase(phase);
            touch->setLocationInWindow(at);
            window->sendEvent(UIEvent{{touch}});
        };
        send(UITouchPhase::began, from);
        for (const auto& at : through)
            send(UITouchPhase::moved, at);
        send(UITouchPhase::ended, through.empty() ? from : through.back());
    }
    std::vector<std::string> shownRows() const {
        std::vector<std::string> names;
        for (const auto& cell : table->visibleCells())
            names.push_back(cell->accessibilityIdentifier());
        return names;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    std::shared_ptr<UITableView> table = UITableView::make();
    std::shared_ptr<ScrollingRows> rows = std::make_shared<ScrollingRows>();
};

TEST_F(ScrollingTest, AFingerDragsTheRowsWithinTheContent) {
    struct Case {
        const char* name;
        CGFloat startOffset;
        CGPoint from, to;
        CGFloat offset;
    };
    // 20 rows of 44 in 440 points: the offset rests between 0 and 440.
    const Case cases[] = {
        {"up by 200", 0, {160, 400}, {160, 200}, 200},
        {"down at the top", 0, {160, 100}, {160, 300}, 0},
        {"down from the middle", 300, {160, 100}, {160, 250}, 150},
        {"past the end", 100, {160, 430}, {160, 10}, 440},
        {"sideways is a swipe", 100, {300, 200}, {100, 210}, 100},
        {"within the tap slop", 100, {160, 200}, {160, 195}, 100},
    };
    for (const auto& c : cases) {
        table->setContentOffset({0, c.startOffset});
        window->layoutIfNeeded();
        fingerDrag(c.from, {{c.from.x, (c.from.y + c.to.y) / 2}, c.to});
        // Pulled past an edge, the rows spring back to it once the finger lifted.
        ASSERT_TRUE(fastForwardBy(2s)) << c.name;
        EXPECT_EQ(table->contentOffset().y, c.offset) << c.name;
        EXPECT_EQ(table->contentOffset().x, 0) << c.name;
        EXPECT_FALSE(table->isDragging()) << c.name;
        table->hideSwipeActions();
    }
    // The rows that scrolled in have their cells; a drag taps no row.
    table->setContentOffset({0, 0});
    window->layoutIfNeeded();
    fingerDrag({160, 400}, {{160, 300}, {160, 180}});
    ASSERT_TRUE(fastForwardBy(2s));
    window->layoutIfNeeded();
    EXPECT_EQ(shownRows().front(), "row 5");
    EXPECT_FALSE(table->cellForRow(5)->isSelected());
}

TEST_F(ScrollingTest, TheDelegateHearsADragBeginAndEnd) {
    auto touch = std::make_shared<UITouch>();
    const auto send = [&](UITouchPhase phase, CGFloat y) {
        touch->setPhase(phase);
        touch->setLocationInWindow({160, y});
        window->sendEvent(UIEvent{{touch}});
    };
    send(UITouchPhase::began, 400);
    send(UITouchPhase::moved, 350);
    EXPECT_TRUE(table->isDragging());
    send(UITouchPhase::moved, 300);
    send(UITouchPhase::ended, 300);
    EXPECT_FALSE(table->isDragging());
    EXPECT_EQ(rows->heard, (std::vector<std::string>{"begin 0", "end 100"}));
}

// As a phone's content: pulled past an edge it follows the finger less and less, and springs
// back once the finger lifts; flicked, it glides on, slowing down, and comes to rest within its
// edges; a finger that lands on gliding content stops it where it is.
TEST_F(ScrollingTest, DraggedContentBouncesAtItsEdgesAndGlidesOnAfterAFlick) {
    auto touch = std::make_shared<UITouch>();
    double time = 0;
    const auto send = [&](UITouchPhase phase, CGFloat y, double after = 0.02) {
        time += after;
        touch->setPhase(phase);
        touch->setLocationInWindow({160, y});
        touch->setTimestamp(time);
        window->sendEvent(UIEvent{{touch}});
    };
    // Pulled down by 200 points at the top.
    send(UITouchPhase::began, 100);
    send(UITouchPhase::moved, 200);
    send(UITouchPhase::moved, 300);
    EXPECT_LT(table->contentOffset().y, 0);
    EXPECT_GT(table->contentOffset().y, -200);
    send(UITouchPhase::stationary, 300, 0.5);
    send(UITouchPhase::ended, 300);
    EXPECT_TRUE(table->isDecelerating());
    ASSERT_TRUE(fastForwardBy(std::chrono::milliseconds(50)));
    EXPECT_LT(table->contentOffset().y, 0) << "back at once, not springing";
    ASSERT_TRUE(fastForwardBy(2s));
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_FALSE(table->isDecelerating());

    // Flicked up by 100 points in 0.1 s: 1,000 points a second.
    send(UITouchPhase::began, 400, 1);
    send(UITouchPhase::moved, 350, 0.05);
    send(UITouchPhase::moved, 300, 0.05);
    send(UITouchPhase::ended, 300, 0);
    EXPECT_EQ(table->contentOffset().y, 100);
    ASSERT_TRUE(fastForwardBy(std::chrono::milliseconds(100)));
    const CGFloat gliding = table->contentOffset().y;
    EXPECT_GT(gliding, 150);
    ASSERT_TRUE(fastForwardBy(std::chrono::milliseconds(100)));
    EXPECT_LT(table->contentOffset().y - gliding, gliding - 100) << "no slowing down";
    ASSERT_TRUE(fastForwardBy(5s));
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_GT(table->contentOffset().y, 400);
    EXPECT_LE(table->contentOffset().y, 440);

    // Flicked again, and stopped by a finger that lands.
    table->setContentOffset({0, 0});
    send(UITouchPhase::began, 400, 1);
    send(UITouchPhase::moved, 350, 0.05);
    send(UITouchPhase::moved, 300, 0.05);
    send(UITouchPhase::ended, 300, 0);
    ASSERT_TRUE(fastForwardBy(std::chrono::milliseconds(100)));
    send(UITouchPhase::began, 200, 0.1);
    const CGFloat stopped = table->contentOffset().y;
    EXPECT_FALSE(table->isDecelerating());
    ASSERT_TRUE(fastForwardBy(1s));
    EXPECT_EQ(table->contentOffset().y, stopped);
    send(UITouchPhase::ended, 200);
}

// A drag that starts on a button, a field or a plain view inside a scroll view scrolls it, and
// the button takes no tap; one that starts on a view that takes its own drags leaves the scroll
// view where it is, as does one across an axis the content does not overflow.
TEST_F(ScrollingTest, ADragThatStartsOnAControlInsideAScrollViewScrollsIt) {
    table->removeFromSuperview();
    auto scroll = UIScrollView::make();
    scroll->setFrame(CGRect::make(0, 0, 320, 480));
    scroll->setContentSize({320, 1200});
    window->addSubview(scroll);
    auto button = UIButton::make(CGRect::make(20, 100, 280, 44));
    int taps = 0;
    button->addTarget(button, "tap", UIControlEvent::touchUpInside, [&](UIControl&) { ++taps; });
    scroll->addSubview(button);
    auto field = UITextField::make();
    field->setFrame(CGRect::make(20, 200, 280, 44));
    scroll->addSubview(field);
    struct OwnDrags final : UIView {
        bool takesItsOwnDrags() const override { return true; }
    };
    auto own = std::make_shared<OwnDrags>();
    own->setFrame(CGRect::make(20, 300, 280, 100));
    scroll->addSubview(own);
    window->layoutIfNeeded();
    const struct {
        const char* name;
        CGPoint from, to;
        CGFloat offset;
    } cases[] = {
        {"on the button", {160, 122}, {160, 22}, 100},
        {"on the field", {160, 222}, {160, 122}, 100},
        {"on the scroll view itself", {160, 450}, {160, 350}, 100},
        {"on a view that takes its own drags", {160, 350}, {160, 250}, 0},
        {"sideways", {300, 450}, {100, 450}, 0},
    };
    for (const auto& c : cases) {
        scroll->setContentOffset({0, 0});
        fingerDrag(c.from, {{c.from.x, (c.from.y + c.to.y) / 2}, c.to});
        ASSERT_TRUE(fastForwardBy(2s)) << c.name;
        EXPECT_EQ(scroll->contentOffset().y, c.offset) << c.name;
        EXPECT_EQ(scroll->contentOffset().x, 0) << c.name;
    }
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(field->isFirstResponder());
    // A tap on the button is still its own.
    scroll->setContentOffset({0, 0});
    fingerDrag({160, 122}, {});
    EXPECT_EQ(taps, 1);
}

TEST_F(ScrollingTest, TheStatusBarScrollsTheOneScrollViewThatAllowsIt) {
    struct Case {
        const char* name;
        bool secondView;      // a second scroll view in the window
        bool secondScrolls;   // that one scrolls to the top too
        bool delegateAllows;  // the table's delegate agrees
        bool scrolled;
        bool secondShows = true;  // the second one has a size
    };
    const Case cases[] = {
        {"the only one", false, false, true, true},
        {"two that may", true, true, true, false},
        {"the other may not", true, false, true, true},
        {"the other has no size", true, true, true, true, false},
        {"the delegate refuses", false, false, false, false},
    };
    for (const auto& c : cases) {
        auto other = UIScrollView::make();
        other->setFrame(c.secondShows ? CGRect::make(0, 440, 320, 40) : CGRectZero);
        other->setScrollsToTop(c.secondScrolls);
        if (c.secondView)
            window->addSubview(other);
        rows->allowsScrollToTop = c.delegateAllows;
        table->setContentOffset({0, 300});
        EXPECT_EQ(UIScrollView::scrollToTopInWindow(*window), c.scrolled) << c.name;
        EXPECT_EQ(table->contentOffset().y, c.scrolled ? 0 : 300) << c.name;
        other->removeFromSuperview();
    }
}

TEST_F(ScrollingTest, DeletedRowsFadeOutOnTheClockWhileTheOthersKeepTheirCells) {
    UIView::setCompletesAnimationsOnClock(true);
    const auto kept = table->cellForRow(2);
    const auto gone = table->cellForRow(1);
    const auto reloads = table->reloadCount();
    rows->names.erase(rows->names.begin() + 3);
    rows->names.erase(rows->names.begin() + 1);
    table->deleteRows({{0, 3}, {0, 1}}, UITableView::RowAnimation::automatic);

    EXPECT_EQ(table->reloadCount(), reloads);
    EXPECT_EQ(table->numberOfRowsInSection(0), 18u);
    EXPECT_EQ(table->cellForRow(1), kept);
    EXPECT_EQ(kept->frame().origin.y, 44);
    EXPECT_EQ(table->contentSize().height, 18 * 44);
    EXPECT_EQ(shownRows().front(), "row 0");
    EXPECT_EQ(shownRows()[1], "row 2");
    EXPECT_EQ(shownRows().back(), "row 11");
    ASSERT_EQ(table->deletedRows().size(), 1u);
    EXPECT_EQ(table->deletedRows().front().paths, (std::vector<IndexPath>{{0, 1}, {0, 3}}));
    // The deleted row's cell fades in the table until the animation ends.
    EXPECT_EQ(gone->superview(), table);
    EXPECT_EQ(gone->alpha(), 0);
    clock().advance(299ms);
    drainMainQueue();
    EXPECT_EQ(gone->superview(), table);
    clock().advance(1ms);
    drainMainQueue();
    EXPECT_EQ(gone->superview(), nullptr);
    EXPECT_EQ(gone->alpha(), 1);
    // The two faded cells serve the rows that scroll in.
    const auto made = table->cellsMade();
    table->setContentOffset({0, 88});
    window->layoutIfNeeded();
    EXPECT_EQ(table->cellsMade(), made);
    EXPECT_EQ(shownRows().back(), "row 13");
}

TEST_F(ScrollingTest, ADeletionTheDataSourceDoesNotMatchReloadsTheTable) {
    struct Case {
        const char* name;
        std::size_t dropped;  // rows the data source dropped
        std::vector<IndexPath> deleted;
    };
    const Case cases[] = {
        {"dropped none", 0, {{0, 1}}},
        {"dropped two, one deleted", 2, {{0, 1}}},
        {"a row out of range", 1, {{0, 40}}},
    };
    for (const auto& c : cases) {
        rows->names.resize(rows->names.size() - c.dropped);
        const auto reloads = table->reloadCount();
        table->deleteRows(c.deleted, UITableView::RowAnimation::fade);
        EXPECT_EQ(table->reloadCount(), reloads + 1) << c.name;
        EXPECT_EQ(table->numberOfRowsInSection(0), rows->names.size()) << c.name;
    }
}

// Three pages in a row.
struct ScrollingPages : UIPageViewControllerDataSource {
    std::vector<std::shared_ptr<UIViewController>> pages{
        UIViewController::make(), UIViewController::make(), UIViewController::make()};
    std::ptrdiff_t indexOf(const std::shared_ptr<UIViewController>& page) const {
        return std::find(pages.begin(), pages.end(), page) - pages.begin();
    }
    std::shared_ptr<UIViewController> pageViewControllerBefore(
        UIPageViewController&, const std::shared_ptr<UIViewController>& page) override {
        const auto at = indexOf(page);
        return at > 0 ? pages[std::size_t(at - 1)] : nullptr;
    }
    std::shared_ptr<UIViewController> pageViewControllerAfter(
        UIPageViewController&, const std::shared_ptr<UIViewController>& page) override {
        const auto at = indexOf(page);
        return at + 1 < std::ptrdiff_t(pages.size()) ? pages[std::size_t(at + 1)] : nullptr;
    }
};

TEST_F(ScrollingTest, AFingerDraggingThePagesMovesThePagingOffsetAndPagesPastHalfAPage) {
    table->removeFromSuperview();
    auto source = std::make_shared<ScrollingPages>();
    auto pager = UIPageViewController::make();
    pager->setDataSource(source);
    struct Case {
        const char* name;
        std::size_t startPage;
        CGFloat dx;           // the finger's move
        CGFloat dragOffset;   // the paging offset before it lifts
        std::size_t endPage;  // the page shown after
    };
    // Pages of 320 points: the offset rests at 320.
    const Case cases[] = {
        {"a third forward", 1, -100, 420, 1},       {"past half forward", 1, -200, 520, 2},
        {"past half back", 1, 200, 120, 0},         {"back from the first", 0, 200, 320, 0},
        {"forward from the last", 2, -200, 320, 2}, {"beyond a page", 1, -500, 640, 2},
    };
    for (const auto& c : cases) {
        pager->setViewControllers({source->pages[c.startPage]},
                                  UIPageViewController::NavigationDirection::forward, false);
        window->setRootViewController(pager);
        window->layoutIfNeeded();
        const auto paging = pager->scrollView();
        ASSERT_EQ(paging->contentOffset().x, 320) << c.name;
        auto touch = std::make_shared<UITouch>();
        const auto send = [&](UITouchPhase phase, CGFloat x) {
            touch->setPhase(phase);
            touch->setLocationInWindow({x, 200});
            window->sendEvent(UIEvent{{touch}});
        };
        const CGFloat from = c.dx < 0 ? 310 : 10;
        send(UITouchPhase::began, from);
        send(UITouchPhase::moved, from + c.dx / 2);
        send(UITouchPhase::moved, from + c.dx);
        EXPECT_EQ(paging->contentOffset().x, c.dragOffset) << c.name;
        EXPECT_EQ(paging->isDragging(), c.dragOffset != 320) << c.name;
        send(UITouchPhase::ended, from + c.dx);
        EXPECT_FALSE(paging->isDragging()) << c.name;
        EXPECT_EQ(pager->viewControllers().front(), source->pages[c.endPage]) << c.name;
        EXPECT_EQ(paging->contentOffset().x, 320) << c.name;
    }
    window->setRootViewController(nullptr);
}

}  // namespace
