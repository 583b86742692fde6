#pragma once
// How every attachment view starts the engine's selection and cancels a download: the engine
// decides by the field's state whether to ask for a file (the picker, whose file is uploaded once
// chosen), to download the attachment, or to open the downloaded file (a preview). Main thread
// only.

#include <memory>

namespace orvane::view {
class AttachmentWidget;
}  // namespace orvane::view

class ComposedPresenter;
class FormCell;
class UIViewController;

// Starts the selection from the screen that shows `widget`: the presenter's root controller, or
// the row's form screen; nothing happens when it has gone.
void selectAttachmentFile(ComposedPresenter& sender, const orvane::view::AttachmentWidget& widget);
void selectAttachmentFile(const FormCell& sender, const orvane::view::AttachmentWidget& widget);

// The engine's selection with a file-asking callback (it answers at once with no file; the
// picker's choice is uploaded when it comes) and a file-opening one, both presenting from
// `presenting`.
void selectFile(const std::shared_ptr<orvane::view::AttachmentWidget>& widget,
                const std::shared_ptr<UIViewController>& presenting);

// Cancels the widget's download when one runs.
void cancelAttachmentDownloadIfNeeded(const orvane::view::AttachmentWidget& widget);
