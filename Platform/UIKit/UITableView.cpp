/*
 * Shows a list of sections and rows in a scroll view, holding cells for the rows in or near view
 * and recycling the others by reuse identifier. A reload asks the data source and delegate what
 * there is and fills sections_, whose per-row vectors (heights, automatic, asked, prefetched) run
 * in parallel and must change together. Reload, deletion, scrolling to a row and layout then meet
 * in tile, which walks sections_ from the top, places headers, cells and footer, and sets the
 * content size. Heights can start as estimates and change as rows show, so positions are summed
 * afresh from sections_ instead of being stored. Touches become a press, a tap or a sideways
 * swipe, and a swipe slides one row aside to show its action buttons.
 */
#include "Platform/UIKit/UITableView.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITableViewHeaderFooterView.h"
#include "Platform/UIKit/UITouch.h"

namespace {

// Headers with a title and no size of their own take this height, as the platform's plain style.
constexpr CGFloat titledHeaderHeight = 28;

}  // namespace

// The content view is made here but not attached. dequeueReusableCell adds it once a shared_ptr
// owns the cell.
UITableViewCell::UITableViewCell(Style, std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(UIView::make()) {}

// The content view follows the cell's bounds just while it is the cell's own child; one moved to
// another parent keeps the frame it has there.
void UITableViewCell::layoutSubviews() {
    veltra::checkOnMainThread();
    if (contentView_->superview().get() == this)
        contentView_->setFrame(bounds());
    if (highlightView_)
        highlightView_->setFrame(bounds());
    UIView::layoutSubviews();
}

// The grey view is made at the first press and afterwards shown or hidden, so a cell that is never
// pressed carries no extra view.
void UITableViewCell::setHighlighted(bool highlighted) {
    veltra::checkOnMainThread();
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    if (!highlightView_) {
        if (!highlighted)
            return;
        // The platform's grey of a pressed row (systemGray4).
        highlightView_ = UIView::make();
        highlightView_->setBackgroundColor(UIColor::rgba(0xD1 / 255.0, 0xD1 / 255.0, 0xD6 / 255.0));
        highlightView_->setFrame(bounds());
        // Index 0 puts the grey behind the content view, so the row's text and images stay visible
        // while it is pressed.
        insertSubview(highlightView_, 0);
    }
    highlightView_->setHidden(!highlighted);
}

// Takes a recycled cell if one waits under the identifier, else has the registered factory make
// one. The result is null when no factory is registered or when the factory gives none, so callers
// must check it.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& identifier) {
    veltra::checkOnMainThread();
    if (auto queued = queued_.find(identifier);
        queued != queued_.end() && !queued->second.empty()) {
        auto cell = std::move(queued->second.back());
        queued->second.pop_back();
        // Recycled cells still carry the state of their former row. A cell fresh from the factory
        // skips this call.
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end())
        return nullptr;
    auto cell = factory->second(identifier);
    if (!cell)
        return nullptr;
    // Counts cells the factory made and not recycled ones, so the number stays level while
    // scrolling is served from the queue.
    ++cellsMade_;
    // A factory may have attached the content view already; it is added here just when it is not
    // yet the cell's child.
    if (cell->contentView()->superview().get() != cell.get())
        cell->addSubview(cell->contentView());
    return cell;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
    if (!cell)
        return;
    // Detaching comes before the check for a registered class, so a cell that cannot be queued
    // still leaves the screen and is freed once its last holder lets go.
    cell->removeFromSuperview();
    // Only cells of a registered class come back out of the queue.
    if (factories_.count(cell->reuseIdentifier()))
        queued_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> footer) {
    veltra::checkOnMainThread();
    // A footer that has since been given to another parent is left there; it is detached just
    // while it still belongs to this table. Passing null takes the footer away.
    if (footer_ && footer_->superview().get() == this)
        footer_->removeFromSuperview();
    footer_ = std::move(footer);
    if (footer_)
        addSubview(footer_);
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height) {
    veltra::checkOnMainThread();
    rowHeight_ = height;
    // No table width equals -1, so the next measureHeaders call runs in full: it measures the
    // headers again and sends the shown cells back to the queue, to be made anew.
    measuredWidth_ = -1;
    setNeedsLayout();
}

// A height of zero or less turns estimates off, and reloadData then asks for each row's height up
// front. For example 44 stores 44 with estimates on, while -1 stores 0 with estimates off.
void UITableView::setEstimatedRowHeight(CGFloat height) {
    veltra::checkOnMainThread();
    estimatedRowHeight_ = std::max<CGFloat>(height, 0);
    estimatesRows_ = height > 0;
    setNeedsLayout();
}

