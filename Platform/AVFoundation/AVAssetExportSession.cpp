/*
 * Decides which presets suit a movie and runs an export on a detached thread. make() checks the
 * preset against the asset's picture size; exportAsynchronously() then marks the session as
 * exporting and hands it to run(), which copies or transcodes, cleans up and publishes status and
 * error together. The output URL and file type must be set before the start, since run() reads
 * them once. Settings and results are guarded by the session's mutex, cancellation is an atomic
 * flag, and scripted failures are shared by all sessions.
 */
#include "Platform/AVFoundation/AVAssetExportSession.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/MediaCoding.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PrivateFiles.h"

namespace {

// Sides are stored as long and short rather than width and height, so one box serves both portrait
// and landscape pictures.
struct PresetBox {
    std::string_view name;
    std::size_t longSide;
    std::size_t shortSide;
};

constexpr PresetBox kPresetBoxes[] = {
    {AVAssetExportPreset1920x1080, 1920, 1080},
    {AVAssetExportPreset1280x720, 1280, 720},
    {AVAssetExportPreset960x540, 960, 540},
    {AVAssetExportPreset640x480, 640, 480},
};

struct ScriptedFailures {
    veltra::Mutex mutex;
    ErrorPtr error GUARDED_BY(mutex);
    int count GUARDED_BY(mutex) = 0;
};

// Export threads are detached and may still run while the process exits, so this instance is never
// destroyed.
ScriptedFailures& scriptedFailures() {
    static NoDestructor<ScriptedFailures> failures;
    return *failures;
}

// Uses up one scripted failure, whichever session asks first; null once the count has run out.
ErrorPtr takeScriptedFailure() {
    auto& failures = scriptedFailures();
    veltra::MutexLock lock(failures.mutex);
    if (failures.count <= 0)
        return nullptr;
    --failures.count;
    return failures.error;
}

// Takes the first video track with a positive size. Passing over empty sizes also keeps
// exportSize() from dividing by zero.
std::optional<std::pair<std::size_t, std::size_t>> pictureSize(const AVAsset& asset) {
    for (const auto& track : asset.tracksWithMediaType(AVMediaTypeVideo)) {
        const auto size = track.naturalSize();
        if (size.width > 0 && size.height > 0)
            return std::pair(static_cast<std::size_t>(size.width),
                             static_cast<std::size_t>(size.height));
    }
    return std::nullopt;
}

// Clearing the lowest bit after rounding makes the side even, and the lower bound keeps tiny
// pictures from reaching 0: 404.6 becomes 405, then 404, while 1 becomes 2.
std::size_t even(double value) {
    return std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(value)) & ~std::size_t{1});
}

// The size the preset exports the picture at, in the picture's own orientation.
std::pair<std::size_t, std::size_t> exportSize(std::pair<std::size_t, std::size_t> picture,
                                               std::string_view preset) {
    for (const auto& box : kPresetBoxes) {
        if (box.name != preset)
            continue;
        const bool wide = picture.first >= picture.second;
        const double across = wide ? box.longSide : box.shortSide;
        const double down = wide ? box.shortSide : box.longSide;
        // The tighter side decides and 1.0 prevents enlarging. A 1440x1080 picture in the 960x540
        // box gives min(1, 0.667, 0.5) = 0.5, so 720x540; a 1080x1920 one in the 1280x720 box
        // becomes 720x1280.
        const double scale = std::min({1.0, across / picture.first, down / picture.second});
        return {even(picture.first * scale), even(picture.second * scale)};
    }
    // Presets without a box keep the picture's size apart from the even rounding: 1919x1079
    // becomes 1918x1078.
    return {even(static_cast<double>(picture.first)), even(static_cast<double>(picture.second))};
}

}  // namespace

std::vector<std::string> AVAssetExportSession::exportPresets(const AVAsset& asset) {
    const auto picture = pictureSize(asset);
    if (!picture)
        return {};
    std::vector<std::string> presets{AVAssetExportPresetPassthrough,
                                     AVAssetExportPresetHighestQuality,
                                     AVAssetExportPresetMediumQuality};
    const std::size_t longSide = std::max(picture->first, picture->second);
    const std::size_t shortSide = std::min(picture->first, picture->second);
    for (const auto& box : kPresetBoxes) {
        // Both sides must reach the box. A 1440x1080 movie misses 1920x1080 on its long side but
        // is offered the three smaller sizes.
        if (longSide >= box.longSide && shortSide >= box.shortSide)
            presets.emplace_back(box.name);
    }
    return presets;
}

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::make(std::shared_ptr<AVAsset> asset,
                                                                 const std::string& presetName) {
    if (!asset)
        return nullptr;
    // This reads the file if the asset is not loaded yet, so the call can block on disk access.
    const auto presets = exportPresets(*asset);
    if (std::find(presets.begin(), presets.end(), presetName) == presets.end())
        return nullptr;
    return std::make_shared<AVAssetExportSession>(std::move(asset), presetName);
}

