#include "Platform/UIKit/UIControl.h"

#include <algorithm>
#include <cmath>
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

void UIButton::setTitleColor(std::optional<UIColor> color) {
    titleColor_ = std::move(color);
    if (titleLabel_)
        titleLabel_->setTextColor(titleColor_);
}

std::shared_ptr<UILabel> UIButton::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = UILabel::make();
        titleLabel_->setText(title_);
        titleLabel_->setTextColor(titleColor_);
        addSubview(titleLabel_);
    }
    return titleLabel_;
}

CGFloat UILabel::lineHeight(const UIFont& font) {
    // Typical ascender plus descender plus leading of text faces.
    return std::ceil(font.pointSize() * 1.2);
}

namespace {

CGFloat lineAdvance(std::string_view text, const UIFont& font) {
    if (const auto width = font.advanceWidth(text))
        return *width;
    std::size_t characters = 0;
    for (const unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    return static_cast<CGFloat>(characters) * font.pointSize() / 2;
}

}  // namespace

CGSize UILabel::textBoundingSize(std::string_view text, const UIFont& font, CGFloat width) {
    if (text.empty())
        return {0, 0};
    const bool wraps = width > 0 && std::isfinite(width);
    CGFloat widest = 0;
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        std::string_view paragraph = text.substr(
            start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        // Greedy word wrap: a line takes words while they fit; a lone word wider than the line
        // stands on its own line.
        std::string current;
        std::size_t at = 0;
        do {
            std::size_t space = paragraph.find(' ', at);
            std::string_view word = paragraph.substr(
                at, space == std::string_view::npos ? std::string_view::npos : space - at);
            std::string candidate =
                current.empty() ? std::string(word) : current + " " + std::string(word);
            if (wraps && !current.empty() && lineAdvance(candidate, font) > width) {
                widest = std::max(widest, lineAdvance(current, font));
                ++lines;
                current = std::string(word);
            } else {
                current = std::move(candidate);
            }
            at = space == std::string_view::npos ? paragraph.size() + 1 : space + 1;
        } while (at <= paragraph.size());
        widest = std::max(widest, lineAdvance(current, font));
        ++lines;
        if (newline == std::string_view::npos)
            break;
        start = newline + 1;
    }
    if (wraps)
        widest = std::min(widest, width);
    return {std::ceil(widest), static_cast<CGFloat>(lines) * lineHeight(font)};
}

CGSize UILabel::intrinsicContentSize() {
    if (!text_ || text_->empty())
        return {0, 0};
    const CGFloat wrapWidth = numberOfLines_ == 1 ? 0 : preferredMaxLayoutWidth_;
    CGSize size = textBoundingSize(*text_, *font_, wrapWidth);
    if (numberOfLines_ > 0)
        size.height = std::min(size.height, numberOfLines_ * lineHeight(*font_));
    return size;
}
