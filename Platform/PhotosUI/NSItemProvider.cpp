/*
 * Wraps one item's bytes, type and name, and delivers them later as a temporary file or a decoded
 * image. forAsset builds such a provider from a library asset, sharing the asset's bytes rather
 * than copying them. Both loads queue their work on the global queue and check failure_ before the
 * data, so a set failure wins over everything else. A provider without bytes is valid: it can be
 * asked about its type, but its loads answer with an error.
 */
#include "Platform/PhotosUI/NSItemProvider.h"

#include <fstream>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

namespace fs = std::filesystem;

std::shared_ptr<NSItemProvider> NSItemProvider::forAsset(const std::shared_ptr<PHAsset>& asset) {
    std::shared_ptr<PHAssetResource> chosen;
    for (const auto& resource :
         asset ? asset->resources() : std::vector<std::shared_ptr<PHAssetResource>>{}) {
        // The first resource in the asset's order that has bytes and is not adjustment data is
        // taken.
        if (resource->type() != PHAssetResourceType::adjustmentData && resource->data()) {
            chosen = resource;
            break;
        }
    }
    // Also the result for a null asset, so callers get a provider in every case and learn of the
    // missing data when they load.
    if (!chosen)
        return std::make_shared<NSItemProvider>(kUTTypeData, "item", nullptr);
    return std::make_shared<NSItemProvider>(chosen->uniformTypeIdentifier(),
                                            chosen->originalFilename(), chosen->data());
}

NSItemProvider::NSItemProvider(std::string typeIdentifier, std::string suggestedName,
                               std::shared_ptr<const std::vector<std::uint8_t>> data,
                               ErrorPtr failure)
    : types_{std::move(typeIdentifier)},
      suggestedName_(std::move(suggestedName)),
      data_(std::move(data)),
      failure_(std::move(failure)) {}

bool NSItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
    for (const auto& type : types_) {
        // The item's type must conform to the requested one, not the reverse: an item of type
        // public.jpeg answers to public.image, but an item of type public.image does not answer to
        // public.jpeg.
        if (UTTypeConformsTo(type, typeIdentifier))
            return true;
    }
    return false;
}

void NSItemProvider::loadFileRepresentationForTypeIdentifier(const std::string& typeIdentifier,
                                                             FileCompletion completion) {
    // Holding self keeps the provider alive until the queued work is done, even if the caller lets
    // go of it. This needs a provider owned by a shared_ptr.
    DispatchQueue::global()->async([self = shared_from_this(), typeIdentifier,
                                    completion = std::move(completion)] {
        if (self->failure_)
            return completion(nullptr, self->failure_);
        if (!self->data_ || !self->hasItemConformingToTypeIdentifier(typeIdentifier))
            return completion(nullptr,
                              makeError("NSItemProviderErrorDomain", -1000,
                                        "Cannot load representation of type " + typeIdentifier));
        // A copy of its own, valid while the completion runs.
        const auto folder = ApplicationHome::temporaryDirectory() / "ItemProvider" / UUIDString();
        std::error_code error;
        fs::create_directories(folder, error);
        // The fresh UUID folder keeps loads of equally named items apart. filename() drops any
        // directories in the suggested name, so "a/b.jpg" is written as "b.jpg".
        const auto file = folder / fs::path(self->suggestedName_).filename();
        {
            // The inner scope closes the stream, which flushes the bytes to disk before the
            // completion opens the file.
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(self->data_->data()),
                      static_cast<std::streamsize>(self->data_->size()));
        }
        // The pointer refers to a local path and the folder goes as soon as the completion
        // returns, so a receiver that needs the file longer must copy or move it during the call.
        completion(&file, nullptr);
        fs::remove_all(folder, error);
    });
}

bool NSItemProvider::canLoadImage() const {
    // Judges by the format of the bytes alone and does not consult failure_, so loadImage can
    // still answer with an error after this returned true.
    return data_ && ImageCodecs::formatOf(*data_).has_value();
}

void NSItemProvider::loadImage(ImageCompletion completion) {
    DispatchQueue::global()->async([self = shared_from_this(), completion = std::move(completion)] {
        if (self->failure_)
            return completion(nullptr, self->failure_);
        auto image = self->data_ ? UIImage::imageWithEncodedData(*self->data_) : nullptr;
        if (!image)
            return completion(nullptr, makeError("NSItemProviderErrorDomain", -1000,
                                                 "Cannot load the item as an image"));
        completion(std::move(image), nullptr);
    });
}
