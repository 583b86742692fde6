/*
 * Turns touches into control state and actions, and sizes the content of buttons, labels and image
 * views. Touch handlers set the highlight and send actions; each state setter writes its flag and
 * then calls stateDidChange, where a button compares the look of the state it last showed with the
 * current one. Buttons look up titles, colours and images by state, fall back to the normal
 * state's, and pass the title to a label created on demand. Labels cache two measurements that
 * contentChanged drops, so a setter that affects the size must go through it. The intrinsic sizes
 * then feed buttonContentLayout, which places image and title.
 */
#include "Platform/UIKit/UIControl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButtonContentLayout.h"
#include "Platform/UIKit/UITouch.h"

// The control holds the target weakly, so registering does not keep it alive. Nothing looks for
// duplicates: the same target added twice for an event is performed twice, in the order of adding.
void UIControl::addTarget(std::weak_ptr<void> target, std::string action, UIControlEvent event,
                          std::function<void(UIControl&)> perform) {
    veltra::checkOnMainThread();
    // A control that has any usually has a few (a text field three): one allocation for them.
    if (targets_.empty())
        targets_.reserve(4);
    targets_.push_back({std::move(target), std::move(action), event, std::move(perform)});
}

// The action name plays no part in the match, so every action of this target for the event goes. A
// null target matches the entries whose targets have expired.
void UIControl::removeTarget(const void* target, UIControlEvent event) {
    veltra::checkOnMainThread();
    std::erase_if(targets_, [&](const Target& entry) {
        return entry.event == event && entry.target.lock().get() == target;
    });
}

void UIControl::sendActions(UIControlEvent event) {
    veltra::checkOnMainThread();
    if (!enabled_)
        return;
    // A copy: an action may add or remove targets.
    const auto targets = targets_;
    // Entries run in the order they were added. Because the loop walks the copy, an entry that an
    // earlier action removed still runs in this round, and one added now waits for the next event.
    for (const auto& entry : targets) {
        if (entry.event != event || !entry.perform)
            continue;
        // The locked pointer keeps the target alive until its action returns, even if the action
        // drops the last other owner. An expired target is passed over.
        if (auto target = entry.target.lock())
            entry.perform(*this);
    }
}

void UIControl::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    // The flag is written before stateDidChange, since a button's override reads state() to find
    // the new look.
    enabled_ = enabled;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    veltra::checkOnMainThread();
    // Observers are told on every call, also when old and new are equal, as when a touch begins
    // outside an unhighlighted control. They run last, so they find the button's title and layout
    // requests already up to date.
    const bool old = std::exchange(highlighted_, highlighted);
    stateDidChange();
    setNeedsDisplay();
    if (highlightedObservers_)
        highlightedObservers_->notify(0, old, highlighted);
}

void UIControl::setSelected(bool selected) {
    veltra::checkOnMainThread();
    selected_ = selected;
    stateDidChange();
    setNeedsDisplay();
}

// Flags combine: a control both highlighted and selected yields one merged value, which the
// per-state maps treat as a key of its own.
UIControlState UIControl::state() const {
    veltra::checkOnMainThread();
    auto state = UIControlState::normal;
    if (highlighted_)
        state = state | UIControlState::highlighted;
    if (!enabled_)
        state = state | UIControlState::disabled;
    if (selected_)
        state = state | UIControlState::selected;
    return state;
}

namespace {

// Only the first touch counts, taken in the view's own coordinates. With no touches the answer is
// false, so an empty set neither highlights nor fires.
bool touchIsInside(const UITouches& touches, const UIView& view) {
    return !touches.empty() && view.pointInside(touches.front()->locationInView(&view));
}

}  // namespace

void UIControl::touchesBegan(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    if (!enabled_)
        return;
    const bool inside = touchIsInside(touches, *this);
    setHighlighted(inside);
    if (inside)
        sendActions(UIControlEvent::touchDown);
}

void UIControl::touchesMoved(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    // Flips the highlight only when the finger crosses the edge, so moves that stay on one side
    // notify no observer.
    if (enabled_ && highlighted_ != touchIsInside(touches, *this))
        setHighlighted(!highlighted_);
}

