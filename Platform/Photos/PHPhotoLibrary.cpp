/*
 * Keeps the library's assets in memory, in one list guarded by mutex_ together with the number
 * behind new identifiers and the errors set to make changes or image requests fail. Assets arrive
 * by two routes: addPhoto and addMovie append directly, while the creation requests queue theirs
 * in a thread-local list that performChangesAndWait appends when its block returns. Until then a
 * queued asset cannot be found by its identifier. PHAsset's lookup by identifiers is also here and
 * goes through the same list.
 */
#include "Platform/Permissions/PHPhotoLibrary.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/ImageResampling.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

namespace {

// The creations of the change block the calling thread is in; absent outside one.
thread_local std::vector<std::shared_ptr<PHAsset>>* pendingCreations = nullptr;

// The extension comes back with its dot, so "a.png" gives ".png" and substr(1) leaves "png". A
// name without an extension, or ending in a bare dot, has nothing to look up and gets kUTTypeData,
// as does an unknown extension.
std::string identifierOfType(const std::string& filename) {
    const auto extension = std::filesystem::path(filename).extension().string();
    const auto type = extension.size() > 1
                          ? UTType::typeWithFilenameExtension(std::string_view(extension).substr(1))
                          : std::nullopt;
    return type ? type->identifier() : kUTTypeData;
}

}  // namespace

PHPhotoLibrary& PHPhotoLibrary::shared() {
    static NoDestructor<PHPhotoLibrary> library;
    return *library;
}

// Identifiers carry the number as eight hex digits: with lastNumber_ at 9 the next one starts
// "QX0000000A".
std::string PHPhotoLibrary::nextIdentifier() {
    veltra::MutexLock lock(mutex_);
    return fmt::format("QX{:08X}-0000-4000-8000-000000000000/L0/001", ++lastNumber_);
}

// Peeks at the number without using it up, so two calls with no nextIdentifier between them return
// the same name. With lastNumber_ at 10 the name is "IMG_0011" plus the extension.
std::string PHPhotoLibrary::nextFilename(const std::string& extension) {
    veltra::MutexLock lock(mutex_);
    return fmt::format("IMG_{:04}.{}", lastNumber_ + 1, extension);
}

// Runs the block, then adds what it created in one step under the lock, so other threads see the
// whole batch or none of it. If the block throws, or a failure is set, the created assets are
// dropped.
void PHPhotoLibrary::performChangesAndWait(const std::function<void()>& changes) {
    std::vector<std::shared_ptr<PHAsset>> created;
    // Remembered so that blocks can nest: an inner block collects and commits its own assets, then
    // the outer one goes on collecting into its own list.
    auto* outer = pendingCreations;
    pendingCreations = &created;
    try {
        // Called without holding mutex_, because the creation requests inside the block take that
        // lock themselves for identifiers and file names.
        changes();
    } catch (...) {
        // Must be put back before leaving, or the pointer would outlive the local list it points
        // to.
        pendingCreations = outer;
        throw;
    }
    pendingCreations = outer;
    veltra::MutexLock lock(mutex_);
    // A set failure strikes after the block has run, so the block's other side effects stand. Each
    // failed change uses up one of the count.
    if (changeFailures_ > 0) {
        --changeFailures_;
        throw *changeFailure_;
    }
    assets_.insert(assets_.end(), created.begin(), created.end());
}

// Returns a copy of the list, so callers can loop over it without the lock while assets are added
// or removed.
std::vector<std::shared_ptr<PHAsset>> PHPhotoLibrary::assets() const {
    veltra::MutexLock lock(mutex_);
    return assets_;
}

std::shared_ptr<PHAsset> PHPhotoLibrary::asset(const std::string& localIdentifier) const {
    veltra::MutexLock lock(mutex_);
    for (const auto& asset : assets_) {
        if (asset->localIdentifier() == localIdentifier)
            return asset;
    }
    return nullptr;
}

void PHPhotoLibrary::addAsset(std::shared_ptr<PHAsset> asset) {
    veltra::MutexLock lock(mutex_);
    assets_.push_back(std::move(asset));
}

std::shared_ptr<PHAsset> PHPhotoLibrary::addPhoto(std::vector<std::uint8_t> data,
                                                  std::string originalFilename) {
    // Comes before the bytes are moved into the resource. Data whose header cannot be read adds
    // nothing to the library.
    const auto header = ImageCodecs::readHeader(data);
    if (!header)
        return nullptr;
    // The asset's size is that of the upright picture: stored pixels of 4000x3000 with an
    // orientation that swaps sides are recorded as 3000x4000.
    const bool swap = ImageResampling::swapsSides(header->orientation);
    // Worked out in its own statement because the next one moves the file name away, and the order
    // in which arguments are evaluated is not fixed.
    const std::string type = identifierOfType(originalFilename);
    auto resource = std::make_shared<PHAssetResource>(
        PHAssetResourceType::photo, std::move(originalFilename), type,
        std::make_shared<const std::vector<std::uint8_t>>(std::move(data)), std::any(true));
    auto asset = std::make_shared<PHAsset>(nextIdentifier(), PHAssetMediaType::image,
                                           swap ? header->height : header->width,
                                           swap ? header->width : header->height,
                                           std::vector<std::shared_ptr<PHAssetResource>>{resource});
    // The lock is taken separately for the identifier and for the append, so assets added from
    // several threads may be listed in a different order than their numbers.
    addAsset(asset);
    return asset;
}

