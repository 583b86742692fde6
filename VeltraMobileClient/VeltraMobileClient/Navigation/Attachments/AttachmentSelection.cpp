#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentSelection.h"

#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentPicker.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"

namespace {

std::shared_ptr<orvane::view::AttachmentWidget> attachmentSelectionShared(
    const orvane::view::AttachmentWidget& widget) {
    return std::static_pointer_cast<orvane::view::AttachmentWidget>(
        std::const_pointer_cast<orvane::view::Widget>(widget.shared_from_this()));
}

}  // namespace

void selectAttachmentFile(ComposedPresenter& sender, const orvane::view::AttachmentWidget& widget) {
    if (auto root = sender.rootController())
        selectFile(attachmentSelectionShared(widget), root);
}

void selectAttachmentFile(const FormCell& sender, const orvane::view::AttachmentWidget& widget) {
    if (auto screen = sender.formViewController())
        selectFile(attachmentSelectionShared(widget), screen);
}

void selectFile(const std::shared_ptr<orvane::view::AttachmentWidget>& widget,
                const std::shared_ptr<UIViewController>& presenting) {
    std::weak_ptr<orvane::view::AttachmentWidget> weak = widget;
    widget->select(
        [weak, presenting] {
            DocumentPicker::shared()->pick(attachmentOperationQueue(), presenting,
                                           [weak](const std::filesystem::path& file) {
                                               if (auto picked = weak.lock())
                                                   picked->upload(file.string());
                                           });
            return std::string();
        },
        [presenting](const std::string& path) {
            DocumentPresenter::shared()->present(path, attachmentOperationQueue(), presenting);
        });
}

void cancelAttachmentDownloadIfNeeded(const orvane::view::AttachmentWidget& widget) {
    if (std::holds_alternative<orvane::view::AttachmentState::Downloading>(widget.state()->status))
        widget.cancel();
}
