/*
 * Builds and lays out the search screen's views: a strip of category titles with a sliding
 * selection bar, and the table cells and header for results and history. Setting the strip's items
 * rebuilds its cells, and the next layout pass measures the titles, places the cells and puts the
 * bar under the selected one. A tap goes through the same selection code as a programmatic change
 * and then reaches the delegate. Cells are assembled in their make functions, while frames are set
 * in layout, so a change that affects geometry has to request a layout. The setters and layout
 * passes here check that they run on the main thread.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIApplication.h"

namespace {

// A cell's labels live in its content view.
template <class Cell>
std::shared_ptr<Cell> withContent(std::shared_ptr<Cell> cell,
                                  std::initializer_list<std::shared_ptr<UIView>> views) {
    // The content view joins the cell before it is filled; later views in the list lie above
    // earlier ones.
    cell->addSubview(cell->contentView());
    for (const auto& view : views)
        cell->contentView()->addSubview(view);
    return cell;
}

// Asked on each placement rather than stored, so a changed direction shows after the next layout.
bool categoryBarRightToLeft() {
    return UIApplication::shared()->userInterfaceLayoutDirection() ==
           UIUserInterfaceLayoutDirection::rightToLeft;
}

}  // namespace

std::shared_ptr<CategoryBarCell> CategoryBarCell::make() {
    auto cell = std::make_shared<CategoryBarCell>();
    cell->label_->setTextAlignment(NSTextAlignment::center);
    // The label covers the whole cell, so it must let touches through to the control that reports
    // the tap.
    cell->label_->setUserInteractionEnabled(false);
    cell->addSubview(cell->label_);
    cell->updateLabel();
    return cell;
}

void CategoryBarCell::setUnselectedItemTintColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    unselectedItemTintColor_ = color.value_or(UIColor::grayColor());
    updateLabel();
}

void CategoryBarCell::layoutSubviews() {
    veltra::checkOnMainThread();
    UIControl::layoutSubviews();
    label_->setFrame(bounds());
    // The colour is copied into the label, so a tint that changed since the last call is picked up
    // here.
    updateLabel();
}

void CategoryBarCell::updateLabel() {
    label_->setTextColor(isSelected() ? effectiveTintColor()
                                      : std::optional<UIColor>(unselectedItemTintColor_));
}

std::shared_ptr<CategoryBar> CategoryBar::make() {
    auto bar = std::make_shared<CategoryBar>();
    bar->scrollView_->setAutoresizingMask({UIViewAutoresizing::flexibleWidth});
    bar->addSubview(bar->scrollView_);
    // The selection bar is the strip's first subview; setItems relies on it being there when it
    // computes its insertion index.
    bar->scrollView_->addSubview(bar->selectedBar_);
    return bar;
}

// Replaces all cells but keeps selectedIndex_, so the same position stays selected in the new
// list. An index past the new end selects no cell.
void CategoryBar::setItems(std::vector<std::shared_ptr<CategoryBarItem>> items) {
    veltra::checkOnMainThread();
    for (const auto& cell : cells_)
        cell->removeFromSuperview();
    cells_.clear();
    items_ = std::move(items);
    // The handler is stored with a cell that the bar itself owns; a strong pointer here would form
    // a cycle and keep both alive.
    std::weak_ptr<CategoryBar> weak = std::static_pointer_cast<CategoryBar>(shared_from_this());
    for (std::size_t index = 0; index < items_.size(); ++index) {
        auto cell = CategoryBarCell::make();
        cell->label()->setText(items_[index]->title.value_or(""));
        cell->setSelected(index == selectedIndex_);
        cell->addTarget(weak, "didTap", UIControlEvent::touchUpInside, [weak, index](UIControl&) {
            if (auto self = weak.lock())
                self->didTap(index);
        });
        // Inserting just before the last subview keeps the selection bar above the cells. With no
        // subviews the unsigned subtraction would wrap around.
        scrollView_->insertSubview(cell, scrollView_->subviews().size() - 1);
        cells_.push_back(std::move(cell));
    }
    setNeedsLayout();
}

// Returns one width per item: the title's own width plus 16 points, widened when all titles fit
// with room to spare.
std::vector<CGFloat> CategoryBar::computeCellWidths() const {
    veltra::checkOnMainThread();
    std::vector<CGFloat> natural;
    for (const auto& item : items_) {
        auto label = UILabel::make();
        label->setText(item->title.value_or(""));
        natural.push_back(label->intrinsicContentSize().width + 16);
    }
    const auto n = static_cast<CGFloat>(natural.size());
    if (natural.empty())
        return natural;
    const CGFloat gaps = minimumLineSpacing * (n - 1);
    const CGFloat available = bounds().size.width;
    CGFloat sum = 0;
    for (auto width : natural)
        sum += width;
    // Too many or too long titles keep their natural widths, and the strip scrolls instead.
    if (sum + gaps > available)
        return natural;
    // Spread the titles; a title wider than the share keeps its width and the others share the
    // rest, with ten more points taken per gap in that step.
    CGFloat candidate = (available - gaps) / n;
    std::size_t wide = 0;
    // With 320 points, a spacing of 10 and natural widths 50, 60 and 150, the first share is (320
    // - 20) / 3 = 100. Only 150 exceeds it, so the share becomes (320 - 150 - 40) / 2 = 65. The
    // next round again finds one wider title and stops, giving 65, 65 and 150.
    for (;;) {
        std::size_t wider = 0;
        CGFloat wideSum = 0;
        for (auto width : natural) {
            if (width > candidate) {
                ++wider;
                wideSum += width;
            }
        }
        if (wider <= wide)
            break;
        // If every title turns out wider, the divisor is zero and the numerator negative: the
        // share becomes negative infinity, and the maximum below leaves the natural widths.
        candidate = (available - wideSum - (minimumLineSpacing + 10) * (n - 1)) /
                    static_cast<CGFloat>(natural.size() - wider);
        wide = wider;
    }
    for (auto& width : natural)
        width = std::max(width, candidate);
    return natural;
}

// Needs cachedCellWidths_ to be set and to match cells_ in length, which layoutSubviews ensures by
// measuring first.
void CategoryBar::placeCells() {
    const auto& widths = *cachedCellWidths_;
    const CGFloat height = std::max<CGFloat>(bounds().size.height - 4, 0);
    CGFloat contentWidth = 0;
    for (auto width : widths)
        contentWidth += width + minimumLineSpacing;
    // Takes off the spacing counted after the last cell; with no cells the result would be
    // negative, hence the floor of zero.
    contentWidth = std::max<CGFloat>(contentWidth - minimumLineSpacing, 0);
    // Right to left, the first title sits at the right end of the strip, as the platform's flow
    // layout flips its items.
    const bool mirrored = categoryBarRightToLeft();
    const CGFloat span = std::max(contentWidth, bounds().size.width);
    CGFloat x = 0;
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        // Mirrored, with a span of 320, widths 100 and 80 and a spacing of 10, the cells start at
        // 220 and 130.
        const CGFloat placed = mirrored ? span - x - widths[index] : x;
        cells_[index]->setFrame(CGRect::make(placed, 0, widths[index], height));
        cells_[index]->setSelected(index == selectedIndex_);
        x += widths[index] + minimumLineSpacing;
    }
    // Mirrored cells are measured from the right end of the span, so the content must be as wide
    // as the span even when the titles are narrower.
    scrollView_->setContentSize({mirrored ? span : contentWidth, height});
}

void CategoryBar::scrollToCentre(CGRect cell) {
    // The floor of zero also keeps the clamp's upper bound from falling below its lower one. In a
    // 320-point bar with 600 points of content, a cell at 300 that is 100 wide gives 350 - 160 =
    // 190, within the limit of 280.
    const CGFloat maxOffset =
        std::max<CGFloat>(scrollView_->contentSize().width - bounds().size.width, 0);
    scrollView_->setContentOffset(
        {std::clamp<CGFloat>(cell.origin.x + cell.size.width / 2 - bounds().size.width / 2, 0,
                             maxOffset),
         0});
}

void CategoryBar::layoutSubviews() {
    veltra::checkOnMainThread();
    UIBar::layoutSubviews();
    // Order matters from here: widths before placement, and placement before the selected cell's
    // frame and the content size are read.
    cachedCellWidths_ = computeCellWidths();
    scrollView_->setFrame(bounds());
    scrollView_->setBackgroundColor(backgroundColor());
    placeCells();
    // Without a skin's colour the bar takes the tint, or the platform's blue, so that the
    // selection still shows.
    selectedBar_->setBackgroundColor(barTintColor()         ? *barTintColor()
                                     : effectiveTintColor() ? *effectiveTintColor()
                                                            : UIColor::rgba(0, 0.478, 1));
    // Stays at zero width, and so invisible, when no cell is selected.
    CGRect frame = CGRect::make(0, bounds().size.height - selectedBarHeight, 0, selectedBarHeight);
    if (selectedIndex_ < cells_.size()) {
        const auto cell = cells_[selectedIndex_]->frame();
        frame.origin.x = cell.origin.x;
        frame.size.width = cell.size.width;
        // Centre the chosen title where the strip scrolls.
        scrollToCentre(cell);
    }
    selectedBar_->setFrame(frame);
}

// Matches by pointer, not by title, and ignores an item that is not in the list. It does not call
// the delegate, so a selection made in code is not reported as a tap.
void CategoryBar::setSelectedItem(const std::shared_ptr<CategoryBarItem>& item) {
    veltra::checkOnMainThread();
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end())
        return;
    selectedIndex_ = static_cast<std::size_t>(found - items_.begin());
    selectedItem_ = item;
    for (std::size_t index = 0; index < cells_.size(); ++index)
        cells_[index]->setSelected(index == selectedIndex_);
    // Before the first layout the cells have no frames to slide to; layoutSubviews then places the
    // bar from selectedIndex_.
    if (selectedIndex_ >= cells_.size() || !cachedCellWidths_)
        return;
    const auto cell = cells_[selectedIndex_]->frame();
    scrollToCentre(cell);
    auto bar = selectedBar_;
    UIView::animate(0.35, [bar, cell] {
        auto frame = bar->frame();
        frame.origin.x = cell.origin.x;
        frame.size.width = cell.size.width;
        bar->setFrame(frame);
    });
}

void CategoryBar::didTap(std::size_t index) {
    if (index >= items_.size())
        return;
    // Holding its own pointer keeps the item alive even if the delegate replaces the items during
    // the call. The selection is updated first, so the delegate already sees the new one.
    auto item = items_[index];
    setSelectedItem(item);
    if (auto delegate = this->delegate())
        delegate->categoryBarDidSelect(*this, item);
}

std::shared_ptr<SearchHeaderView> SearchHeaderView::make(std::string reuseIdentifier) {
    auto header = adopt(std::make_shared<SearchHeaderView>(std::move(reuseIdentifier)));
    header->setBackgroundView(std::make_shared<SearchHeaderBackgroundView>());
    return header;
}

std::shared_ptr<SearchResultCell> SearchResultCell::make() {
    auto cell = std::make_shared<SearchResultCell>();
    cell->titleLabel_->setFont(UIFont::systemFont(17));
    cell->subtitleLabel_->setFont(UIFont::systemFont(14));
    cell->subtitleLabel_->setTextColor(defaultSubtitleColor());
    return withContent(cell, {cell->iconView_, cell->titleLabel_, cell->subtitleLabel_});
}

UIColor SearchResultCell::defaultSubtitleColor() {
    return UIColor::grayColor();
}

void SearchResultCell::setIcon(std::shared_ptr<UIImage> icon) {
    veltra::checkOnMainThread();
    iconView_->setImage(std::move(icon));
    // Gaining or losing an icon moves the text column, so new frames are needed.
    setNeedsLayout();
}

void SearchResultCell::layoutSubviews() {
    veltra::checkOnMainThread();
    UITableViewCell::layoutSubviews();
    constexpr CGFloat inset = 16, icon = 24, titleHeight = 24, subtitleHeight = 20;
    const auto bounds = contentView()->bounds();
    // Without an icon the texts start at the margin: no empty column before them.
    const bool hasIcon = iconView_->image() != nullptr;
    iconView_->setHidden(!hasIcon);
    // Texts start at 16 + 24 + 12 = 52 with an icon and at 16 without.
    const CGFloat textX = hasIcon ? inset + icon + 12 : inset;
    const CGFloat textWidth = std::max<CGFloat>(bounds.size.width - textX - inset, 0);
    // Centres the 44-point text block: a height of 60 gives a top of 8. In a lower cell the block
    // starts at zero and runs past the bottom.
    const CGFloat top =
        std::max<CGFloat>((bounds.size.height - titleHeight - subtitleHeight) / 2, 0);
    iconView_->setFrame(CGRect::make(inset, (bounds.size.height - icon) / 2, icon, icon));
    titleLabel_->setFrame(CGRect::make(textX, top, textWidth, titleHeight));
    subtitleLabel_->setFrame(CGRect::make(textX, top + titleHeight, textWidth, subtitleHeight));
}

void SearchResultCell::setTitleColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    titleColor_ = color;
    titleLabel_->setTextColor(std::move(color));
}

void SearchResultCell::setSubtitleColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    subtitleColor_ = color;
    // Null restores the default grey on the label, while the stored value stays null.
    subtitleLabel_->setTextColor(color.value_or(defaultSubtitleColor()));
}

// Gives the label the full height and a 16-point margin on both sides; the width stops at zero in
// a very narrow cell.
void SearchLabelCell::layoutSubviews() {
    veltra::checkOnMainThread();
    UITableViewCell::layoutSubviews();
    constexpr CGFloat inset = 16;
    const auto bounds = contentView()->bounds();
    textLabel().setFrame(CGRect::make(inset, 0, std::max<CGFloat>(bounds.size.width - 2 * inset, 0),
                                      bounds.size.height));
}

void SearchLabelCell::setLabelTextColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    labelTextColor_ = color;
    textLabel().setTextColor(std::move(color));
}

std::shared_ptr<SearchPhraseCell> SearchPhraseCell::make() {
    auto cell = std::make_shared<SearchPhraseCell>();
    return withContent(cell, {cell->titleLabel_});
}

std::shared_ptr<SearchEmptyCell> SearchEmptyCell::make() {
    auto cell = std::make_shared<SearchEmptyCell>();
    return withContent(cell, {cell->label_});
}
