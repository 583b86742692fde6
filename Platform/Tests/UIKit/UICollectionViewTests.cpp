// A row of items: cells by reuse identifier for the items in view, self-sizing cells, selection,
// scrolling to an item, observing the offset and a finger's drag.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UICollectionView.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/VeltraTest.h"

namespace {

// A cell whose label decides its width.
class TitleCell : public UICollectionViewCell {
  public:
    // The label is pinned 8 points from either side, so a fitted cell is as wide as its text plus
    // 16. The trailing constraint runs from the content view to the label to keep its constant
    // positive. Autoresizing constraints are turned off because they would compete with these.
    explicit TitleCell(CGRect frame) : UICollectionViewCell(frame) {
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView()->addSubview(label);
        NSLayoutConstraint::activate({
            label->leadingAnchor().constraintEqualTo(contentView()->leadingAnchor(), 8),
            contentView()->trailingAnchor().constraintEqualTo(label->trailingAnchor(), 8),
            label->topAnchor().constraintEqualTo(contentView()->topAnchor()),
            label->bottomAnchor().constraintEqualTo(contentView()->bottomAnchor()),
        });
    }
    std::shared_ptr<UILabel> label = UILabel::make();
};

// One object serves as data source and delegate, so a test changes what is shown and reads what
// was reported in the same place. After changing titles, a test has to call reloadData() before
// the collection asks for cells again, as the titles are indexed without a range check.
struct CollectionItems : UICollectionViewDataSource, UICollectionViewDelegate {
    std::vector<std::string> titles;
    std::vector<std::string> heard;
    bool refusesSelection = false;
    std::size_t numberOfItemsInSection(UICollectionView&, std::size_t) override {
        return titles.size();
    }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& view,
                                                        IndexPath path) override {
        auto cell = view.dequeueReusableCell("title", path);
        if (auto titled = std::dynamic_pointer_cast<TitleCell>(cell))
            titled->label->setText(titles[path.item()]);
        // Set on each request, so a reused cell drops the name of its former item; shownItems()
        // reads these names.
        cell->setAccessibilityIdentifier(titles[path.item()]);
        return cell;
    }
    bool shouldSelectItemAt(UICollectionView&, IndexPath) override { return !refusesSelection; }
    void didSelectItemAt(UICollectionView&, IndexPath path) override {
        heard.push_back("select " + std::to_string(path.item()));
    }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { heard.push_back("scrolled"); }
};

class CollectionTest : public VeltraTest {
  protected:
    // The members declared below are already built when this body runs. The cell class is
    // registered before the data is loaded, so that dequeuing by "title" finds it, and the final
    // layout gives each test a row with its first cells in place.
    CollectionTest() {
        for (int i = 0; i < 30; ++i)
            items->titles.push_back("item " + std::to_string(i));
        layout->setScrollDirection(UICollectionViewScrollDirection::horizontal);
        layout->setItemSize({100, 40});
        collection->registerCell<TitleCell>("title");
        collection->setFrame(CGRect::make(0, 0, 320, 40));
        collection->setDataSource(items);
        collection->setDelegate(items);
        window->addSubview(collection);
        collection->reloadData();
        window->layoutIfNeeded();
    }
    // The direction belongs to the shared application and not to this fixture's views, so a test
    // that changed it would otherwise affect later ones.
    ~CollectionTest() override {
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            UIUserInterfaceLayoutDirection::leftToRight);
    }
    std::vector<std::string> shownItems() const {
        std::vector<std::string> names;
        for (const auto& cell : collection->visibleCells())
            names.push_back(cell->accessibilityIdentifier());
        return names;
    }
    // One touch object goes through all phases, so the window sees a single finger. Equal points
    // send no move, which makes the gesture a tap; a drag moves halfway, then to the end, and
    // lifts there without adding distance.
    void fingerDrag(CGPoint from, CGPoint to) {
        auto touch = std::make_shared<UITouch>();
        const auto send = [&](UITouchPhase phase, CGPoint at) {
            touch->setPhase(phase);
            touch->setLocationInWindow(at);
            window->sendEvent(UIEvent{{touch}});
        };
        send(UITouchPhase::began, from);
        if (from != to) {
            send(UITouchPhase::moved, {(from.x + to.x) / 2, (from.y + to.y) / 2});
            send(UITouchPhase::moved, to);
        }
        send(UITouchPhase::ended, to);
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    // Declared before the collection because members are initialised in this order and the
    // collection is made from the layout.
    std::shared_ptr<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    std::shared_ptr<UICollectionView> collection = UICollectionView::make(layout);
    std::shared_ptr<CollectionItems> items = std::make_shared<CollectionItems>();
};