// Throws away what the table knows and builds it again from the data source. With no data source
// the table stays empty.
void UITableView::reloadData() {
    veltra::checkOnMainThread();
    ++reloads_;
    // Must run before shown_ is cleared, because it looks up the revealed row's cell there to
    // slide it back to x 0.
    hideSwipeActions();
    // The headers are subviews held through sections_, so they have to leave the view tree before
    // sections_ is cleared.
    for (const auto& section : sections_) {
        if (section.header)
            section.header->removeFromSuperview();
    }
    for (const auto& [path, cell] : shown_)
        enqueue(cell);
    shown_.clear();
    sections_.clear();
    cells_.clear();
    measuredWidth_ = -1;
    setNeedsLayout();
    auto source = dataSource_.lock();
    if (!source)
        return;
    auto delegate = delegate_.lock();
    const auto sectionCount = source->numberOfSections(*this);
    for (std::size_t index = 0; index < sectionCount; ++index) {
        Section section;
        // A view from the delegate wins. The data source's title is used just when there is none,
        // and a section with neither has no header and a header height of 0.
        section.header = delegate ? delegate->viewForHeaderInSection(*this, index) : nullptr;
        if (!section.header) {
            if (auto title = source->titleForHeaderInSection(*this, index)) {
                auto header = UITableViewHeaderFooterView::adopt(
                    std::make_shared<UITableViewHeaderFooterView>("header"));
                header->textLabel()->setText(std::move(title));
                section.header = header;
            }
        }
        // A negative height stands for automatic and is a placeholder here. measureHeaders
        // replaces it during tile, since measuredWidth_ was set to -1 above.
        section.headerHeight = !section.header ? 0
                               : delegate      ? delegate->heightForHeaderInSection(*this, index)
                                               : UITableViewAutomaticDimension;
        if (section.header)
            addSubview(section.header);
        const auto rows = source->numberOfRowsInSection(*this, index);
        section.prefetched.assign(rows, false);
        if (!delegate) {
            // Every row has the table's row height.
            section.heights.assign(rows, rowHeight_ < 0 ? estimatedRowHeight_ : rowHeight_);
            // A negative row height means each row is measured from its constraints. With a row
            // height of 50 the rows start at 50 and are not automatic; with -1 and an estimate of
            // 44 they start at 44 and are measured in makeCell.
            section.automatic.assign(rows, rowHeight_ < 0);
            // Nothing is left to ask without a delegate, so askHeight returns at once for these
            // rows.
            section.asked.assign(rows, true);
            sections_.push_back(std::move(section));
            continue;
        }
        section.heights.assign(rows, estimatedRowHeight_);
        section.automatic.assign(rows, false);
        section.asked.assign(rows, false);
        // The section must be in sections_ before the loop below, because askHeight finds it there
        // by index.
        sections_.push_back(std::move(section));
        // With estimates, the rows' own heights wait until they come into view.
        if (!estimatesRows_)
            for (std::size_t row = 0; row < rows; ++row)
                askHeight({index, row}, delegate.get());
    }
    // A reload clears the selection, as the platform's does.
    selected_.reset();
    // Fewer rows than before: the offset stays within the content, so that rows show.
    pullBackOffsetPastTheEnd();
    // The rows in view have their cells as soon as the data is known.
    tile();
    // tile has just added cells, which would otherwise lie above the footer.
    if (footer_)
        bringSubviewToFront(footer_);
}

// Settles a row's height once; later calls return at the asked flag. A delegate answer of 60 is
// stored as it is. A negative answer marks the row automatic and leaves the estimate in place
// until makeCell measures the cell.
void UITableView::askHeight(IndexPath path, UITableViewDelegate* delegate) {
    Section& section = sections_[path.section];
    if (section.asked[path.row])
        return;
    // Set before the delegate is called, so a delegate that comes back to the table for this same
    // row does not start a second question.
    section.asked[path.row] = true;
    const CGFloat asked = delegate ? delegate->heightForRowAt(*this, path) : rowHeight_;
    section.automatic[path.row] = asked < 0;
    section.heights[path.row] = asked < 0 ? estimatedRowHeight_ : asked;
}

