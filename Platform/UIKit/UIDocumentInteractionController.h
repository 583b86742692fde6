#pragma once
// Shows a local file to the user: a full-screen preview (the file in a browser page of the WebKit
// stand-in, with "Done") for the types a browser shows, and an options menu of what can be done
// with the file (the actions the device offers, a preview entry for files that can be previewed,
// and "Cancel"). A device that offers nothing for a file presents no menu. The delegate gives the
// controller to preview from and hears of the preview's begin and end and of the menu going away.
// Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIViewController.h"

class UIAlertController;
class UIDocumentInteractionController;
class UIView;
class WKWebView;

class UIDocumentInteractionControllerDelegate {
  public:
    virtual ~UIDocumentInteractionControllerDelegate() = default;
    virtual std::shared_ptr<UIViewController> documentInteractionControllerViewControllerForPreview(
        UIDocumentInteractionController& controller) {
        (void)controller;
        return nullptr;
    }
    virtual void documentInteractionControllerWillBeginPreview(UIDocumentInteractionController&) {}
    virtual void documentInteractionControllerDidEndPreview(UIDocumentInteractionController&) {}
    virtual void documentInteractionControllerDidDismissOptionsMenu(
        UIDocumentInteractionController&) {}
};

// The preview's screen.
class UIDocumentPreviewController : public UIViewController {
  public:
    static constexpr const char* doneTitle = "Done";

    explicit UIDocumentPreviewController(std::filesystem::path url) : url_(std::move(url)) {}
    const std::filesystem::path& url() const { return url_; }
    const std::shared_ptr<WKWebView>& webView() const { return webView_; }
    // Test driver, as the user taps "Done"; false when the preview is not shown.
    bool tapDone();

    std::function<void()> onDone;

  protected:
    void loadView() override;

  private:
    std::filesystem::path url_;
    std::shared_ptr<WKWebView> webView_;
};

class UIDocumentInteractionController
    : public std::enable_shared_from_this<UIDocumentInteractionController> {
  public:
    static constexpr const char* previewActionTitle = "Quick Look";

    static std::shared_ptr<UIDocumentInteractionController> make(std::filesystem::path url) {
        return std::make_shared<UIDocumentInteractionController>(std::move(url));
    }
    explicit UIDocumentInteractionController(std::filesystem::path url);

    const std::filesystem::path& url() const { return url_; }
    std::string name() const { return url_.filename().string(); }
    // The file's own type identifier unless set.
    const std::optional<std::string>& uti() const { return uti_; }
    void setUTI(std::optional<std::string> uti) { uti_ = std::move(uti); }
    std::shared_ptr<UIDocumentInteractionControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<UIDocumentInteractionControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Whether the type is one the preview shows: pictures a browser draws, texts and PDF files.
    bool canPreview() const;
    // False, presenting nothing, when the file cannot be previewed or the delegate gives no
    // controller.
    bool presentPreview(bool animated);
    // The menu from the rectangle of the view (its popover anchor on a large screen); false,
    // presenting nothing, when nothing can be done with the file.
    bool presentOptionsMenu(CGRect rect, const std::shared_ptr<UIView>& view, bool animated);
    void dismissMenu(bool animated);
    void dismissPreview(bool animated);

    // While shown.
    std::shared_ptr<UIDocumentPreviewController> previewController() const { return preview_; }
    std::shared_ptr<UIAlertController> optionsMenu() const { return menu_; }

    // The device action that keeps a copy of the file in the device's Files (`filesFolder()`,
    // under a free name) and says so in an alert.
    static constexpr const char* saveToFilesActionTitle = "Save to Files";
    static std::filesystem::path filesFolder();

    // The actions the device offers for files (the same for every file); by default "Save to
    // Files". Empty: no menu for files that cannot be previewed.
    static void setDeviceActions(std::vector<std::string> titles);
    static std::vector<std::string> deviceActions();

  private:
    std::string typeIdentifier() const;
    void menuDidGoAway(bool previewChosen);
    void saveToFiles(const std::shared_ptr<UIViewController>& presenter);

    std::filesystem::path url_;
    std::optional<std::string> uti_;
    std::weak_ptr<UIDocumentInteractionControllerDelegate> delegate_;
    std::shared_ptr<UIDocumentPreviewController> preview_;
    std::shared_ptr<UIAlertController> menu_;
};
