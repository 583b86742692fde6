#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"

#include <algorithm>

namespace {

// A cell's labels live in its content view.
template <class Cell>
std::shared_ptr<Cell> withContent(std::shared_ptr<Cell> cell,
                                  std::initializer_list<std::shared_ptr<UIView>> views) {
    cell->addSubview(cell->contentView());
    for (const auto& view : views)
        cell->contentView()->addSubview(view);
    return cell;
}

}  // namespace

std::shared_ptr<CategoryBarCell> CategoryBarCell::make() {
    auto cell = std::make_shared<CategoryBarCell>();
    cell->addSubview(cell->label_);
    cell->updateLabel();
    return cell;
}

void CategoryBarCell::setUnselectedItemTintColor(std::optional<UIColor> color) {
    unselectedItemTintColor_ = color.value_or(UIColor::grayColor());
    updateLabel();
}

void CategoryBarCell::setSelected(bool selected) {
    selected_ = selected;
    updateLabel();
}

void CategoryBarCell::updateLabel() {
    label_->setTextColor(selected_ ? effectiveTintColor()
                                   : std::optional<UIColor>(unselectedItemTintColor_));
}

std::shared_ptr<SearchHeaderView> SearchHeaderView::make(std::string reuseIdentifier) {
    auto header = adopt(std::make_shared<SearchHeaderView>(std::move(reuseIdentifier)));
    header->setBackgroundView(std::make_shared<SearchHeaderBackgroundView>());
    return header;
}

std::shared_ptr<SearchResultCell> SearchResultCell::make() {
    auto cell = std::make_shared<SearchResultCell>();
    return withContent(cell, {cell->iconView_, cell->titleLabel_, cell->subtitleLabel_});
}

void SearchResultCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    constexpr CGFloat inset = 16, icon = 24;
    const auto bounds = contentView()->bounds();
    const CGFloat textX = inset + icon + 12;
    const CGFloat textWidth = std::max<CGFloat>(bounds.size.width - textX - inset, 0);
    iconView_->setFrame(CGRect::make(inset, (bounds.size.height - icon) / 2, icon, icon));
    titleLabel_->setFrame(CGRect::make(textX, 6, textWidth, 24));
    subtitleLabel_->setFrame(CGRect::make(textX, 30, textWidth, 20));
}

void SearchResultCell::setTitleColor(std::optional<UIColor> color) {
    titleColor_ = color;
    titleLabel_->setTextColor(std::move(color));
}

void SearchResultCell::setSubtitleColor(std::optional<UIColor> color) {
    subtitleColor_ = color;
    subtitleLabel_->setTextColor(std::move(color));
}

void SearchLabelCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    constexpr CGFloat inset = 16;
    const auto bounds = contentView()->bounds();
    textLabel().setFrame(CGRect::make(inset, 0, std::max<CGFloat>(bounds.size.width - 2 * inset, 0),
                                      bounds.size.height));
}

void SearchLabelCell::setLabelTextColor(std::optional<UIColor> color) {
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
