#pragma once
// Makes the channel configuration's custom fonts usable before the screens are built: reuses
// the files stored by earlier starts, downloads the missing ones in one request, stores what
// arrived and registers every stored font.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsDownloadOperation.h"

class VKAFontsController : public std::enable_shared_from_this<VKAFontsController> {
  public:
    enum class FontsControllerError {
        downloadIncomplete,
        downloadNotAllowed,
        downloadError,
        canceled
    };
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

  private:
    void storeDownloadedFonts(const std::optional<std::vector<DownloadResult>>& results,
                              const std::vector<VKAFontDefinition>& missing,
                              const std::vector<VKAFontDefinition>& all);

    FontDownloader downloader_;
};
