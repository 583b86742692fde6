#include "Platform/UIKit/UITableView.h"

#include <cmath>
#include <utility>

#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITableViewHeaderFooterView.h"
#include "Platform/UIKit/UITouch.h"

namespace {

// Headers with a title and no size of their own take this height, as the platform's plain style.
constexpr CGFloat titledHeaderHeight = 28;

}  // namespace

UITableViewCell::UITableViewCell(Style, std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(UIView::make()) {}

void UITableViewCell::layoutSubviews() {
    if (contentView_->superview().get() == this)
        contentView_->setFrame(bounds());
    UIView::layoutSubviews();
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& identifier) {
    auto factory = factories_.find(identifier);
    if (factory == factories_.end())
        return nullptr;
    auto cell = factory->second(identifier);
    if (cell && cell->contentView()->superview().get() != cell.get())
        cell->addSubview(cell->contentView());
    return cell;
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> footer) {
    if (footer_ && footer_->superview().get() == this)
        footer_->removeFromSuperview();
    footer_ = std::move(footer);
    if (footer_)
        addSubview(footer_);
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    measuredWidth_ = -1;
    setNeedsLayout();
}

void UITableView::reloadData() {
    veltra::dcheckOnMainThread();
    ++reloads_;
    for (const auto& section : sections_) {
        if (section.header)
            section.header->removeFromSuperview();
        for (const auto& cell : section.cells) {
            if (cell)
                cell->removeFromSuperview();
        }
    }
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
        section.header = delegate ? delegate->viewForHeaderInSection(*this, index) : nullptr;
        if (!section.header) {
            if (auto title = source->titleForHeaderInSection(*this, index)) {
                auto header = UITableViewHeaderFooterView::adopt(
                    std::make_shared<UITableViewHeaderFooterView>("header"));
                header->textLabel()->setText(std::move(title));
                section.header = header;
            }
        }
        section.headerHeight = !section.header ? 0
                               : delegate      ? delegate->heightForHeaderInSection(*this, index)
                                               : UITableViewAutomaticDimension;
        if (section.header)
            addSubview(section.header);
        const auto rows = source->numberOfRowsInSection(*this, index);
        for (std::size_t row = 0; row < rows; ++row) {
            auto cell = source->cellForRowAt(*this, {index, row});
            section.heights.push_back(delegate ? delegate->heightForRowAt(*this, {index, row})
                                               : rowHeight_);
            if (cell)
                addSubview(cell);
            cells_.push_back(cell);
            section.cells.push_back(std::move(cell));
        }
        sections_.push_back(std::move(section));
    }
    if (footer_)
        bringSubviewToFront(footer_);
}

