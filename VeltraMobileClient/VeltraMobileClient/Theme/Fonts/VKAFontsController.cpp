/*
 * Takes a request for custom fonts through checking, downloading, storing and registering, and
 * reports the end through the request's completion. A shared Request travels along the whole path,
 * so several calls do not mix their fonts or callbacks. With a delegate set, the path pauses at
 * its questions and resumes in the callbacks given to it; without one it goes straight on. The
 * callbacks hold the controller strongly, so it must be owned by a shared_ptr and lives until they
 * are released.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/VKAFontsController.h"

#include <filesystem>

#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsLoader.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"

namespace {

// Fonts without a file on disk are passed over silently, so one that never arrived does not stop
// the others. The error_code overload keeps a failing file check from throwing; it counts as no
// file.
void registerStoredFonts(const std::vector<VKAFontDefinition>& fonts) {
    for (const auto& font : fonts) {
        std::error_code error;
        if (const auto path = FontStorage::path(font);
            path && std::filesystem::exists(*path, error))
            FontsLoader::registerFont(path->string());
    }
}

}  // namespace

struct VKAFontsController::Request {
    std::vector<VKAFontDefinition> fonts;
    std::vector<VKAFontDefinition> missing;
    URL fontsURL;
    std::function<void(float)> progress;
    Completion completion;
};

void VKAFontsController::prepareFonts(const std::vector<VKAFontDefinition>& requested,
                                      const URL& fontsURL, std::function<void(float)> progress,
                                      Completion completion) {
    auto request = std::make_shared<Request>(
        Request{{}, {}, fontsURL, std::move(progress), std::move(completion)});
    // The filter runs before any path is built: the dereference in the next loop relies on
    // FontStorage::path having a value for each id that passed.
    for (const auto& font : requested) {
        if (FontStorage::isSafeFontId(font.id))
            request->fonts.push_back(font);
        else
            VKTLogError([&] {
                return "Ignoring the font \"" + font.id + "\": its id is no plain file name";
            });
    }
    for (const auto& font : request->fonts) {
        std::error_code error;
        if (!std::filesystem::exists(*FontStorage::path(font), error))
            request->missing.push_back(font);
    }
    if (request->missing.empty()) {
        registerStoredFonts(request->fonts);
        request->completion(std::nullopt);
        return;
    }
    download(std::move(request));
}

void VKAFontsController::download(std::shared_ptr<Request> request) {
    const auto delegate = delegate_.lock();
    if (!delegate)
        return startOperation(std::move(request));
    auto self = shared_from_this();
    // The answer may come later, so the delegate is locked again inside the callback instead of
    // being kept alive by it. A refusal is not yet the end: the delegate is then asked whether to
    // go on with the fonts already stored.
    delegate->shouldDownloadAdditionalFontsOf(
        *this, FontsDownloadOperation::totalSize(request->missing), [self, request](bool allowed) {
            const auto delegate = self->delegate_.lock();
            if (allowed) {
                if (delegate)
                    delegate->didStartDownloadingFontsOfSize(*self);
                return self->startOperation(request);
            }
            // An empty list of results, unlike a missing one, means there is nothing to save but
            // the stored fonts are still registered and the request succeeds.
            if (!delegate)
                return self->storeDownloadedFonts(request, {std::vector<DownloadResult>{}});
            delegate->shouldContinueLoadingAfter(
                *self, FontsControllerError::downloadNotAllowed, [self, request](bool goOn) {
                    self->storeDownloadedFonts(
                        request, goOn ? Outcome{std::vector<DownloadResult>{}}
                                      : Outcome{std::nullopt, FontsControllerError::canceled});
                });
        });
}

void VKAFontsController::startOperation(std::shared_ptr<Request> request) {
    auto operation = std::make_shared<FontsDownloadOperation>(request->missing, request->fontsURL);
    // Must be set before the operation is queued, since the handler is read without a lock once it
    // runs.
    if (request->progress)
        operation->setProgressHandler(request->progress);
    auto self = shared_from_this();
    operation->addObserver(VKTAsyncBlockObserver<FontsDownloadOperation>::withFinishHandler(
        [self, request](const std::shared_ptr<FontsDownloadOperation>& finished,
                        const std::vector<ErrorPtr>&) {
            self->downloadFinished(request, finished->result());
        }));
    downloader_.operationQueue->addOperation(operation);
}

void VKAFontsController::downloadFinished(std::shared_ptr<Request> request,
                                          std::optional<std::vector<DownloadResult>> results) {
    auto self = shared_from_this();
    auto goOn = [self, request, results = std::move(results)] {
        // The default Outcome has no results and the error downloadError.
        if (!results)
            return self->storeDownloadedFonts(request, {});
        const auto delegate = self->delegate_.lock();
        // Only the number of files is compared: with 3 fonts missing and 2 files received the
        // delegate is asked, and going on keeps the 2 that came.
        if (results->size() == request->missing.size() || !delegate)
            return self->storeDownloadedFonts(request, {results});
        delegate->shouldContinueLoadingAfter(
            *self, FontsControllerError::downloadIncomplete, [self, request, results](bool goOn) {
                self->storeDownloadedFonts(
                    request, goOn ? Outcome{results}
                                  : Outcome{std::nullopt, FontsControllerError::canceled});
            });
    };
    if (const auto delegate = delegate_.lock())
        delegate->didFinishDownloadingFonts(*this, std::move(goOn));
    else
        goOn();
}

// Every path that needed a download ends here. A canceled outcome arises only when the delegate
// declines to go on, and it completes at once without registering anything; a failed download may
// still end in success if the delegate agrees or none is set.
void VKAFontsController::storeDownloadedFonts(std::shared_ptr<Request> request, Outcome outcome) {
    if (!outcome.results && outcome.error == FontsControllerError::canceled)
        return request->completion(FontsControllerError::canceled);
    if (!outcome.results) {
        const auto finish = [request](bool goOn) {
            if (!goOn)
                return request->completion(FontsControllerError::downloadError);
            // The fonts stored by earlier starts still serve after a failed download.
            registerStoredFonts(request->fonts);
            request->completion(std::nullopt);
        };
        VKTLogError("The download of custom fonts failed");
        if (const auto delegate = delegate_.lock())
            return delegate->shouldContinueLoadingAfter(*this, FontsControllerError::downloadError,
                                                        finish);
        return finish(true);
    }
    // Files are matched to the missing fonts by filename, and one that matches none is ignored.
    // The definition is what tells save where to write, not the name in the answer.
    for (const auto& result : *outcome.results) {
        const auto match =
            std::find_if(request->missing.begin(), request->missing.end(),
                         [&](const auto& font) { return font.filename == result.filename; });
        if (match != request->missing.end())
            FontStorage::save(result.data, *match);
    }
    registerStoredFonts(request->fonts);
    request->completion(std::nullopt);
}

// Reaches the operations already queued; a request still waiting for the delegate's answer has
// none yet.
void VKAFontsController::cancelRunningDownloads() {
    downloader_.operationQueue->cancelAllOperations();
}
