#include "Platform/UIKit/UITextField.h"

#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/TextLayout.h"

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
