/*
 * Keeps an attributed string together with its layout settings, selection and insertion point, and
 * turns keys and taps into edits, focus changes or link callbacks. Typed and deleted text is
 * converted from byte offsets to a UTF-16 range, offered to the delegate, then stored through the
 * same setter that callers use. Changes that can affect layout drop a cached measurement, which
 * the intrinsic size rebuilds on demand. Measuring and link hit-testing share one styled copy of
 * the text and one style, so they agree on where characters fall. The insertion point is a byte
 * offset, while selections and delegate ranges count UTF-16 units.
 */
#include "Platform/UIKit/UITextView.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

constexpr CGFloat defaultFontSize = 12;

UIColor linkBlue() {
    // The components are fractions of 1. Writing 122.0 keeps the division in floating point (about
    // 0.478); 122 / 255 in integers would give 0.
    return UIColor::rgba(0, 122.0 / 255, 1);
}

}  // namespace

UITextView::UITextView()
    : font_(UIFont::systemFont(defaultFontSize)),
      linkTextAttributes_{{NSForegroundColorAttributeName, linkBlue()}} {}

// Setters whose value can alter the measured size end here. The cache is keyed by width alone, so
// without the reset a changed text or font at the same width would get the old size back.
void UITextView::contentChanged() {
    veltra::checkOnMainThread();
    measured_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UITextView::setText(std::string text) {
    veltra::checkOnMainThread();
    attributedText_ = NSAttributedString(std::move(text));
    // An unset insertion point means the end of the text, so a byte offset into the old string
    // never carries over into the new one.
    insertionPoint_.reset();
    // A selection survives only if it still fits: location 3 with length 4 is kept for a text of
    // length 7 and dropped for one of length 6.
    if (selectedRange_ &&
        selectedRange_->location + selectedRange_->length > attributedText_.length())
        selectedRange_.reset();
    contentChanged();
}

void UITextView::setAttributedText(NSAttributedString text) {
    veltra::checkOnMainThread();
    attributedText_ = std::move(text);
    insertionPoint_.reset();
    if (selectedRange_ &&
        selectedRange_->location + selectedRange_->length > attributedText_.length())
        selectedRange_.reset();
    contentChanged();
}

void UITextView::setFont(std::shared_ptr<UIFont> font) {
    veltra::checkOnMainThread();
    // A null font falls back to the default size, so font_ is not left null for measuring and
    // drawing.
    font_ = font ? std::move(font) : UIFont::systemFont(defaultFontSize);
    contentChanged();
}

void UITextView::setTextColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    textColor_ = std::move(color);
    // A colour cannot change the size, so the cached measurement stays and a redraw is enough.
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    veltra::checkOnMainThread();
    alignment_ = alignment;
    contentChanged();
}

void UITextView::setLinkTextAttributes(TextAttributes attributes) {
    veltra::checkOnMainThread();
    linkTextAttributes_ = std::move(attributes);
    // Link attributes may include a font, so they count as a layout change and not just a repaint.
    contentChanged();
}

void UITextView::setTextContainerInset(UIEdgeInsets inset) {
    veltra::checkOnMainThread();
    textContainerInset_ = inset;
    contentChanged();
}

void UITextView::setLineFragmentPadding(CGFloat padding) {
    veltra::checkOnMainThread();
    lineFragmentPadding_ = padding;
    contentChanged();
}

void UITextView::setMaximumNumberOfLines(int lines) {
    veltra::checkOnMainThread();
    maximumNumberOfLines_ = lines;
    contentChanged();
}

void UITextView::setLineBreakMode(NSLineBreakMode mode) {
    veltra::checkOnMainThread();
    lineBreakMode_ = mode;
    contentChanged();
}

void UITextView::setEditable(bool editable) {
    veltra::checkOnMainThread();
    editable_ = editable;
    if (!editable_ && isFirstResponder() && !selectable_)
        resignFirstResponder();
}

