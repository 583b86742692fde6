#pragma once
// A single-line text field: its text, placeholder, font, colours and secure-entry flag, the
// keyboard it asks for, a view that rides on the keyboard, views at its two ends and a clear
// button; it takes the size of its text (or placeholder) on one line. A tap makes it the first
// responder, which brings the software keyboard up; typed text goes to its insertion point (the
// end of the text, until the keys move it), each change first offered to the delegate (a range in
// UTF-16 units and the replacement) and then announced as editing-changed. The return key sends
// editing-did-end-on-exit. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIKeyInput.h"

class UITextField;

// When a text field shows its clear button or side view.
enum class UITextFieldViewMode { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };
// The keyboard a field asks for; the software keyboard is the same for all of them here.
enum class UIKeyboardType {
    defaultType = 0,
    asciiCapable = 1,
    numbersAndPunctuation = 2,
    url = 3,
    numberPad = 4,
    phonePad = 5,
    namePhonePad = 6,
    emailAddress = 7,
    decimalPad = 8,
};
enum class UITextAutocapitalizationType { none = 0, words = 1, sentences = 2, allCharacters = 3 };
enum class UITextAutocorrectionType { defaultType = 0, no = 1, yes = 2 };

class UITextFieldDelegate {
  public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField& field) {
        (void)field;
        return true;
    }
    virtual void textFieldDidBeginEditing(UITextField& field) { (void)field; }
    virtual void textFieldDidEndEditing(UITextField& field) { (void)field; }
    // `range` in UTF-16 units of the current text.
    virtual bool textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                                 const std::string& replacement) {
        (void)field, (void)range, (void)replacement;
        return true;
    }
    virtual bool textFieldShouldReturn(UITextField& field) {
        (void)field;
        return true;
    }
};

class UITextField : public UIControl, public UIKeyInput {
  public:
    using UIControl::UIControl;
    static std::shared_ptr<UITextField> make() { return std::make_shared<UITextField>(); }

    std::string kind() const override { return "UITextField"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    // Also drops the attributed placeholder.
    void setPlaceholder(std::string placeholder);
    const std::optional<NSAttributedString>& attributedPlaceholder() const {
        return attributedPlaceholder_;
    }
    // Sets the plain placeholder to its string as well.
    void setAttributedPlaceholder(std::optional<NSAttributedString> placeholder);
    bool isSecureTextEntry() const { return secureTextEntry_; }
    void setSecureTextEntry(bool secure) {
        secureTextEntry_ = secure;
        setNeedsDisplay();
    }
    // The system font at 17 points until one is set; nothing restores it.
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font) {
        noteAppearancePropertySet("font");
        font_ = font ? std::move(font) : UIFont::systemFont(17);
        invalidateIntrinsicContentSize();
    }
    // Nothing: the platform's default (black); the placeholder is drawn in grey.
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color) {
        noteAppearancePropertySet("textColor");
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
    bool intrinsicContentSizeFollowsFrame() const override { return false; }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) {
        autocapitalization_ = type;
    }
    UITextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(UITextAutocorrectionType type) { autocorrection_ = type; }
    // Rides on top of the software keyboard while the field is the first responder.
    const std::shared_ptr<UIView>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) {
        inputAccessoryView_ = std::move(view);
    }

    // The views at the field's ends, laid out by the field at their own sizes and shown as their
    // modes say (a field being edited is the first responder).
    const std::shared_ptr<UIView>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode mode);
    const std::shared_ptr<UIView>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<UIView> view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode mode);
    // The field's own clear button, drawn at the right end while the mode says and there is text;
    // a tap on it empties the field.
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode) {
        clearButtonMode_ = mode;
        setNeedsDisplay();
    }
    bool showsClearButton();
    // Where the text is drawn, and where it is drawn while editing: the bounds less the visible
    // side views and clear button. Subclasses inset them.
    virtual CGRect textRect(CGRect bounds);
    virtual CGRect editingRect(CGRect bounds);
    // The side views' and the clear button's places in the bounds.
    virtual CGRect leftViewRect(CGRect bounds);
    virtual CGRect rightViewRect(CGRect bounds);
    virtual CGRect clearButtonRect(CGRect bounds);
    void layoutSubviews() override;

    bool isEditing() { return isFirstResponder(); }
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    // Asks the delegate first.
    bool becomeFirstResponder() override;
    // The keyboard comes up while the field is the first responder.
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    // A tap lifted inside makes the field the first responder; one on the clear button also
    // empties it.
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;

    bool hasText() const override { return !text_.empty(); }
    // At the insertion point; control characters other than tabs are left out, as a single line
    // holds none.
    void insertText(const std::string& text) override;
    // Removes the character before the insertion point (a whole UTF-8 sequence).
    void deleteBackward() override;
    // Removes the character after it.
    void deleteForward() override;
    // One character left or right, or to the start or end (up and down: a single line's).
    void moveInsertionPoint(UITextMovement movement) override;
    // The insertion point, a byte offset into the text; the end after every setText.
    std::size_t insertionPoint() const { return insertionPoint_; }
    // What the field shows before the insertion point (dots when secure).
    std::string displayedTextBeforeInsertionPoint() const;
    // The keyboard's return key: editing-did-end-on-exit, when the delegate lets it.
    void pressReturn();

  private:
    // Offers the change to the delegate, applies it and announces it.
    void replace(NSRange range, const std::string& replacement);
    bool showsView(UITextFieldViewMode mode);
    void placeSideViews();

    std::string text_;
    std::size_t insertionPoint_ = 0;
    std::string placeholder_;
    std::optional<NSAttributedString> attributedPlaceholder_;
    bool secureTextEntry_ = false;
    std::shared_ptr<UIFont> font_ = UIFont::systemFont(17);
    std::optional<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    UIKeyboardType keyboardType_ = UIKeyboardType::defaultType;
    UITextAutocapitalizationType autocapitalization_ = UITextAutocapitalizationType::sentences;
    UITextAutocorrectionType autocorrection_ = UITextAutocorrectionType::defaultType;
    std::shared_ptr<UIView> inputAccessoryView_;
    std::shared_ptr<UIView> leftView_;
    std::shared_ptr<UIView> rightView_;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewMode::never;
    UITextFieldViewMode rightViewMode_ = UITextFieldViewMode::never;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::never;
};
