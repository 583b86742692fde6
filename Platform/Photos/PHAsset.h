#pragma once
// The photo library's assets and their resources, as the simulated library (PHPhotoLibrary.h)
// keeps them: each asset has an identifier, a kind, its upright pixel size and ordered resources,
// each resource a type, the file name the library keeps for it, a type identifier and its bytes.
// The key-value flag "isCurrent" that the platform keeps privately may be missing or of another
// type, as on the platform.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class PHAssetMediaType : std::int64_t { unknown = 0, image = 1, video = 2, audio = 3 };

enum class PHAssetResourceType : std::int64_t {
    photo = 1,
    video = 2,
    audio = 3,
    alternatePhoto = 4,
    fullSizePhoto = 5,
    fullSizeVideo = 6,
    adjustmentData = 7,
    adjustmentBasePhoto = 8,
    pairedVideo = 9,
};

class PHAsset;

class PHAssetResource {
  public:
    PHAssetResource(PHAssetResourceType type, std::string originalFilename,
                    std::string uniformTypeIdentifier,
                    std::shared_ptr<const std::vector<std::uint8_t>> data,
                    std::optional<std::any> isCurrent = std::nullopt)
        : type_(type),
          originalFilename_(std::move(originalFilename)),
          uniformTypeIdentifier_(std::move(uniformTypeIdentifier)),
          data_(std::move(data)),
          isCurrent_(std::move(isCurrent)) {}

    // The asset's resources, in the library's order.
    static std::vector<std::shared_ptr<PHAssetResource>> assetResources(const PHAsset& asset);

    PHAssetResourceType type() const { return type_; }
    const std::string& originalFilename() const { return originalFilename_; }
    const std::string& uniformTypeIdentifier() const { return uniformTypeIdentifier_; }
    const std::shared_ptr<const std::vector<std::uint8_t>>& data() const { return data_; }

    // Key-value access to the private flag.
    bool respondsToIsCurrent() const { return isCurrent_.has_value(); }
    // The value under "isCurrent"; empty when the resource does not respond to it.
    std::any valueForIsCurrent() const { return isCurrent_.value_or(std::any()); }

  private:
    PHAssetResourceType type_;
    std::string originalFilename_;
    std::string uniformTypeIdentifier_;
    std::shared_ptr<const std::vector<std::uint8_t>> data_;
    std::optional<std::any> isCurrent_;
};

class PHAsset {
  public:
    PHAsset(std::string localIdentifier, PHAssetMediaType mediaType, std::size_t pixelWidth,
            std::size_t pixelHeight, std::vector<std::shared_ptr<PHAssetResource>> resources)
        : localIdentifier_(std::move(localIdentifier)),
          mediaType_(mediaType),
          pixelWidth_(pixelWidth),
          pixelHeight_(pixelHeight),
          resources_(std::move(resources)) {}

    // The library's assets of these identifiers, in the order given; unknown ones are left out.
    static std::vector<std::shared_ptr<PHAsset>> fetchAssetsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers);

    const std::string& localIdentifier() const { return localIdentifier_; }
    PHAssetMediaType mediaType() const { return mediaType_; }
    // Of the picture as shown.
    std::size_t pixelWidth() const { return pixelWidth_; }
    std::size_t pixelHeight() const { return pixelHeight_; }
    const std::vector<std::shared_ptr<PHAssetResource>>& resources() const { return resources_; }

  private:
    std::string localIdentifier_;
    PHAssetMediaType mediaType_;
    std::size_t pixelWidth_;
    std::size_t pixelHeight_;
    std::vector<std::shared_ptr<PHAssetResource>> resources_;
};