TEST_F(CollectionTest, OnlyTheItemsInViewHaveCellsAndScrolledOutCellsServeTheOnesScrolledIn) {
    // 100 points with 10 between: items 0 to 2 show in 320 points.
    EXPECT_EQ(collection->numberOfItemsInSection(0), 30u);
    // 30 items of 100 and 29 gaps of 10 make 3290; no gap follows the last item.
    EXPECT_EQ(collection->contentSize(), (CGSize{30 * 100 + 29 * 10, 40}));
    EXPECT_EQ(shownItems(), (std::vector<std::string>{"item 0", "item 1", "item 2"}));
    EXPECT_EQ(collection->cellsMade(), 3u);
    EXPECT_EQ(collection->cellForItemAt({0, 1})->frame(), CGRect::make(110, 0, 100, 40));
    // Item 3 starts at 330, past the 320 points in view, so it has no cell yet.
    EXPECT_FALSE(collection->cellForItemAt({0, 3}));

    int moves = 0;
    const auto token = collection->observeContentOffset([&] { ++moves; });
    struct Case {
        CGFloat offset;
        std::vector<std::string> shown;
    };
    // Offset 50 shows 50 to 370, which cuts item 0 (ending at 100) and item 3 (starting at 330),
    // so four cells are needed. Offset 1100 shows up to 1420, exactly where item 12 ends.
    const Case cases[] = {
        {50, {"item 0", "item 1", "item 2", "item 3"}},
        {1100, {"item 10", "item 11", "item 12"}},
        {0, {"item 0", "item 1", "item 2"}},
    };
    for (const auto& c : cases) {
        collection->setContentOffset({c.offset, 0});
        window->layoutIfNeeded();
        EXPECT_EQ(shownItems(), c.shown) << c.offset;
    }
    // Each case moves to an offset other than the one before it, and each move is reported once.
    EXPECT_EQ(moves, 3);
    // Four cells served every position.
    EXPECT_EQ(collection->cellsMade(), 4u);
}

TEST_F(CollectionTest, SelfSizingCellsTakeTheirFittingWidthAndTheRowsHeight) {
    // The automatic size as the estimate makes the cells' constraints decide the widths, in place
    // of the fixed 100 points set by the fixture.
    layout->setEstimatedItemSize(UICollectionViewFlowLayout::automaticSize());
    // Without gaps, each item starts exactly where the one before it ends, which the position
    // checks below rely on.
    layout->setMinimumLineSpacing(0);
    items->titles = {"a", "a longer title", "b"};
    collection->reloadData();
    window->layoutIfNeeded();
    // The checks below dereference all three cells, so the test stops here if one is missing.
    ASSERT_EQ(collection->visibleCells().size(), 3u);
    const auto first = collection->cellForItemAt({0, 0});
    const auto second = collection->cellForItemAt({0, 1});
    const auto third = collection->cellForItemAt({0, 2});
    const auto labelWidth = [](const std::shared_ptr<UICollectionViewCell>& cell) {
        return std::static_pointer_cast<TitleCell>(cell)->label->intrinsicContentSize().width;
    };
    // The 16 is the cell's two margins of 8 points.
    EXPECT_EQ(first->frame().size.width, labelWidth(first) + 16);
    EXPECT_EQ(second->frame().size.width, labelWidth(second) + 16);
    EXPECT_GT(second->frame().size.width, first->frame().size.width);
    EXPECT_EQ(second->frame().origin.x, first->frame().size.width);
    EXPECT_EQ(third->frame().origin.x, second->frame().origin.x + second->frame().size.width);
    // Only the width is fitted; the height is the row's 40 points.
    EXPECT_EQ(second->frame().size.height, 40);
    EXPECT_EQ(collection->contentSize().width, third->frame().origin.x + third->frame().size.width);
}