void UITextView::setSelectable(bool selectable) {
    veltra::checkOnMainThread();
    selectable_ = selectable;
    if (!selectable_)
        selectedRange_.reset();
}

void UITextView::setSelectedRange(std::optional<NSRange> range) {
    veltra::checkOnMainThread();
    if (range) {
        const std::size_t length = attributedText_.length();
        // The location is clamped first so that the subtraction for the length cannot wrap below
        // zero. In a text of length 10, location 8 with length 5 becomes 8 and 2, and location 12
        // with length 3 becomes 10 and 0.
        range->location = std::min(range->location, length);
        range->length = std::min(range->length, length - range->location);
    }
    selectedRange_ = range;
    setNeedsDisplay();
}

bool UITextView::canPerformAction(std::string_view action) const {
    veltra::checkOnMainThread();
    // An empty selection (length 0) is not enough to offer copying.
    if (action == "copy:")
        return selectable_ && selectedRange_ && selectedRange_->length > 0;
    if (action == "selectAll:")
        return editable_ && !text().empty();
    return false;
}

TextStyle UITextView::textStyle() const {
    veltra::checkOnMainThread();
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.alignment = alignment_;
    style.lineBreakMode = lineBreakMode_;
    style.numberOfLines = maximumNumberOfLines_;
    return style;
}

NSAttributedString UITextView::displayedText() const {
    veltra::checkOnMainThread();
    // The defaults go into a copy, so the stored text keeps only its own attributes and the runs
    // being iterated do not change underneath the loop.
    NSAttributedString shown = attributedText_;
    // The view's font and colour where the text sets none, then the link attributes over links.
    for (const auto& run : attributedText_.runs()) {
        TextAttributes defaults;
        if (!run.attributes.contains(NSFontAttributeName))
            defaults.emplace(NSFontAttributeName, font_);
        if (!run.attributes.contains(NSForegroundColorAttributeName) && textColor_)
            defaults.emplace(NSForegroundColorAttributeName, *textColor_);
        if (run.attributes.contains(NSLinkAttributeName))
            for (const auto& [key, value] : linkTextAttributes_)
                defaults.insert_or_assign(key, value);
        if (!defaults.empty())
            shown.addAttributes(defaults, run.range);
    }
    return shown;
}

CGRect UITextView::textRect() const {
    veltra::checkOnMainThread();
    const CGRect bounds = this->bounds();
    const auto& inset = textContainerInset_;
    // With the default inset and padding, bounds of 100 by 50 give a rectangle at (5, 8) of 90 by
    // 34. Bounds smaller than the margins give a zero size, not a negative one.
    return CGRect::make(
        inset.left + lineFragmentPadding_, inset.top,
        std::max<CGFloat>(bounds.size.width - inset.left - inset.right - 2 * lineFragmentPadding_,
                          0),
        std::max<CGFloat>(bounds.size.height - inset.top - inset.bottom, 0));
}

std::optional<std::pair<std::string, NSRange>> UITextView::link(CGPoint point) const {
    veltra::checkOnMainThread();
    const auto index = TextLayout::characterIndex(displayedText(), textStyle(), textRect(), point,
                                                  TextLayout::Placement::top);
    if (!index)
        return std::nullopt;
    NSRange range;
    // The index was found in the displayed copy but is valid here too, because styling adds
    // attributes and leaves the characters alone.
    auto url = attributedText_.link(*index, &range);
    if (!url)
        return std::nullopt;
    return std::pair{std::move(*url), range};
}

