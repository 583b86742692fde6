/*
 * Lays items out in one horizontal row and keeps cells only for those that overlap the visible
 * part. reloadData() takes the counts from the data source and fills sizes_, frames() turns these
 * sizes into positions, and tile() matches the cells in shown_ to them, recycling through
 * enqueue() and dequeueReusableCell(). layoutSubviews() repeats tile() while measured cells still
 * change sizes, then sets the content size. Selection lives in selected_ by index path, apart from
 * the cells, so it outlasts their recycling. Touches become taps through tapStart_, and
 * tapItemAt() is where the delegate has its say. The public entry points check that they run on
 * the main thread, since this state has no lock.
 */
#include "Platform/UIKit/UICollectionView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITouch.h"

namespace {

// Measured cells that keep moving the items stop being measured again after this many passes.
constexpr int collectionMeasurePasses = 8;

}  // namespace

// The content view is created here but not yet added as a subview; dequeueReusableCell() does that
// once the factory has returned the cell.
UICollectionViewCell::UICollectionViewCell(CGRect frame)
    : UIView(frame), contentView_(UIView::make()) {}

void UICollectionViewCell::layoutSubviews() {
    veltra::checkOnMainThread();
    // The content view fills the cell only while it is the cell's own subview. One that was moved
    // elsewhere keeps the frame it has there.
    if (contentView_->superview().get() == this)
        contentView_->setFrame(bounds());
    UIView::layoutSubviews();
}

// A null layout is replaced by a default flow layout, so the other methods use layout_ without a
// check.
UICollectionView::UICollectionView(std::shared_ptr<UICollectionViewFlowLayout> layout)
    : layout_(layout ? std::move(layout) : UICollectionViewFlowLayout::make()) {
    // Scrolled content stays inside the collection, as a scroll view's does.
    setClipsToBounds(true);
}

// Prefers a queued cell to a new one and takes the one queued last. The result is null when
// nothing is queued and the identifier has no factory, or when the factory returns null. The index
// path plays no part in the choice.
std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCell(
    const std::string& identifier, IndexPath) {
    veltra::checkOnMainThread();
    if (auto queued = queued_.find(identifier);
        queued != queued_.end() && !queued->second.empty()) {
        auto cell = std::move(queued->second.back());
        queued->second.pop_back();
        // Only recycled cells are told to reset; a cell fresh from the factory has no earlier
        // item's content to clear.
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end())
        return nullptr;
    auto cell = factory->second();
    if (!cell)
        return nullptr;
    ++cellsMade_;
    // The identifier stamped here decides which queue enqueue() puts the cell in later.
    cell->reuseIdentifier_ = identifier;
    if (cell->contentView()->superview().get() != cell.get())
        cell->addSubview(cell->contentView());
    return cell;
}

// Takes the cell off screen in any case but queues it only when its identifier has a factory.
// Other cells are released unless someone else holds them.
void UICollectionView::enqueue(const std::shared_ptr<UICollectionViewCell>& cell) {
    if (!cell)
        return;
    cell->removeFromSuperview();
    if (factories_.count(cell->reuseIdentifier()))
        queued_[cell->reuseIdentifier()].push_back(cell);
}

// Drops everything tied to the old index paths, the selection included, before asking the data
// source again. The shown cells go to the queue first, so the new items can reuse them.
void UICollectionView::reloadData() {
    veltra::checkOnMainThread();
    ++reloads_;
    for (const auto& [path, cell] : shown_)
        enqueue(cell);
    shown_.clear();
    cells_.clear();
    sizes_.clear();
    measured_.clear();
    selected_.clear();
    setNeedsLayout();
    if (auto source = dataSource_.lock()) {
        const auto sections = source->numberOfSections(*this);
        for (std::size_t section = 0; section < sections; ++section) {
            const auto items = source->numberOfItemsInSection(*this, section);
            // Each item starts at the layout's item size and unmeasured. sizes_ and measured_ must
            // keep the same shape, because tile() indexes both with one path.
            sizes_.emplace_back(items, layout_->itemSize());
            measured_.emplace_back(items, false);
        }
    }
    const CGFloat limit = maximumContentOffset().x;
    if (contentOffset().x > limit)
        setContentOffset({limit, contentOffset().y});
    // Tiles now instead of at the next layout pass, so that cellForItemAt() can answer for the new
    // data as soon as this returns.
    layoutSubviews();
}