AVAssetExportSession::AVAssetExportSession(std::shared_ptr<AVAsset> asset, std::string presetName)
    : asset_(std::move(asset)), presetName_(std::move(presetName)) {}

AVAssetExportSession::~AVAssetExportSession() = default;

std::optional<std::string> AVAssetExportSession::outputFileType() const {
    veltra::MutexLock lock(mutex_);
    return outputFileType_;
}

void AVAssetExportSession::setOutputFileType(std::optional<std::string> type) {
    veltra::MutexLock lock(mutex_);
    outputFileType_ = std::move(type);
}

std::optional<std::filesystem::path> AVAssetExportSession::outputURL() const {
    veltra::MutexLock lock(mutex_);
    return outputURL_;
}

void AVAssetExportSession::setOutputURL(std::optional<std::filesystem::path> url) {
    veltra::MutexLock lock(mutex_);
    outputURL_ = std::move(url);
}

AVAssetExportSession::Status AVAssetExportSession::status() const {
    veltra::MutexLock lock(mutex_);
    return status_;
}

ErrorPtr AVAssetExportSession::error() const {
    veltra::MutexLock lock(mutex_);
    return error_;
}

void AVAssetExportSession::cancelExport() {
    // Only raises the flag, which stays set for the life of the session. The transcoder is handed
    // the flag; a pass-through copy runs to its end and its output is removed afterwards.
    cancelled_ = true;
}

void AVAssetExportSession::failNextExports(ErrorPtr error, int count) {
    auto& failures = scriptedFailures();
    veltra::MutexLock lock(failures.mutex);
    failures.error = std::move(error);
    // Passing a null error clears failures that are still pending.
    failures.count = failures.error ? count : 0;
}

void AVAssetExportSession::exportAsynchronously(UniqueFunction<void()> completionHandler) {
    {
        veltra::MutexLock lock(mutex_);
        // Set before the thread starts, so the caller sees the exporting status as soon as this
        // returns and cannot overwrite a finished one.
        status_ = Status::exporting;
    }
    // The export holds the session until it ends, as the platform's does.
    std::thread([self = shared_from_this(),
                 completionHandler = std::move(completionHandler)]() mutable {
        // run() has released the mutex by the time it returns, so the handler may call status()
        // and error() without deadlock.
        self->run();
        if (completionHandler)
            completionHandler();
    }).detach();
}

void AVAssetExportSession::run() {
    const auto output = outputURL();
    const auto type = outputFileType();
    ErrorPtr failed;
    // Becomes true only once this export may have written to the output. The checks below leave it
    // false, so a file that already lay there is not deleted by the cleanup.
    bool started = false;
    std::error_code ignored;
    if (!output || !type)
        failed = makeAVError(AVErrorCode::exportFailed, "The export has no output file or type.");
    else if (*type != AVFileTypeQuickTimeMovie)
        failed = makeAVError(AVErrorCode::exportFailed, "The export writes QuickTime movies only.");
    else if (std::filesystem::exists(*output, ignored))
        failed = makeAVError(AVErrorCode::exportFailed, "A file lies at the export's output.");
    else if (auto scripted = takeScriptedFailure())
        failed = scripted;
    else if (presetName_ == AVAssetExportPresetPassthrough) {
        started = true;
        std::error_code error;
        if (!copyFilePrivately(asset_->url(), *output, error))
            failed = makeAVError(AVErrorCode::exportFailed, error.message());
    } else {
        // make() refuses an asset without pictures, but the public constructor does not, so the
        // case is handled here too.
        const auto picture = pictureSize(*asset_);
        if (!picture) {
            failed = makeAVError(AVErrorCode::operationNotSupportedForAsset,
                                 "The movie has no pictures.");
        } else {
            const auto [width, height] = exportSize(*picture, presetName_);
            started = true;
            if (auto error =
                    MediaCoding::transcodeMovie(asset_->url(), *output, width, height, cancelled_))
                failed = cancelled_ ? nullptr
                                    : makeAVError(AVErrorCode::exportFailed,
                                                  error->localizedDescription());
        }
    }
    // Nothing half-written stays behind.
    if (started && (failed || cancelled_))
        std::filesystem::remove(output.value_or(std::filesystem::path()), ignored);
    // Error and status change under one lock. A real failure wins over a cancellation: a cancelled
    // session without an output URL ends as failed.
    veltra::MutexLock lock(mutex_);
    error_ = failed;
    status_ = cancelled_ && !failed ? Status::cancelled
              : failed              ? Status::failed
                                    : Status::completed;
}
