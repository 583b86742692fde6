#pragma once
// One photo or movie that the camera took or the user picked, on its way from a picker to media
// processing: the library asset when known, the media type ("public.image", "public.movie",
// "public.data" from the image picker; "jpg" or "mov" from the photo picker), the movie's file,
// the picture and a file holding it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

class PHAsset;
class PHAssetResource;
class UIImage;

struct ImagePickerMediaInfo {
    std::shared_ptr<PHAsset> asset;
    std::string mediaType;
    std::optional<std::filesystem::path> mediaURL;
    std::shared_ptr<UIImage> originalImage;
    std::optional<std::filesystem::path> imageURL;

    // From the image picker's info dictionary: a missing key, or a value of another type, leaves
    // the field empty ("public.data" for the media type).
    static ImagePickerMediaInfo fromInfo(const UserInfo& info);
};

// The resource of the asset's current version: the first current one that is not adjustment data
// (a resource that does not answer the "isCurrent" key, or answers it with no Boolean, is not
// current), else the first that is not adjustment data; null when there is none.
std::shared_ptr<PHAssetResource> currentResource(const PHAsset& asset);