// The height left for items after the content and section insets, never negative. Bounds 120 high
// with content insets of 10 and section insets of 5 on each side give 120 - 20 - 10 = 90.
CGFloat UICollectionView::rowHeight() const {
    const UIEdgeInsets inset = layout_->sectionInset();
    return std::max<CGFloat>(bounds().size.height - contentInset().top - contentInset().bottom -
                                 inset.top - inset.bottom,
                             0);
}

// Computes every frame from sizes_ on each call, so a changed size moves all later items. With a
// left inset of 10, a spacing of 5 and widths 50 and 80, the items start at 10 and 10 + 50 + 5 =
// 65. Sections follow one another along the same row, each with its own left and right inset.
std::vector<std::vector<CGRect>> UICollectionView::frames() const {
    const UIEdgeInsets inset = layout_->sectionInset();
    const bool selfSizing = layout_->selfSizes();
    const CGFloat height = rowHeight();
    std::vector<std::vector<CGRect>> frames;
    CGFloat x = 0;
    for (const auto& section : sizes_) {
        x += inset.left;
        auto& placed = frames.emplace_back();
        for (std::size_t item = 0; item < section.size(); ++item) {
            if (item > 0)
                x += layout_->minimumLineSpacing();
            const CGSize size{section[item].width, selfSizing ? height : section[item].height};
            placed.push_back(CGRect::make(x, inset.top, size.width, size.height));
            x += size.width;
        }
        x += inset.right;
    }
    if (layout_->flipsHorizontallyInOppositeLayoutDirection() &&
        UIApplication::shared()->userInterfaceLayoutDirection() ==
            UIUserInterfaceLayoutDirection::rightToLeft) {
        // Mirrors the row within the wider of the content and the bounds, so short content starts
        // at the right edge. In bounds 300 wide, an item at 10 with width 50 moves to 300 - 10 -
        // 50 = 240.
        const CGFloat width = std::max(x, bounds().size.width);
        for (auto& section : frames)
            for (auto& frame : section)
                frame.origin.x = width - frame.origin.x - frame.size.width;
    }
    return frames;
}

CGRect UICollectionView::frameForItemAt(IndexPath path) const {
    veltra::checkOnMainThread();
    if (!isItem(path))
        return CGRectZero;
    return frames()[path.section][path.row];
}

// Null without a data source or when it supplies no cell. tile() then leaves the item out and asks
// again on its next run.
std::shared_ptr<UICollectionViewCell> UICollectionView::makeCell(IndexPath path) {
    auto source = dataSource_.lock();
    auto cell = source ? source->cellForItemAt(*this, path) : nullptr;
    if (!cell)
        return nullptr;
    // Set for both outcomes, since a recycled cell may still show the selection of its previous
    // item.
    cell->setSelected(isSelected(path));
    addSubview(cell);
    return cell;
}

