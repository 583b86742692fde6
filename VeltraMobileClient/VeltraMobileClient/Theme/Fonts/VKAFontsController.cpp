#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/VKAFontsController.h"

#include <filesystem>

#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsLoader.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"

namespace {

void registerStoredFonts(const std::vector<VKAFontDefinition>& fonts) {
    for (const auto& font : fonts) {
        std::error_code error;
        if (const auto path = FontStorage::path(font);
            path && std::filesystem::exists(*path, error))
            FontsLoader::registerFont(path->string());
    }
}

}  // namespace

void VKAFontsController::prepareFonts(const std::vector<VKAFontDefinition>& requested,
                                      const URL& fontsURL, std::function<void(float)> progress,
                                      Completion completion) {
    std::vector<VKAFontDefinition> fonts;
    for (const auto& font : requested) {
        if (FontStorage::isSafeFontId(font.id))
            fonts.push_back(font);
        else
            VKTLogError([&] {
                return "Ignoring the font \"" + font.id + "\": its id is no plain file name";
            });
    }
    std::vector<VKAFontDefinition> missing;
    for (const auto& font : fonts) {
        std::error_code error;
        if (!std::filesystem::exists(*FontStorage::path(font), error))
            missing.push_back(font);
    }
    if (missing.empty()) {
        registerStoredFonts(fonts);
        completion(std::nullopt);
        return;
    }
    auto operation = std::make_shared<FontsDownloadOperation>(missing, fontsURL);
    if (progress)
        operation->setProgressHandler(std::move(progress));
    auto self = shared_from_this();
    operation->addObserver(VKTAsyncBlockObserver<FontsDownloadOperation>::withFinishHandler(
        [self, missing, fonts, completion](const std::shared_ptr<FontsDownloadOperation>& finished,
                                           const std::vector<ErrorPtr>&) {
            self->storeDownloadedFonts(finished->result(), missing, fonts);
            completion(std::nullopt);
        }));
    downloader_.operationQueue->addOperation(operation);
}

void VKAFontsController::storeDownloadedFonts(
    const std::optional<std::vector<DownloadResult>>& results,
    const std::vector<VKAFontDefinition>& missing, const std::vector<VKAFontDefinition>& all) {
    if (!results) {
        // The fonts stored by earlier starts still serve after a failed download.
        VKTLogError("The download of custom fonts failed; registering the fonts stored before");
    } else {
        if (results->size() != missing.size())
            VKTLogWarning([&] {
                return "Received " + std::to_string(results->size()) + " of " +
                       std::to_string(missing.size()) + " custom fonts";
            });
        for (const auto& result : *results) {
            const auto match = std::find_if(missing.begin(), missing.end(), [&](const auto& font) {
                return font.filename == result.filename;
            });
            if (match != missing.end())
                FontStorage::save(result.data, *match);
        }
    }
    registerStoredFonts(all);
}

void VKAFontsController::cancelRunningDownloads() {
    downloader_.operationQueue->cancelAllOperations();
}
