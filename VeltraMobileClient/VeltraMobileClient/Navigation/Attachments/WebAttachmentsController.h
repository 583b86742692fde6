#pragma once
// The list of a page's attachment downloads in the bottom drawer: the first progress report of a
// download opens the drawer with the list (a refused presentation cancels the download), each row
// shows its ring, percent and cancel mark while it runs and the file once it is there; a tap on a
// finished row previews it, the cancel mark removes the row and asks the shell to cancel. The
// drawer's title says whether any download still runs. Leaving the screen cancels every running
// download. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachments.h"

class WebAttachmentCell final : public UITableViewCell {
  public:
    static constexpr CGFloat rowHeight = 92;

    // The row with its content in place: the list makes its rows itself, not the table.
    static std::shared_ptr<WebAttachmentCell> make(std::string attachmentId);
    explicit WebAttachmentCell(std::string attachmentId);
    std::string kind() const override { return "WebAttachmentCell"; }

    const std::shared_ptr<FormAttachment>& attachmentView() const { return attachmentView_; }
    const std::string& attachmentId() const { return attachmentId_; }
    double progress = 0;
    std::optional<WebAttachments::Item> item;

  private:
    std::shared_ptr<FormAttachment> attachmentView_ = FormAttachment::make();
    std::string attachmentId_;
};

class WebAttachmentsController final : public UIViewController,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate {
  public:
    struct PendingItem {
        std::string attachmentId;
        double progress = 0;
        std::optional<std::string> path;
    };

    static const std::shared_ptr<WebAttachmentsController>& shared();
    WebAttachmentsController();

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<WebAttachmentCell>>& cells() const { return cells_; }
    const std::optional<PendingItem>& pendingItem() const { return pendingItem_; }

    void updateProgress(const std::string& attachmentId, bool isFirst, double progress);
    void downloadFinished(const std::string& path, const std::string& attachmentId);
    void addCell(const std::string& attachmentId);
    void removeDownload(std::string attachmentId);

    std::size_t numberOfRows(UITableView& tableView) override;
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& tableView, std::size_t row) override;
    CGFloat heightForRow(UITableView& tableView, std::size_t row) override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

  private:
    std::shared_ptr<WebAttachmentCell> cell(const std::string& attachmentId) const;
    void refreshTitle();

    std::shared_ptr<UITableView> tableView_;
    std::vector<std::shared_ptr<WebAttachmentCell>> cells_;
    std::optional<PendingItem> pendingItem_;
};
