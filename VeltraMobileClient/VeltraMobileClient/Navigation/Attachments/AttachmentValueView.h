#pragma once
// The read-only value of an attachment field: the file's icon (a ring while it downloads, a
// miniature once a picture is there, the error mark after a failure), its name and, during a
// download, a cancel button. A tap starts the engine's selection (download, or open the file);
// without an attachment it shows the empty-value placeholder and takes no taps. Main thread only.

#include <memory>
#include <string>

#include "Orvane/Widgets/Model/FieldStates.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentViews.h"

class LayoutUpdateDelegate;
namespace orvane::view {
class AttachmentWidget;
}  // namespace orvane::view

class AttachmentValueView final : public UIView, public SelectableValueView {
  public:
    using Config = AttachmentValueViewConfig;
    static constexpr const char* errorLogMessage =
        "AttachmentValueView received error progress status";

    static std::shared_ptr<AttachmentValueView> make(
        Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate);
    AttachmentValueView(Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate);
    std::string kind() const override { return "AttachmentValueView"; }

    const std::shared_ptr<AttachmentIconView>& iconView() const { return iconView_; }
    const std::shared_ptr<TextValueView>& nameView() const { return nameView_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }

    void configure(const std::string& name);
    void progressChanged(const Config::Progress& progress);
    void selectPerformed();
    void cancelPerformed();
    void clearSelection() override { nameView_->setSelectedRange(std::nullopt); }

  private:
    void setUp();
    void layOutName(bool withCancelButton);

    Config config_;
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    std::shared_ptr<AttachmentIconView> iconView_;
    std::shared_ptr<TextValueView> nameView_;
    std::shared_ptr<UIButton> cancelButton_ = UIButton::make();
    std::shared_ptr<UITapGestureRecognizer> tapRecognizer_;
    std::shared_ptr<UITapGestureRecognizer> nameTapRecognizer_;
};

namespace AttachmentFieldValueBuilder {

// The field's row: its label, and its value following the widget's transfers.
FieldViewField field(const std::shared_ptr<orvane::view::AttachmentWidget>& widget,
                     const std::shared_ptr<GadgetContext>& context,
                     std::optional<FieldChangeSources> changeSources);
// The value an engine transfer status gives.
AttachmentValueViewConfig::Progress progress(const orvane::view::AttachmentState::Status& status);

}  // namespace AttachmentFieldValueBuilder
