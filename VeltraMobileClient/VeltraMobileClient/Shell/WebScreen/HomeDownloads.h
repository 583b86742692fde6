#pragma once
// Where the client keeps what its web pages download: the "Downloads" folder of the application's
// home (0700), each file its owner's alone (0600), under the name its server suggested, made
// unique ("report (2).pdf") when that name is taken. Each end is logged in one line and answered
// on the screen by a toast: an arrived file's name with "Open" (its preview, or what can be done
// with it) and "Share" (what can be done with it), or the failure. Main thread.

#include <filesystem>
#include <map>
#include <memory>

#include "Platform/UIKit/UIDocumentInteractionController.h"
#include "Platform/WebKit/WKDownload.h"

class HomeDownloads final : public WKDownloadDelegate,
                            public UIDocumentInteractionControllerDelegate {
  public:
    // The one the client's web views share.
    static std::shared_ptr<HomeDownloads> shared();
    static std::filesystem::path folder();

    // Takes `download` over: its file goes to the folder.
    void take(const std::shared_ptr<WKDownload>& download);

    void decideDestinationUsingResponse(
        const DownloadPtr& download, const URLResponsePtr& response,
        const std::string& suggestedFilename,
        CompletionHandler<void(std::optional<URL>)> completionHandler) override;
    void downloadDidFinish(const DownloadPtr& download) override;
    void didFailWithError(const DownloadPtr& download, ErrorPtr error,
                          std::optional<Bytes> resumeData) override;

    // A name in `folder` from `suggested` that no file there has yet.
    static std::filesystem::path freeName(const std::filesystem::path& folder,
                                          const std::string& suggested);

    // The toast's actions: the file's preview (what can be done with it when it has none), or
    // what can be done with it, over the screen in front.
    void open(const std::filesystem::path& file);
    void share(const std::filesystem::path& file);
    // The file shown or offered last, while its preview or menu may still be on screen.
    const std::shared_ptr<UIDocumentInteractionController>& interaction() const {
        return interaction_;
    }

    std::shared_ptr<UIViewController> documentInteractionControllerViewControllerForPreview(
        UIDocumentInteractionController& controller) override;
    void documentInteractionControllerDidEndPreview(
        UIDocumentInteractionController& controller) override;

  private:
    std::shared_ptr<UIDocumentInteractionController> interactionFor(
        const std::filesystem::path& file);
    bool presentMenu();

    // The file each running download writes.
    std::map<const WKDownload*, std::filesystem::path> running_;
    std::shared_ptr<UIDocumentInteractionController> interaction_;
};
