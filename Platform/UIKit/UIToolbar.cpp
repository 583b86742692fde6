#include "Platform/UIKit/UIToolbar.h"

#include <algorithm>

#include "Platform/UIKit/UIControl.h"

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
    for (const auto& entry : entries_)
        if (entry.button)
            entry.button->removeFromSuperview();
    entries_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        Entry entry{item, nullptr};
        if (!item->isFlexibleSpace()) {
            auto button = UIButton::make();
            button->setTitle(item->title());
            if (item->image())
                button->setImage(item->image(), UIControlState::normal);
            std::weak_ptr<UIBarButtonItem> weak = item;
            button->addTarget(item, "performAction", UIControlEvent::touchUpInside,
                              [weak](UIControl&) {
                                  if (auto held = weak.lock())
                                      held->performAction();
                              });
            addSubview(button);
            entry.button = std::move(button);
        }
        entries_.push_back(std::move(entry));
    }
    setNeedsLayout();
}

std::shared_ptr<UIButton> UIToolbar::buttonFor(const UIBarButtonItem& item) const {
    for (const auto& entry : entries_)
        if (entry.item.get() == &item)
            return entry.button;
    return nullptr;
}

void UIToolbar::sizeToFit() {
    CGRect frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
}

CGSize UIToolbar::intrinsicContentSize() {
    return {noIntrinsicMetric, height};
}

std::vector<std::pair<CGFloat, CGFloat>> toolbarItemPositions(
    const std::vector<std::optional<CGFloat>>& widths, CGFloat width) {
    CGFloat fixed = 0;
    std::size_t flexible = 0;
    for (const auto& entry : widths) {
        if (entry)
            fixed += *entry;
        else
            ++flexible;
    }
    const CGFloat gaps = widths.empty() ? 0 : UIToolbar::itemSpacing * CGFloat(widths.size() - 1);
    const CGFloat spare = std::max<CGFloat>(width - 2 * UIToolbar::edgeMargin - fixed - gaps, 0);
    const CGFloat share = flexible > 0 ? spare / CGFloat(flexible) : 0;
    std::vector<std::pair<CGFloat, CGFloat>> positions;
    CGFloat x = UIToolbar::edgeMargin;
    for (const auto& entry : widths) {
        const CGFloat w = entry ? *entry : share;
        positions.emplace_back(x, w);
        x += w + UIToolbar::itemSpacing;
    }
    return positions;
}

void UIToolbar::layoutSubviews() {
    UIBar::layoutSubviews();
    std::vector<std::optional<CGFloat>> widths;
    for (const auto& entry : entries_) {
        if (entry.button)
            widths.emplace_back(entry.button->intrinsicContentSize().width);
        else
            widths.emplace_back(std::nullopt);
    }
    const auto positions = toolbarItemPositions(widths, bounds().size.width);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (const auto& button = entries_[i].button)
            button->setFrame(
                CGRect::make(positions[i].first, 0, positions[i].second, bounds().size.height));
    }
}
