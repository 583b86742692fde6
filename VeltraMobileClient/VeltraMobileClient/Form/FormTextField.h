#pragma once
// The single-line input of every text-like form row, bound for its life to one field widget: from
// the widget's kind and state it chooses the keyboard, the characters that may be typed, a number
// formatter (numbers are typed in the user's locale and handed on in the model form), a currency
// or percent sign beside the text, and it draws its border, background and text colours for the
// states normal, focused, error, read-only and disabled. It sends the widget focus and unfocus
// itself, and a value where the user acts on it directly (the number pad's bar, a number that
// does not read at the end of editing); the owning row reads the typed value. The advanced-border
// flavour draws its border side by side, so that two fields join into one framed control. And the
// multi-line input of text areas. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LayerBordersHandler.h"

class InputTextFormatter;
class UIToolbar;
namespace orvane::view {
class FieldWidget;
}

class FormTextField : public UITextField, public UITextFieldDelegate {
  public:
    static std::shared_ptr<FormTextField> make(
        const std::shared_ptr<orvane::view::FieldWidget>& fieldWidget);
    explicit FormTextField(const std::shared_ptr<orvane::view::FieldWidget>& fieldWidget);
    std::string kind() const override { return "FormTextField"; }

    // The characters the user may type, when the field restricts them (a change that holds any
    // other character is refused whole); nothing: no restriction.
    const std::optional<std::u32string>& allowedCharacters() const { return allowed_; }
    UIEdgeInsets textPadding() const { return textPadding_; }
    std::function<void()> willGetFocus;
    // Set, a tap runs it instead of starting to edit.
    std::function<void()> customTapAction;
    bool isReadOnly() const { return isReadOnly_; }
    void setReadOnly(bool readOnly) { isReadOnly_ = readOnly; }
    bool isDisabled() const { return isDisabled_; }
    void setDisabled(bool disabled) { isDisabled_ = disabled; }
    const std::shared_ptr<InputTextFormatter>& inputFormatter() const { return inputFormatter_; }
    // The currency or percent sign shown beside the text.
    const std::shared_ptr<UIView>& unitView() const { return unitView_; }
    const std::shared_ptr<UIToolbar>& numberPadToolbar() const { return numberPadToolbar_; }

    virtual void setBorderColor(std::optional<UIColor> color);
    virtual void setBorderWidth(CGFloat width);
    virtual void setCornerRadius(CGFloat radius);

    // The model value of the typed text: the formatter's conversion when it has one that reads
    // the text, else the text itself.
    std::string value() const;
    void configureForWidget();
    // Enabled state, colours, placeholder, side views and border width.
    void updateAppearance();
    // For rows whose field never becomes the first responder (picker board cells).
    void setFocused(bool focused);
    // The view (an icon or a spinner) at the trailing end, `rightPadding` from it.
    void setRightAccessoryView(const std::shared_ptr<UIView>& view, CGFloat rightPadding);
    void updatePlaceholder();
    void updateAccessoryViewModes(bool readOnly);

    CGRect textRect(CGRect bounds) override;
    CGRect editingRect(CGRect bounds) override;
    // A field whose height a required constraint fixes offers the layout no height of its own
    // (its text's would never win there, and costs two constraints and a measurement).
    void setHeightFixed(bool fixed);
    CGSize intrinsicContentSize() override;

    bool textFieldShouldBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                         const std::string& replacement) override;

    void inputDidChange();
    void numberPadClear();
    void plusMinusPressed();

  protected:
    // The delegate, the return key and change targets and the widget's configuration, once made.
    void setUp();
    std::shared_ptr<orvane::view::FieldWidget> fieldWidget() const;

  private:
    void keyboardType();
    void setUpInputFormatter();
    void setUpInputRestrictions();
    void addNumberPadToolbar();
    void setUnitView(const std::string& sign, bool trailing);

    std::optional<std::u32string> allowed_;
    UIEdgeInsets textPadding_{0, 10, 0, 10};
    std::weak_ptr<orvane::view::FieldWidget> fieldWidget_;
    bool isReadOnly_ = false;
    bool isDisabled_ = false;
    bool heightFixed_ = false;
    std::shared_ptr<InputTextFormatter> inputFormatter_;
    std::shared_ptr<UIView> unitView_;
    std::shared_ptr<UIToolbar> numberPadToolbar_;
};

class FormAdvancedBorderTextField : public FormTextField {
  public:
    static std::shared_ptr<FormAdvancedBorderTextField> make(
        const std::shared_ptr<orvane::view::FieldWidget>& fieldWidget);
    using FormTextField::FormTextField;
    std::string kind() const override { return "FormAdvancedBorderTextField"; }

    LayerBordersHandler& bordersHandler();
    std::function<void(const UIColor&)> willChangeBorderColor;

    void setBorderColor(std::optional<UIColor> color) override;
    void setBorderWidth(CGFloat width) override;
    void setCornerRadius(CGFloat radius) override;
    void layoutSubviews() override;

  private:
    std::unique_ptr<LayerBordersHandler> bordersHandler_;
};

class FormTextArea;

// What a text area tells its owner.
class FormTextAreaDelegate {
  public:
    virtual ~FormTextAreaDelegate() = default;
    virtual void textAreaDidBeginEditing(FormTextArea& area) = 0;
    // The whole new text; false refuses the change.
    virtual bool textAreaShouldChangeText(FormTextArea& area, const std::string& newText) = 0;
    virtual void textAreaDidChange(FormTextArea& area) = 0;
    virtual void textAreaDidEndEditing(FormTextArea& area) = 0;
};

class FormTextArea : public UITextView, public UITextViewDelegate {
  public:
    static std::shared_ptr<FormTextArea> make();
    FormTextArea();
    std::string kind() const override { return "FormTextArea"; }

    bool showsPlaceholder() const { return showsPlaceholder_; }
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder) {
        placeholder_ = std::move(placeholder);
    }
    std::shared_ptr<FormTextAreaDelegate> formTextAreaDelegate() const {
        return formTextAreaDelegate_.lock();
    }
    void setFormTextAreaDelegate(std::weak_ptr<FormTextAreaDelegate> delegate) {
        formTextAreaDelegate_ = std::move(delegate);
    }
    bool isReadOnly() const { return isReadOnly_; }
    void setReadOnly(bool readOnly) { isReadOnly_ = readOnly; }
    bool isDisabled() const { return isDisabled_; }
    void setDisabled(bool disabled) { isDisabled_ = disabled; }
    bool hasErrors() const { return hasErrors_; }
    void setHasErrors(bool hasErrors) { hasErrors_ = hasErrors; }

    // The typed text, without the placeholder.
    std::string typedText() const;
    // Shows the placeholder while the text is empty.
    void setTypedText(const std::string& text);
    void updateAppearance();
    void showPlaceholder(bool show);
    void showPlaceholderIfNeeded();
    void updateBorderColor();

    void textViewDidBeginEditing(UITextView& view) override;
    bool textViewShouldChangeText(UITextView& view, NSRange range,
                                  const std::string& replacement) override;
    void textViewDidChange(UITextView& view) override;
    void textViewDidEndEditing(UITextView& view) override;

  private:
    bool showsPlaceholder_ = false;
    std::optional<std::string> placeholder_;
    std::weak_ptr<FormTextAreaDelegate> formTextAreaDelegate_;
    bool isReadOnly_ = false;
    bool isDisabled_ = false;
    bool hasErrors_ = false;
};

// The number of user-perceived characters of a text.
std::size_t graphemeCount(const std::string& text);
