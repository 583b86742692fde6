#include "Platform/UIKit/UIControl.h"

#include <algorithm>
#include <utility>

void UIControl::addTarget(std::weak_ptr<void> target, std::string action, UIControlEvent event,
                          std::function<void(UIControl&)> perform) {
    targets_.push_back({std::move(target), std::move(action), event, std::move(perform)});
}

void UIControl::removeTarget(const void* target, UIControlEvent event) {
    std::erase_if(targets_, [&](const Target& entry) {
        return entry.event == event && entry.target.lock().get() == target;
    });
}

void UIControl::sendActions(UIControlEvent event) {
    if (!enabled_)
        return;
    // A copy: an action may add or remove targets.
    const auto targets = targets_;
    for (const auto& entry : targets) {
        if (entry.event != event || !entry.perform)
            continue;
        if (auto target = entry.target.lock())
            entry.perform(*this);
    }
}

void UIControl::setHighlighted(bool highlighted) {
    const bool old = std::exchange(highlighted_, highlighted);
    if (highlightedObservers_)
        highlightedObservers_->notify(0, old, highlighted);
}

ObservationToken UIControl::observeHighlighted(
    std::function<void(bool oldValue, bool newValue)> observer) {
    if (!highlightedObservers_)
        highlightedObservers_ = std::make_unique<ObserverList<int, bool, bool>>();
    return highlightedObservers_->add(0, std::move(observer));
}

void UIButton::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    if (titleLabel_)
        titleLabel_->setText(title_);
}

std::shared_ptr<UILabel> UIButton::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = UILabel::make();
        titleLabel_->setText(title_);
        addSubview(titleLabel_);
    }
    return titleLabel_;
}