std::shared_ptr<PHAsset> PHPhotoLibrary::addMovie(const std::filesystem::path& file,
                                                  std::string originalFilename) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return nullptr;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    const std::string type = identifierOfType(originalFilename);
    auto resource = std::make_shared<PHAssetResource>(
        PHAssetResourceType::video, std::move(originalFilename), type, bytes, std::any(true));
    // Movies are recorded with a size of 0x0, as their bytes are not examined.
    auto asset = std::make_shared<PHAsset>(nextIdentifier(), PHAssetMediaType::video, 0, 0,
                                           std::vector<std::shared_ptr<PHAssetResource>>{resource});
    addAsset(asset);
    return asset;
}

void PHPhotoLibrary::failNextChanges(ErrorPtr error, int count) {
    veltra::MutexLock lock(mutex_);
    changeFailure_ = std::move(error);
    // A null error sets the count to 0, which keeps performChangesAndWait from dereferencing a
    // null changeFailure_.
    changeFailures_ = changeFailure_ ? count : 0;
}

// Stays in force for every image request until it is replaced, cleared with null or reset, unlike
// the counted change failures.
void PHPhotoLibrary::failImageRequests(ErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    imageRequestFailure_ = std::move(error);
}

ErrorPtr PHPhotoLibrary::imageRequestFailure() const {
    veltra::MutexLock lock(mutex_);
    return imageRequestFailure_;
}

// lastNumber_ is left as it is, so identifiers handed out before a reset are not given to new
// assets.
void PHPhotoLibrary::reset() {
    veltra::MutexLock lock(mutex_);
    assets_.clear();
    changeFailure_ = imageRequestFailure_ = nullptr;
    changeFailures_ = 0;
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAssetFromImage(
    const UIImage& image) {
    // pendingCreations is thread-local, so a request made from another thread fails this check
    // even while a block is running.
    veltra::precondition(pendingCreations != nullptr,
                         "Asset changes are only allowed inside a change block");
    auto& library = PHPhotoLibrary::shared();
    auto data = UIImageJPEGRepresentation(image, 0.9);
    // Taken before the file name, whose number is counted on from it: an identifier numbered 10
    // goes with IMG_0011.JPG, provided no other thread takes a number in between.
    const auto identifier = library.nextIdentifier();
    std::vector<std::shared_ptr<PHAssetResource>> resources;
    // Without JPEG data the asset is still created, with an empty resource list.
    if (data) {
        resources.push_back(std::make_shared<PHAssetResource>(
            PHAssetResourceType::photo, library.nextFilename("JPG"), kUTTypeJPEG,
            std::make_shared<const std::vector<std::uint8_t>>(std::move(*data)), std::any(true)));
    }
    // The size is in pixels, points times scale with the fraction cut off: 100.5 points at scale 3
    // are 301.5, stored as 301.
    pendingCreations->push_back(std::make_shared<PHAsset>(
        identifier, PHAssetMediaType::image,
        static_cast<std::size_t>(image.size().width * image.scale()),
        static_cast<std::size_t>(image.size().height * image.scale()), std::move(resources)));
    return std::make_shared<PHAssetChangeRequest>(identifier);
}

std::shared_ptr<PHAssetChangeRequest>
PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(
    const std::filesystem::path& fileURL) {
    veltra::precondition(pendingCreations != nullptr,
                         "Asset changes are only allowed inside a change block");
    auto& library = PHPhotoLibrary::shared();
    std::ifstream stream(fileURL, std::ios::binary);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    const auto identifier = library.nextIdentifier();
    pendingCreations->push_back(std::make_shared<PHAsset>(
        identifier, PHAssetMediaType::video, 0, 0,
        std::vector<std::shared_ptr<PHAssetResource>>{std::make_shared<PHAssetResource>(
            PHAssetResourceType::video, library.nextFilename("MOV"), kUTTypeQuickTimeMovie, bytes,
            std::any(true))}));
    return std::make_shared<PHAssetChangeRequest>(identifier);
}

std::vector<std::shared_ptr<PHAssetResource>> PHAssetResource::assetResources(
    const PHAsset& asset) {
    return asset.resources();
}

std::vector<std::shared_ptr<PHAsset>> PHAsset::fetchAssetsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers) {
    // Results follow the order of the identifiers, not of the library. Unknown identifiers are
    // skipped, so the result can be shorter than the request, and a repeated identifier yields its
    // asset twice.
    std::vector<std::shared_ptr<PHAsset>> found;
    for (const auto& identifier : identifiers) {
        if (auto asset = PHPhotoLibrary::shared().asset(identifier))
            found.push_back(std::move(asset));
    }
    return found;
}
