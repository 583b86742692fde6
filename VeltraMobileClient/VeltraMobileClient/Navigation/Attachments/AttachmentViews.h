#pragma once
// The views every attachment shows: the square icon of the file's kind (a miniature for a
// readable picture, a progress ring while a transfer runs, an error mark after a failure), the
// attached-file row of forms and of the download list (icon, name, information line, delete or
// cancel button) and the dashed "Attach a file" button. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CircleProgressBar.h"

enum class AttachmentFileType { attachment, audio, doc, image, pdf, presentation, xml };

// By the lower-cased extension; anything unknown (or none) is `attachment`.
AttachmentFileType attachmentFileType(std::string_view fileExtension);
std::string_view rawText(AttachmentFileType type);
// "media_icon_" and the raw text; a picture without its file shows the plain attachment icon.
std::string iconName(AttachmentFileType type);

class AttachmentIconView final : public UIView {
  public:
    struct File {
        std::string path;  // a local path or a bare file name
    };
    struct Progress {
        double percent = 0;
    };
    struct Empty {};
    struct Error {};
    using State = std::variant<File, Progress, Empty, Error>;

    static constexpr const char* errorIconName = "media_icon_error";

    static std::shared_ptr<AttachmentIconView> make(State state);
    explicit AttachmentIconView(State state);
    std::string kind() const override { return "AttachmentIconView"; }

    const State& state() const { return state_; }
    // Every assignment redraws.
    void setState(State state);

    const std::shared_ptr<UIImageView>& miniature() const { return miniature_; }
    // Only while a progress is shown.
    const std::shared_ptr<CircleProgressBar>& progress() const { return progress_; }

  private:
    void redraw();
    void showMiniature();
    void showRing();

    State state_;
    std::shared_ptr<UIImageView> miniature_;
    std::shared_ptr<CircleProgressBar> progress_;
};

// The "✕" cancel mark of a running download on a button's normal state.
void styleCancelMark(UIButton& button);

// The attached file: tapping the row selects, the button deletes or cancels.
class FormAttachment final : public UIView {
  public:
    enum class DeleteButtonState { delete_, cancel, hidden };

    // With its subviews laid out and its actions installed.
    static std::shared_ptr<FormAttachment> make();
    explicit FormAttachment(CGRect frame = CGRectZero);
    std::string kind() const override { return "FormAttachment"; }

    std::function<void()> selectHandler;
    std::function<void()> deleteHandler;

    const std::shared_ptr<AttachmentIconView>& iconView() const { return iconView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }
    const std::optional<DeleteButtonState>& deleteButtonState() const { return deleteButtonState_; }

    bool isError() const { return isError_; }
    void setError(bool error);

    void selectAction();
    void deleteAction();
    // The look and the delete button of a form's attachment.
    void applyStyle(bool enabled);
    // The theme's fonts and colours alone (the name over its kind), as a form's enabled or
    // disabled attachment shows them; the delete button keeps its state.
    void applyLook(bool enabled);
    // "PDF file" for a name ending in .pdf; a name without extension leaves the line.
    void showFileInfo(const std::string& path);
    void configureDeleteButton(DeleteButtonState state);
    void showProgress(double percent);
    // The ring, the cancel mark and, when asked, the whole percent ("42%").
    void showTransfer(bool showsPercent, double percent);
    void showFile(const std::string& path, bool showsDelete);
    void showError(const std::string& message);

  private:
    void installLayout();
    void setDeleteButtonState(DeleteButtonState state);
    void applyNameColor();

    std::shared_ptr<AttachmentIconView> iconView_;
    std::shared_ptr<UILabel> nameLabel_ = UILabel::make();
    std::shared_ptr<UILabel> infoLabel_ = UILabel::make();
    std::shared_ptr<UIButton> deleteButton_ = UIButton::make();
    std::optional<DeleteButtonState> deleteButtonState_;
    bool isError_ = false;
};

// The dashed "Attach a file" button.
class FormSelectAttachment final : public UIButton {
  public:
    static std::shared_ptr<FormSelectAttachment> make() {
        return std::make_shared<FormSelectAttachment>();
    }
    FormSelectAttachment();
    std::string kind() const override { return "FormSelectAttachment"; }

    bool isError = false;
    // The look and the delete button of a form's attachment.
    void applyStyle(bool enabled);
    // The theme's fonts and colours alone (the name over its kind), as a form's enabled or
    // disabled attachment shows them; the delete button keeps its state.
    void applyLook(bool enabled);
    void draw(CGRect rect) override;

  protected:
    void stateDidChange() override;
};