void UIControl::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    if (!enabled_)
        return;
    // The highlight goes before the action is sent, so the action sees the control already
    // released. What decides the action is where the finger lifts: a drag out and back in still
    // counts as touchUpInside.
    if (highlighted_)
        setHighlighted(false);
    if (touchIsInside(touches, *this))
        sendActions(UIControlEvent::touchUpInside);
}

void UIControl::touchesCancelled(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    // Unlike the other touch handlers this one does not ask for enabled_, so a control disabled in
    // the middle of a touch still loses its highlight on cancel.
    if (highlighted_)
        setHighlighted(false);
}

ObservationToken UIControl::observeHighlighted(
    std::function<void(bool oldValue, bool newValue)> observer) {
    veltra::checkOnMainThread();
    // The list is made for the first observer only, so controls nobody observes carry just a null
    // pointer. Key 0 here has to match the key setHighlighted notifies.
    if (!highlightedObservers_)
        highlightedObservers_ = std::make_unique<ObserverList<int, bool, bool>>();
    return highlightedObservers_->add(0, std::move(observer));
}

namespace {

// The value stored for `state`, else the normal state's.
template <class T>
std::optional<T> forState(const std::map<UIControlState, T>& values, UIControlState state,
                          const std::optional<T>& normal) {
    // The lookup is exact. With a title stored for highlighted alone, a control that is
    // highlighted and selected finds no entry and shows the normal title, not the highlighted one.
    if (state != UIControlState::normal) {
        if (const auto found = values.find(state); found != values.end())
            return found->second;
    }
    return normal;
}

template <class T>
void store(std::map<UIControlState, T>& values, UIControlState state, std::optional<T> value) {
    // Storing nothing erases the entry, which brings the normal state's value back for that state.
    if (value)
        values.insert_or_assign(state, std::move(*value));
    else
        values.erase(state);
}

// Images are absent as null rather than as nothing.
std::shared_ptr<UIImage> imageForState(
    const std::map<UIControlState, std::shared_ptr<UIImage>>& images, UIControlState state) {
    // Here the normal image lives in the map itself, unlike normal titles and colours, which have
    // fields of their own. A null entry counts as missing and also falls back to normal.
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
    veltra::checkOnMainThread();
    titleForNormal_ = std::move(title);
    showCurrentTitle();
}

std::optional<std::string> UIButton::title(UIControlState state) const {
    veltra::checkOnMainThread();
    return forState(titles_, state, titleForNormal_);
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
    veltra::checkOnMainThread();
    // The normal title must go to its own field: forState never searches the map for the normal
    // state, so an entry there would not be found.
    if (state == UIControlState::normal)
        return setTitle(std::move(title));
    store(titles_, state, std::move(title));
    showCurrentTitle();
}

void UIButton::setTitleColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    // A colour set on the button itself wins over its class's appearance, as the others do.
    noteAppearancePropertySet("titleColorForNormalState");
    titleColorForNormal_ = std::move(color);
    showCurrentTitle();
}

std::optional<UIColor> UIButton::titleColor(UIControlState state) const {
    veltra::checkOnMainThread();
    return forState(titleColors_, state, titleColorForNormal_);
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state) {
    veltra::checkOnMainThread();
    if (state == UIControlState::normal)
        return setTitleColor(std::move(color));
    // The three single states have fixed property names. Any other combination gets its numeric
    // value as a suffix, so different combinations are noted as different properties.
    noteAppearancePropertySet(state == UIControlState::highlighted ? "titleColorForHighlightedState"
                              : state == UIControlState::disabled  ? "titleColorForDisabledState"
                              : state == UIControlState::selected
                                  ? "titleColorForSelectedState"
                                  : "titleColorForState" +
                                        std::to_string(static_cast<unsigned>(state)));
    store(titleColors_, state, std::move(color));
    showCurrentTitle();
}

