#pragma once
// The form row of a rich-text field: label, a small inline editor page of fixed height with a
// pencil in its corner, and the helper or error line. The user types inline, or taps the pencil to
// edit in a full-screen editor pushed inside the form's drawer; going back copies the edited HTML
// inline, and the inline page reports it to the widget like any typed change. Disabled and
// read-only fields show the value in the viewer page. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"

class KeyboardHandler;
class NSLayoutConstraint;
class UIButton;

namespace orvane::view {
class RichTextWidget;
struct RichTextState;
}  // namespace orvane::view

// The full-screen editor: the advanced editor page above the keyboard.
class RichTextControler : public UIViewController {
  public:
    static std::shared_ptr<RichTextControler> make(RichTextView::RteConfig config,
                                                   std::string value);
    RichTextControler(RichTextView::RteConfig config, std::string value);

    const std::shared_ptr<RichTextView>& richTextView() const { return richTextView_; }
    const std::shared_ptr<NSLayoutConstraint>& bottomConstraint() const {
        return bottomConstraint_;
    }
    // The editor's current HTML; nothing when the page answers with something else or fails.
    virtual void getHtml(std::function<void(std::optional<std::string>)> completion);

  protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

  private:
    std::shared_ptr<RichTextView> richTextView_;
    std::shared_ptr<NSLayoutConstraint> bottomConstraint_;
    std::string value_;
    std::shared_ptr<KeyboardHandler> keyboardHandler_;
};

class FormRichTextCell : public FormFieldWidgetCell,
                         public RichTextViewDelegate,
                         public DrawerChildControllerDelegate {
  public:
    static std::shared_ptr<FormRichTextCell> make(
        const std::shared_ptr<orvane::view::RichTextWidget>& widget);
    explicit FormRichTextCell(const std::shared_ptr<orvane::view::RichTextWidget>& widget);
    std::string kind() const override { return "FormRichTextCell"; }

    const std::shared_ptr<RichTextView>& richTextView() const { return richTextView_; }
    const std::shared_ptr<UIButton>& showEditorButton() const { return showEditorButton_; }
    const std::shared_ptr<UIView>& disabledView() const { return disabledView_; }
    std::shared_ptr<RichTextControler> editorVC() const { return editorVC_.lock(); }
    const std::string& valueAfterLastChange() const { return valueAfterLastChange_; }
    bool hasFocus() const { return hasFocus_; }
    // A change tells the widget of the focus, and recolours the border.
    void setHasFocus(bool focus);

    void prepareSubviews() override;
    void widgetStateDidChange() override;
    // Focus follows the page that holds the caret when the keyboard comes up.
    virtual void updateFocusFromWebView();
    virtual void presentEditor();
    virtual void updateAppearance();
    virtual void layoutEditButton();

    void richTextViewDidChangeValue(RichTextView& view, const std::string& value) override;
    void richTextViewDidFocus(RichTextView& view) override;
    void drawerWillPopChild(DrawerViewController& drawer) override;

  private:
    std::shared_ptr<const orvane::view::RichTextState> richState() const;
    void sendToScrollHandler();
    std::shared_ptr<FormRichTextCell> self() {
        return std::static_pointer_cast<FormRichTextCell>(shared_from_this());
    }

    std::shared_ptr<RichTextView> richTextView_;
    std::shared_ptr<UIButton> showEditorButton_;
    std::string editIconName_ = "pi pi-pencil-solid";
    std::weak_ptr<RichTextControler> editorVC_;
    std::shared_ptr<UIView> disabledView_;
    std::string valueAfterLastChange_;
    bool hasFocus_ = false;
    ObservationToken keyboardShowObservation_;
    ObservationToken keyboardHideObservation_;
};