// With insets at the sides the item lies in the part they leave uncovered.
TEST_F(CollectionTest, ScrollingToAnItemPlacesItWithinTheContent) {
    struct Case {
        const char* name;
        UIEdgeInsets inset;
        std::size_t item;
        UICollectionView::ScrollPosition position;
        CGFloat offset;
    };
    using P = UICollectionView::ScrollPosition;
    // Item n starts at 110 n; the content ends at 3290. With the sides inset 220 points show,
    // from 40 past the offset, and the offset goes from -40 to 3290 + 60 - 320.
    const UIEdgeInsets none{}, sides{0, 40, 0, 60};
    // The rows run in order, and those scrolling as little as needed start from the offset left by
    // the row before. At 330 the view shows 330 to 650, so item 4 (440 to 540) moves nothing,
    // while item 1 (110 to 210) goes to the left edge. Centring item 0 would give 50 - 160 = -110,
    // which is held at 0; centring item 29 gives 3080, held at 2970. With insets, the middle of
    // the uncovered part lies 40 + 110 = 150 past the offset, so item 10 lands at 1000.
    const Case cases[] = {
        {"centred", none, 10, P::centeredHorizontally, 1100 + 50 - 160},
        {"centred, the first", none, 0, P::centeredHorizontally, 0},
        {"centred, the last", none, 29, P::centeredHorizontally, 3290 - 320},
        {"at the left", none, 5, P::left, 550},
        {"at the right", none, 5, P::right, 650 - 320},
        {"as little as needed, already shown", none, 4, P::none, 650 - 320},
        {"as little as needed, to the left", none, 1, P::none, 110},
        {"inset, centred", sides, 10, P::centeredHorizontally, 1150 - 110 - 40},
        {"inset, centred, the first", sides, 0, P::centeredHorizontally, -40},
        {"inset, centred, the last", sides, 29, P::centeredHorizontally, 3030},
        {"inset, at the left", sides, 5, P::left, 550 - 40},
        {"inset, at the right", sides, 5, P::right, 650 - 260},
        {"inset, as little as needed, already shown", sides, 4, P::none, 650 - 260},
        {"inset, as little as needed, to the left", sides, 1, P::none, 110 - 40},
    };
    for (const auto& c : cases) {
        // The inset comes first, since it decides both the uncovered part and the range of offsets
        // used by the scroll.
        collection->setContentInset(c.inset);
        collection->scrollToItemAt({0, c.item}, c.position, false);
        EXPECT_EQ(collection->contentOffset().x, c.offset) << c.name;
        // No layout is requested in between: the target's cell has to be available straight after
        // the scroll.
        EXPECT_TRUE(collection->cellForItemAt({0, c.item})) << c.name;
    }
    // Animated, the delegate hears when the scrolling ends.
    collection->scrollToItemAt({0, 12}, P::centeredHorizontally, true);
    // The single entry also shows that the unanimated scrolls in the loop reported nothing.
    EXPECT_EQ(items->heard, std::vector<std::string>{"scrolled"});
}

