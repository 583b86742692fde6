/*
 * Keeps an attachment row in step with its widget's state. setUpSubviews() places either the
 * select button or the file row between label and helper text; widgetStateDidChange() then updates
 * name, status, error look and style in that order, and goes back to setUpSubviews() only when the
 * value turns from empty to filled or the reverse. Whether the row is enabled is not stored in a
 * flag: the presence of disabledView_ in the view tree says so, and applyStyle() reads it there.
 * Taps go to selectAction() and deleteAction(), which work on the widget and leave the display to
 * later state changes, apart from clearing the error look.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAttachmentCell.h"

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentSelection.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

std::shared_ptr<FormAttachmentCell> FormAttachmentCell::make(
    const std::shared_ptr<orvane::view::AttachmentWidget>& widget) {
    return makeWidgetCell<FormAttachmentCell>(widget);
}

FormAttachmentCell::FormAttachmentCell(
    const std::shared_ptr<orvane::view::AttachmentWidget>& widget)
    : FormFieldWidgetCell(widget) {
    veltra::checkOnMainThread();
    disabledView_->setAccessibilityIdentifier("vka_form_attachment_disabled");
}

std::shared_ptr<const orvane::view::AttachmentState> FormAttachmentCell::attachmentState() const {
    veltra::checkOnMainThread();
    return orvane::view::stateAs<orvane::view::AttachmentState>(widget()->state());
}

void FormAttachmentCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    // The subviews are placed first, so the base class's step finds the label and the helper text
    // already in the row.
    setUpSubviews();
    FormFieldWidgetCell::prepareSubviews();
}

// Can run again at any time after the first layout. Removing a view also removes its constraints,
// which lets the helper text be anchored anew to whichever content view is now in place; the label
// never moves and is added only once.
void FormAttachmentCell::setUpSubviews() {
    veltra::checkOnMainThread();
    const auto state = attachmentState();
    selectAttachment_->removeFromSuperview();
    attachment_->removeFromSuperview();
    helperTextView()->removeFromSuperview();
    if (!label()->superview())
        ::addSubview(*this, label(), {}, {},
                     {Constraint::equal(NSLayoutAttribute::top, 10),
                      Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::lessThanOrEqual(NSLayoutAttribute::trailing, -16)});
    // An empty value means that no file is attached, so the button is shown; otherwise the file
    // row takes the same place.
    const std::shared_ptr<UIView> content =
        state->value.empty() ? std::shared_ptr<UIView>(selectAttachment_) : attachment_;
    ::addSubview(*this, content, {}, contentHeight,
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*label(), NSLayoutAttribute::bottom), 5)});
    ::addSubview(*this, helperTextView(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*content, NSLayoutAttribute::bottom), 4),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    if (!actionsInstalled_) {
        // Installed once: a row laid out again still answers one tap once.
        actionsInstalled_ = true;
        // The cell owns both views and they own these handlers, so a strong pointer here would
        // form a cycle and the cell would never be released.
        std::weak_ptr<FormAttachmentCell> weak =
            std::static_pointer_cast<FormAttachmentCell>(shared_from_this());
        selectAttachment_->addTarget(weak, "selectAction", UIControlEvent::touchUpInside,
                                     [weak](UIControl&) {
                                         if (auto cell = weak.lock())
                                             cell->selectAction();
                                     });
        attachment_->selectHandler = [weak] {
            if (auto cell = weak.lock())
                cell->selectAction();
        };
        attachment_->deleteHandler = [weak] {
            if (auto cell = weak.lock())
                cell->deleteAction();
        };
    }
    // Comes after the content is added, so that an overlay put in now lies above it and receives
    // the touches.
    setEnabled(!state->disabled);
    if (!state->value.empty())
        attachment_->showFile(state->value, true);
    // The status goes last, so a running or failed transfer has the final say over the plain file
    // display set just before.
    updateStatus(state->status);
}

// The overlay has the same margins, top offset and height as the content view and so covers it
// exactly. Repeated calls with the same value change nothing.
void FormAttachmentCell::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    if (enabled) {
        disabledView_->removeFromSuperview();
        return;
    }
    if (disabledView_->superview())
        return;
    ::addSubview(*this, disabledView_, {}, contentHeight,
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*label(), NSLayoutAttribute::bottom), 5)});
}

void FormAttachmentCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    const auto state = attachmentState();
    // The name comes before the status, because it may swap the button for the file row on which
    // the status is then shown.
    updateName(state->value);
    updateStatus(state->status);
    const bool error = !state->error.isNone();
    selectAttachment_->isError = error;
    selectAttachment_->setNeedsDisplay();
    // A failed transfer keeps its error look (name colour and mark) until the next transfer; a
    // field without a field error would otherwise clear it in the same update.
    attachment_->setError(
        error || std::holds_alternative<orvane::view::AttachmentState::Error>(state->status));
    applyStyle();
}

void FormAttachmentCell::updateName(const std::string& name) {
    veltra::checkOnMainThread();
    // The label itself remembers the last name, and a label without text counts as empty. An
    // unchanged name ends here, so frequent progress updates cause no new layout.
    if (attachment_->nameLabel()->text().value_or("") == name)
        return;
    attachment_->nameLabel()->setText(name);
    // Going from no name to "a.pdf" while the button is in place lays the row out again; going
    // from "a.pdf" to "b.pdf" only changes the label.
    if ((!name.empty() && selectAttachment_->superview()) ||
        (name.empty() && attachment_->superview()))
        setUpSubviews();
}

// A status of any other kind, or a ready one with an empty path, leaves the file row as it is.
void FormAttachmentCell::updateStatus(const orvane::view::AttachmentState::Status& status) {
    veltra::checkOnMainThread();
    using orvane::view::AttachmentState;
    if (const auto* ready = std::get_if<AttachmentState::Ready>(&status)) {
        if (!ready->filePath.empty())
            attachment_->showFile(ready->filePath, true);
    } else if (const auto* uploading = std::get_if<AttachmentState::Uploading>(&status)) {
        attachment_->showProgress(uploading->progress);
        attachment_->infoLabel()->setText(VKTLocalizedString("Uploading..."));
    } else if (const auto* downloading = std::get_if<AttachmentState::Downloading>(&status)) {
        attachment_->showProgress(downloading->progress);
        // Progress arrives repeatedly during a download, so the button is set to cancel only when
        // it does not show that yet.
        if (attachment_->deleteButtonState() != FormAttachment::DeleteButtonState::cancel)
            attachment_->configureDeleteButton(FormAttachment::DeleteButtonState::cancel);
    } else if (const auto* failed = std::get_if<AttachmentState::Error>(&status)) {
        // A failure may come without an error object, and then the general text stands in.
        attachment_->showError(failed->error ? errorMessage(*failed->error)
                                             : VKTLocalizedString("Internal error. Contact admin"));
    }
}

// The error's own message wins over the localized text for internal, network and response errors.
// A network error without a message shows its code, so 503 gives "HTTP error: 503. Contact admin"
// before translation. A cancelled operation has a fixed text whatever its message says, and any
// kind not tested here ends at the last line.
std::string FormAttachmentCell::errorMessage(const orvane::OrvaneException::Communication& error) {
    using Communication = orvane::OrvaneException::Communication;
    const auto& message = error.message();
    if (dynamic_cast<const Communication::Internal*>(&error))
        return message.value_or(VKTLocalizedString("Internal error. Contact admin"));
    if (const auto* network = dynamic_cast<const Communication::Network*>(&error))
        return message ? *message
                       : VKTLocalizedFormat("HTTP error: %i. Contact admin",
                                            {static_cast<std::int64_t>(network->code())});
    if (dynamic_cast<const Communication::IncorrectResponse*>(&error))
        return message.value_or(VKTLocalizedString("Incorrect server response. Contact admin"));
    if (dynamic_cast<const Communication::Cancelled*>(&error))
        return VKTLocalizedString("Operation cancelled");
    return VKTLocalizedString("Not yet implemented. Contact admin");
}

void FormAttachmentCell::applyStyle() {
    veltra::checkOnMainThread();
    // Valid only after setEnabled() has put the overlay in or taken it out for the current state.
    const bool enabled = !disabledView_->superview();
    attachment_->applyStyle(enabled);
    selectAttachment_->applyStyle(enabled);
    disabledView_->setBackgroundColor(UIColor::clearColor());
}

void FormAttachmentCell::selectAction() {
    veltra::checkOnMainThread();
    auto screen = formViewController();
    auto widget = widgetAs<orvane::view::AttachmentWidget>();
    // Selection needs a screen to present on, so a tap does nothing while the cell has no form
    // screen or its widget is gone.
    if (screen && widget)
        selectFile(widget, screen);
}

void FormAttachmentCell::deleteAction() {
    veltra::checkOnMainThread();
    // The error look goes at once, without waiting for the widget to report a new state.
    attachment_->setError(false);
    const auto widget = widgetAs<orvane::view::AttachmentWidget>();
    if (!widget)
        return;
    // During a download the attachment itself is to stay, so only the transfer is cancelled. In
    // every other status, uploading included, the attachment is deleted.
    if (std::holds_alternative<orvane::view::AttachmentState::Downloading>(
            attachmentState()->status))
        widget->cancel();
    else
        widget->delete_();
}
