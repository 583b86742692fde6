#include "Platform/UIKit/UIToolbar.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIControl.h"

std::vector<std::pair<CGFloat, CGFloat>> toolbarItemPositions(
    const std::vector<std::optional<CGFloat>>& widths, CGFloat width) {
    std::vector<std::pair<CGFloat, CGFloat>> positions;
    if (widths.empty())
        return positions;
    CGFloat fixed = 0;
    std::size_t flexible = 0;
    for (const auto& entry : widths) {
        if (entry)
            fixed += *entry;
        else
            ++flexible;
    }
    const CGFloat gaps = UIToolbar::itemSpacing * static_cast<CGFloat>(widths.size() - 1);
    const CGFloat left = std::max<CGFloat>(0, width - 2 * UIToolbar::edgeMargin - gaps - fixed);
    const CGFloat share = flexible ? left / static_cast<CGFloat>(flexible) : 0;
    CGFloat x = UIToolbar::edgeMargin;
    for (const auto& entry : widths) {
        const CGFloat itemWidth = entry ? *entry : share;
        positions.emplace_back(x, itemWidth);
        x += itemWidth + UIToolbar::itemSpacing;
    }
    return positions;
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
    veltra::checkOnMainThread();
    for (const auto& entry : entries_) {
        if (entry.button)
            entry.button->removeFromSuperview();
    }
    entries_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        Entry entry{item, nullptr};
        if (!item->isFlexibleSpace()) {
            auto button = UIButton::make();
            button->setTitle(item->title());
            if (item->image())
                button->setImage(item->image(), UIControlState::normal);
            button->setTitleColor(tintColor());
            button->setAccessibilityIdentifier(item->accessibilityIdentifier());
            std::weak_ptr<UIBarButtonItem> weakItem = item;
            button->addTarget(item, "sendAction", UIControlEvent::touchUpInside,
                              [weakItem](UIControl&) {
                                  if (auto tapped = weakItem.lock())
                                      tapped->sendAction();
                              });
            addSubview(button);
            entry.button = std::move(button);
        }
        entries_.push_back(std::move(entry));
    }
    setNeedsLayout();
}

std::shared_ptr<UIButton> UIToolbar::buttonFor(const UIBarButtonItem& item) const {
    veltra::checkOnMainThread();
    for (const auto& entry : entries_) {
        if (entry.item.get() == &item)
            return entry.button;
    }
    return nullptr;
}

UIBarPosition UIToolbar::barPosition() {
    veltra::checkOnMainThread();
    auto told = delegate_.lock();
    return told ? told->position(*this) : UIBarPosition::any;
}

CGSize UIToolbar::intrinsicContentSize() {
    veltra::checkOnMainThread();
    return {noIntrinsicMetric, height};
}

void UIToolbar::layoutSubviews() {
    veltra::checkOnMainThread();
    UIBar::layoutSubviews();
    std::vector<std::optional<CGFloat>> widths;
    for (const auto& entry : entries_) {
        if (entry.button)
            widths.emplace_back(entry.button->intrinsicContentSize().width);
        else
            widths.emplace_back(std::nullopt);
    }
    const CGRect area = bounds();
    const auto positions = toolbarItemPositions(widths, area.size.width);
    // The buttons fill the bar's top 44 points; a bar stretched under a home indicator keeps
    // them there.
    const CGFloat rowHeight = std::min(area.size.height, height);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].button) {
            entries_[i].button->setFrame(
                CGRect::make(positions[i].first, 0, positions[i].second, rowHeight));
        }
    }
}
