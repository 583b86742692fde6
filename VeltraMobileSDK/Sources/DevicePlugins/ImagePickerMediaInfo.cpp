#include "VeltraMobileSDK/Sources/DevicePlugins/ImagePickerMediaInfo.h"

#include <any>

#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"

namespace {

template <class T>
std::optional<T> entry(const UserInfo& info, const char* key) {
    const auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    if (const auto* value = std::any_cast<T>(&found->second))
        return *value;
    return std::nullopt;
}

}  // namespace

ImagePickerMediaInfo ImagePickerMediaInfo::fromInfo(const UserInfo& info) {
    return {entry<std::shared_ptr<PHAsset>>(info, UIImagePickerControllerPHAsset).value_or(nullptr),
            entry<std::string>(info, UIImagePickerControllerMediaType).value_or(kUTTypeData),
            entry<std::filesystem::path>(info, UIImagePickerControllerMediaURL),
            entry<std::shared_ptr<UIImage>>(info, UIImagePickerControllerOriginalImage)
                .value_or(nullptr),
            entry<std::filesystem::path>(info, UIImagePickerControllerImageURL)};
}

std::shared_ptr<PHAssetResource> currentResource(const PHAsset& asset) {
    const auto resources = PHAssetResource::assetResources(asset);
    const auto index = currentResourceIndex(
        resources, [](const auto& resource) { return static_cast<int>(resource->type()); },
        [](const auto& resource) {
            if (!resource->respondsToIsCurrent())
                return false;
            const std::any value = resource->valueForIsCurrent();
            const auto* flag = std::any_cast<bool>(&value);
            return flag && *flag;
        });
    return index ? resources[*index] : nullptr;
}
