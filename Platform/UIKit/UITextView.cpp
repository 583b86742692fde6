#include "Platform/UIKit/UITextView.h"

#include <algorithm>

#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

constexpr CGFloat defaultFontSize = 12;

UIColor linkBlue() {
    return UIColor::rgba(0, 122.0 / 255, 1);
}

}  // namespace

UITextView::UITextView()
    : font_(UIFont::systemFont(defaultFontSize)),
      linkTextAttributes_{{NSForegroundColorAttributeName, linkBlue()}} {}

void UITextView::contentChanged() {
    measured_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UITextView::setText(std::string text) {
    attributedText_ = NSAttributedString(std::move(text));
    if (selectedRange_ &&
        selectedRange_->location + selectedRange_->length > attributedText_.length())
        selectedRange_.reset();
    contentChanged();
}

void UITextView::setAttributedText(NSAttributedString text) {
    attributedText_ = std::move(text);
    if (selectedRange_ &&
        selectedRange_->location + selectedRange_->length > attributedText_.length())
        selectedRange_.reset();
    contentChanged();
}

void UITextView::setFont(std::shared_ptr<UIFont> font) {
    font_ = font ? std::move(font) : UIFont::systemFont(defaultFontSize);
    contentChanged();
}

void UITextView::setTextColor(std::optional<UIColor> color) {
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    contentChanged();
}

void UITextView::setLinkTextAttributes(TextAttributes attributes) {
    linkTextAttributes_ = std::move(attributes);
    contentChanged();
}

void UITextView::setTextContainerInset(UIEdgeInsets inset) {
    textContainerInset_ = inset;
    contentChanged();
}

void UITextView::setLineFragmentPadding(CGFloat padding) {
    lineFragmentPadding_ = padding;
    contentChanged();
}

void UITextView::setMaximumNumberOfLines(int lines) {
    maximumNumberOfLines_ = lines;
    contentChanged();
}

void UITextView::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    contentChanged();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable_ && isFirstResponder() && !selectable_)
        resignFirstResponder();
}

void UITextView::setSelectable(bool selectable) {
    selectable_ = selectable;
    if (!selectable_)
        selectedRange_.reset();
}

void UITextView::setSelectedRange(std::optional<NSRange> range) {
    if (range) {
        const std::size_t length = attributedText_.length();
        range->location = std::min(range->location, length);
        range->length = std::min(range->length, length - range->location);
    }
    selectedRange_ = range;
    setNeedsDisplay();
}

bool UITextView::canPerformAction(std::string_view action) const {
    if (action == "copy:")
        return selectable_ && selectedRange_ && selectedRange_->length > 0;
    if (action == "selectAll:")
        return editable_ && !text().empty();
    return false;
}

TextStyle UITextView::textStyle() const {
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.alignment = alignment_;
    style.lineBreakMode = lineBreakMode_;
    style.numberOfLines = maximumNumberOfLines_;
    return style;
}

NSAttributedString UITextView::displayedText() const {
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
    const CGRect bounds = this->bounds();
    const auto& inset = textContainerInset_;
    return CGRect::make(
        inset.left + lineFragmentPadding_, inset.top,
        std::max<CGFloat>(bounds.size.width - inset.left - inset.right - 2 * lineFragmentPadding_,
                          0),
        std::max<CGFloat>(bounds.size.height - inset.top - inset.bottom, 0));
}

std::optional<std::pair<std::string, NSRange>> UITextView::link(CGPoint point) const {
    const auto index = TextLayout::characterIndex(displayedText(), textStyle(), textRect(), point,
                                                  TextLayout::Placement::top);
    if (!index)
        return std::nullopt;
    NSRange range;
    auto url = attributedText_.link(*index, &range);
    if (!url)
        return std::nullopt;
    return std::pair{std::move(*url), range};
}

CGSize UITextView::intrinsicContentSize() {
    if (isScrollEnabled())
        return {noIntrinsicMetric, noIntrinsicMetric};
    const auto& inset = textContainerInset_;
    const CGFloat chrome = inset.left + inset.right + 2 * lineFragmentPadding_;
    const CGFloat width = std::max<CGFloat>(frame().size.width - chrome, 0);
    if (measured_ && measured_->width == width)
        return measured_->size;
    const NSAttributedString shown = displayedText();
    const TextStyle style = textStyle();
    CGSize size = TextLayout::measure(shown, style, 0);
    if (width > 0 && size.width > width)
        size.height = TextLayout::measure(shown, style, width).height;
    size = {size.width + chrome, size.height + inset.top + inset.bottom};
    measured_ = Measured{width, size};
    return size;
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (auto delegate = this->delegate();
        editable_ && delegate && !delegate->textViewShouldBeginEditing(*this))
        return false;
    return UIScrollView::becomeFirstResponder();
}

void UITextView::didBecomeFirstResponder() {
    if (!editable_)
        return;
    UIKeyboard::show();
    UIScrollView::scrollToVisibleInEnclosingScrollView(*this);
    setNeedsDisplay();
    if (auto delegate = this->delegate())
        delegate->textViewDidBeginEditing(*this);
}

void UITextView::didResignFirstResponder() {
    selectedRange_.reset();
    setNeedsDisplay();
    if (!editable_)
        return;
    const auto window = this->window();
    if (!window || !dynamic_cast<UIKeyInput*>(window->firstResponder().get()))
        UIKeyboard::hide();
    if (auto delegate = this->delegate())
        delegate->textViewDidEndEditing(*this);
}

void UITextView::touchesEnded(const UITouches& touches, const UIEvent&) {
    if (touches.empty())
        return;
    const CGPoint point = touches.front()->locationInView(this);
    if (!pointInside(point))
        return;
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
    if (auto delegate = this->delegate())
        delegate->textViewDidChange(*this);
}

void UITextView::insertText(const std::string& text) {
    if (!editable_ || !isValidUTF8(text) || text.empty())
        return;
    replace({attributedText_.length(), 0}, text);
}

void UITextView::deleteBackward() {
    const std::string& current = text();
    if (!editable_ || current.empty())
        return;
    const std::size_t start = utf8CharacterStart(current, current.size() - 1);
    const std::size_t location = utf16Length(std::string_view(current).substr(0, start));
    replace({location, attributedText_.length() - location}, "");
}
