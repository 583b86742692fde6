#pragma once
// A single-line text field: its text, placeholder, font, colours and secure-entry flag; it takes
// the size of its text (or placeholder) on one line. A tap makes it the first responder, which
// brings the software keyboard up; typed text goes to its end.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIKeyInput.h"
#include "Platform/UIKit/UIView.h"

// When a text field shows its clear button or side view.
enum class UITextFieldViewMode { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };

class UITextField : public UIView, public UIKeyInput {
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

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool canBecomeFirstResponder() const override { return enabled_; }
    // The keyboard comes up while the field is the first responder.
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    // A tap lifted inside makes the field the first responder.
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;

    bool hasText() const override { return !text_.empty(); }
    // Appends; control characters other than tabs are left out, as a single line holds none.
    void insertText(const std::string& text) override;
    // Removes the last character (a whole UTF-8 sequence).
    void deleteBackward() override;

  private:
    std::string text_;
    std::string placeholder_;
    bool secureTextEntry_ = false;
    std::shared_ptr<UIFont> font_ = UIFont::systemFont(17);
    std::optional<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    bool enabled_ = true;
};
