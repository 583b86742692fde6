#pragma once
// The form row of an attachment field: its label, the dashed "Attach a file" button while the
// field holds no attachment or the attached file (icon, name, information line, delete button)
// once it does, a clear overlay that takes every touch while the field is disabled, and the helper
// line. A tap starts the engine's selection (pick and upload, download, or open the file); the
// delete button cancels a running download, else deletes the attachment. Main thread only.

#include <memory>
#include <string>

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentViews.h"

namespace orvane::view {
class AttachmentWidget;
}  // namespace orvane::view

class FormAttachmentCell final : public FormFieldWidgetCell {
  public:
    static constexpr CGFloat contentHeight = 76;

    static std::shared_ptr<FormAttachmentCell> make(
        const std::shared_ptr<orvane::view::AttachmentWidget>& widget);
    explicit FormAttachmentCell(const std::shared_ptr<orvane::view::AttachmentWidget>& widget);
    std::string kind() const override { return "FormAttachmentCell"; }

    const std::shared_ptr<FormSelectAttachment>& selectAttachment() const {
        return selectAttachment_;
    }
    const std::shared_ptr<FormAttachment>& attachment() const { return attachment_; }
    const std::shared_ptr<UIView>& disabledView() const { return disabledView_; }

    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void setEnabled(bool enabled) override;

    // Puts the button or the file row in, by the state's value.
    void setUpSubviews();
    void applyStyle();
    void updateName(const std::string& name);
    void updateStatus(const orvane::view::AttachmentState::Status& status);
    static std::string errorMessage(const orvane::OrvaneException::Communication& error);
    void selectAction();
    void deleteAction();
    std::shared_ptr<const orvane::view::AttachmentState> attachmentState() const;

  private:
    std::shared_ptr<FormSelectAttachment> selectAttachment_ = FormSelectAttachment::make();
    std::shared_ptr<FormAttachment> attachment_ = FormAttachment::make();
    std::shared_ptr<UIView> disabledView_ = UIView::make();
    bool actionsInstalled_ = false;
};
