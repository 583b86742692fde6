#pragma once
// Makes the channel configuration's custom fonts usable before the screens are built: reuses
// the files stored by earlier starts, downloads the missing ones in one request, stores what
// arrived and registers every stored font.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsDownloadOperation.h"

class VKAFontsController;

enum class FontsControllerError { downloadIncomplete, downloadNotAllowed, downloadError, canceled };

// Steers a fonts controller: asked before a download and after each failure; each question is
// answered once through its completion, on any thread.
class FontsControllerDelegate {
  public:
    virtual ~FontsControllerDelegate() = default;
    virtual void shouldDownloadAdditionalFontsOf(VKAFontsController& controller, std::int64_t size,
                                                 std::function<void(bool)> completion) = 0;
    virtual void shouldContinueLoadingAfter(VKAFontsController& controller,
                                            FontsControllerError error,
                                            std::function<void(bool)> completion) = 0;
    virtual void didStartDownloadingFontsOfSize(VKAFontsController&) {}
    // The controller goes on when the handler is called.
    virtual void didFinishDownloadingFonts(VKAFontsController&,
                                           std::function<void()> completionHandler) {
        completionHandler();
    }
};

class VKAFontsController : public std::enable_shared_from_this<VKAFontsController> {
  public:
    using FontsControllerError = ::FontsControllerError;
    // Nothing on success.
    using Completion = std::function<void(std::optional<FontsControllerError>)>;

    static std::shared_ptr<VKAFontsController> make() {
        return std::make_shared<VKAFontsController>();
    }

    // Completes on the calling thread when nothing is missing, else on the main queue. A font
    // whose id is no plain file name is refused: never requested, stored or registered.
    void prepareFonts(const std::vector<VKAFontDefinition>& fonts, const URL& fontsURL,
                      std::function<void(float)> progress, Completion completion);
    void cancelRunningDownloads();

    // Held weakly; without one the controller downloads what is missing and goes on after
    // every failure.
    void setDelegate(std::weak_ptr<FontsControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  private:
    // The files that came, or the failure that ended the download.
    struct Outcome {
        std::optional<std::vector<DownloadResult>> results;
        FontsControllerError error = FontsControllerError::downloadError;
    };
    struct Request;

    void download(std::shared_ptr<Request> request);
    void startOperation(std::shared_ptr<Request> request);
    void downloadFinished(std::shared_ptr<Request> request,
                          std::optional<std::vector<DownloadResult>> results);
    void storeDownloadedFonts(std::shared_ptr<Request> request, Outcome outcome);

    FontDownloader downloader_;
    std::weak_ptr<FontsControllerDelegate> delegate_;
};
