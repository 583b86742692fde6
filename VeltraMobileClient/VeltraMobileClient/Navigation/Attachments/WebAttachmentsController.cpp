/*
 * Keeps one row for each download and ties its life to the drawer's. A first report makes a
 * pending entry and asks for the drawer; the answer either turns it into a row or cancels the
 * download. Reports that come before the answer go to the pending entry, later ones to the row. A
 * row counts as running until its `item` is set, and the title and the cancelling on leaving both
 * rest on that.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsController.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

// The attachment view's height of 76 with 8 above and 8 below makes the rowHeight of 92; change
// them together.
WebAttachmentCell::WebAttachmentCell(std::string attachmentId)
    : UITableViewCell(Style::defaultStyle, ""), attachmentId_(std::move(attachmentId)) {
    veltra::checkOnMainThread();
    ::addSubview(*contentView(), attachmentView_, {}, 76,
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top, 8),
                  Constraint::equal(NSLayoutAttribute::bottom, -8)});
    // The name over its kind, as the form's attachment cell shows a file.
    attachmentView_->applyLook(true);
    attachmentView_->nameLabel()->setText(VKTLocalizedString("Downloading..."));
}

std::shared_ptr<WebAttachmentCell> WebAttachmentCell::make(std::string attachmentId) {
    auto cell = std::make_shared<WebAttachmentCell>(std::move(attachmentId));
    // The constructor only fills the content view; it is put into the cell here.
    cell->addSubview(cell->contentView());
    return cell;
}

const std::shared_ptr<WebAttachmentsController>& WebAttachmentsController::shared() {
    static const NoDestructor<std::shared_ptr<WebAttachmentsController>> controller(
        std::make_shared<WebAttachmentsController>());
    return *controller;
}

WebAttachmentsController::WebAttachmentsController() : tableView_(UITableView::make()) {}

void WebAttachmentsController::viewDidLoad() {
    veltra::checkOnMainThread();
    UIViewController::viewDidLoad();
    // shared_from_this needs a controller already owned by a shared pointer, so this cannot move
    // to the constructor. The pointers below use the aliasing form: they share the controller's
    // ownership but point to its data source and delegate parts.
    auto self = std::static_pointer_cast<WebAttachmentsController>(shared_from_this());
    tableView_->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView_->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    tableView_->setAccessibilityIdentifier("vka_web_attachments");
    ::addSubview(*view(), tableView_, {}, {}, Constraint::allEdges());
}

std::size_t WebAttachmentsController::numberOfRows(UITableView&) {
    veltra::checkOnMainThread();
    return cells_.size();
}

std::shared_ptr<UITableViewCell> WebAttachmentsController::cellForRow(UITableView&,
                                                                      std::size_t row) {
    veltra::checkOnMainThread();
    // Rows are the stored cells themselves: each keeps its own download's state.
    return row < cells_.size() ? cells_[row] : nullptr;
}

CGFloat WebAttachmentsController::heightForRow(UITableView&, std::size_t) {
    veltra::checkOnMainThread();
    return WebAttachmentCell::rowHeight;
}

// Null means that the attachment has no row, either because the drawer has not answered yet or
// because the row was removed.
std::shared_ptr<WebAttachmentCell> WebAttachmentsController::cell(
    const std::string& attachmentId) const {
    const auto found = std::find_if(cells_.begin(), cells_.end(), [&](const auto& row) {
        return row->attachmentId() == attachmentId;
    });
    return found == cells_.end() ? nullptr : *found;
}

void WebAttachmentsController::updateProgress(const std::string& attachmentId, bool isFirst,
                                              double progress) {
    veltra::checkOnMainThread();
    // An existing row is updated even on a first report, so an attachment never gets a second row
    // from here. A later report with neither a row nor a matching pending entry, as after a
    // cancel, is ignored.
    if (auto row = cell(attachmentId)) {
        row->progress = progress;
        row->attachmentView()->showTransfer(true, progress);
        return;
    }
    if (isFirst) {
        // Set before the drawer is asked, so that an answer given within the call already finds
        // it: removeDownload posts no cancel when there is neither a row nor a pending entry.
        pendingItem_ = PendingItem{attachmentId, progress, std::nullopt};
        std::weak_ptr<WebAttachmentsController> weak =
            std::static_pointer_cast<WebAttachmentsController>(shared_from_this());
        DrawerViewController::shared()->requestPresentation(
            std::static_pointer_cast<UIViewController>(shared_from_this()), false,
            [weak, attachmentId](bool shown) {
                auto self = weak.lock();
                if (!self)
                    return;
                if (shown)
                    self->addCell(attachmentId);
                else
                    self->removeDownload(attachmentId);
            });
        return;
    }
    if (pendingItem_ && pendingItem_->attachmentId == attachmentId)
        pendingItem_->progress = progress;
}

void WebAttachmentsController::downloadFinished(const std::string& path,
                                                const std::string& attachmentId) {
    veltra::checkOnMainThread();
    if (auto row = cell(attachmentId)) {
        const auto item = WebAttachments::shared()->store(path, attachmentId);
        // Setting the item marks the row as finished. It must come before refreshTitle, which
        // would otherwise still count this row as running.
        row->item = item;
        row->attachmentView()->nameLabel()->setText(item.name);
        row->attachmentView()->showFile(item.path, false);
        refreshTitle();
        return;
    }
    // The file arrived before the drawer answered. Storing it now lets addCell find it and show
    // the row as finished from the start. Without a row or a matching pending entry, nothing is
    // stored.
    if (pendingItem_ && pendingItem_->attachmentId == attachmentId) {
        WebAttachments::shared()->store(path, attachmentId);
        pendingItem_->path = path;
    }
}

void WebAttachmentsController::addCell(const std::string& attachmentId) {
    veltra::checkOnMainThread();
    auto row = WebAttachmentCell::make(attachmentId);
    // The item is looked up at the tap, not captured: a tap does nothing while the cache has no
    // file for the attachment, or once that file is gone. Capturing the ID rather than the row
    // also keeps the row from owning itself through its handler.
    row->attachmentView()->selectHandler = [attachmentId] {
        if (auto item = WebAttachments::shared()->item(attachmentId))
            WebAttachments::shared()->present(item->path);
    };
    std::weak_ptr<WebAttachmentsController> weak =
        std::static_pointer_cast<WebAttachmentsController>(shared_from_this());
    row->attachmentView()->deleteHandler = [weak, attachmentId] {
        if (auto self = weak.lock())
            self->removeDownload(attachmentId);
    };
    if (pendingItem_) {
        row->item = WebAttachments::shared()->item(pendingItem_->attachmentId);
        if (row->item) {
            row->attachmentView()->nameLabel()->setText(row->item->name);
            row->attachmentView()->showFile(row->item->path, false);
        }
        pendingItem_.reset();
    }
    cells_.push_back(std::move(row));
    tableView_->reloadData();
    refreshTitle();
}

// Takes the ID by value, so it stays valid for the notification whatever happens to the row it
// came from. Serves both the cancel mark of a row and a refused drawer.
void WebAttachmentsController::removeDownload(std::string attachmentId) {
    veltra::checkOnMainThread();
    const auto found = std::find_if(cells_.begin(), cells_.end(), [&](const auto& row) {
        return row->attachmentId() == attachmentId;
    });
    // The row's own button may be what asks: it stays alive until the request is through.
    std::shared_ptr<WebAttachmentCell> removed;
    if (found != cells_.end()) {
        removed = *found;
        // The row leaves the list before the drawer is closed, so if closing leads to
        // viewWillDisappear, that finds no running row and does not cancel the download a second
        // time.
        cells_.erase(found);
        tableView_->reloadData();
        if (!cells_.empty())
            refreshTitle();
        else
            DrawerViewController::shared()->close();
    } else {
        if (!pendingItem_)
            return;
        pendingItem_.reset();
    }
    NotificationCenter::defaultCenter()->post(
        OrvaneNotification::didReceiveActionNotification, this,
        UserInfo{{OrvaneNotification::attachmentKey, attachmentId},
                 {OrvaneNotification::actionNameKey,
                  std::string(OrvaneNotification::cancelDownloadAttachmentAction)}});
}

void WebAttachmentsController::refreshTitle() {
    // One unfinished row is enough: with two of three rows finished, the title still says that a
    // download is in progress.
    const bool running =
        std::any_of(cells_.begin(), cells_.end(), [](const auto& row) { return !row->item; });
    const auto title =
        VKTLocalizedString(running ? "Download in progress..." : "Download finished.");
    setTitle(title);
    DrawerViewController::shared()->setTitle(title);
}

void WebAttachmentsController::viewWillDisappear(bool animated) {
    veltra::checkOnMainThread();
    UIViewController::viewWillDisappear(animated);
    // The IDs are collected first because removeDownload erases from `cells_`, which would
    // invalidate a loop over it. With A finished and B and C running, B and C are cancelled one by
    // one, and A is then cleared without a notification; its cache entry stays, so it can still be
    // previewed on a later request.
    std::vector<std::string> running;
    for (const auto& row : cells_)
        if (!row->item)
            running.push_back(row->attachmentId());
    for (const auto& id : running)
        removeDownload(id);
    cells_.clear();
    tableView_->reloadData();
}
