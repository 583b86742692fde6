/*
 * Holds the text as UTF-8 bytes with an insertion point that is a byte offset into it, while the
 * delegate sees ranges in UTF-16 units. Typing and deleting compute such a range and go through
 * replace(), which asks the delegate, stores the result with setText() and then reports the
 * change. The layout rectangles build on one another: the right view bounds the clear button, and
 * both bound the text. Gaining or losing first responder status changes which side views show, so
 * both transitions place them again before the delegate and the targets hear of it.
 */
#include "Platform/UIKit/UITextField.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

void UITextField::setText(std::string text) {
    veltra::checkOnMainThread();
    text_ = std::move(text);
    // The old offset may lie past the new text or inside a character, so it moves to the end. A
    // caller that wants it elsewhere, as replace() does, sets it after this call. No
    // editingChanged is sent from here; callers acting for the user send it themselves.
    insertionPoint_ = text_.size();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UITextField::setPlaceholder(std::string placeholder) {
    veltra::checkOnMainThread();
    placeholder_ = std::move(placeholder);
    attributedPlaceholder_.reset();
    invalidateIntrinsicContentSize();
}

void UITextField::setAttributedPlaceholder(std::optional<NSAttributedString> placeholder) {
    veltra::checkOnMainThread();
    // The plain copy is what displayedText() and the intrinsic size read, so it has to follow the
    // attributed one; null empties both.
    placeholder_ = placeholder ? placeholder->string() : std::string();
    attributedPlaceholder_ = std::move(placeholder);
    invalidateIntrinsicContentSize();
}

namespace {

// A secure field's dots, one for each UTF-16 unit.
std::string dotsFor(std::string_view text) {
    // A character outside the basic plane takes two units and so gives two dots: an "a" followed
    // by an emoji such as U+1F600 shows three.
    std::string dots;
    for (std::size_t i = 0, count = utf16Length(text); i < count; ++i)
        dots += "\u2022";
    return dots;
}

}  // namespace

std::string UITextField::displayedText() const {
    veltra::checkOnMainThread();
    // The placeholder is not the user's input, so it stays readable in a secure field too.
    if (text_.empty())
        return placeholder_;
    return secureTextEntry_ ? dotsFor(text_) : text_;
}

std::string UITextField::displayedTextBeforeInsertionPoint() const {
    veltra::checkOnMainThread();
    // The cut is made in the real text before any dots replace it, because the offset counts bytes
    // of text_ and not of the dots. With "éa" and the insertion point at 2, the prefix is "é" and
    // gives one dot.
    const std::string_view before = std::string_view(text_).substr(0, insertionPoint_);
    return secureTextEntry_ ? dotsFor(before) : std::string(before);
}

CGSize UITextField::intrinsicContentSize() {
    veltra::checkOnMainThread();
    TextStyle style;
    style.font = font_;
    const auto shown = displayedText();
    // An empty field is measured with a space, which keeps the height of a line of the font; the
    // width is then reported as 0.
    const CGSize size = TextLayout::measure(NSAttributedString(shown.empty() ? " " : shown), style);
    return {shown.empty() ? 0 : size.width, size.height};
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    veltra::checkOnMainThread();
    // No view before or after: nothing to place or draw.
    if (!view && !leftView_)
        return;
    // The old view has to leave before the member changes, since placeSideViews() looks only at
    // the current views and would leave it in the field.
    if (leftView_)
        leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    placeSideViews();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    veltra::checkOnMainThread();
    if (mode == leftViewMode_ && !leftView_)
        return;
    leftViewMode_ = mode;
    placeSideViews();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
    veltra::checkOnMainThread();
    // No view before or after: nothing to place or draw.
    if (!view && !rightView_)
        return;
    if (rightView_)
        rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    placeSideViews();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    veltra::checkOnMainThread();
    if (mode == rightViewMode_ && !rightView_)
        return;
    rightViewMode_ = mode;
    placeSideViews();
}

// Two of the modes depend on focus, so an answer holds only until the first responder changes. The
// clear button uses the same rule as the side views.
bool UITextField::showsView(UITextFieldViewMode mode) {
    switch (mode) {
        case UITextFieldViewMode::never:
            return false;
        case UITextFieldViewMode::always:
            return true;
        case UITextFieldViewMode::whileEditing:
            return isFirstResponder();
        case UITextFieldViewMode::unlessEditing:
            return !isFirstResponder();
    }
    return false;
}

namespace {

// A side view's size: its frame's, else what its constraints or its content ask for.
CGSize sideViewSize(UIView& view) {
    // Both dimensions must be positive for the frame to count; a 20 by 0 frame is measured
    // instead.
    CGSize size = view.frame().size;
    if (size.width > 0 && size.height > 0)
        return size;
    if (!view.subviews().empty())
        return view.systemLayoutSizeFitting(UIView::layoutFittingCompressedSize);
    const CGSize intrinsic = view.intrinsicContentSize();
    return {std::max<CGFloat>(intrinsic.width, 0), std::max<CGFloat>(intrinsic.height, 0)};
}

}  // namespace

CGRect UITextField::leftViewRect(CGRect bounds) {
    veltra::checkOnMainThread();
    // A view that is missing or hidden gives a rectangle of no width at the left edge, so
    // textRect() can start at its right side without a special case.
    if (!leftView_ || !showsView(leftViewMode_))
        return CGRect::make(0, 0, 0, bounds.size.height);
    const CGSize size = sideViewSize(*leftView_);
    return CGRect::make(0, (bounds.size.height - size.height) / 2, size.width, size.height);
}

CGRect UITextField::rightViewRect(CGRect bounds) {
    veltra::checkOnMainThread();
    // Without a shown view the origin is the right edge of the bounds, which the clear button and
    // the text take as their limit.
    if (!rightView_ || !showsView(rightViewMode_))
        return CGRect::make(bounds.size.width, 0, 0, bounds.size.height);
    const CGSize size = sideViewSize(*rightView_);
    return CGRect::make(bounds.size.width - size.width, (bounds.size.height - size.height) / 2,
                        size.width, size.height);
}

bool UITextField::showsClearButton() {
    veltra::checkOnMainThread();
    return !text_.empty() && showsView(clearButtonMode_);
}

CGRect UITextField::clearButtonRect(CGRect bounds) {
    veltra::checkOnMainThread();
    // The platform's button: a 19-point circle, 6 points in from the right view or the end.
    const CGFloat side = std::min<CGFloat>(19, bounds.size.height);
    // In bounds of 200 by 44 without a right view, the button starts at 200 - 6 - 19 = 175; a
    // right view 30 wide moves it to 145.
    const CGFloat end = rightViewRect(bounds).origin.x;
    return CGRect::make(std::max<CGFloat>(end - 6 - side, 0), (bounds.size.height - side) / 2, side,
                        side);
}

CGRect UITextField::textRect(CGRect bounds) {
    veltra::checkOnMainThread();
    const CGRect left = leftViewRect(bounds);
    const CGFloat start = left.origin.x + left.size.width;
    // The clear button already lies left of the right view, so its origin alone accounts for both.
    // With a left view 30 wide and the button at 175, the text gets x 30 and width 145.
    const CGFloat end =
        showsClearButton() ? clearButtonRect(bounds).origin.x : rightViewRect(bounds).origin.x;
    return CGRect::make(start, 0, std::max<CGFloat>(end - start, 0), bounds.size.height);
}

CGRect UITextField::editingRect(CGRect bounds) {
    veltra::checkOnMainThread();
    return textRect(bounds);
}

void UITextField::placeSideViews() {
    // The superview checks make repeated calls harmless: a shown view is added only if it is not
    // here yet, and a hidden one is removed only if this field holds it.
    for (const auto& [view, shown] :
         {std::pair{leftView_, leftView_ && showsView(leftViewMode_)},
          std::pair{rightView_, rightView_ && showsView(rightViewMode_)}}) {
        if (!view)
            continue;
        if (shown && view->superview().get() != this)
            addSubview(view);
        else if (!shown && view->superview().get() == this)
            view->removeFromSuperview();
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::layoutSubviews() {
    veltra::checkOnMainThread();
    UIControl::layoutSubviews();
    const CGRect bounds = this->bounds();
    // A hidden view keeps its frame, whose size sideViewSize() reads when the view shows again.
    if (leftView_ && leftView_->superview().get() == this)
        leftView_->setFrame(leftViewRect(bounds));
    if (rightView_ && rightView_->superview().get() == this)
        rightView_->setFrame(rightViewRect(bounds));
}

bool UITextField::becomeFirstResponder() {
    veltra::checkOnMainThread();
    // A field already being edited does not ask the delegate a second time.
    if (isFirstResponder())
        return true;
    if (auto delegate = this->delegate(); delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    return UIControl::becomeFirstResponder();
}

void UITextField::didBecomeFirstResponder() {
    veltra::checkOnMainThread();
    UIKeyboard::show();
    UIScrollView::scrollToVisibleInEnclosingScrollView(*this);
    placeSideViews();
    if (auto delegate = this->delegate())
        delegate->textFieldDidBeginEditing(*this);
    sendActions(UIControlEvent::editingDidBegin);
}

void UITextField::didResignFirstResponder() {
    veltra::checkOnMainThread();
    // Another field taking over keeps the keyboard where it is.
    const auto window = this->window();
    // The keyboard goes when there is no window, no first responder, or one that takes no key
    // input.
    if (!window || !dynamic_cast<UIKeyInput*>(window->firstResponder().get()))
        UIKeyboard::hide();
    placeSideViews();
    if (auto delegate = this->delegate())
        delegate->textFieldDidEndEditing(*this);
    sendActions(UIControlEvent::editingDidEnd);
}

void UITextField::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    if (touches.empty())
        return;
    const CGPoint point = touches.front()->locationInView(this);
    if (!pointInside(point))
        return;
    // Clearing bypasses replace(), so the delegate is not asked about the characters. The tap then
    // goes on to focus the field like any other.
    if (showsClearButton() && CGRectContainsPoint(clearButtonRect(bounds()), point)) {
        setText("");
        sendActions(UIControlEvent::editingChanged);
    }
    becomeFirstResponder();
}

void UITextField::replace(NSRange range, const std::string& replacement) {
    if (auto delegate = this->delegate();
        delegate && !delegate->textFieldShouldChangeCharacters(*this, range, replacement))
        return;
    // The offsets are taken after the delegate has answered, from the text as it then stands. In
    // "é1" the range {1, 1} becomes bytes 2 to 3, because "é" is one unit but two bytes.
    const std::size_t start = utf8OffsetOfUTF16Index(text_, range.location);
    const std::size_t end = utf8OffsetOfUTF16Index(text_, range.location + range.length);
    std::string changed = text_.substr(0, start) + replacement + text_.substr(end);
    setText(std::move(changed));
    // setText() left the insertion point at the end; it belongs right after the replacement, and
    // before the targets run so that they see it there. Inserting "X" at 1 in "abcd" leaves it at
    // 2.
    insertionPoint_ = std::min(start + replacement.size(), text_.size());
    sendActions(UIControlEvent::editingChanged);
}

void UITextField::insertText(const std::string& text) {
    veltra::checkOnMainThread();
    if (!isValidUTF8(text))
        return;
    std::string kept;
    for (const char c : text) {
        // Control characters other than tab are dropped, so "a\nb" goes in as "ab". The cast
        // matters where char is signed: the bytes of multi-byte characters would compare as
        // negative and be lost.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            kept += c;
    }
    if (kept.empty())
        return;
    const std::size_t location = utf16Length(std::string_view(text_).substr(0, insertionPoint_));
    replace({location, 0}, kept);
}

void UITextField::deleteBackward() {
    veltra::checkOnMainThread();
    if (insertionPoint_ == 0)
        return;
    const std::string_view text = text_;
    const std::size_t start = utf8PreviousCharacter(text, insertionPoint_);
    const std::size_t location = utf16Length(text.substr(0, start));
    // The range covers the whole character before the insertion point, which may be several units:
    // after "a" and U+1F600 it is {1, 2}. The view into text_ is last read here, before replace()
    // changes the string.
    replace({location, utf16Length(text.substr(start, insertionPoint_ - start))}, "");
}

void UITextField::deleteForward() {
    veltra::checkOnMainThread();
    if (insertionPoint_ >= text_.size())
        return;
    const std::string_view text = text_;
    const std::size_t end = utf8NextCharacter(text, insertionPoint_);
    const std::size_t location = utf16Length(text.substr(0, insertionPoint_));
    // The range starts at the insertion point, so replace() with an empty string leaves it where
    // it was.
    replace({location, utf16Length(text.substr(insertionPoint_, end - insertionPoint_))}, "");
}

void UITextField::moveInsertionPoint(UITextMovement movement) {
    veltra::checkOnMainThread();
    switch (movement) {
        case UITextMovement::left:
            insertionPoint_ = utf8PreviousCharacter(text_, insertionPoint_);
            break;
        case UITextMovement::right:
            insertionPoint_ = utf8NextCharacter(text_, insertionPoint_);
            break;
        // Up and down go to the two ends of the text, like start and end.
        case UITextMovement::up:
        case UITextMovement::start:
            insertionPoint_ = 0;
            break;
        case UITextMovement::down:
        case UITextMovement::end:
            insertionPoint_ = text_.size();
            break;
    }
    setNeedsDisplay();
}

void UITextField::pressReturn() {
    veltra::checkOnMainThread();
    // A delegate that declines keeps the targets from hearing of the return key.
    if (auto delegate = this->delegate(); delegate && !delegate->textFieldShouldReturn(*this))
        return;
    sendActions(UIControlEvent::editingDidEndOnExit);
}
