#pragma once
// Images and image data of the library's assets: an image of a target size (fitted or filled,
// turned upright) and the bytes of the asset's current picture. Requests answer on the calling
// thread before they return when asked to be synchronous, else on a background queue. The
// library can be made to fail them (PHPhotoLibrary.h); the error is then under PHImageErrorKey.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIImage.h"

class PHAsset;

inline constexpr const char* PHImageErrorKey = "PHImageErrorKey";
inline constexpr CGSize PHImageManagerMaximumSize{-1, -1};

enum class PHImageContentMode { aspectFit = 0, aspectFill = 1 };

struct PHImageRequestOptions {
    enum class Version { current = 0, unadjusted = 1, original = 2 };
    enum class ResizeMode { none = 0, fast = 1, exact = 2 };
    Version version = Version::current;
    ResizeMode resizeMode = ResizeMode::fast;
    bool synchronous = false;
};

class PHImageManager {
  public:
    using ImageHandler = std::function<void(std::shared_ptr<UIImage> image, const UserInfo& info)>;
    using DataHandler = std::function<void(std::optional<std::vector<std::uint8_t>> data,
                                           std::optional<std::string> dataUTI,
                                           UIImageOrientation orientation, const UserInfo& info)>;

    static PHImageManager& defaultManager();

    // An image of the asset within (fit) or covering (fill) the target size, never larger than
    // the asset; PHImageManagerMaximumSize asks for the full size. A full-size image keeps the
    // asset's bytes and decodes them only when its pixels are needed.
    std::int32_t requestImage(const std::shared_ptr<PHAsset>& asset, CGSize targetSize,
                              PHImageContentMode contentMode, const PHImageRequestOptions& options,
                              ImageHandler handler);
    // The bytes of the asset's current picture resource, with its type identifier.
    std::int32_t requestImageData(const std::shared_ptr<PHAsset>& asset,
                                  const PHImageRequestOptions& options, DataHandler handler);

  private:
    std::int32_t nextRequest();
    std::int32_t lastRequest_ = 0;
};