CGSize UITextView::intrinsicContentSize() {
    veltra::checkOnMainThread();
    if (isScrollEnabled())
        return {noIntrinsicMetric, noIntrinsicMetric};
    const auto& inset = textContainerInset_;
    const CGFloat chrome = inset.left + inset.right + 2 * lineFragmentPadding_;
    const CGFloat width = std::max<CGFloat>(frame().size.width - chrome, 0);
    // The cached size already includes the margins, so it can be returned as it is.
    if (measured_ && measured_->width == width)
        return measured_->size;
    const NSAttributedString shown = displayedText();
    const TextStyle style = textStyle();
    // The first measurement is unwrapped. Only when that is wider than the space is the height
    // taken again at the real width; the width stays that of the longest line. With a frame 100
    // wide and default margins, a 200-point line is measured again at 90 and reported as 210 wide.
    // A zero width, as before layout, keeps the unwrapped height.
    CGSize size = TextLayout::measure(shown, style, 0);
    if (width > 0 && size.width > width)
        size.height = TextLayout::measure(shown, style, width).height;
    size = {size.width + chrome, size.height + inset.top + inset.bottom};
    measured_ = Measured{width, size};
    return size;
}

bool UITextView::becomeFirstResponder() {
    veltra::checkOnMainThread();
    // Asking again while already first responder succeeds without consulting the delegate a second
    // time.
    if (isFirstResponder())
        return true;
    if (auto delegate = this->delegate();
        editable_ && delegate && !delegate->textViewShouldBeginEditing(*this))
        return false;
    return UIScrollView::becomeFirstResponder();
}

void UITextView::didBecomeFirstResponder() {
    veltra::checkOnMainThread();
    // A view that is only selectable can be first responder, but it brings up no keyboard and
    // reports no editing.
    if (!editable_)
        return;
    UIKeyboard::show();
    UIScrollView::scrollToVisibleInEnclosingScrollView(*this);
    setNeedsDisplay();
    if (auto delegate = this->delegate())
        delegate->textViewDidBeginEditing(*this);
}

void UITextView::didResignFirstResponder() {
    veltra::checkOnMainThread();
    selectedRange_.reset();
    setNeedsDisplay();
    if (!editable_)
        return;
    const auto window = this->window();
    // The keyboard stays up when the window's first responder is another view that takes keys, so
    // moving between text inputs does not hide it. Without a window it is hidden.
    if (!window || !dynamic_cast<UIKeyInput*>(window->firstResponder().get()))
        UIKeyboard::hide();
    if (auto delegate = this->delegate())
        delegate->textViewDidEndEditing(*this);
}

void UITextView::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    if (touches.empty())
        return;
    const CGPoint point = touches.front()->locationInView(this);
    if (!pointInside(point))
        return;
    // In an editable view a tap on a link starts editing too; the delegate hears of links only
    // when the view is not editable.
    if (editable_) {
        becomeFirstResponder();
        return;
    }
    if (auto found = link(point)) {
        if (auto delegate = this->delegate())
            delegate->textViewShouldInteractWithURL(*this, found->first, found->second);
    }
}

void UITextView::replace(NSRange range, const std::string& replacement) {
    if (auto delegate = this->delegate();
        delegate && !delegate->textViewShouldChangeText(*this, range, replacement))
        return;
    // Read after the delegate has answered, so the offsets are computed against the text as it
    // stands then. It refers into the stored string, which is why the new string is built in full
    // before being set.
    const std::string& current = text();
    const std::size_t start = utf8OffsetOfUTF16Index(current, range.location);
    const std::size_t end = utf8OffsetOfUTF16Index(current, range.location + range.length);
    // The typed text takes the attributes of the text before it.
    const TextAttributes attributes = attributedText_.length() > 0
                                          ? attributedText_.attributes(attributedText_.length() - 1)
                                          : TextAttributes{};
    NSAttributedString changed(current.substr(0, start) + replacement + current.substr(end),
                               attributes);
    setAttributedText(std::move(changed));
    // This must follow setAttributedText, which clears the insertion point, and precede the change
    // callback, so the delegate sees the final position. Inserting two bytes at offset 1 leaves it
    // at 3.
    insertionPoint_ = std::min(start + replacement.size(), text().size());
    if (auto delegate = this->delegate())
        delegate->textViewDidChange(*this);
}