std::shared_ptr<UIImage> UIButton::image(UIControlState state) const {
    veltra::checkOnMainThread();
    return imageForState(images_, state);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) {
    veltra::checkOnMainThread();
    storeImage(images_, state, std::move(image));
    invalidateIntrinsicContentSize();
    // The title label moves aside for the image.
    setNeedsLayout();
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::backgroundImage(UIControlState state) const {
    veltra::checkOnMainThread();
    return imageForState(backgroundImages_, state);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) {
    veltra::checkOnMainThread();
    storeImage(backgroundImages_, state, std::move(image));
    // A redraw is enough, because the background image does not enter the intrinsic size or the
    // placing of the title.
    setNeedsDisplay();
}

void UIButton::stateDidChange() {
    // Stores the new state and keeps the former one in `shown`, so the lookups below can compare
    // the two looks. A state change that selects the same image, title and colour asks for no new
    // measuring or layout.
    const auto shown = std::exchange(shownState_, state());
    if (image(shown) != currentImage()) {
        invalidateIntrinsicContentSize();
        setNeedsLayout();
    }
    if (title(shown) != currentTitle() || titleColor(shown) != currentTitleColor())
        showCurrentTitle();
}

void UIButton::showCurrentTitle() {
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
    // Without a label the title is kept only in the button's fields; titleLabel() calls this again
    // once it has made one.
    if (!titleLabel_)
        return;
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
}

std::shared_ptr<UILabel> UIButton::titleLabel() {
    veltra::checkOnMainThread();
    // The label must be assigned before showCurrentTitle, which returns early while titleLabel_ is
    // null. Asking for the label thus changes the view tree the first time and returns the same
    // label afterwards.
    if (!titleLabel_) {
        titleLabel_ = UILabel::make();
        showCurrentTitle();
        addSubview(titleLabel_);
    }
    return titleLabel_;
}

// Both caches depend on text, font, line break mode and line count. Setters for colour, alignment
// and fitting skip this and only redraw, since the intrinsic size does not depend on them here.
void UILabel::contentChanged() {
    measured_.reset();
    unwrapped_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UILabel::setText(std::optional<std::string> text) {
    veltra::checkOnMainThread();
    // The same string is still applied while attributed text is set, because setting plain text
    // has to drop the attributes.
    if (text == text_ && !attributedText_)
        return;
    text_ = std::move(text);
    attributedText_.reset();
    contentChanged();
}

void UILabel::setAttributedText(std::optional<NSAttributedString> text) {
    veltra::checkOnMainThread();
    // The plain string mirrors the attributed one, since intrinsicContentSize tests text_ for
    // emptiness. It must be taken before the next line moves `text` away.
    text_ = text ? std::optional(text->string()) : std::nullopt;
    attributedText_ = std::move(text);
    contentChanged();
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
    veltra::checkOnMainThread();
    noteAppearancePropertySet("font");
    // A null font selects the system font at the default size, so font_ does not become null
    // through this setter.
    font_ = font ? std::move(font) : UIFont::systemFont(defaultFontSize);
    contentChanged();
}

void UILabel::setTextColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    noteAppearancePropertySet("textColor");
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    veltra::checkOnMainThread();
    alignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    veltra::checkOnMainThread();
    lineBreakMode_ = mode;
    contentChanged();
}

void UILabel::setNumberOfLines(int lines) {
    veltra::checkOnMainThread();
    if (lines == numberOfLines_)
        return;
    numberOfLines_ = lines;
    contentChanged();
}

void UILabel::setPreferredMaxLayoutWidth(CGFloat width) {
    veltra::checkOnMainThread();
    // The same width again changes nothing: a layout that sets it on every pass must settle.
    if (width == preferredMaxLayoutWidth_)
        return;
    preferredMaxLayoutWidth_ = width;
    contentChanged();
}

NSAttributedString UILabel::displayedText() const {
    veltra::checkOnMainThread();
    if (attributedText_)
        return *attributedText_;
    return NSAttributedString(text_.value_or(""));
}

TextStyle UILabel::textStyle() const {
    veltra::checkOnMainThread();
    return {font_, textColor_, alignment_, lineBreakMode_, numberOfLines_};
}

void UILabel::setAdjustsFontSizeToFitWidth(bool fits) {
    veltra::checkOnMainThread();
    fitsWidth_ = fits;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat factor) {
    veltra::checkOnMainThread();
    minimumScaleFactor_ = std::clamp(factor, CGFloat(0), CGFloat(1));
    setNeedsDisplay();
}

// Gives the style to draw with in `width`, shrinking the font only for a one-line label that is
// set to fit and whose text is too wide. The intrinsic size ignores this and stays that of the
// full font.
TextStyle UILabel::drawnTextStyle(CGFloat width) const {
    veltra::checkOnMainThread();
    TextStyle style = textStyle();
    if (!fitsWidth_ || numberOfLines_ != 1 || width <= 0 || !font_)
        return style;
    const CGFloat wide = TextLayout::measure(displayedText(), style, 0).width;
    if (wide <= width)
        return style;
    // Sizes come in whole points' steps from the measurement's rounding: the next size down
    // that fits, never below the floor.
    const CGFloat floor = font_->pointSize() * std::max(minimumScaleFactor_, CGFloat(0.05));
    // The first guess scales the font by the ratio of widths and rounds down to half a point. A
    // 17-point text 200 wide in a width of 150 gives 12.75, so 12.5.
    CGFloat size = std::max(floor, std::floor(font_->pointSize() * width / wide * 2) / 2);
    style.font = font_->withSize(size);
    // Text width need not shrink in exact proportion to the font size, so the guess is measured
    // and lowered by half a point until it fits. The clamp to the floor ends the loop, and at the
    // floor the text may still be wider than `width`.
    while (size > floor && TextLayout::measure(displayedText(), style, 0).width > width) {
        size = std::max(floor, size - 0.5);
        style.font = font_->withSize(size);
    }
    return style;
}

CGFloat UILabel::lineHeight(const UIFont& font) {
    return TextLayout::lineHeight(font);
}

CGSize UILabel::textBoundingSize(std::string_view text, const UIFont& font, CGFloat width) {
    if (text.empty())
        return {0, 0};
    TextStyle style;
    style.font = std::make_shared<UIFont>(font);
    style.lineBreakMode = NSLineBreakMode::byWordWrapping;
    style.numberOfLines = 0;
    // A width that is zero, negative or infinite becomes 0, which measures the text without
    // wrapping.
    return TextLayout::measure(NSAttributedString(std::string(text)), style,
                               width > 0 && std::isfinite(width) ? width : 0);
}

CGSize UILabel::intrinsicContentSize() {
    veltra::checkOnMainThread();
    if (!text_ || text_->empty())
        return {0, 0};
    // Zero stands for no wrapping. A multi-line label wraps at its preferred width, or else at its
    // current frame width; before it has a frame, that is 0 and the unwrapped size results.
    CGFloat wrapWidth = 0;
    if (numberOfLines_ != 1)
        wrapWidth = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : frame().size.width;
    // The wrap width is part of the cache's key because the frame can change without
    // contentChanged being called.
    if (measured_ && measured_->wrapWidth == wrapWidth)
        return measured_->size;
    // The kept text itself where there is one: a copy costs its string and its runs.
    std::optional<NSAttributedString> plain;
    if (!attributedText_)
        plain.emplace(*text_);
    const NSAttributedString& text = attributedText_ ? *attributedText_ : *plain;
    TextStyle style = textStyle();
    // The unwrapped size does not depend on the wrap width, so it outlives a change of width and
    // at most one further measurement is needed.
    if (!unwrapped_)
        unwrapped_ = TextLayout::measure(text, style, 0);
    CGSize size = *unwrapped_;
    // For text 300 wide unwrapped, a frame width of 120 gives width 300 with the height of the
    // text wrapped at 120; a preferred width of 120 gives 120 with that same height.
    if (wrapWidth > 0 && size.width > wrapWidth) {
        size.height = TextLayout::measure(text, style, wrapWidth).height;
        // A width the label was told to wrap at bounds it; its own width only sets the height,
        // so that a label that was narrow can grow again.
        if (preferredMaxLayoutWidth_ > 0)
            size.width = wrapWidth;
    }
    measured_ = Measured{wrapWidth, size};
    return size;
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
    veltra::checkOnMainThread();
    contentEdgeInsets_ = insets;
    invalidateIntrinsicContentSize();
}

std::shared_ptr<UIFont> UIButton::titleFont() const {
    veltra::checkOnMainThread();
    return titleLabel_ ? titleLabel_->font() : UIFont::systemFont(15, UIFontWeight::medium);
}

CGSize UIButton::intrinsicContentSize() {
    veltra::checkOnMainThread();
    CGSize size;
    if (const auto title = currentTitle(); title && !title->empty()) {
        TextStyle style;
        style.font = titleFont();
        // An existing label measures itself, which takes in its own font, line count and
        // attributed text; otherwise the title is measured in the default title font.
        size = titleLabel_ ? titleLabel_->intrinsicContentSize()
                           : TextLayout::measure(NSAttributedString(*title), style);
    }
    if (const auto image = currentImage()) {
        // Image and title stand side by side, so widths add and the taller one sets the height. A
        // 20 by 24 image with a 60 by 18 title gives 80 by 24, before the insets.
        size.width += image->size().width;
        size.height = std::max(size.height, image->size().height);
    }
    if (size == CGSize{})
        size = {30, 34};  // an empty button still takes a touch
    return {size.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
            size.height + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

void UIButton::layoutSubviews() {
    veltra::checkOnMainThread();
    UIControl::layoutSubviews();
    // A label that opted out of the autoresizing mask is positioned by constraints, and setting
    // its frame here would compete with them.
    if (!titleLabel_ || !titleLabel_->translatesAutoresizingMaskIntoConstraints())
        return;
    titleLabel_->setFrame(
        buttonContentLayout(*this, bounds(), titleLabel_->intrinsicContentSize()).title);
}

UIButtonContentLayout buttonContentLayout(const UIButton& button, CGRect bounds, CGSize titleSize) {
    const CGRect content = UIEdgeInsetsInsetRect(bounds, button.contentEdgeInsets());
    // Insets larger than the bounds would leave a negative size, so the content area stops at
    // zero.
    const CGFloat width = std::max<CGFloat>(0, content.size.width);
    const CGFloat height = std::max<CGFloat>(0, content.size.height);
    const auto image = button.currentImage();
    const CGSize imageSize = image ? image->size() : CGSize{};
    // Only the title gives way when space is short; the image keeps its full size. In a width of
    // 100, a 20-wide image leaves at most 80 for the title.
    titleSize.width = std::min(titleSize.width, std::max<CGFloat>(0, width - imageSize.width));
    titleSize.height = std::min(titleSize.height, height);
    const CGFloat total = std::min(width, imageSize.width + titleSize.width);
    using Alignment = UIControlContentHorizontalAlignment;
    const bool rightToLeft = UIApplication::shared()->userInterfaceLayoutDirection() ==
                             UIUserInterfaceLayoutDirection::rightToLeft;
    // Centring is the starting value. With width 100, image 20 and title 50 the total is 70, so
    // the image starts at 15 and the title at 35; right alignment would start the image at 30.
    CGFloat x = content.origin.x + (width - total) / 2;
    switch (button.contentHorizontalAlignment()) {
        case Alignment::center:
            break;
        case Alignment::left:
            x = content.origin.x;
            break;
        case Alignment::right:
            x = content.origin.x + width - total;
            break;
        case Alignment::fill:
        // Fill is placed like leading and stretches nothing. The layout direction decides only
        // which edge the pair rests against: the image stays to the left of the title in both
        // directions.
        case Alignment::leading:
            x = rightToLeft ? content.origin.x + width - total : content.origin.x;
            break;
        case Alignment::trailing:
            x = rightToLeft ? content.origin.x : content.origin.x + width - total;
            break;
    }
    return {CGRect::make(x, content.origin.y + (height - imageSize.height) / 2, imageSize.width,
                         imageSize.height),
            CGRect::make(x + imageSize.width, content.origin.y + (height - titleSize.height) / 2,
                         titleSize.width, titleSize.height)};
}

CGSize UIImageView::intrinsicContentSize() {
    veltra::checkOnMainThread();
    // Without an image there is no natural size on either axis, which differs from a size of zero:
    // the view's size is then left to its other constraints.
    if (!image_)
        return {noIntrinsicMetric, noIntrinsicMetric};
    return image_->size();
}
