#pragma once
// A single-line text field: its text, placeholder, font, colours and secure-entry flag; it takes
// the size of its text (or placeholder) on one line.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIView.h"

// When a text field shows its clear button or side view.
enum class UITextFieldViewMode { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };

class UITextField : public UIView {
  public:
    using UIView::UIView;
    static std::shared_ptr<UITextField> make() { return std::make_shared<UITextField>(); }

    std::string kind() const override { return "UITextField"; }
    const std::string& text() const { return text_; }
    void setText(std::string text) {
        text_ = std::move(text);
        invalidateIntrinsicContentSize();
    }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) {
        placeholder_ = std::move(placeholder);
        invalidateIntrinsicContentSize();
    }
    bool isSecureTextEntry() const { return secureTextEntry_; }
    void setSecureTextEntry(bool secure) {
        secureTextEntry_ = secure;
        setNeedsDisplay();
    }
    // The system font at 17 points until one is set; nothing restores it.
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font) {
        font_ = font ? std::move(font) : UIFont::systemFont(17);
        invalidateIntrinsicContentSize();
    }
    // Nothing: the platform's default (black); the placeholder is drawn in grey.
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color) {
        textColor_ = std::move(color);
        setNeedsDisplay();
    }
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment) {
        alignment_ = alignment;
        setNeedsDisplay();
    }
    // What the field shows: the text (as dots when secure), else the placeholder.
    std::string displayedText() const;
    CGSize intrinsicContentSize() override;

  private:
    std::string text_;
    std::string placeholder_;
    bool secureTextEntry_ = false;
    std::shared_ptr<UIFont> font_ = UIFont::systemFont(17);
    std::optional<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
};