std::size_t UITextView::insertionPoint() const {
    veltra::checkOnMainThread();
    return std::min(insertionPoint_.value_or(text().size()), text().size());
}

void UITextView::insertText(const std::string& text) {
    veltra::checkOnMainThread();
    if (!editable_ || !isValidUTF8(text) || text.empty())
        return;
    // A range of length 0 is a pure insertion. Its location is the UTF-16 length of the text
    // before the insertion point: after a two-byte "é" the byte offset is 2 but the location is 1.
    replace({utf16Length(std::string_view(this->text()).substr(0, insertionPoint())), 0}, text);
}

void UITextView::deleteBackward() {
    veltra::checkOnMainThread();
    const std::string_view current = text();
    const std::size_t at = insertionPoint();
    if (!editable_ || at == 0)
        return;
    const std::size_t start = utf8PreviousCharacter(current, at);
    // A four-byte emoji after one ASCII letter has the insertion point at 5 and starts at 1, so
    // the range is location 1, length 2.
    replace({utf16Length(current.substr(0, start)), utf16Length(current.substr(start, at - start))},
            "");
}

void UITextView::deleteForward() {
    veltra::checkOnMainThread();
    const std::string_view current = text();
    const std::size_t at = insertionPoint();
    if (!editable_ || at >= current.size())
        return;
    const std::size_t end = utf8NextCharacter(current, at);
    replace({utf16Length(current.substr(0, at)), utf16Length(current.substr(at, end - at))}, "");
}

void UITextView::moveInsertionPoint(UITextMovement movement) {
    veltra::checkOnMainThread();
    const std::string& current = text();
    const std::size_t at = insertionPoint();
    // Up and down go to the same place on the line before or after, counted in characters.
    const std::size_t lineStart = at == 0 ? 0 : current.rfind('\n', at - 1) + 1;
    switch (movement) {
        case UITextMovement::left:
            insertionPoint_ = utf8PreviousCharacter(current, at);
            break;
        case UITextMovement::right:
            insertionPoint_ = utf8NextCharacter(current, at);
            break;
        case UITextMovement::up: {
            if (lineStart == 0) {
                insertionPoint_ = 0;
                break;
            }
            const std::size_t column =
                utf16Length(std::string_view(current).substr(lineStart, at - lineStart));
            // The search starts before the break that ends the previous line. A line start of 1
            // means that line is empty, and subtracting 2 would wrap. In "abc\nde" from offset 6,
            // the column is 2, the previous line is "abc" and the result is 2.
            const std::size_t previousStart =
                lineStart < 2 ? 0 : current.rfind('\n', lineStart - 2) + 1;
            const std::string_view previous =
                std::string_view(current).substr(previousStart, lineStart - 1 - previousStart);
            insertionPoint_ = previousStart + utf8OffsetOfUTF16Index(previous, column);
            break;
        }
        case UITextMovement::down: {
            const std::size_t lineEnd = current.find('\n', at);
            if (lineEnd == std::string::npos) {
                insertionPoint_ = current.size();
                break;
            }
            const std::size_t column =
                utf16Length(std::string_view(current).substr(lineStart, at - lineStart));
            // On the last line find returns npos, the largest value, so min picks the end of the
            // text. In "ab\ncd" from offset 1, the next line is "cd" and the result is 4. A text
            // ending in a break gives an empty next line.
            const std::size_t nextEnd = std::min(current.find('\n', lineEnd + 1), current.size());
            const std::string_view next =
                std::string_view(current).substr(lineEnd + 1, nextEnd - lineEnd - 1);
            insertionPoint_ = lineEnd + 1 + utf8OffsetOfUTF16Index(next, column);
            break;
        }
        case UITextMovement::start:
            insertionPoint_ = lineStart;
            break;
        case UITextMovement::end:
            insertionPoint_ = std::min(current.find('\n', at), current.size());
            break;
    }
    setNeedsDisplay();
}
