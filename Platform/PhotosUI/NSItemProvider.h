#pragma once
// What the photo picker hands over for one chosen item: the item's type identifiers, its file
// representation (a copy that is valid only inside the completion, then deleted) and, for
// pictures, the item loaded as an image. Loads run on a background queue and complete there, so
// several may complete at once. Tests make providers that hold other kinds of data, or that fail.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

class PHAsset;
class UIImage;

class NSItemProvider : public std::enable_shared_from_this<NSItemProvider> {
  public:
    using FileCompletion = std::function<void(const std::filesystem::path* url, ErrorPtr error)>;
    using ImageCompletion = std::function<void(std::shared_ptr<UIImage> image, ErrorPtr error)>;

    // The item of a library asset: its current resource's type and bytes.
    static std::shared_ptr<NSItemProvider> forAsset(const std::shared_ptr<PHAsset>& asset);
    // Bytes of a type under a file name; with `failure`, every load fails with it.
    NSItemProvider(std::string typeIdentifier, std::string suggestedName,
                   std::shared_ptr<const std::vector<std::uint8_t>> data,
                   ErrorPtr failure = nullptr);

    const std::vector<std::string>& registeredTypeIdentifiers() const { return types_; }
    const std::string& suggestedName() const { return suggestedName_; }
    bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
    void loadFileRepresentationForTypeIdentifier(const std::string& typeIdentifier,
                                                 FileCompletion completion);
    // Whether the item loads as an image: a picture of a format the platform decodes.
    bool canLoadImage() const;
    void loadImage(ImageCompletion completion);

  private:
    std::vector<std::string> types_;
    std::string suggestedName_;
    std::shared_ptr<const std::vector<std::uint8_t>> data_;
    ErrorPtr failure_;
};
