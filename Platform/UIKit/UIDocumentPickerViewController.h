#pragma once
// The system's file browser over the device's own files (deviceFilesFolder(), what the Files
// application shows), listing those of its document types. Importing copies each chosen file into
// a new folder of the application's temporary directory, so the application owns what it gets.
// The picker takes itself down, then tells its delegate, on the main thread. Tests answer for the
// user with pick() or tapCancel().

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/UIKit/UIViewController.h"

class UIDocumentPickerViewController;
class PickerSheetView;

enum class UIDocumentPickerMode { import = 0, open = 1, exportToService = 2, moveToService = 3 };

class UIDocumentPickerDelegate {
  public:
    virtual ~UIDocumentPickerDelegate() = default;
    virtual void documentPickerDidPickDocumentsAtURLs(
        UIDocumentPickerViewController& picker, const std::vector<std::filesystem::path>& urls) = 0;
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController& picker) = 0;
};

class UIDocumentPickerViewController : public UIViewController {
  public:
    static constexpr const char* openTitle = "Open";
    // Where an import puts its copies of the picked files: the application's, which clears them
    // with its data.
    static std::filesystem::path copiesFolder();
    static constexpr const char* cancelTitle = "Cancel";

    UIDocumentPickerViewController(std::vector<std::string> documentTypes,
                                   UIDocumentPickerMode mode)
        : documentTypes_(std::move(documentTypes)), mode_(mode) {}
    static std::shared_ptr<UIDocumentPickerViewController> make(
        std::vector<std::string> documentTypes, UIDocumentPickerMode mode) {
        return std::make_shared<UIDocumentPickerViewController>(std::move(documentTypes), mode);
    }

    // The device's files; created on first use under the application home's "Device/Files".
    static std::filesystem::path deviceFilesFolder();

    const std::vector<std::string>& documentTypes() const { return documentTypes_; }
    UIDocumentPickerMode mode() const { return mode_; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    std::shared_ptr<UIDocumentPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIDocumentPickerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Test drivers, as the user picks the files (imported, in this order) or cancels; false when
    // the picker is not shown or a file cannot be copied.
    bool pick(const std::vector<std::filesystem::path>& files);
    bool tapCancel();

  protected:
    void loadView() override;

  private:
    std::shared_ptr<UIDocumentPickerViewController> picker() {
        return std::static_pointer_cast<UIDocumentPickerViewController>(shared_from_this());
    }
    bool isShown() const { return presentingViewController() && !isBeingDismissed(); }
    std::vector<std::filesystem::path> listedFiles() const;
    void showFiles();
    void toggle(const std::filesystem::path& file);

    std::vector<std::string> documentTypes_;
    UIDocumentPickerMode mode_;
    bool allowsMultipleSelection_ = false;
    std::weak_ptr<UIDocumentPickerDelegate> delegate_;
    std::shared_ptr<PickerSheetView> sheet_;
    std::vector<std::filesystem::path> selected_;
};