// Does its work just when the width differs from the last one measured, so tile can call it each
// time at little cost. Setting measuredWidth_ to -1 forces a run.
void UITableView::measureHeaders(CGFloat width) {
    if (width == measuredWidth_)
        return;
    measuredWidth_ = width;
    auto delegate = delegate_.lock();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        Section& section = sections_[index];
        if (!section.header)
            continue;
        const CGFloat asked = delegate ? delegate->heightForHeaderInSection(*this, index)
                                       : UITableViewAutomaticDimension;
        if (asked >= 0) {
            section.headerHeight = asked;
        } else {
            // The width is binding and the height of 0 is a weak wish, so the result is the least
            // height the header's constraints allow at this width.
            const CGSize fitting = section.header->systemLayoutSizeFitting(
                {width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
            // A header whose constraints give no height would vanish, so it gets the plain style's
            // height instead.
            section.headerHeight = fitting.height > 0 ? fitting.height : titledHeaderHeight;
        }
    }
    // Automatic rows are measured again at the new width as they show.
    for (const auto& [path, cell] : shown_)
        enqueue(cell);
    shown_.clear();
}

// Gets the row's cell from the data source and adds it to the table. For an automatic row it also
// overwrites the stored height, so callers must read heights after this call, not before. A null
// result leaves the row as an empty gap of its stored height.
std::shared_ptr<UITableViewCell> UITableView::makeCell(IndexPath path, CGFloat width) {
    auto source = dataSource_.lock();
    auto cell = source ? source->cellForRowAt(*this, path) : nullptr;
    if (!cell)
        return nullptr;
    // Set on each cell, selected or not, since a recycled one may still show the selection of
    // another row.
    cell->setSelected(selected_ == path);
    auto& section = sections_[path.section];
    if (section.automatic[path.row]) {
        // The content view's constraints decide, at the table's width.
        const CGSize fitting = cell->contentView()->systemLayoutSizeFitting(
            {width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
        section.heights[path.row] = std::max<CGFloat>(fitting.height, 0);
    }
    addSubview(cell);
    return cell;
}

// Works from contentHeight and not from contentSize, which tile updates only at its end and which
// may lag behind sections_. Content of 1000 with a bottom inset of 20 in bounds of 600 gives 420.
// Content of 300 would give -280, so the least offset is returned, and the maximum is never below
// the minimum.
CGPoint UITableView::maximumContentOffset() const {
    veltra::checkOnMainThread();
    const CGPoint least = minimumContentOffset();
    return {UIScrollView::maximumContentOffset().x,
            std::max(least.y, contentHeight() + contentInset().bottom - bounds().size.height)};
}

// With a limit of 420, an offset of 700 comes back to 420 and one of 100 stays.
void UITableView::pullBackOffsetPastTheEnd() {
    // Only back to the end: content shorter than the bounds keeps an offset at or below zero.
    const CGFloat limit = std::max<CGFloat>(maximumContentOffset().y, 0);
    if (contentOffset().y > limit)
        setContentOffset({contentOffset().x, limit});
}

// Rows not yet measured count with their estimates, so the total can change as rows come into
// view.
CGFloat UITableView::contentHeight() const {
    CGFloat y = 0;
    for (const auto& section : sections_) {
        y += section.header ? section.headerHeight : 0;
        for (const CGFloat height : section.heights)
            y += height;
    }
    return y + (footer_ ? footer_->frame().size.height : 0);
}

// Brings the subviews in line with the current offset: cells that left go to the queue, rows that
// entered get cells, and the map and list of shown cells are rebuilt in row order.
void UITableView::tile() {
    // The walk below holds references into sections_ and moves cells out of shown_. Calls it makes
    // may lead back here, and a nested pass would change both under it.
    if (tiling_)
        return;
    tiling_ = true;
    const CGFloat width = frame().size.width;
    // Comes first because it can change header heights and empty shown_, both of which the steps
    // below rely on.
    measureHeaders(width);
    // Announces rows before their cells are asked for below, so the prefetcher gets to hear of
    // them first.
    prefetchAround();
    const CGFloat top = contentOffset().y, bottom = top + bounds().size.height;
    // Cells that scrolled out go back to the queue first, for the rows that scrolled in.
    std::erase_if(shown_, [&](const auto& entry) {
        const CGRect at = entry.second->frame();
        // Judged by the frame from the last pass. Touching an edge does not count as in view: with
        // the top at 100, a cell from 50 to 100 is out.
        if (at.origin.y < bottom && at.origin.y + at.size.height > top)
            return false;
        enqueue(entry.second);
        return true;
    });
    std::map<IndexPath, std::shared_ptr<UITableViewCell>> shown;
    std::vector<std::shared_ptr<UITableViewCell>> ordered;
    const auto delegate = delegate_.lock();
    CGFloat y = 0;
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        Section& section = sections_[index];
        if (section.header) {
            // Headers are placed whether in view or not; unlike cells they are not recycled.
            section.header->setFrame(CGRect::make(0, y, width, section.headerHeight));
            y += section.headerHeight;
        }
        for (std::size_t row = 0; row < section.heights.size(); ++row) {
            const IndexPath path{index, row};
            // The rows below the bounds only add their heights.
            if (y >= bottom) {
                y = std::accumulate(section.heights.begin() + std::ptrdiff_t(row),
                                    section.heights.end(), y);
                // Ends this section alone. Later sections still place their headers and add their
                // rows, so that y ends as the full content height.
                break;
            }
            // A row shows while any of it lies in the bounds; a table with no height shows none.
            if (y + section.heights[row] <= top) {
                y += section.heights[row];
                continue;
            }
            // In view at its estimate: its own height decides.
            if (!section.asked[row]) {
                askHeight(path, delegate.get());
                // The real height can be less than the estimate and put the row out of view after
                // all. With the top at 100 and y at 60, an estimate of 44 reaches 104 and shows,
                // but a real height of 30 ends at 90 and needs no cell.
                if (y + section.heights[row] <= top) {
                    y += section.heights[row];
                    continue;
                }
            }
            std::shared_ptr<UITableViewCell> cell;
            // A cell already showing this row is taken over without asking the data source. Its
            // entry is erased, so whatever remains in shown_ after the walk is no longer wanted.
            if (auto kept = shown_.find(path); kept != shown_.end()) {
                cell = std::move(kept->second);
                shown_.erase(kept);
            } else {
                cell = makeCell(path, width);
            }
            if (cell) {
                // The revealed row keeps its sideways shift through each pass; otherwise it would
                // slide back over its buttons at the next layout.
                const CGFloat x = revealedRow_ == path ? revealedShift_ : 0;
                // Reads the height again, because makeCell may just have measured it.
                cell->setFrame(CGRect::make(x, y, width, section.heights[row]));
                ordered.push_back(cell);
                shown.emplace(path, std::move(cell));
            }
            y += section.heights[row];
        }
    }
    // These cells matched no row that shows now, so they go back for reuse.
    for (const auto& [path, cell] : shown_)
        enqueue(cell);
    shown_ = std::move(shown);
    cells_ = std::move(ordered);
    if (footer_) {
        footer_->setFrame(CGRect::make(0, y, width, footer_->frame().size.height));
        y += footer_->frame().size.height;
    }
    // Measured rows may have brought others into the screen ahead.
    prefetchAround();
    // Set just on a change, and while tiling_ still holds, so a layout it might set off cannot
    // start a second pass.
    if (contentSize() != CGSize{width, y})
        setContentSize({width, y});
    tiling_ = false;
}

// Tells the prefetcher about rows within one screen above and one below the visible part. With an
// offset of 1000 and a height of 600 the window runs from 400 to 2200. A table with no height yet
// announces nothing.
void UITableView::prefetchAround() {
    auto prefetcher = prefetchDataSource_.lock();
    if (!prefetcher)
        return;
    const CGFloat height = bounds().size.height;
    if (height <= 0)
        return;
    const CGFloat top = contentOffset().y - height, bottom = contentOffset().y + 2 * height;
    std::vector<IndexPath> paths;
    CGFloat y = 0;
    for (std::size_t index = 0; index < sections_.size() && y < bottom; ++index) {
        Section& section = sections_[index];
        y += section.header ? section.headerHeight : 0;
        for (std::size_t row = 0; row < section.heights.size() && y < bottom; ++row) {
            if (y + section.heights[row] > top && !section.prefetched[row]) {
                // Each row is announced once; a reload starts the flags afresh.
                section.prefetched[row] = true;
                paths.push_back({index, row});
            }
            y += section.heights[row];
        }
    }
    if (!paths.empty())
        prefetcher->prefetchRowsAt(*this, paths);
}

void UITableView::layoutSubviews() {
    veltra::checkOnMainThread();
    UIScrollView::layoutSubviews();
    // The background takes the bounds and not the content size, so it fills the visible area, not
    // the whole list.
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    tile();
}

// Replaces the cells of the given rows in place. Paths that name no row are skipped, and rows out
// of view are just recorded, as their cells are made when they show.
void UITableView::reloadRows(const std::vector<IndexPath>& paths) {
    veltra::checkOnMainThread();
    const CGFloat width = frame().size.width;
    for (const auto& path : paths) {
        if (!isRow(path))
            continue;
        reloadedRows_.push_back(path);
        auto shown = shown_.find(path);
        if (shown == shown_.end())
            continue;
        const auto old = shown->second;
        const CGRect frame = old->frame();
        // Queued before makeCell asks for a new cell, so the same cell object may come straight
        // back, already prepared for reuse.
        enqueue(old);
        shown_.erase(shown);
        if (auto cell = makeCell(path, width)) {
            // The old frame serves until the layout requested below, where tile applies a newly
            // measured height and moves the rows under it.
            cell->setFrame(frame);
            std::replace(cells_.begin(), cells_.end(), old, cell);
            shown_.emplace(path, std::move(cell));
        } else {
            std::erase(cells_, old);
        }
    }
    setNeedsLayout();
}

// Expects the data source to have dropped the rows already. Cells of deleted rows stay on screen
// to fade out while the remaining rows take their new places.
void UITableView::deleteRows(const std::vector<IndexPath>& paths, RowAnimation animation) {
    veltra::checkOnMainThread();
    std::vector<IndexPath> doomed;
    for (const auto& path : paths)
        if (isRow(path))
            doomed.push_back(path);
    // The binary searches below need sorted paths, and a path given twice would be counted and
    // erased twice.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    deletedRows_.push_back({doomed, animation});
    // The data source must have dropped exactly these rows; otherwise what it holds now is all
    // that can be trusted.
    auto source = dataSource_.lock();
    // Each section's new count plus its deleted rows must equal the old count: 5 rows with 2
    // deleted calls for 3 from the source. A difference leads to a full reload, without animation.
    bool consistent = source && source->numberOfSections(*this) == sections_.size();
    for (std::size_t index = 0; consistent && index < sections_.size(); ++index) {
        const auto dropped = std::count_if(doomed.begin(), doomed.end(),
                                           [&](const IndexPath& p) { return p.section == index; });
        consistent = source->numberOfRowsInSection(*this, index) + std::size_t(dropped) ==
                     sections_[index].heights.size();
    }
    if (!consistent) {
        reloadData();
        return;
    }
    // Runs while the paths still have their old numbers, since revealedRow_ is one of them.
    hideSwipeActions();
    // Where a row that stays lies now: its row less the deleted rows above it in its section.
    const auto moved = [&](IndexPath path) {
        // With rows 1 and 3 deleted, row 4 has two above it and becomes row 2, while row 0 stays.
        const auto above = std::count_if(doomed.begin(), doomed.end(), [&](const IndexPath& p) {
            return p.section == path.section && p.row < path.row;
        });
        return IndexPath{path.section, path.row - std::size_t(above)};
    };
    std::vector<std::shared_ptr<UITableViewCell>> leaving;
    std::map<IndexPath, std::shared_ptr<UITableViewCell>> kept;
    for (auto& [path, cell] : shown_) {
        if (std::binary_search(doomed.begin(), doomed.end(), path))
            leaving.push_back(std::move(cell));
        else
            kept.emplace(moved(path), std::move(cell));
    }
    shown_ = std::move(kept);
    // The selection follows its row to the new number, or is cleared if that row was deleted.
    if (selected_)
        selected_ = std::binary_search(doomed.begin(), doomed.end(), *selected_)
                        ? std::nullopt
                        : std::optional(moved(*selected_));
    // Goes from the last path to the first, so an erased row does not shift those still to come.
    // Erasing row 1 first would turn row 3 into row 2. All four vectors lose the same entry to
    // stay parallel.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        Section& section = sections_[it->section];
        section.heights.erase(section.heights.begin() + std::ptrdiff_t(it->row));
        section.automatic.erase(section.automatic.begin() + std::ptrdiff_t(it->row));
        section.asked.erase(section.asked.begin() + std::ptrdiff_t(it->row));
        section.prefetched.erase(section.prefetched.begin() + std::ptrdiff_t(it->row));
    }
    // The leaving cells drop out of the list but remain subviews, which lets them fade.
    std::erase_if(cells_, [&](const auto& cell) {
        return std::find(leaving.begin(), leaving.end(), cell) != leaving.end();
    });
    // Before tile, so that the rows are laid out for the offset the shorter content allows.
    pullBackOffsetPastTheEnd();
    tile();
    if (leaving.empty())
        return;
    // The animation may outlast the table, so its completion must not keep the table alive.
    std::weak_ptr<UITableView> weak = std::static_pointer_cast<UITableView>(shared_from_this());
    const auto finish = [weak, leaving](bool) {
        auto table = weak.lock();
        for (const auto& cell : leaving) {
            // The fade left the cell at alpha 0, and a recycled cell would otherwise show up
            // invisible in its next row.
            cell->setAlpha(1);
            if (table)
                table->enqueue(cell);
            else
                cell->removeFromSuperview();
        }
    };
    if (animation == RowAnimation::none) {
        finish(true);
        return;
    }
    // Any animation but none is drawn as the same fade.
    UIView::animate(
        rowAnimationDuration,
        [leaving] {
            for (const auto& cell : leaving)
                cell->setAlpha(0);
        },
        finish);
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() const {
    veltra::checkOnMainThread();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : shown_)
        paths.push_back(path);
    return paths;
}

// Sums the heights above the row. After a header of 28 and rows of 44 and 60, row 2 of the first
// section starts at 132. Estimates count too, so the result may move once rows above are measured.
// A path that names no row gives a zero rect.
CGRect UITableView::rectForRowAt(IndexPath path) const {
    veltra::checkOnMainThread();
    if (!isRow(path))
        return CGRectZero;
    CGFloat y = 0;
    for (std::size_t index = 0; index <= path.section; ++index) {
        const Section& section = sections_[index];
        y += section.header ? section.headerHeight : 0;
        const std::size_t rows = index == path.section ? path.row : section.heights.size();
        for (std::size_t row = 0; row < rows; ++row)
            y += section.heights[row];
    }
    return CGRect::make(0, y, frame().size.width, sections_[path.section].heights[path.row]);
}

namespace {

UIScrollView::ItemPlace placeOf(UITableView::ScrollPosition position) {
    using Position = UITableView::ScrollPosition;
    switch (position) {
        case Position::top:
            return UIScrollView::ItemPlace::start;
        case Position::middle:
            return UIScrollView::ItemPlace::middle;
        case Position::bottom:
            return UIScrollView::ItemPlace::end;
        case Position::none:
            break;
    }
    // No position asked for means moving as little as brings the row into view.
    return UIScrollView::ItemPlace::nearest;
}

}  // namespace

// Moves, tiles and checks again, because tiling can measure rows and so shift the target. The last
// argument is not used.
void UITableView::scrollToRowAt(IndexPath path, ScrollPosition position, bool) {
    veltra::checkOnMainThread();
    if (!isRow(path))
        return;
    // The part of the bounds the content inset (a keyboard, a bar) leaves uncovered.
    const UIEdgeInsets inset = contentInset();
    // Bounds of 600 with insets of 20 above and 280 below leave 300 to place the row in.
    const CGFloat height = bounds().size.height - inset.top - inset.bottom;
    const CGFloat start = contentOffset().y + inset.top;
    // Each row is measured once, the first time it shows: the row keeps its place once no row
    // above it, nor it, changes any more.
    const std::size_t passes = numberOfRowsInSection(path.section) + 2;
    for (std::size_t pass = 0; pass < passes; ++pass) {
        // The row's own height is needed before it can be placed by its middle or end.
        askHeight(path, delegate_.lock().get());
        const CGRect row = rectForRowAt(path);
        // As little as needed is judged against where the content stood before the move.
        CGFloat y = offsetPlacing(row.origin.y, row.size.height, placeOf(position), start, height);
        // Taking off the top inset turns a place in the uncovered part into an offset. The clamp
        // needs its lower limit not to exceed its upper one, which maximumContentOffset ensures.
        y = std::clamp<CGFloat>(y - inset.top, minimumContentOffset().y, maximumContentOffset().y);
        // The first pass tiles even if the offset is right already, since the rows there may not
        // be measured yet. Later passes stop once tiling no longer moves the target.
        if (pass > 0 && y == contentOffset().y)
            break;
        setContentOffset({contentOffset().x, y});
        tile();
    }
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    veltra::checkOnMainThread();
    if (backgroundView_ == view)
        return;
    if (backgroundView_ && backgroundView_->superview().get() == this)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        // Index 0 keeps the background behind cells and headers.
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
    setNeedsLayout();
}

// Gives nothing for a row without a cell on screen, so actions can be had just for rows in view.
std::optional<UISwipeActionsConfiguration> UITableView::swipeActions(IndexPath path,
                                                                     bool trailing) {
    veltra::checkOnMainThread();
    auto delegate = delegate_.lock();
    if (!delegate || !cellForRowAt(path))
        return std::nullopt;
    return delegate->swipeActionsConfiguration(*this, path, trailing);
}

// Runs the first action that has this title and a handler. True means the handler was called, not
// that the action was carried out; that answer arrives through the callback in
// lastSwipePerformed_, which is empty until then.
bool UITableView::tapSwipeAction(IndexPath path, bool trailing, const std::string& title) {
    veltra::checkOnMainThread();
    const auto configuration = swipeActions(path, trailing);
    if (!configuration)
        return false;
    for (const auto& action : configuration->actions) {
        if (!action || action->title() != title || !action->handler())
            continue;
        auto cell = cellForRowAt(path);
        lastSwipePerformed_.reset();
        // The handler may hold on to the callback for long, so it refers to the table weakly.
        std::weak_ptr<UITableView> weak = std::static_pointer_cast<UITableView>(shared_from_this());
        action->handler()(*action, *cell, [weak](bool performed) {
            if (auto table = weak.lock()) {
                table->lastSwipePerformed_ = performed;
                table->hideSwipeActions();
            }
        });
        return true;
    }
    return false;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAt(IndexPath path) const {
    veltra::checkOnMainThread();
    const auto shown = shown_.find(path);
    return shown == shown_.end() ? nullptr : shown->second;
}

// Gives the estimate while the row has not been measured, and 0 for a path that names no row.
CGFloat UITableView::heightOfRowAt(IndexPath path) const {
    veltra::checkOnMainThread();
    return isRow(path) ? sections_[path.section].heights[path.row] : 0;
}

// The flag marks the last row of its section: in a section of 3 rows it is true for row 2.
std::vector<std::pair<std::shared_ptr<UITableViewCell>, bool>> UITableView::separatedCells() const {
    veltra::checkOnMainThread();
    std::vector<std::pair<std::shared_ptr<UITableViewCell>, bool>> cells;
    for (const auto& [path, cell] : shown_)
        cells.emplace_back(cell, path.row + 1 == sections_[path.section].heights.size());
    return cells;
}

std::optional<IndexPath> UITableView::indexPathForRowAtWindowPoint(CGPoint point) const {
    veltra::checkOnMainThread();
    return pathOfCellAt(shown_, point);
}

// An up or down drag is the scroll view's (its pan recognizer, which cancels these touches);
// the table itself takes taps and sideways swipes across a row.
void UITableView::touchesBegan(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    tapStart_.reset();
    swipeStart_.reset();
    // With more than one finger both starts stay empty, so the touch can become neither a tap nor
    // a swipe.
    if (touches.size() != 1)
        return;
    // Kept in window coordinates, so content moving under the finger does not alter the distance
    // travelled.
    tapStart_ = swipeStart_ = touches.front()->locationInView(nullptr);
    // A row shows it is pressed, as the platform's do; a row with its buttons out only slides
    // back.
    if (!revealed_)
        press(tapStart_);
}

// Releases the cell pressed before and then presses the one at the point, so at most one is
// highlighted. An empty point just releases.
void UITableView::press(std::optional<CGPoint> at) {
    if (auto cell = pressed_.lock())
        cell->setHighlighted(false);
    pressed_.reset();
    const auto path = at ? indexPathForRowAtWindowPoint(*at) : std::nullopt;
    if (!path)
        return;
    if (auto cell = cellForRowAt(*path)) {
        cell->setHighlighted(true);
        pressed_ = cell;
    }
}

void UITableView::touchesMoved(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    // A finger that travels scrolls or swipes rather than taps.
    constexpr CGFloat tapSlop = 10;
    if (touches.empty())
        return;
    const CGPoint at = touches.front()->locationInView(nullptr);
    if (!tapStart_)
        return;
    const CGFloat dx = at.x - tapStart_->x, dy = at.y - tapStart_->y;
    // A move of 6 across and 8 down is exactly 10 and still counts as a tap.
    if (std::hypot(dx, dy) <= tapSlop)
        return;
    press(std::nullopt);
    // Sideways stays a swipe across a row; up or down is no swipe.
    if (std::abs(dy) >= std::abs(dx) && !revealed_)
        swipeStart_.reset();
    // Clearing the start makes the direction a single decision, taken when the finger first leaves
    // the tap range; later moves return early.
    tapStart_.reset();
}

void UITableView::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    press(std::nullopt);
    // Both starts are emptied before any return below, so nothing carries over to the next touch.
    const auto start = std::exchange(tapStart_, std::nullopt);
    const auto swipeStart = std::exchange(swipeStart_, std::nullopt);
    if (touches.empty())
        return;
    const CGPoint end = touches.front()->locationInView(nullptr);
    if (revealed_) {
        // The first touch after a reveal only puts the row back.
        hideSwipeActions();
        return;
    }
    if (swipeStart) {
        // Mostly sideways and far enough: a swipe across the row.
        constexpr CGFloat swipeDistance = 30;
        const CGFloat dx = end.x - swipeStart->x, dy = end.y - swipeStart->y;
        // A move of -40 across and 10 down passes, as 40 is at least 30 and more than 20. With 25
        // down it fails, as 40 is not more than 50.
        if (std::abs(dx) >= swipeDistance && std::abs(dx) > 2 * std::abs(dy)) {
            // The row is the one where the finger went down. A move to the left shows the trailing
            // actions, one to the right the leading ones.
            if (const auto row = indexPathForRowAtWindowPoint(*swipeStart))
                revealSwipeActions(*row, dx < 0);
            return;
        }
    }
    if (!start)
        return;
    const auto landed = indexPathForRowAtWindowPoint(*start);
    // The touch must start and end on the same row. The first test keeps two points that both miss
    // the rows from counting as equal.
    if (landed && landed == indexPathForRowAtWindowPoint(end))
        tapRowAt(*landed);
}

void UITableView::touchesCancelled(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    press(std::nullopt);
    tapStart_.reset();
    swipeStart_.reset();
}

UISwipeActionButton::UISwipeActionButton(std::shared_ptr<UIContextualAction> action)
    : action_(std::move(action)), imageView_(UIImageView::make()) {
    setAccessibilityLabel(action_->title());
    setBackgroundColor(action_->backgroundColor());
    imageView_->setImage(action_->image());
}

// Adds the image view after a shared_ptr owns the button, which the constructor cannot do; a
// button made without this function shows no image.
std::shared_ptr<UISwipeActionButton> UISwipeActionButton::make(
    std::shared_ptr<UIContextualAction> action) {
    auto button = std::make_shared<UISwipeActionButton>(std::move(action));
    button->addSubview(button->imageView_);
    return button;
}

void UISwipeActionButton::layoutSubviews() {
    veltra::checkOnMainThread();
    UIControl::layoutSubviews();
    imageView_->setFrame(bounds());
}

// Puts the buttons of one row in a strip beside it, after hiding any strip already out. Returns
// false if the row has no cell on screen or no actions.
bool UITableView::revealSwipeActions(IndexPath path, bool trailing) {
    veltra::checkOnMainThread();
    hideSwipeActions();
    const auto cell = cellForRowAt(path);
    const auto configuration = cell ? swipeActions(path, trailing) : std::nullopt;
    if (!configuration || configuration->actions.empty())
        return false;
    const CGRect row = cell->frame();
    const CGFloat width = UISwipeActionButton::width * CGFloat(configuration->actions.size());
    revealed_ = UIView::make();
    // If buttons were 80 wide, two trailing actions on a row of 320 would take 160 to 320, and the
    // cell would move to x -160.
    revealed_->setFrame(
        CGRect::make(trailing ? row.size.width - width : 0, row.origin.y, width, row.size.height));
    CGFloat x = 0;
    for (const auto& action : configuration->actions) {
        auto button = UISwipeActionButton::make(action);
        button->setFrame(CGRect::make(x, 0, UISwipeActionButton::width, row.size.height));
        x += UISwipeActionButton::width;
        // The table holds the strip, which holds the button, so a strong reference here would form
        // a cycle and keep the table alive.
        std::weak_ptr<UITableView> weakTable =
            std::static_pointer_cast<UITableView>(shared_from_this());
        const auto title = action->title().value_or("");
        button->addTarget(button, "tapped:", UIControlEvent::touchUpInside,
                          [weakTable, path, trailing, title](UIControl&) {
                              if (auto table = weakTable.lock())
                                  table->tapSwipeAction(path, trailing, title);
                          });
        revealed_->addSubview(button);
    }
    // tile reads this and the shift, so the row stays aside while layouts run.
    revealedRow_ = path;
    // The row slides aside to make room for its buttons, as the platform's does: they show
    // where it was, never over it.
    revealedShift_ = trailing ? -width : width;
    cell->setFrame(CGRect::make(revealedShift_, row.origin.y, row.size.width, row.size.height));
    addSubview(revealed_);
    return true;
}

void UITableView::hideSwipeActions() {
    veltra::checkOnMainThread();
    if (!revealed_)
        return;
    revealed_->removeFromSuperview();
    revealed_.reset();
    // The row may have scrolled away, and then there is no cell to slide back.
    if (const auto cell = revealedRow_ ? cellForRowAt(*revealedRow_) : nullptr) {
        CGRect frame = cell->frame();
        frame.origin.x = 0;
        cell->setFrame(frame);
    }
    revealedRow_.reset();
    revealedShift_ = 0;
}

void UITableView::tapRowAt(IndexPath path) {
    veltra::checkOnMainThread();
    if (!isRow(path))
        return;
    // Stored by path, so makeCell can mark the row again when it scrolls back into view.
    selected_ = path;
    for (const auto& [shownPath, cell] : shown_)
        cell->setSelected(shownPath == path);
    // Comes last, when the selection is complete and the loop over shown_ is done, so the delegate
    // may reload the table from here.
    if (auto delegate = delegate_.lock())
        delegate->didSelectRowAt(*this, path);
}
