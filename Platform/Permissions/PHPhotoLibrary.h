#pragma once
// The photo library: its authorisation, and the library itself, simulated in memory (Photos/):
// assets that tests and scenarios add, changes that create assets from images and movies, and
// failures that tests and scenarios script. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Permissions/PermissionCenter.h"

class PHAsset;
class UIImage;

enum class PHAuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
    limited = 4,
};

class PHPhotoLibrary {
  public:
    static PHPhotoLibrary& shared();

    // Runs the changes (asset creation requests, PHAssetChangeRequest) and applies them when
    // they end; throws the library's error, applying nothing, when a failure is scripted.
    void performChangesAndWait(const std::function<void()>& changes);

    // The assets, oldest first.
    std::vector<std::shared_ptr<PHAsset>> assets() const;
    std::shared_ptr<PHAsset> asset(const std::string& localIdentifier) const;
    void addAsset(std::shared_ptr<PHAsset> asset);
    // A photo of PNG, JPEG or HEIC bytes, its size and type read from them, kept under the file
    // name; null for bytes of no picture.
    std::shared_ptr<PHAsset> addPhoto(std::vector<std::uint8_t> data, std::string originalFilename);
    // A movie, its bytes read from the file, kept under the file name; null when it cannot be
    // read.
    std::shared_ptr<PHAsset> addMovie(const std::filesystem::path& file,
                                      std::string originalFilename);

    // Scripted failures: the next changes, and image requests until cleared with null.
    void failNextChanges(ErrorPtr error, int count = 1);
    void failImageRequests(ErrorPtr error);
    ErrorPtr imageRequestFailure() const;
    // Empty again, nothing scripted.
    void reset();

    static PHAuthorizationStatus authorizationStatus() {
        return toStatus(PermissionCenter::shared().status(Permission::photos));
    }

    // Prompts when undecided; the completion gets the resulting status.
    static void requestAuthorization(UniqueFunction<void(PHAuthorizationStatus)> completion) {
        auto& center = PermissionCenter::shared();
        if (center.status(Permission::photos) != PermissionStatus::notDetermined) {
            completion(authorizationStatus());
            return;
        }
        center.prompt(Permission::photos,
                      [completion = std::move(completion)](PermissionStatus status) mutable {
                          completion(toStatus(status));
                      });
    }

  private:
    friend class PHAssetChangeRequest;
    PHPhotoLibrary() = default;
    template <class T>
    friend class NoDestructor;
    std::string nextIdentifier();
    std::string nextFilename(const std::string& extension);

    mutable veltra::Mutex mutex_;
    std::vector<std::shared_ptr<PHAsset>> assets_ GUARDED_BY(mutex_);
    int lastNumber_ GUARDED_BY(mutex_) = 0;
    ErrorPtr changeFailure_ GUARDED_BY(mutex_);
    int changeFailures_ GUARDED_BY(mutex_) = 0;
    ErrorPtr imageRequestFailure_ GUARDED_BY(mutex_);

    static PHAuthorizationStatus toStatus(PermissionStatus status) {
        switch (status) {
            case PermissionStatus::notDetermined:
                return PHAuthorizationStatus::notDetermined;
            case PermissionStatus::restricted:
                return PHAuthorizationStatus::restricted;
            case PermissionStatus::authorized:
                return PHAuthorizationStatus::authorized;
            case PermissionStatus::limited:
                return PHAuthorizationStatus::limited;
            default:
                return PHAuthorizationStatus::denied;
        }
    }
};

// A change that creates an asset, made inside PHPhotoLibrary::performChangesAndWait; the new
// asset's identifier is known at once.
class PHAssetChangeRequest {
  public:
    // A JPEG of the image (its orientation kept).
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromImage(
        const UIImage& image);
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromVideoAtFileURL(
        const std::filesystem::path& fileURL);

    const std::string& placeholderIdentifier() const { return identifier_; }

    explicit PHAssetChangeRequest(std::string identifier) : identifier_(std::move(identifier)) {}

  private:
    std::string identifier_;
};
