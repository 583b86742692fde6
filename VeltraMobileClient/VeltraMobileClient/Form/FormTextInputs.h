#pragma once
// The form's text inputs, as far as the theme reaches them: their font. Main thread only.

#include <memory>

#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UITextField.h"

// The single-line text input of a form field.
class FormTextField : public UITextField {
  public:
    static std::shared_ptr<FormTextField> make() { return std::make_shared<FormTextField>(); }
    std::string kind() const override { return "FormTextField"; }
};

// The multi-line text input of a form field.
class FormTextArea : public UIView {
  public:
    static std::shared_ptr<FormTextArea> make() { return std::make_shared<FormTextArea>(); }
    std::string kind() const override { return "FormTextArea"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // The system font at 17 points until one is set; nothing restores it.
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font) {
        font_ = font ? std::move(font) : UIFont::systemFont(17);
    }

  private:
    std::string text_;
    std::shared_ptr<UIFont> font_ = UIFont::systemFont(17);
};
