#include "Platform/UIKit/UITextField.h"

#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

std::string UITextField::displayedText() const {
    if (text_.empty())
        return placeholder_;
    if (!secureTextEntry_)
        return text_;
    std::string dots;
    for (std::size_t i = 0, count = utf16Length(text_); i < count; ++i)
        dots += "\u2022";
    return dots;
}

CGSize UITextField::intrinsicContentSize() {
    TextStyle style;
    style.font = font_;
    const auto shown = displayedText();
    const CGSize size = TextLayout::measure(NSAttributedString(shown.empty() ? " " : shown), style);
    return {shown.empty() ? 0 : size.width, size.height};
}

void UITextField::didBecomeFirstResponder() {
    UIKeyboard::show();
    setNeedsDisplay();
}

void UITextField::didResignFirstResponder() {
    // Another field taking over keeps the keyboard where it is.
    const auto window = this->window();
    if (!window || !dynamic_cast<UIKeyInput*>(window->firstResponder().get()))
        UIKeyboard::hide();
    setNeedsDisplay();
}

void UITextField::touchesEnded(const UITouches& touches, const UIEvent&) {
    if (!touches.empty() && pointInside(touches.front()->locationInView(this)))
        becomeFirstResponder();
}

void UITextField::insertText(const std::string& text) {
    if (!isValidUTF8(text))
        return;
    std::string kept;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            kept += c;
    }
    if (kept.empty())
        return;
    setText(text_ + kept);
}

void UITextField::deleteBackward() {
    if (text_.empty())
        return;
    std::size_t end = text_.size() - 1;
    // Back over continuation bytes to the sequence's first byte.
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80)
        --end;
    setText(text_.substr(0, end));
}