void UITableView::measure(CGFloat width) {
    if (width == measuredWidth_)
        return;
    measuredWidth_ = width;
    auto delegate = delegate_.lock();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        Section& section = sections_[index];
        if (section.header) {
            const CGFloat asked = delegate ? delegate->heightForHeaderInSection(*this, index)
                                           : UITableViewAutomaticDimension;
            if (asked >= 0) {
                section.headerHeight = asked;
            } else {
                const CGSize fitting = section.header->systemLayoutSizeFitting(
                    {width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
                section.headerHeight = fitting.height > 0 ? fitting.height : titledHeaderHeight;
            }
        }
        for (std::size_t row = 0; row < section.cells.size(); ++row) {
            const CGFloat asked =
                delegate ? delegate->heightForRowAt(*this, {index, row}) : rowHeight_;
            const auto& cell = section.cells[row];
            if (asked >= 0 || !cell) {
                section.heights[row] = std::max<CGFloat>(asked, 0);
                continue;
            }
            // The content view's constraints decide, at the table's width.
            const CGSize fitting = cell->contentView()->systemLayoutSizeFitting(
                {width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
            section.heights[row] = fitting.height;
        }
    }
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    const CGFloat width = frame().size.width;
    measure(width);
    CGFloat y = 0;
    for (const auto& section : sections_) {
        if (section.header) {
            section.header->setFrame(CGRect::make(0, y, width, section.headerHeight));
            y += section.headerHeight;
        }
        for (std::size_t row = 0; row < section.cells.size(); ++row) {
            if (const auto& cell = section.cells[row])
                cell->setFrame(CGRect::make(0, y, width, section.heights[row]));
            y += section.heights[row];
        }
    }
    if (footer_) {
        footer_->setFrame(CGRect::make(0, y, width, footer_->frame().size.height));
        y += footer_->frame().size.height;
    }
    if (contentSize() != CGSize{width, y})
        setContentSize({width, y});
}

void UITableView::reloadRows(const std::vector<IndexPath>& paths) {
    veltra::dcheckOnMainThread();
    auto source = dataSource_.lock();
    for (const auto& path : paths) {
        if (path.section >= sections_.size() || path.row >= sections_[path.section].cells.size())
            continue;
        reloadedRows_.push_back(path);
        if (!source)
            continue;
        auto& slot = sections_[path.section].cells[path.row];
        auto cell = source->cellForRowAt(*this, path);
        if (slot)
            slot->removeFromSuperview();
        if (cell)
            addSubview(cell);
        std::size_t flat = path.row;
        for (std::size_t index = 0; index < path.section; ++index)
            flat += sections_[index].cells.size();
        cells_[flat] = cell;
        slot = std::move(cell);
    }
    measuredWidth_ = -1;
    setNeedsLayout();
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    if (backgroundView_ == view)
        return;
    if (backgroundView_ && backgroundView_->superview().get() == this)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
    setNeedsLayout();
}

std::optional<UISwipeActionsConfiguration> UITableView::swipeActions(IndexPath path,
                                                                     bool trailing) {
    auto delegate = delegate_.lock();
    if (!delegate || !cellForRowAt(path))
        return std::nullopt;
    return delegate->swipeActionsConfiguration(*this, path, trailing);
}

bool UITableView::tapSwipeAction(IndexPath path, bool trailing, const std::string& title) {
    veltra::dcheckOnMainThread();
    const auto configuration = swipeActions(path, trailing);
    if (!configuration)
        return false;
    for (const auto& action : configuration->actions) {
        if (!action || action->title() != title || !action->handler())
            continue;
        auto cell = cellForRowAt(path);
        lastSwipePerformed_.reset();
        action->handler()(*action, *cell,
                          [this](bool performed) { lastSwipePerformed_ = performed; });
        return true;
    }
    return false;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAt(IndexPath path) const {
    if (path.section >= sections_.size() || path.row >= sections_[path.section].cells.size())
        return nullptr;
    return sections_[path.section].cells[path.row];
}

CGFloat UITableView::heightOfRowAt(IndexPath path) const {
    if (path.section >= sections_.size() || path.row >= sections_[path.section].heights.size())
        return 0;
    return sections_[path.section].heights[path.row];
}

std::vector<std::pair<std::shared_ptr<UITableViewCell>, bool>> UITableView::separatedCells() const {
    std::vector<std::pair<std::shared_ptr<UITableViewCell>, bool>> cells;
    for (const auto& section : sections_) {
        for (std::size_t row = 0; row < section.cells.size(); ++row)
            cells.emplace_back(section.cells[row], row + 1 == section.cells.size());
    }
    return cells;
}

std::optional<IndexPath> UITableView::indexPathForRowAtWindowPoint(CGPoint point) const {
    for (std::size_t section = 0; section < sections_.size(); ++section) {
        for (std::size_t row = 0; row < sections_[section].cells.size(); ++row) {
            const auto& cell = sections_[section].cells[row];
            if (cell && cell->superview() &&
                CGRectContainsPoint(cell->convertRect(cell->bounds(), nullptr), point))
                return IndexPath{section, row};
        }
    }
    return std::nullopt;
}

void UITableView::touchesBegan(const UITouches& touches, const UIEvent&) {
    tapStart_.reset();
    if (touches.size() == 1)
        tapStart_ = touches.front()->locationInView(nullptr);
}

void UITableView::touchesMoved(const UITouches& touches, const UIEvent&) {
    // A finger that travels scrolls rather than taps.
    constexpr CGFloat tapSlop = 10;
    if (!tapStart_ || touches.empty())
        return;
    const CGPoint at = touches.front()->locationInView(nullptr);
    if (std::hypot(at.x - tapStart_->x, at.y - tapStart_->y) > tapSlop)
        tapStart_.reset();
}

void UITableView::touchesEnded(const UITouches& touches, const UIEvent&) {
    const auto start = std::exchange(tapStart_, std::nullopt);
    if (!start || touches.empty())
        return;
    const auto landed = indexPathForRowAtWindowPoint(*start);
    if (landed && landed == indexPathForRowAtWindowPoint(touches.front()->locationInView(nullptr)))
        tapRowAt(*landed);
}

void UITableView::touchesCancelled(const UITouches&, const UIEvent&) {
    tapStart_.reset();
}

void UITableView::tapRowAt(IndexPath path) {
    veltra::dcheckOnMainThread();
    if (path.section >= sections_.size() || path.row >= sections_[path.section].cells.size())
        return;
    for (std::size_t section = 0; section < sections_.size(); ++section) {
        for (std::size_t row = 0; row < sections_[section].cells.size(); ++row) {
            if (const auto& cell = sections_[section].cells[row])
                cell->setSelected(IndexPath{section, row} == path);
        }
    }
    if (auto delegate = delegate_.lock())
        delegate->didSelectRowAt(*this, path);
}
