#include "Platform/UIKit/UIControl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/SequenceChecker.h"

void UIControl::addTarget(std::weak_ptr<void> target, std::string action, UIControlEvent event,
                          std::function<void(UIControl&)> perform) {
    targets_.push_back({std::move(target), std::move(action), event, std::move(perform)});
}

void UIControl::removeTarget(const void* target, UIControlEvent event) {
    veltra::dcheckOnMainThread();
    std::erase_if(targets_, [&](const Target& entry) {
        return entry.event == event && entry.target.lock().get() == target;
    });
}

void UIControl::sendActions(UIControlEvent event) {
    veltra::dcheckOnMainThread();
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

void UIControl::setEnabled(bool enabled) {
    enabled_ = enabled;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    const bool old = std::exchange(highlighted_, highlighted);
    stateDidChange();
    if (highlightedObservers_)
        highlightedObservers_->notify(0, old, highlighted);
}

void UIControl::setSelected(bool selected) {
    selected_ = selected;
    stateDidChange();
}

UIControlState UIControl::state() const {
    auto state = UIControlState::normal;
    if (highlighted_)
        state = state | UIControlState::highlighted;
    if (!enabled_)
        state = state | UIControlState::disabled;
    if (selected_)
        state = state | UIControlState::selected;
    return state;
}

ObservationToken UIControl::observeHighlighted(
    std::function<void(bool oldValue, bool newValue)> observer) {
    if (!highlightedObservers_)
        highlightedObservers_ = std::make_unique<ObserverList<int, bool, bool>>();
    return highlightedObservers_->add(0, std::move(observer));
}

namespace {

// The value stored for `state`, else the normal state's.
template <class T>
std::optional<T> forState(const std::map<UIControlState, T>& values, UIControlState state,
                          const std::optional<T>& normal) {
    if (state != UIControlState::normal) {
        if (const auto found = values.find(state); found != values.end())
            return found->second;
    }
    return normal;
}

template <class T>
void store(std::map<UIControlState, T>& values, UIControlState state, std::optional<T> value) {
    if (value)
        values.insert_or_assign(state, std::move(*value));
    else
        values.erase(state);
}

// Images are absent as null rather than as nothing.
std::shared_ptr<UIImage> imageForState(
    const std::map<UIControlState, std::shared_ptr<UIImage>>& images, UIControlState state) {
    auto found = images.find(state);
    if (found == images.end() || !found->second)
        found = images.find(UIControlState::normal);
    return found == images.end() ? nullptr : found->second;
}

void storeImage(std::map<UIControlState, std::shared_ptr<UIImage>>& images, UIControlState state,
                std::shared_ptr<UIImage> image) {
    if (image)
        images.insert_or_assign(state, std::move(image));
    else
        images.erase(state);
}

}  // namespace

void UIButton::setTitle(std::optional<std::string> title) {
    titleForNormal_ = std::move(title);
    showCurrentTitle();
}

std::optional<std::string> UIButton::title(UIControlState state) const {
    return forState(titles_, state, titleForNormal_);
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
    if (state == UIControlState::normal)
        return setTitle(std::move(title));
    store(titles_, state, std::move(title));
    showCurrentTitle();
}

void UIButton::setTitleColor(std::optional<UIColor> color) {
    titleColorForNormal_ = std::move(color);
    showCurrentTitle();
}

std::optional<UIColor> UIButton::titleColor(UIControlState state) const {
    return forState(titleColors_, state, titleColorForNormal_);
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state) {
    if (state == UIControlState::normal)
        return setTitleColor(std::move(color));
    store(titleColors_, state, std::move(color));
    showCurrentTitle();
}

std::shared_ptr<UIImage> UIButton::image(UIControlState state) const {
    return imageForState(images_, state);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) {
    storeImage(images_, state, std::move(image));
}

std::shared_ptr<UIImage> UIButton::backgroundImage(UIControlState state) const {
    return imageForState(backgroundImages_, state);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) {
    storeImage(backgroundImages_, state, std::move(image));
}

void UIButton::stateDidChange() {
    const auto shown = std::exchange(shownState_, state());
    if (title(shown) != currentTitle() || titleColor(shown) != currentTitleColor())
        showCurrentTitle();
}

void UIButton::showCurrentTitle() {
    if (!titleLabel_)
        return;
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
}

std::shared_ptr<UILabel> UIButton::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = UILabel::make();
        showCurrentTitle();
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
