/*
 * Keeps an inline editor page, a full-screen editor and a rich-text widget in step. Typed changes
 * reach the widget only through richTextViewDidChangeValue, which drops reports equal to the last
 * known value; text from the full-screen editor is put into the inline page when the drawer pops,
 * so it takes the same path. In the other direction widgetStateDidChange pushes the widget's value
 * and look into the page. Focus is worked out from keyboard notifications and passed to the widget
 * by setHasFocus.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormRichTextCell.h"

#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

using orvane::view::RichTextState;
using orvane::view::RichTextWidget;

std::shared_ptr<RichTextControler> RichTextControler::make(RichTextView::RteConfig config,
                                                           std::string value) {
    return std::make_shared<RichTextControler>(std::move(config), std::move(value));
}

RichTextControler::RichTextControler(RichTextView::RteConfig config, std::string value)
    : richTextView_(RichTextView::make(RichTextView::Mode::advanced, std::move(config))),
      value_(std::move(value)) {}

void RichTextControler::viewDidLoad() {
    veltra::checkOnMainThread();
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    richTextView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(richTextView_);
    bottomConstraint_ = richTextView_->bottomAnchor().constraintEqualTo(view()->bottomAnchor());
    NSLayoutConstraint::activate({
        richTextView_->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
        richTextView_->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
        richTextView_->topAnchor().constraintEqualTo(view()->topAnchor(), 16),
        bottomConstraint_,
    });
    // The controller owns the keyboard handler and the handler owns this closure; a strong pointer
    // here would keep all of them alive for good.
    std::weak_ptr<RichTextControler> weak =
        std::static_pointer_cast<RichTextControler>(shared_from_this());
    keyboardHandler_ = KeyboardHandler::make([weak](CGFloat height) {
        auto screen = weak.lock();
        if (!screen || !screen->bottomConstraint_)
            return;
        // The constant is an offset from the view's bottom edge with y growing downwards, so it is
        // negated: a height of 300 gives -300 and ends the page 300 points higher, and 0 brings it
        // back to full height.
        screen->bottomConstraint_->setConstant(-height);
        screen->view()->layoutIfNeeded();
    });
    richTextView_->setValue(value_);
}

void RichTextControler::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    view()->endEditing(true);
}

void RichTextControler::getHtml(std::function<void(std::optional<std::string>)> completion) {
    veltra::checkOnMainThread();
    richTextView_->webView()->evaluateJavaScript(
        "ref.current.getHtml()",
        [completion = std::move(completion)](Result<WKWebView::JavaScriptResult> result) {
            // A failed script, a missing result and a result that is not a string all come out as
            // nullopt; an empty string still counts as an answer.
            if (!result || !result.value() || !result.value()->stringValue())
                completion(std::nullopt);
            else
                completion(*result.value()->stringValue());
        });
}

std::shared_ptr<FormRichTextCell> FormRichTextCell::make(
    const std::shared_ptr<RichTextWidget>& widget) {
    auto cell = makeWidgetCell<FormRichTextCell>(widget);
    // The observers are added here and not in the constructor, because a weak pointer to the cell
    // needs the shared pointer that makeWidgetCell returns.
    std::weak_ptr<FormRichTextCell> weak = cell;
    const auto center = NotificationCenter::defaultCenter();
    cell->keyboardShowObservation_ =
        center->addObserver(UIKeyboard::willShowNotification, nullptr, [weak](const Notification&) {
            if (auto cell = weak.lock())
                cell->updateFocusFromWebView();
        });
    cell->keyboardHideObservation_ =
        center->addObserver(UIKeyboard::willHideNotification, nullptr, [weak](const Notification&) {
            auto cell = weak.lock();
            if (cell && cell->hasFocus_)
                cell->setHasFocus(false);
        });
    return cell;
}

FormRichTextCell::FormRichTextCell(const std::shared_ptr<RichTextWidget>& widget)
    : FormFieldWidgetCell(widget),
      showEditorButton_(UIButton::make()),
      disabledView_(UIView::make()) {}

std::shared_ptr<const RichTextState> FormRichTextCell::richState() const {
    veltra::checkOnMainThread();
    return widgetAs<RichTextWidget>()->state();
}

void FormRichTextCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    FormFieldWidgetCell::prepareSubviews();
    const auto state = richState();
    showEditorButton_->setAccessibilityIdentifier("vka_rte_show_editor");
    auto editor = RichTextView::make(RichTextView::Mode::simple, {"", "", state->placeholder});
    layOutFieldFrame(editor, {.inputHeight = 88,
                              .helperGap = 0,
                              .labelTrailingAtMost = true,
                              .helperTrailingAtMost = true});
    if (!state->readOnly && !state->disabled)
        editor->setDelegate(std::static_pointer_cast<RichTextViewDelegate>(self()));
    richTextView_ = editor;
    const auto pencil = imageWithVeltraIcon(editIconName_, {20, 20}, UIColor::blackColor());
    // Template mode makes the icon take the button's tint, which layoutEditButton sets; the black
    // given above is not what shows. A missing icon leaves the button without an image.
    showEditorButton_->setImage(
        pencil ? pencil->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr,
        UIControlState::normal);
    std::weak_ptr<FormRichTextCell> weak = self();
    showEditorButton_->addTarget(weak, "presentEditor", UIControlEvent::touchUpInside,
                                 [weak](UIControl&) {
                                     if (auto cell = weak.lock())
                                         cell->presentEditor();
                                 });
    // The first state may have come before the editor existed.
    widgetStateDidChange();
}

void FormRichTextCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    const auto state = richState();
    const bool editable = !state->readOnly && !state->disabled;
    // Without a delegate the page's reports go nowhere, so a disabled or read-only field sends its
    // widget no changes from the page.
    if (richTextView_)
        richTextView_->setDelegate(editable ? std::static_pointer_cast<RichTextViewDelegate>(self())
                                            : std::shared_ptr<RichTextViewDelegate>());
    updateAppearance();
    if (richTextView_)
        richTextView_->setValue(state->value);
    // Remembered so that the page reporting this same value back is not taken for an edit: after a
    // state of "ab", a report of "ab" is dropped and one of "abc" goes to the widget.
    valueAfterLastChange_ = state->value;
}

void FormRichTextCell::updateAppearance() {
    veltra::checkOnMainThread();
    if (!richTextView_)
        return;
    const auto state = richState();
    const auto theme = MobileTheme::current();
    const auto& input = theme->formField.input;
    // Both overlays come off first and are put back below only where the state calls for them, so
    // a field that turns from disabled to editable loses its cover.
    disabledView_->removeFromSuperview();
    showEditorButton_->removeFromSuperview();
    auto& layer = richTextView_->layer();
    layer.borderWidth = input.borderWidth;
    richTextView_->setDisabled(state->disabled);
    const auto& webView = richTextView_->webView();
    if (state->disabled || state->readOnly) {
        disabledView_->setBackgroundColor(UIColor::clearColor());
        // UIKit skips views without user interaction when it looks for a touch's target: the clear
        // cover takes the touches of a disabled page but lets them through to a read-only one.
        disabledView_->setUserInteractionEnabled(state->disabled);
        ::addSubview(*richTextView_, disabledView_, {}, {}, Constraint::allEdges());
        richTextView_->setMode(RichTextView::Mode::viewer);
        if (state->disabled) {
            webView->setBackgroundColor(input.disabledBackgroundColor);
            layer.borderColor = input.disabledBorderColor;
            layoutEditButton();
        } else {
            webView->setBackgroundColor(input.readonlyBackgroundColor);
            layer.borderColor = input.readonlyBackgroundColor;
        }
        return;
    }
    richTextView_->setMode(RichTextView::Mode::simple);
    // An error outranks focus: a focused field with an error keeps the error border.
    if (!state->error.isNone()) {
        webView->setBackgroundColor(theme->form.buttonErrorBackgroundColor);
        layer.borderColor = theme->form.borderErrorBackgroundColor;
    } else {
        webView->setBackgroundColor(input.backgroundColor);
        layer.borderColor = hasFocus_ ? input.focusedBorderColor : input.borderColor;
    }
    layoutEditButton();
}

void FormRichTextCell::layoutEditButton() {
    veltra::checkOnMainThread();
    if (!richTextView_)
        return;
    // The button is added last, so it sits above the page and also above the cover of a disabled
    // field.
    const auto state = richState();
    ::addSubview(*richTextView_, showEditorButton_, 20, 20,
                 {Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    const auto& field = MobileTheme::current()->formField;
    showEditorButton_->setTintColor(state->disabled ? field.disabledButtonColor
                                                    : field.buttonColor);
    showEditorButton_->setEnabled(!state->disabled);
}

void FormRichTextCell::setHasFocus(bool focus) {
    veltra::checkOnMainThread();
    // Repeated notifications for the same focus stop here, so the widget hears of each change
    // once.
    if (focus == hasFocus_)
        return;
    // Stored before the calls below, so that if one of them leads back here or to
    // updateAppearance, the new focus is already in force.
    hasFocus_ = focus;
    const auto widget = widgetAs<orvane::view::FieldWidget>();
    if (!focus) {
        widget->unfocus();
    } else {
        if (auto screen = formViewController())
            screen->cellDidBeginEditing(*this);
        widget->focus();
    }
    updateAppearance();
}

// The keyboard may have come up for another field, so the cell asks its own page. If the page does
// not hold the caret the answer is false, which also ends a focus this cell still had.
void FormRichTextCell::updateFocusFromWebView() {
    veltra::checkOnMainThread();
    if (!richTextView_)
        return;
    // The web view takes the keyboard itself when its page's editor holds the caret.
    setHasFocus(richTextView_->webView()->isFirstResponder());
}

void FormRichTextCell::sendToScrollHandler() {
    const auto screen = formViewController();
    if (screen && screen->scrollHandler())
        screen->scrollHandler()->send(std::static_pointer_cast<UIView>(shared_from_this()));
}

void FormRichTextCell::richTextViewDidFocus(RichTextView&) {
    veltra::checkOnMainThread();
    sendToScrollHandler();
}

void FormRichTextCell::richTextViewDidChangeValue(RichTextView&, const std::string& value) {
    veltra::checkOnMainThread();
    // The first test drops echoes and repeats; the second drops a page report that holds only an
    // empty body.
    if (value == valueAfterLastChange_ || value == "<body></body>")
        return;
    sendToScrollHandler();
    valueAfterLastChange_ = value;
    widgetAs<orvane::view::FieldWidget>()->setValue(value);
}

void FormRichTextCell::presentEditor() {
    veltra::checkOnMainThread();
    const auto state = richState();
    const auto& drawer = DrawerViewController::shared();
    drawer->setChildControllerDelegate(
        std::static_pointer_cast<DrawerChildControllerDelegate>(self()));
    auto editor = RichTextControler::make({state->label, state->helperText, state->placeholder},
                                          state->value);
    editor->setTitle(state->label);
    if (const auto& presenter = drawer->childPresenter())
        presenter->present(editor, *drawer);
    drawer->setChildPopHandler(nullptr);
    // The member is weak, so the presenter has to keep the editor; without a presenter it ends
    // with this method and editorVC() returns null.
    editorVC_ = editor;
}

void FormRichTextCell::drawerWillPopChild(DrawerViewController&) {
    veltra::checkOnMainThread();
    auto editor = editorVC_.lock();
    if (!editor)
        return;
    std::weak_ptr<FormRichTextCell> weak = self();
    // The drawer lets the editor go as it pops: the answer keeps it (and its page) until the
    // edited text has come.
    editor->getHtml([weak, editor](std::optional<std::string> html) {
        auto cell = weak.lock();
        if (!html || !cell || *html == cell->valueAfterLastChange_ || !cell->richTextView_)
            return;
        // valueAfterLastChange_ must stay as it is here: the inline page reports the new text as a
        // change, and if it were already recorded richTextViewDidChangeValue would drop it and the
        // widget would not get the edit.
        cell->richTextView_->setValue(*html);
    });
    editor->view()->endEditing(true);
}