TEST_F(CollectionTest, ATapSelectsTheItemAndADragScrollsTheRow) {
    struct Case {
        const char* name;
        CGPoint from, to;
        bool refuses;
        std::vector<IndexPath> selected;
        CGFloat offset;
    };
    // Selection and offset carry over from row to row. At offset 0, x 150 falls in item 1 (110 to
    // 210) and x 250 in item 2 (220 to 320). The refused tap leaves item 1 selected. Dragging from
    // 300 to 100 moves the offset to 200, and dragging 200 points back returns it to 0; the 5
    // points of vertical movement must not scroll the row.
    const Case cases[] = {
        {"a tap on item 1", {150, 20}, {150, 20}, false, {{0, 1}}, 0},
        {"a refused tap", {250, 20}, {250, 20}, true, {{0, 1}}, 0},
        {"a drag to the left", {300, 20}, {100, 20}, false, {{0, 1}}, 200},
        {"a drag past the start", {100, 20}, {300, 25}, false, {{0, 1}}, 0},
    };
    for (const auto& c : cases) {
        items->refusesSelection = c.refuses;
        fingerDrag(c.from, c.to);
        EXPECT_EQ(collection->indexPathsForSelectedItems(), c.selected) << c.name;
        EXPECT_EQ(collection->contentOffset().x, c.offset) << c.name;
        EXPECT_EQ(collection->contentOffset().y, 0) << c.name;
        EXPECT_FALSE(collection->isDragging()) << c.name;
    }
    // The refused tap and both drags add nothing, so a drag never counts as a selection here.
    EXPECT_EQ(items->heard, std::vector<std::string>{"select 1"});
    EXPECT_TRUE(collection->cellForItemAt({0, 1})->isSelected());
    // forItem takes the item first and the section second, the reverse of the braces used
    // elsewhere, so this is item 2 of section 0. Selecting it replaces item 1.
    collection->selectItemAt(IndexPath::forItem(2, 0), false,
                             UICollectionView::ScrollPosition::none);
    EXPECT_FALSE(collection->cellForItemAt({0, 1})->isSelected());
    EXPECT_TRUE(collection->cellForItemAt({0, 2})->isSelected());
    // Reloading clears the selection, so it has to be made again afterwards if it is to last.
    collection->reloadData();
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
}

TEST_F(CollectionTest, ARightToLeftLayoutFlipsTheRowWhenTheLayoutAsks) {
    // Flipping is a choice of the layout, made by overriding this; the plain flow layout covers
    // the case that stays unflipped.
    struct FlippingLayout : UICollectionViewFlowLayout {
        bool flipsHorizontallyInOppositeLayoutDirection() const override { return true; }
    };
    struct Case {
        const char* name;
        bool flips;
        UIUserInterfaceLayoutDirection direction;
        CGFloat firstX;
    };
    // Flipped, the first item lies against the right edge: 320 - 100 = 220. Neither the direction
    // nor the layout's consent is enough alone.
    const Case cases[] = {
        {"left to right", true, UIUserInterfaceLayoutDirection::leftToRight, 0},
        {"right to left, flipping", true, UIUserInterfaceLayoutDirection::rightToLeft, 220},
        {"right to left, kept", false, UIUserInterfaceLayoutDirection::rightToLeft, 0},
    };
    for (const auto& c : cases) {
        // Set before the row is built, so the row is laid out under this direction from the start.
        UIApplication::shared()->setUserInterfaceLayoutDirection(c.direction);
        auto flowing = c.flips ? std::make_shared<FlippingLayout>()
                               : std::make_shared<UICollectionViewFlowLayout>();
        flowing->setItemSize({100, 40});
        auto row = UICollectionView::make(flowing);
        row->registerCell<TitleCell>("title");
        row->setFrame(CGRect::make(0, 0, 320, 40));
        items->titles = {"a", "b"};
        row->setDataSource(items);
        // The row is in no window and gets no layout pass; the frame is asked of it right after
        // the data is loaded.
        row->reloadData();
        EXPECT_EQ(row->frameForItemAt({0, 0}).origin.x, c.firstX) << c.name;
    }
}

}  // namespace