// Brings the cells in line with the current offset and returns whether a measurement changed a
// size. The frames are taken once at the start, so a new size takes effect only in the next run:
// an item that shrinks from 100 to 60 leaves its neighbour in place now and pulls it 40 to the
// left next time.
bool UICollectionView::tile() {
    const auto placed = frames();
    const CGFloat left = contentOffset().x, right = left + bounds().size.width;
    // The comparisons are strict, so an item that only touches an edge gets no cell. At offset 100
    // and width 300, an item ending at 100 and one starting at 400 are both out. Bounds without
    // height show nothing.
    const auto inView = [&](const CGRect& at) {
        return at.origin.x < right && at.origin.x + at.size.width > left &&
               bounds().size.height > 0;
    };
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> shown;
    std::vector<std::shared_ptr<UICollectionViewCell>> ordered;
    // Cells that scrolled out go back to the queue first, for the items that scrolled in.
    std::erase_if(shown_, [&](const auto& entry) {
        if (isItem(entry.first) && inView(placed[entry.first.section][entry.first.row]))
            return false;
        enqueue(entry.second);
        return true;
    });
    bool moved = false;
    for (std::size_t section = 0; section < placed.size(); ++section) {
        for (std::size_t item = 0; item < placed[section].size(); ++item) {
            const IndexPath path{section, item};
            if (!inView(placed[section][item]))
                continue;
            std::shared_ptr<UICollectionViewCell> cell;
            if (auto kept = shown_.find(path); kept != shown_.end()) {
                cell = std::move(kept->second);
                shown_.erase(kept);
            } else {
                cell = makeCell(path);
            }
            if (!cell)
                continue;
            if (layout_->selfSizes() && !measured_[section][item]) {
                // Each item is measured once until the next reloadData(), which keeps repeated
                // passes from measuring the same cell again.
                measured_[section][item] = true;
                const CGSize fitting = cell->contentView()->systemLayoutSizeFitting(
                    {0, rowHeight()}, UILayoutPriorityFittingSizeLevel, UILayoutPriorityRequired);
                const CGSize preferred{std::max<CGFloat>(fitting.width, 0), rowHeight()};
                const CGSize current = sizes_[section][item];
                // Both sizes carry the row height, so only the width can differ. The layout
                // decides whether the difference counts; if not, the old width stays.
                if (layout_->shouldInvalidateLayout(preferred, {current.width, rowHeight()})) {
                    sizes_[section][item] = preferred;
                    moved = true;
                }
            }
            cell->setFrame(placed[section][item]);
            ordered.push_back(cell);
            shown.emplace(path, std::move(cell));
        }
    }
    for (const auto& [path, cell] : shown_)
        enqueue(cell);
    shown_ = std::move(shown);
    cells_ = std::move(ordered);
    return moved;
}

