/*
 * Receives downloads from the web views, gives each a free file name and answers on screen when it
 * ends. take makes the shared object the delegate; the destination callback then records the path
 * in running_, and the finish or failure callback removes it again. The toast's buttons lead to
 * open and share, which work through the one document controller held in interaction_.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/HomeDownloads.h"

#include <fmt/format.h>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* logTag = "HomeDownloads";

}  // namespace

std::shared_ptr<HomeDownloads> HomeDownloads::shared() {
    // Delegates are handed out as weak pointers, so this static is what keeps the object alive
    // between callbacks.
    static NoDestructor<std::shared_ptr<HomeDownloads>> downloads(
        std::make_shared<HomeDownloads>());
    return *downloads;
}

fs::path HomeDownloads::folder() {
    return ApplicationHome::root() / "Downloads";
}

void HomeDownloads::take(const std::shared_ptr<WKDownload>& download) {
    veltra::checkOnMainThread();
    download->setDelegate(std::weak_ptr<WKDownloadDelegate>(shared()));
}

// The number goes before the last extension: a taken "data.tar.gz" becomes "data.tar (2).gz", then
// "data.tar (3).gz".
fs::path HomeDownloads::freeName(const fs::path& folder, const std::string& suggested) {
    const fs::path name(suggested);
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    fs::path candidate = folder / name;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link also counts as taken. If the status
    // cannot be read, the loop ends with the current candidate.
    for (int number = 2; fs::exists(fs::symlink_status(candidate, error)); ++number)
        candidate = folder / fmt::format("{} ({}){}", stem, number, extension);
    return candidate;
}

void HomeDownloads::decideDestinationUsingResponse(
    const DownloadPtr& download, const URLResponsePtr&, const std::string& suggestedFilename,
    CompletionHandler<void(std::optional<URL>)> completionHandler) {
    veltra::checkOnMainThread();
    const fs::path downloads = folder();
    std::error_code error;
    if (!createPrivateDirectories(downloads, error)) {
        VKTLogError(logTag, [&] {
            return fmt::format("Cannot keep the download {}: {}.", suggestedFilename,
                               error.message());
        });
        // Nothing has been entered in running_ yet, so a later failure is reported without a file
        // name.
        completionHandler(std::nullopt);
        return;
    }
    // The download fails rather than replace a file that appears under this name meanwhile.
    const fs::path file = freeName(downloads, suggestedFilename);
    // Recorded before the handler lets the download proceed, so the end callbacks can find it. The
    // key is a bare address: both ends must erase it, or a later download at that address could
    // inherit the path.
    running_[download.get()] = file;
    completionHandler(URL::fileURL(file));
}

void HomeDownloads::downloadDidFinish(const DownloadPtr& download) {
    veltra::checkOnMainThread();
    const auto found = running_.find(download.get());
    if (found == running_.end())
        return;
    // Copied, because erasing the entry destroys the string behind found.
    const fs::path file = found->second;
    running_.erase(found);
    VKTLogInfo(logTag, [&] { return fmt::format("Downloaded {}.", file.string()); });
    // Nothing on screen yet (a window still to come): the log line is the answer.
    if (!keyWindowTopController())
        return;
    VKTToastCoordinator::shared()->show(
        VKTLocalizedFormat("Downloaded %@", {file.filename().string()}), nullptr,
        {{VKTLocalizedString("Open"), [file] { shared()->open(file); }},
         {VKTLocalizedString("Share"), [file] { shared()->share(file); }}});
}

// The controller has to be kept in interaction_: presentMenu reads it there, so this must run
// first.
std::shared_ptr<UIDocumentInteractionController> HomeDownloads::interactionFor(
    const fs::path& file) {
    // A file shown before may still be on screen: its preview ends with its own "Done".
    interaction_ = UIDocumentInteractionController::make(file);
    interaction_->setDelegate(std::weak_ptr<UIDocumentInteractionControllerDelegate>(shared()));
    return interaction_;
}

bool HomeDownloads::presentMenu() {
    const auto top = keyWindowTopController();
    if (!top || !top->isViewLoaded())
        return false;
    const auto& view = top->view();
    return interaction_->presentOptionsMenu(view->bounds(), view, true);
}

void HomeDownloads::open(const fs::path& file) {
    veltra::checkOnMainThread();
    // A file without a preview falls back to the options menu.
    if (!interactionFor(file)->presentPreview(true))
        presentMenu();
}

void HomeDownloads::share(const fs::path& file) {
    veltra::checkOnMainThread();
    interactionFor(file);
    presentMenu();
}

std::shared_ptr<UIViewController>
HomeDownloads::documentInteractionControllerViewControllerForPreview(
    UIDocumentInteractionController&) {
    return keyWindowTopController();
}

void HomeDownloads::documentInteractionControllerDidEndPreview(
    UIDocumentInteractionController& controller) {
    // An older preview may end after a newer file was shown; the comparison keeps the newer
    // controller.
    if (interaction_.get() == &controller)
        interaction_.reset();
}

void HomeDownloads::didFailWithError(const DownloadPtr& download, ErrorPtr error,
                                     std::optional<Bytes>) {
    veltra::checkOnMainThread();
    const auto found = running_.find(download.get());
    // A download can fail before a destination was chosen, and then has no entry to take a name
    // from.
    const std::string name =
        found != running_.end() ? found->second.filename().string() : std::string("a download");
    if (found != running_.end())
        running_.erase(found);
    VKTLogError(logTag, [&] {
        return fmt::format("The download of {} failed: {}", name, error->localizedDescription());
    });
    if (keyWindowTopController())
        VKTToastCoordinator::shared()->show(
            VKTLocalizedFormat("The download of %@ failed.", {name}), nullptr);
}
