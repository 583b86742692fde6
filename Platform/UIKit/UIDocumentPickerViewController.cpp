/*
 * Shows the device's files that match the wanted document types as rows of a sheet, and hands the
 * chosen ones to a delegate. A tapped row goes through toggle, which picks at once in single
 * selection, or updates selected_ and rebuilds the rows in multiple selection, where the
 * right-hand button picks the collected files. In import mode the files are copied before the
 * sheet is dismissed, and the delegate is called from the dismissal's completion. sheet_ exists
 * only once loadView has run, and showFiles depends on it.
 */
#include "Platform/UIKit/UIDocumentPickerViewController.h"

#include <fmt/format.h>
#include <algorithm>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/UIKit/PickerSheetView.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

namespace fs = std::filesystem;

namespace {

// Decimal units, with the exact count below 1000: 999 gives "999 bytes", 45,300 gives "45 KB" and
// 2,340,000 gives "2.3 MB".
std::string sizeText(std::uintmax_t bytes) {
    if (bytes < 1000)
        return fmt::format("{} bytes", bytes);
    if (bytes < 1000 * 1000)
        return fmt::format("{:.0f} KB", bytes / 1000.0);
    return fmt::format("{:.1f} MB", bytes / 1e6);
}

}  // namespace

fs::path UIDocumentPickerViewController::deviceFilesFolder() {
    const auto folder = ApplicationHome::root() / "Device" / "Files";
    // A failure here is left to the reader of the folder: in listedFiles the iterator then starts
    // at its end, and the list is empty.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

fs::path UIDocumentPickerViewController::copiesFolder() {
    return ApplicationHome::temporaryDirectory() / "Inbox";
}

std::vector<fs::path> UIDocumentPickerViewController::listedFiles() const {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(deviceFilesFolder(), error)) {
        if (!entry.is_regular_file(error))
            continue;
        const auto type = UTType::contentTypeOfItem(entry.path());
        // One matching type is enough, and conformance counts as well as equality, so asking for a
        // general type also lists its more specific kinds. With no document types, or for a file
        // of unknown type, nothing is listed.
        const bool wanted =
            type && std::any_of(documentTypes_.begin(), documentTypes_.end(),
                                [&](const std::string& t) { return type->conforms(t); });
        if (wanted)
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting by path keeps the rows in place each time
    // showFiles rebuilds them.
    std::sort(files.begin(), files.end());
    return files;
}

// All copies are made before the dismissal begins, so a failed copy returns false with the picker
// still up and the delegate not called. In the other modes the delegate gets the paths of the
// device's files themselves.
bool UIDocumentPickerViewController::pick(const std::vector<fs::path>& files) {
    if (!isShown())
        return false;
    std::vector<fs::path> urls;
    std::error_code error;
    for (const auto& file : files) {
        if (mode_ != UIDocumentPickerMode::import) {
            urls.push_back(file);
            continue;
        }
        // One folder per file: two picked files may share a name.
        const auto folder = copiesFolder() / UUIDString();
        // The device's file is the user's; the copy is the application's.
        if (!createPrivateDirectories(folder, error) ||
            !copyFilePrivately(file, folder / file.filename(), error))
            return false;
        urls.push_back(folder / file.filename());
    }
    // Held strongly so that the picker outlives its own dismissal. The delegate is looked up only
    // in the completion, so one that has gone by then is skipped.
    auto self = picker();
    dismiss(true, [self, urls = std::move(urls)] {
        if (auto delegate = self->delegate())
            delegate->documentPickerDidPickDocumentsAtURLs(*self, urls);
    });
    return true;
}

bool UIDocumentPickerViewController::tapCancel() {
    if (!isShown())
        return false;
    auto self = picker();
    dismiss(true, [self] {
        if (auto delegate = self->delegate())
            delegate->documentPickerWasCancelled(*self);
    });
    return true;
}

// Files stay in the order they were chosen, and that is the order the delegate receives: tapping
// A, B, A, A leaves B, A.
void UIDocumentPickerViewController::toggle(const fs::path& file) {
    if (!allowsMultipleSelection_) {
        pick({file});
        return;
    }
    if (auto found = std::find(selected_.begin(), selected_.end(), file); found != selected_.end())
        selected_.erase(found);
    else
        selected_.push_back(file);
    showFiles();
}

// Builds every row afresh, because the selection mark is stored in the row. The rows belong to the
// sheet, which this picker owns, so their actions capture it weakly.
void UIDocumentPickerViewController::showFiles() {
    std::weak_ptr<UIDocumentPickerViewController> weak = picker();
    std::vector<PickerSheetView::Row> rows;
    for (const auto& file : listedFiles()) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        PickerSheetView::Row row;
        row.title = file.filename().string();
        // A file whose size cannot be read keeps its row, with the detail left blank.
        row.detail = error ? std::string() : sizeText(size);
        row.selected = std::find(selected_.begin(), selected_.end(), file) != selected_.end();
        row.action = [weak, file] {
            if (auto self = weak.lock())
                self->toggle(file);
        };
        rows.push_back(std::move(row));
    }
    sheet_->setRows(std::move(rows));
    if (allowsMultipleSelection_) {
        // Set again on each rebuild so that its last argument follows the selection: false with
        // nothing chosen, true from the first file on.
        sheet_->setRightButton(
            openTitle,
            [weak] {
                if (auto self = weak.lock())
                    self->pick(self->selected_);
            },
            !selected_.empty());
    }
}

void UIDocumentPickerViewController::loadView() {
    sheet_ = PickerSheetView::make("Browse");
    std::weak_ptr<UIDocumentPickerViewController> weak = picker();
    sheet_->setLeftButton(cancelTitle, [weak] {
        if (auto self = weak.lock())
            self->tapCancel();
    });
    sheet_->setEmptyText("No Items");
    // Has to come after sheet_ is made, since it fills that sheet.
    showFiles();
    setView(sheet_);
}