void UICollectionView::layoutSubviews() {
    veltra::checkOnMainThread();
    UIScrollView::layoutSubviews();
    if (tiling_)
        return;
    // Calls to the data source or to subviews may ask for layout again. The flag ends such a
    // nested call after the scroll view's own part, because a second tile() would change shown_
    // under the running loop.
    tiling_ = true;
    layout_->prepare();
    // A shrinking cell can bring unmeasured items into view, hence the repetition. In a view 300
    // wide without insets or spacing, items assumed 100 wide but measured at 50 are reached as
    // three, then two, then one more; the fourth pass changes nothing and ends the loop.
    for (int pass = 0; pass < collectionMeasurePasses && tile(); ++pass) {
    }
    // The last pass placed the cells at the sizes measured before it; place them at the final ones.
    tile();
    CGFloat width = 0;
    for (const auto& section : frames())
        for (const auto& frame : section)
            width = std::max(width, frame.origin.x + frame.size.width);
    if (!sizes_.empty())
        width += layout_->sectionInset().right;
    const CGSize content{width, rowHeight()};
    if (contentSize() != content)
        setContentSize(content);
    tiling_ = false;
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() const {
    veltra::checkOnMainThread();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : shown_)
        paths.push_back(path);
    return paths;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAt(IndexPath path) const {
    veltra::checkOnMainThread();
    const auto shown = shown_.find(path);
    return shown == shown_.end() ? nullptr : shown->second;
}

// Compares by identity, so a cell that has gone back to the queue has no path even if it once
// showed an item.
std::optional<IndexPath> UICollectionView::indexPathForCell(
    const UICollectionViewCell& cell) const {
    veltra::checkOnMainThread();
    for (const auto& [path, shown] : shown_)
        if (shown.get() == &cell)
            return path;
    return std::nullopt;
}

void UICollectionView::scrollToItemAt(IndexPath path, ScrollPosition position, bool animated) {
    veltra::checkOnMainThread();
    if (!isItem(path))
        return;
    // Brings pending layout up to date first, so that the target frame rests on current sizes.
    layoutIfNeeded();
    const CGRect item = frameForItemAt(path);
    // The part of the bounds the content inset leaves uncovered.
    const UIEdgeInsets inset = contentInset();
    const CGFloat width = bounds().size.width - inset.left - inset.right;
    const CGFloat offset = contentOffset().x + inset.left;
    using Place = ItemPlace;
    const Place place = position == ScrollPosition::left                   ? Place::start
                        : position == ScrollPosition::centeredHorizontally ? Place::middle
                        : position == ScrollPosition::right                ? Place::end
                                                                           : Place::nearest;
    CGFloat x = offsetPlacing(item.origin.x, item.size.width, place, offset, width);
    // The placement was computed from the edge inside the content inset; this turns it back into a
    // content offset. A placement of 200 with a left inset of 20 becomes 180, which the clamp then
    // keeps within the scrollable range.
    x -= inset.left;
    x = std::clamp(x, minimumContentOffset().x, maximumContentOffset().x);
    setContentOffset({x, contentOffset().y}, animated);
    layoutSubviews();
}

bool UICollectionView::isSelected(IndexPath path) const {
    return std::find(selected_.begin(), selected_.end(), path) != selected_.end();
}

// Replaces the whole selection, so at most one item stays selected; a null or out-of-range path
// clears it. The delegate is not told, as this is the program's own route. An item out of view
// gets its look from makeCell() when it scrolls in.
void UICollectionView::selectItemAt(std::optional<IndexPath> path, bool animated,
                                    ScrollPosition position) {
    veltra::checkOnMainThread();
    selected_.clear();
    if (path && isItem(*path))
        selected_.push_back(*path);
    for (const auto& [shownPath, cell] : shown_)
        cell->setSelected(isSelected(shownPath));
    if (path && isItem(*path) && position != ScrollPosition::none)
        scrollToItemAt(*path, position, animated);
}

void UICollectionView::deselectItemAt(IndexPath path, bool) {
    veltra::checkOnMainThread();
    std::erase(selected_, path);
    if (auto cell = cellForItemAt(path))
        cell->setSelected(false);
}

// The route of a person's tap: the delegate may refuse before anything changes, and hears of the
// selection only after isSelected() and the shown cells reflect it. Tapping an item that is
// already selected reports it again.
void UICollectionView::tapItemAt(IndexPath path) {
    veltra::checkOnMainThread();
    if (!isItem(path))
        return;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->shouldSelectItemAt(*this, path))
        return;
    selectItemAt(path, false, ScrollPosition::none);
    if (delegate)
        delegate->didSelectItemAt(*this, path);
}

// Searches only the shown cells, with the point in window coordinates as the touch methods record
// it.
std::optional<IndexPath> UICollectionView::indexPathForItemAtWindowPoint(CGPoint point) const {
    veltra::checkOnMainThread();
    return pathOfCellAt(shown_, point);
}

// A drag is the scroll view's (its pan recognizer, which cancels these touches); the collection
// itself takes taps.
void UICollectionView::touchesBegan(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    tapStart_.reset();
    if (touches.size() != 1)
        return;
    tapStart_ = touches.front()->locationInView(nullptr);
}

void UICollectionView::touchesMoved(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    constexpr CGFloat tapSlop = 10;
    if (touches.empty())
        return;
    const CGPoint at = touches.front()->locationInView(nullptr);
    // Movement beyond 10 points ends the tap for good, even if the finger comes back. A shift of 6
    // and 8 is exactly 10 and still counts; 7 and 8 is about 10.6 and does not.
    if (tapStart_ && std::hypot(at.x - tapStart_->x, at.y - tapStart_->y) > tapSlop)
        tapStart_.reset();
}

void UICollectionView::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    // Takes the start point and clears it in one step, so no old start remains when the delegate
    // runs.
    const auto start = std::exchange(tapStart_, std::nullopt);
    if (!start || touches.empty())
        return;
    const auto landed = indexPathForItemAtWindowPoint(*start);
    // The touch must begin and end on the same item. Both points are looked up now, against the
    // cells as they lie at the end of the touch.
    if (landed && landed == indexPathForItemAtWindowPoint(touches.front()->locationInView(nullptr)))
        tapItemAt(*landed);
}

void UICollectionView::touchesCancelled(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    tapStart_.reset();
}
