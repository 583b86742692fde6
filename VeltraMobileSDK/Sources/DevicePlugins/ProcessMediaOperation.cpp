/*
 * Writes one media record to a file in a temporary folder that belongs to its operation, or adds
 * it to the photo library. The image operation asks the library for an asset, or takes the picture
 * in the record, and encodes it as JPEG or keeps its bytes; the video operation copies or exports
 * the movie. Library and exporter calls go through VKTMediaWait, which blocks execute() until an
 * answer, a cancel or a timeout. Work handed to it can outlive that wait, so it shares ownership
 * of what it writes to. Failures while processing a file go through fail(), which also removes the
 * folder.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/ProcessMediaOperation.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "Platform/AVFoundation/AVError.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

namespace fs = std::filesystem;

namespace {

// The library's name for a file, when it is one a folder can hold.
std::optional<std::string> usableName(const std::string& name) {
    // Only the last path component is kept, so "a/b.jpg" becomes "b.jpg". Names that would point
    // at a folder or cannot be stored give nullopt, and the caller falls back to a generated name.
    const std::string plain = fs::path(name).filename().string();
    if (plain.empty() || plain == "." || plain == ".." || plain.find('\0') != std::string::npos)
        return std::nullopt;
    return plain;
}

ErrorPtr noImageData() {
    return std::make_shared<const CocoaError>(CocoaError::fileNoSuchFile,
                                              VKTLocalizedString("Could not fetch image data."));
}

// Writes the bytes whole into the file, making its folder.
ErrorPtr writeFile(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        return fileSystemError(error);
    if (const int code = writeFileAtomically(path, bytes); code != 0)
        return fileSystemError(std::error_code(code, std::generic_category()));
    return nullptr;
}

// A view, not a copy: the vector has to outlive it.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Shrinks the size so that its longer side meets the limit, keeping the proportions. 4000 by 3000
// with a limit of 2000 has a ratio of 0.5 and gives 2000 by 1500. A limit of 0 means none, and
// smaller sizes are not enlarged.
VKTPixelSize limitedSize(VKTPixelSize size, std::uint64_t limit) {
    const double longer = std::max(size.width, size.height);
    if (limit == 0 || !(longer > static_cast<double>(limit)))
        return size;
    const double ratio = static_cast<double>(limit) / longer;
    return {std::floor(size.width * ratio), std::floor(size.height * ratio)};
}

ProcessMediaOperation::ProcessMediaOperation(ImagePickerMediaInfo mediaInfo)
    : mediaInfo_(std::move(mediaInfo)),
      folder_(ApplicationHome::temporaryDirectory() / "com.veltra.VeltraMobileSDK" / "Media" /
              UUIDString()) {}

std::string ProcessMediaOperation::generatedName() const {
    veltra::MutexLock lock(mutex_);
    // The name holds the time it was made, so it is kept after the first call. Otherwise execute()
    // would write to one path and a later processedFileURL() would return another.
    if (generatedName_)
        return *generatedName_;
    std::optional<std::string> extension;
    const auto& source = mediaInfo_.imageURL ? mediaInfo_.imageURL : mediaInfo_.mediaURL;
    if (source) {
        if (const auto type = UTType::contentTypeOfItem(*source))
            extension = type->preferredFilenameExtension();
    }
    if (!extension)
        extension = UTTypeEqual(mediaInfo_.mediaType, kUTTypeImage) ? "jpg" : "mov";
    const double microseconds =
        std::chrono::duration<double, std::micro>(Clock::current()->date().time_since_epoch())
            .count();
    // Whole microseconds, without a fraction or exponent, as in "IMG_1700000000000000.jpg".
    generatedName_ = fmt::format("IMG_{:.0f}.{}", microseconds, *extension);
    return *generatedName_;
}

// Prefers the name the asset has in the library; a record without an asset, or whose resource has
// no usable name, gets the generated one.
fs::path ProcessMediaOperation::baseProcessedFileURL() const {
    if (mediaInfo_.asset) {
        if (const auto resource = currentResource(*mediaInfo_.asset)) {
            if (auto name = usableName(resource->originalFilename()))
                return folder_ / *name;
        }
    }
    return folder_ / generatedName();
}

fs::path ProcessMediaOperation::processedFileURL() const {
    return baseProcessedFileURL();
}

void ProcessMediaOperation::fail(ErrorPtr error) {
    std::error_code ignored;
    // Done before finishing, so nobody told of the failure finds a half-written file. An error
    // here is ignored in favour of the one that caused the failure.
    fs::remove_all(folder_, ignored);
    finishWithError(std::move(error));
}

void ProcessMediaOperation::cancel() {
    // Wakes an execute() that is blocked in waitFor(), which would otherwise hold its thread until
    // the answer or the timeout.
    wait_.cancel();
    VKTOperation::cancel();
}

// Runs the work on a global queue and blocks the caller until done is called. Returns false with
// an error set after a cancel or a timeout; the work is not stopped by either and may still be
// running then.
bool VKTMediaWait::wait(UniqueFunction<void(UniqueFunction<void()> done)> work, ErrorPtr& error) {
    auto semaphore = std::make_shared<DispatchSemaphore>(0);
    {
        veltra::MutexLock lock(mutex_);
        // Published before cancelled_ is read below, while cancel() sets the flag before it looks
        // for the semaphore. Whichever comes first, either the flag is seen here or the semaphore
        // is signalled, so a cancel is not lost.
        waiting_ = semaphore;
    }
    DispatchQueue::global()->async([work = std::move(work), semaphore]() mutable {
        // The callback shares the semaphore, so an answer that arrives after the wait has ended
        // still signals a live object.
        work([semaphore] { semaphore->signal(); });
    });
    const auto answered =
        cancelled_
            ? DispatchTimeoutResult::success
            : semaphore->wait(Clock::deadlineAfter(std::chrono::duration_cast<Clock::Duration>(
                  std::chrono::duration<double>(limit))));
    {
        veltra::MutexLock lock(mutex_);
        waiting_.reset();
    }
    // Tested before the answer, because cancel() signals the same semaphore and the wait then
    // looks answered. The flag is not cleared here, so a further wait on this object ends as
    // cancelled too.
    if (cancelled_) {
        error = std::make_shared<const CocoaError>(CocoaError::userCancelled);
        return false;
    }
    if (answered == DispatchTimeoutResult::timedOut) {
        error = makeAVError(AVErrorCode::exportFailed,
                            "The photo library or the exporter did not answer within ten minutes.");
        return false;
    }
    return true;
}

void VKTMediaWait::cancel() {
    cancelled_ = true;
    veltra::MutexLock lock(mutex_);
    if (waiting_)
        waiting_->signal();
}

fs::path ProcessImageOperation::processedFileURL() const {
    auto url = baseProcessedFileURL();
    // HEIC pictures are written as JPEG, so the name has to follow: "IMG_0001.HEIC" becomes
    // "IMG_0001.jpg". The comparison ignores case.
    if (asciiLowercase(url.extension().string()) == ".heic")
        url.replace_extension(".jpg");
    return url;
}

void ProcessImageOperation::execute() {
    const auto& info = mediaInfo();
    std::shared_ptr<UIImage> image;
    if (info.asset) {
        const auto resource = currentResource(*info.asset);
        if (!resource) {
            fail(std::make_shared<const CocoaError>(
                CocoaError::fileNoSuchFile, VKTLocalizedString("Asset resource not found.")));
            return;
        }
        // Shared with the request handlers, since a request can still deliver after a timeout has
        // made execute() return.
        struct Answer {
            veltra::Mutex mutex;
            std::shared_ptr<UIImage> image GUARDED_BY(mutex);
            std::optional<std::vector<std::uint8_t>> data GUARDED_BY(mutex);
            // Under mutex too, but written through keepError, a lambda the analysis does not
            // follow: not marked.
            ErrorPtr error;
        };
        auto answer = std::make_shared<Answer>();
        const auto asset = info.asset;
        const auto& type = resource->uniformTypeIdentifier();
        // These two types are rendered at the limited size and encoded again. For other types the
        // size limit and the quality have no effect.
        const bool reencoded = type == "public.jpeg" || type == "public.heic";
        ErrorPtr waitError;
        const auto size = limitedSize(
            {static_cast<double>(asset->pixelWidth()), static_cast<double>(asset->pixelHeight())},
            imageSize());
        const bool answered = waitFor(
            [answer, asset, reencoded, size](UniqueFunction<void()> done) mutable {
                PHImageRequestOptions options;
                options.version = PHImageRequestOptions::Version::current;
                // Makes the handler run before the request call returns, so the done() after it
                // signals an answer that is already stored.
                options.synchronous = true;
                options.resizeMode = PHImageRequestOptions::ResizeMode::exact;
                // Called by both handlers with the answer's mutex held. The pointer form of
                // any_cast gives null for a value of another type instead of throwing.
                auto keepError = [answer](const UserInfo& infoAnswered) {
                    if (auto found = infoAnswered.find(PHImageErrorKey);
                        found != infoAnswered.end()) {
                        if (const auto* error = std::any_cast<ErrorPtr>(&found->second))
                            answer->error = *error;
                    }
                };
                if (reencoded) {
                    PHImageManager::defaultManager().requestImage(
                        asset, {size.width, size.height}, PHImageContentMode::aspectFit, options,
                        [answer, keepError](std::shared_ptr<UIImage> got,
                                            const UserInfo& infoAnswered) {
                            veltra::MutexLock lock(answer->mutex);
                            answer->image = std::move(got);
                            keepError(infoAnswered);
                        });
                } else {
                    PHImageManager::defaultManager().requestImageData(
                        asset, options,
                        [answer, keepError](std::optional<std::vector<std::uint8_t>> got,
                                            std::optional<std::string>, UIImageOrientation,
                                            const UserInfo& infoAnswered) {
                            veltra::MutexLock lock(answer->mutex);
                            answer->data = std::move(got);
                            keepError(infoAnswered);
                        });
                }
                done();
            },
            waitError);
        if (!answered) {
            fail(waitError);
            return;
        }
        veltra::MutexLock lock(answer->mutex);
        if (!reencoded) {
            if (!answer->data) {
                // The library's own error is preferred; the general one stands in when it gave
                // neither data nor a reason.
                fail(answer->error ? answer->error : noImageData());
                return;
            }
            // Other formats (PNG, GIF, ...) keep their bytes.
            if (auto error = writeFile(processedFileURL(), asText(*answer->data))) {
                fail(error);
                return;
            }
            finish();
            return;
        }
        if (!answer->image) {
            fail(answer->error ? answer->error : noImageData());
            return;
        }
        image = answer->image;
    } else {
        image = info.originalImage;
        if (!image) {
            fail(makeAVError(AVErrorCode::operationNotAllowed));
            return;
        }
        // For a picture without an asset the limit is applied by drawing. If no context or no
        // drawn image comes back, the picture goes on at its own size.
        if (imageSize() != 0) {
            const auto size = limitedSize({image->size().width, image->size().height}, imageSize());
            // Drawn at one pixel a point, upright.
            if (auto context =
                    UIGraphicsImageContext::begin({size.width, size.height}, false, 1.0)) {
                context->drawImage(*image, CGRect{{0, 0}, {size.width, size.height}});
                if (auto drawn = context->image())
                    image = std::move(drawn);
            }
        }
    }
    // Both routes meet here: an asset rendered by the library and a picture taken from the record.
    const auto jpeg = UIImageJPEGRepresentation(*image, imageQuality());
    if (!jpeg) {
        fail(std::make_shared<const CocoaError>(CocoaError::fileWriteUnknown,
                                                "Converting image to JPEG failed."));
        return;
    }
    if (auto error = writeFile(processedFileURL(), asText(*jpeg))) {
        fail(error);
        return;
    }
    finish();
}

std::string ProcessVideoOperation::videoPreset() const {
    veltra::MutexLock lock(presetMutex_);
    return videoPreset_;
}

void ProcessVideoOperation::setVideoPreset(std::string preset) {
    veltra::MutexLock lock(presetMutex_);
    videoPreset_ = std::move(preset);
}

void ProcessVideoOperation::execute() {
    const auto& movie = mediaInfo().mediaURL;
    if (!movie) {
        fail(makeAVError(AVErrorCode::noSourceTrack));
        return;
    }
    const auto output = processedFileURL();
    std::error_code ignored;
    // The exporter does not overwrite an existing file. A missing one is the usual case and no
    // error.
    fs::remove(output, ignored);
    auto asset = AVAsset::make(*movie);
    // An empty preset means a plain copy. One is set when the caller chose something other than
    // passthrough, or when a video track is in hvc1 (HEVC), which is exported at the highest
    // quality instead of being copied.
    std::optional<std::string> preset;
    if (const auto chosen = videoPreset(); chosen != AVAssetExportPresetPassthrough) {
        preset = chosen;
    } else {
        for (const auto& track : asset->tracksWithMediaType(AVMediaTypeVideo)) {
            for (const auto& code : track.formatDescriptions()) {
                if (code == "hvc1")
                    preset = AVAssetExportPresetHighestQuality;
            }
        }
    }
    if (!preset) {
        std::error_code error;
        if (!createPrivateDirectories(output.parent_path(), error) ||
            !copyFilePrivately(*movie, output, error)) {
            fail(fileSystemError(error));
            return;
        }
        finish();
        return;
    }
    // A preset the asset cannot be exported with leaves the session null, which fails below as not
    // allowed before anything is written.
    const auto presets = AVAssetExportSession::exportPresets(*asset);
    auto session = std::find(presets.begin(), presets.end(), *preset) == presets.end()
                       ? nullptr
                       : AVAssetExportSession::make(asset, *preset);
    if (!session) {
        fail(makeAVError(AVErrorCode::operationNotAllowed));
        return;
    }
    std::error_code error;
    // The export session does not make missing folders, so the folder has to be there before the
    // export starts.
    fs::create_directories(output.parent_path(), error);
    if (error) {
        fail(fileSystemError(error));
        return;
    }
    session->setOutputFileType(AVFileTypeQuickTimeMovie);
    session->setOutputURL(output);
    ErrorPtr waitError;
    if (!waitFor(
            [session](UniqueFunction<void()> done) mutable {
                session->exportAsynchronously(std::move(done));
            },
            waitError)) {
        // After a cancel or a timeout the export may still be writing; it is told to stop before
        // fail() removes its folder.
        session->cancelExport();
        fail(waitError);
        return;
    }
    // The completion also comes for a failed export, so an answered wait alone does not mean that
    // a file was written.
    if (auto exportError = session->error()) {
        fail(exportError);
        return;
    }
    finish();
}

SaveToPhotoLibraryOperation::SaveToPhotoLibraryOperation(ImagePickerMediaInfo mediaInfo)
    : mediaInfo_(std::move(mediaInfo)) {
    addCondition(std::make_shared<VKTPhotosCondition>());
}

void SaveToPhotoLibraryOperation::cancel() {
    wait_.cancel();
    VKTOperation::cancel();
}

void SaveToPhotoLibraryOperation::execute() {
    // On the heap and shared, because the change can go on after a timeout has ended execute().
    auto failure = std::make_shared<ErrorPtr>();
    ErrorPtr waitError;
    const bool answered = wait_.wait(
        [info = mediaInfo_, failure](UniqueFunction<void()> done) {
            try {
                // Blocks until the library has applied the change, so capturing info by reference
                // is enough. A record that matches neither branch requests nothing.
                PHPhotoLibrary::shared().performChangesAndWait([&info] {
                    if (UTTypeEqual(info.mediaType, kUTTypeImage) && info.originalImage)
                        PHAssetChangeRequest::creationRequestForAssetFromImage(*info.originalImage);
                    else if (UTTypeEqual(info.mediaType, kUTTypeMovie) && info.mediaURL)
                        PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(
                            *info.mediaURL);
                });
            } catch (const Error& error) {
                *failure = std::make_shared<const Error>(error);
            }
            done();
        },
        waitError);
    // The failure is read only after an answer: it is written before done(), so the semaphore
    // orders the two. After a cancel or timeout the work may still be writing it, and waitError is
    // used instead.
    finishWithError(answered ? *failure : waitError);
}
